#pragma once

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <cstdint>
#include <functional>

class CDaoRecordset;
class CNumericVector;
class CUDBDatabase;
class CUDBFieldsSet;
class CFunctionInputPtrList;
class CFunctionOutputPtrList;

namespace engine {
class FunctionStateStore;
} // namespace engine

// The computation of one field, bar by bar: the abstract base of the calculation, committee,
// optimal-signal, signal-analysis and prediction functions.
//
// Contract with the field-processing driver (the object belongs to one worker thread):
//  1. Construction from the field's "Fields" row and the id of the field whose values it computes
//     (the output field). A row pending deletion gives an empty object with output field id 0,
//     which the driver never runs.
//  2. SetTask with the run's task; the driver builds the input and output lists (FunctionInput.h,
//     FunctionOutput.h), which are not members of the function.
//  3. Initialize once (not again for an object taken from the streaming cache, whose initialised
//     mark is set). A derived class sets the definition-error mark when it cannot be evaluated and
//     the initialised mark when it is ready.
//  4. RestoreState or ClearState, then one Perform per bar with the bar's input vector (missing
//     values are the missing value), and SaveState once the series has reached its end.
// A derived class supplies GetLag, GetLead, ClearState, Initialize and Perform, answers its own
// kind test, and overrides SaveState/RestoreState when it keeps memory between runs; the helpers
// SaveStateRows/RestoreStateRows do the "Field Function State" record-set work, so a derived class
// only writes and reads its values in its own order. Nothing here throws to the caller: database
// failures are reported through the application services and answered with false.
class CFunction {
public:
    CFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);
    virtual ~CFunction();
    CFunction(const CFunction&) = delete;
    CFunction& operator=(const CFunction&) = delete;

    // ---- kind tests and capabilities ----
    // A first output other than 0 and missing raises alerts.
    virtual bool IsAlert() const { return false; }
    virtual bool IsCalculation() const { return false; }
    // The input vector is one element longer than the input list; the last holds the bar's date.
    virtual bool UsesDateInput() const { return false; }
    virtual bool IsCommittee() const { return false; }
    // Inputs with processing flag 0x1000000 are skipped when inputs are opened and read.
    virtual bool ExcludesDisabledInputs() const { return false; }
    // Such a function cannot continue from saved state and is always recomputed from the start.
    virtual bool UsesOwnPreviousOutputs() const { return false; }
    virtual bool IsOptimalSignal() const { return false; }
    virtual bool IsOptimizable() const { return false; }
    virtual bool IsPrediction() const { return false; }
    virtual bool IsSignalAnalysis() const { return false; }
    virtual bool IsReusable() const { return m_reusable; }
    // Whether a recalculation may continue from the saved state instead of starting over.
    virtual bool CanResumeFromState() const { return true; }

    // ---- extents ----
    // Earlier bars needed before the first meaningful output.
    virtual short GetLag() const = 0;
    // Bars the function looks ahead.
    virtual short GetLead() const = 0;
    virtual std::int32_t GetTrainingStepCount() const { return 0; }
    virtual short GetExpectedInputCount() const { return 0; }

    // ---- a run ----
    // Forgets all memory so that the next Perform starts from nothing.
    virtual void ClearState(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs) = 0;
    // Prepares a run; optimize is set when the function's constants are to be searched.
    virtual void Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool optimize) = 0;
    // Binds a cached object to the database of a new run and forgets both tasks.
    virtual void Reattach(CUDBDatabase* database);
    // One bar: inputs in list order (plus the date when UsesDateInput), outputs by output order.
    virtual void Perform(const CNumericVector& inputs, CNumericVector& outputs) = 0;
    // Reads the memory back from the output field's "Field Function State" rows; true when the
    // whole state was read.
    virtual bool RestoreState(CUDBDatabase* database);
    // Writes the memory as "Field Function State" rows of the output field: overwriting the
    // existing rows in index order, or appending (the driver has cleared them). True when
    // everything was written.
    virtual bool SaveState(CUDBDatabase* database, bool overwrite);

    // The first task given becomes the default; null returns to the default.
    void SetTask(foundation::TaskHandle task);
    // Reattach, marking the object as taken from the streaming cache.
    void Attach(CUDBDatabase* database);

    // ---- members ----
    std::int32_t GetDataId() const { return m_dataId; }
    std::int32_t GetGroupId() const { return m_groupId; }
    std::int32_t GetFieldId() const { return m_fieldId; }
    std::int32_t GetOutputFieldId() const { return m_outputFieldId; }
    std::int32_t GetPeriodFlags() const { return m_periodFlags; }
    void SetPeriodFlags(std::int32_t flags) { m_periodFlags = flags; }
    bool IsIntraday() const { return foundation::Period(m_periodFlags).IsIntraday(); }
    foundation::TaskHandle GetDefaultTask() const { return m_defaultTask; }
    foundation::TaskHandle GetTask() const { return m_currentTask; }
    bool HasDefinitionError() const { return m_definitionError; }
    bool IsInitialized() const { return m_initialized; }
    void SetReusable(bool reusable) { m_reusable = reusable; }
    bool IsSignalField() const { return m_signalField; }
    bool WasReused() const { return m_reused; }
    const foundation::DateTime& GetStateDate() const { return m_stateDate; }
    void SetStateDate(const foundation::DateTime& date) { m_stateDate = date; }
    CUDBDatabase* GetDatabase() const { return m_database; }
    void SetDatabase(CUDBDatabase* database) { m_database = database; }
    CUDBTradingStyleData& GetTradingStyle() { return m_tradingStyle; }
    const CUDBTradingStyleData& GetTradingStyle() const { return m_tradingStyle; }

    // The portfolio object a record set reads from; null when it is not one.
    static CUDBDatabase* DatabaseOf(const CDaoRecordset& set);

protected:
    // Writers and readers of the state helpers. The writer gets the output field id and a
    // running index from 0 that it advances per value written.
    using StateWriter = std::function<bool(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                           bool overwrite)>;
    using StateReader = std::function<bool(engine::FunctionStateStore& store)>;

    // Opens the output field's rows in index order and hands them to the writer or reader;
    // false without a database or output field, on a failure (reported) or when the callback
    // answers false.
    bool SaveStateRows(CUDBDatabase* database, bool overwrite, const StateWriter& write);
    bool RestoreStateRows(CUDBDatabase* database, const StateReader& read);

    void SetDefinitionError(bool error) { m_definitionError = error; }
    void SetInitialized(bool initialized) { m_initialized = initialized; }

    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0;
    std::int32_t m_fieldId = 0;
    std::int32_t m_outputFieldId = 0;
    std::int32_t m_periodFlags = 0;
    foundation::TaskHandle m_defaultTask = 0;
    foundation::TaskHandle m_currentTask = 0;
    bool m_definitionError = false;
    bool m_initialized = false;
    bool m_reusable = false;
    bool m_signalField = false;
    bool m_reused = false;
    foundation::DateTime m_stateDate{0.0};
    CUDBDatabase* m_database = nullptr;
    CUDBTradingStyleData m_tradingStyle;
};
