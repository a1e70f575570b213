#pragma once

#include "foundation/AppServices.h"

#include <cstdint>
#include <string>

class CFunction;
class CFunctionInputPtrList;
class CFunctionOutputPtrList;
class CUDBDatabase;
class CUDBFieldsSet;

// The field-processing driver: the portfolio object's operations through which a task worker gets
// one field processed. They live in engine/ (not database/) because they build and run engine
// objects; each takes the calling thread's portfolio object. None of them throws.
namespace engine {

// The results of every processing operation and of the driver.
enum ProcessingResult : int {
    kProcessReady = -1, // internal: the field is ready, run the operation
    kProcessDone = 0,
    kProcessNothingFurther = 1,
    kProcessFailed = 2, // " failed for unknown reason."
    kProcessBadDate = 3,
    kProcessDataFailure = 4,
    kProcessDatabaseFailure = 5,
    kProcessException = 6,
    kProcessMemory = 7,
    kProcessOtherFailure = 8,
    kProcessStopped = 9, // told to stop, or the same or a higher code became pending again
    // The series in use, or a write refused for another program's hold past the patience: a passing
    // conflict, the field goes back in line as it was.
    kProcessSeriesBusy = 10,
    kProcessSetupFailed = 11, // its message is already posted
    kProcessFieldGone = 12,   // missing or being deleted
    kProcessGeneticFailed = 13,
    kProcessColumnUpdate = 14, // handed to the data manager
    kProcessInputErrors = 15,
    kProcessWaiting = 16,
    kProcessInputsGone = 17,
    kProcessNoDataTrading = 18,
};

// Processes the field's pending work, running the following stages within the same call; the
// task must be the worker's (0 gives 2). waitFieldId is set to the input the field waits for
// when the result is 16, else 0.
int ProcessField(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, std::int32_t& waitFieldId);

// Whether the function's trading style trades FOREX or futures (the stored market type, or the one
// in effect) without complete data-trading settings.
bool LacksDataTrading(const CFunction& function);

// The progress steps of the pending code of the row the set stands on, at least 1.
int GetProcessingStepCount(CUDBFieldsSet& row);

// Computes the field's values over its requested range into its series table, bar by bar, with
// the function and its bound lists; continues from the saved state where it can and saves it at
// the end of the data. full is set for code 2176. On success the code is cleared on every output.
int RecalculateField(CUDBDatabase& database, CFunction* function, CFunctionInputPtrList& inputs,
                     CFunctionOutputPtrList& outputs, bool full);

// Posts "Internal Error. " + operation + the failure text for results 2 to 8 and answers true;
// any other result posts nothing and answers false.
bool ReportProcessingResult(int result, std::int32_t fieldId, const std::string& operation);

// Deletes the "Field Analysis" rows of every output.
void DeleteFieldAnalyses(CUDBDatabase& database, const CFunctionOutputPtrList& outputs);

} // namespace engine
