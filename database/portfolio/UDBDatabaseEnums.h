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

// Bits announced through the application's field-change notice: the only names of its bits. The
// numbers reach the automation clients, so a value never changes. A receiver that wants several
// bits builds its mask from these names.
enum FieldChangeBits : int {
    kChangeFieldAdded = 0x1, // the field was created, or a field edit saved it new
    // The field was deleted. The chart and spreadsheet documents read the bit as "its data were
    // replaced" and load the field again; the info pane refreshes it; its tasks are cancelled.
    kChangeFieldDeleted = 0x2,
    // The field was renamed (also by a field edit). The documents load the field again (they read
    // it as "its definition changed"); the portfolio pane reads its values and columns anew.
    kChangeFieldRenamed = 0x4,
    // A field edit saved the field's definition. The documents load the field again (they read it
    // as "computed again"), the field's active task cancels, the open field sheet takes it as its save.
    kChangeFieldEdited = 0x100,
    // Two raisers, one reaction: the field's values changed from the notice's first date on
    // (import, streaming, split adjustment, an edit in the spreadsheet), or its processing state
    // changed (the code moved between none or a low one and 1152 or above, or processing ended and
    // the error marks were written). Either way the receivers read the field again: the documents
    // from the first date on, the data and group sheets their lists, the field sheet its analyses;
    // the automation clients get FieldChanged with change 1.
    kChangeFieldValues = 0x200,
    kChangeAnalysisReady = 0x400, // an analysis result is ready
    // Two raisers, one reaction: a processing code was set while another one was pending, or a
    // field edit saved a change that needs reprocessing. Either way the field's active task works
    // on an old request and cancels.
    kChangeProcessingSuperseded = 0x800,
    // The display format the field is drawn with changed. The documents load the field again, the
    // portfolio pane rebuilds its columns.
    kChangeFieldFormat = 0x1000,
    kChangePriorityFlags = 0x2000,
    // An optimisation stored its result for the field: trained weights, or the postprocessing the
    // genetic search chose. The open field sheet notes that it was optimised while open.
    kChangeFieldOptimized = 0x4000,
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
