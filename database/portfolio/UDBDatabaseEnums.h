#pragma once

// The named values of the portfolio database object's arguments and notices. CUDBDatabase brings
// each enumeration into its own scope, so callers keep writing CUDBDatabase::kOpenCreate.

namespace database {

// Bits of the argument of CUDBDatabase::Open; other bits are ignored.
enum PortfolioOpenFlags : int {
    kOpenCreate = 0x2,       // create the file when it does not exist
    kOpenAllowUpgrade = 0x4, // an older file may be upgraded (without it: status 1, untouched)
    kOpenCheckSchema = 0x8,  // read the stored version, open every table, upgrade, defaults
};

// Input preprocessing a field or function definition suggests.
enum DefaultPreprocessing : int { kPreprocessPercentChange = 1, kPreprocessChange = 2, kPreprocessValue = 3 };

// Bits announced through the application's field-change notice when a processing code changes.
enum FieldChangeBits : int {
    kChangeHighCode = 0x200,      // moved between no or a low code and a code of 1152 or above
    kChangeAnalysisReady = 0x400, // an analysis result is ready
    kChangeWhilePending = 0x800,  // a code was set while another one was pending
};

// Caller flags of a processing request, handed on to the marking of dependants; these two are
// read by the request itself.
enum ProcessingRequestFlags : long {
    kRequestClearErrors = 0xE, // any of them clears the field's error flags on a recalculation
    kRequestNewData = 0x1000,  // the recalculation is for newly arrived bars
};

// The combinations of a trained or optimised field's data sets a caller can ask for.
enum AnalysisRangeKind : short {
    kRangeTraining = 0,
    kRangeCrossValidation = 1,
    kRangeTesting = 2,
    kRangeTrainingAndCrossValidation = 3,
    kRangeCrossValidationAndTesting = 4,
    kRangeAllSets = 5,
    kRangeBeforeTraining = 6,
    kRangeAfterTraining = 7, // the production data
    kRangeTestingAndProduction = 8,
    kRangeWholeData = 9,
};

} // namespace database
