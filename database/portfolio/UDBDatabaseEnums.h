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

// Bits announced through the application's field-change notice.
enum FieldChangeBits : int {
    kChangeFieldAdded = 0x1,
    kChangeFieldDeleted = 0x2,
    kChangeFieldRenamed = 0x4,
    // the processing state changed: the code moved between none or a low one and 1152 or
    // above, or processing ended and the error marks were written
    kChangeProcessingState = 0x200,
    kChangeAnalysisReady = 0x400, // an analysis result is ready
    kChangeWhilePending = 0x800,  // a code was set while another one was pending
    kChangePriorityFlags = 0x2000,
    kChangeSuppliedWeights = 0x4000, // trained weights were stored for the field
};

// Caller flags of a processing request, handed on to the marking of dependants; the data-change
// bits come from MarkFieldsForChangedData.
enum ProcessingRequestFlags : long {
    kRequestRowsReplaced = 0x2, // an import overwrote rows of the series
    kRequestRowsAdded = 0x4,    // an import added rows to the series
    kRequestBarsStreamed = 0x8,
    // Bars came in (imported or streamed): an alert field checks them for its alert.
    kRequestBarsArrived = kRequestRowsReplaced | kRequestRowsAdded | kRequestBarsStreamed,
    kRequestClearErrors = 0xE, // any of them clears the field's error flags on a recalculation
    kRequestValuesDeleted = 0x100,
    kRequestBarReplaced = 0x200,
    kRequestNewData = 0x1000, // the recalculation is for newly arrived bars
};

// Bits of the creation argument of CUDBDatabase::FindOrCreateSeriesField and CreateGroupField.
enum FieldCreationFlags : int {
    kCreateField = 0x1,       // create a missing field; revive one pending deletion
    kCreateAndAnnounce = 0x2, // on creation: a series field's column is marked for adding and queued;
                              // either kind is shared with the groups
    kShareAlways = 0x4,       // share with the groups even when the field existed
};

// Bits of the mode of the Merge...DateRange functions: which dates win, and where they merge.
enum DateRangeMergeFlags : int {
    kMergeEarliestFirst = 0x1, // the earliest first date wins
    kMergeLatestFirst = 0x2,   // the latest first date wins
    kMergeEarliestLast = 0x10, // the earliest last date wins
    kMergeLatestLast = 0x20,   // the latest last date wins
    kMergeEndOfDayLast = 0x40, // only end-of-day data moves the last date (a group: its latest end-of-day date)
    kMergeIntoGiven = 0x1000,  // merge into the range the arguments hold instead of resetting it first
    // The span all of them cover; of one series, its stored first and last dates.
    kMergeCommonSpan = kMergeLatestFirst | kMergeEarliestLast,
    // The span any of them covers; of one group, its stored earliest first and latest last dates.
    kMergeWholeSpan = kMergeEarliestFirst | kMergeLatestLast,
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

// The answer of CUDBDatabase::CheckGroupName and RenameGroup.
enum class GroupNameCheck {
    kAccepted,
    kInvalidName,  // not a valid object name
    kNameTaken,    // a sibling carries it
    kGroupMissing, // no group has the id
};

// The answer of CUDBDatabase::StoreSeriesSettings; nothing is written unless kStored.
enum class SeriesSettingsCheck {
    kStored,
    kInvalidName,   // the name rule (NameRules.h) refuses the name
    kInvalidTicker, // the name rule refuses the ticker
    kSeriesMissing, // no "Data" row has the id
};

} // namespace database
