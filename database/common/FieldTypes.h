#pragma once

// The kind and state words of a field, shared by the fields table, the portfolio database object,
// the processing driver, the field edit model and automation.

#include <cstdint>

// Bits of a field's "[Origin Flags]" word: what kind of field it is and a few states.
enum FieldOriginFlags : std::uint32_t {
    kOriginRawData = 0x1,
    kOriginFunction = 0x2, // a calculation unless one of 0x200, 0x4000, 0x10000 is also set
    kOriginPrediction = 0x4,
    kOriginHasInputs = 0x10,
    kOriginPrimaryOutput = 0x20, // rows without it are secondary outputs of a multi-output definition
    kOriginPlaceholder = 0x40,   // group-level field reflecting a field of the group's series
    kOriginFixed = 0x80,         // never given processing work: its users compute it as an inner function
    kOriginOptimalSignal = 0x100,
    kOriginEntryExit = 0x200,
    kOriginCommittee = 0x400,
    kOriginSignalAnalysis = 0x800,
    kOriginPartialPending = 0x2000, // a recalculation that does not start at the beginning (an output's alert mark)
    kOriginQuantiset = 0x4000,
    kOriginSkipPostprocessing = 0x8000, // after the next prediction analysis of a signal field
    kOriginAlert = 0x10000,
    kOriginNoDisabledInputs = 0x100000,
    kOriginOwnInputs = 0x200000, // each instance holds inputs of its own; never written to the definition text
    kOriginSuppliedWeights = 0x400000,
    kOriginDllUsage = 0x800000,
    kOriginBit1000000 = 0x1000000, // set elsewhere; never written to the definition text
    kOriginAnnounceAnalysis = 0x2000000,
    kOriginHeldBack = 0x10000000,     // held back from processing until enabled: a new calculation, or a failed one
    kOriginInputErrors = 0x20000000,  // inputs had errors; a recalculation request clears it and reports the change
    kOriginNotProcessed = 0xF0000000, // any of these: never handed to the task manager
    kOriginWrittenMask = 0xDF0FBF,    // the bits the definition text carries
};

// The work pending on a field ("[Processing Type]"). A larger value supersedes a smaller one.
enum FieldProcessingType : short {
    kProcessNone = 0,
    kProcessAnalyzeSignal = 576,
    kProcessAnalyzePrediction = 640,
    kProcessRecalculate = 1152,
    kProcessPostprocess = 1600,
    kProcessPostprocessAfterAnalysis = 1664,
    kProcessAnalyzeBeforePostprocess = 2112,
    kProcessRecalculateBeforeAnalysis = 2176,
    kProcessReuseTraining = 2592,
    kProcessTrainVariant = 2624,
    kProcessTrain = 2688,
    kProcessOptimize = 3200,
};

// Bits of a field input's "[Processing]" word.
enum FunctionInputProcessing : std::int32_t {
    kInputChange = 0x2,
    kInputPercentChange = 0x4,
    kInputCondition = 0x8, // "only when": a condition, not a value
    kInputHold = 0x10,
    kInputSampled20 = 0x20,
    kInputSampled40 = 0x40,
    kInputDisabled = 0x1000000,
    kInputOptimize = 0x2000000,
    kInputMarked = 0x4000000, // a bound input with an inner function
};

// A change of the field's column in its series value table still to be applied
// ("[Pending Update Type]").
enum PendingUpdateType : short {
    kPendingNone = 0,
    kPendingAdd = 1,
    kPendingRename = 2, // "[Pending Update Name]" holds the column's present name
    kPendingDelete = 3, // the field is being deleted and counts as absent everywhere
    kPendingGroupUpdate = 256,
};

// Update-kind bits of "[Priority Flags]": a change of the field itself, and twice the value for the
// same kind arriving from a field this one requires. kPriorityInUse carries a use count in bits 16
// to 21 (steps of kPriorityUseStep).
enum FieldPriorityFlags : std::uint32_t {
    kPriorityOwn4 = 0x4, // the alert check of the field itself
    kPriorityRequired8 = 0x8,
    kPriorityOwn10 = 0x10,
    kPriorityRequired20 = 0x20,
    kPriorityOwn40 = 0x40,
    kPriorityRequired80 = 0x80,
    kPriorityInUse = 0x400000,
    kPriorityInUseRequired = 0x800000,
    kPriorityUseStep = 0x10000,
    kPriorityUseCountMask = 0x3F0000,
    kPriorityUseByte = 0xFF0000,
};

// Actions of a priority change (the "[Action]" of a "Field Updates" row).
enum FieldPriorityAction : int {
    kPrioritySet = 1,
    kPriorityRelease = 2,
    kPriorityReleaseAll = 3,
    kPriorityClearByte = 4,
};

// The field kinds under which automation and the field edit model name them.
enum FieldKindCode : int {
    kFieldKindRawData = 1,
    kFieldKindCalculation = 2,
    kFieldKindPrediction = 3,
    kFieldKindOptimalSignal = 4,
    kFieldKindEntryExit = 5,
    kFieldKindCommittee = 6,
    kFieldKindSignalAnalysis = 7,
    kFieldKindAlert = 8,
    kFieldKindQuantiset = 9,
};

// Value types of a field's column ("[Type]").
enum FieldValueType : short {
    kFieldTypeMarker = 10,
    kFieldTypeText = 20,
    kFieldTypeValue = 30,
    kFieldTypeSignal = 40,
};

// The signal pseudo-fields: built-in field ids -10 to -12 (a signal is resolved from either sign)
// stand for the series' primary, secondary and service signal fields.
enum BuiltInSignal : long {
    kBuiltInPrimarySignal = 10,
    kBuiltInSecondarySignal = 11,
    kBuiltInServiceSignal = 12,
};

// The built-in pseudo-field ids: columns every series shows that are not rows of "Fields". The
// ids between them carry no column.
enum BuiltInField : long {
    kBuiltInFieldError = 0,
    kBuiltInFieldDisplayDate = -1,
    kBuiltInFieldStartDate = -2,
    kBuiltInFieldEndDate = -3,
    kBuiltInFieldTotalSamples = -4,
    kBuiltInFieldPrimarySignal = -kBuiltInPrimarySignal,
    kBuiltInFieldSecondarySignal = -kBuiltInSecondarySignal,
    kBuiltInFieldServiceSignal = -kBuiltInServiceSignal,
    kBuiltInFieldTickPrice = -15,
    kBuiltInFieldTickVolume = -16,
    kBuiltInFieldTickTime = -17,
    kBuiltInFieldBidPrice = -18,
    kBuiltInFieldBidSize = -19,
    kBuiltInFieldAskPrice = -20,
    kBuiltInFieldAskSize = -21,
    kBuiltInFieldBidAskTime = -22,
    kLowestBuiltInField = kBuiltInFieldBidAskTime,
};

// The kind of a field from its origin word; 0 when none of the kind bits is set.
constexpr FieldKindCode FieldKindFromOrigin(std::uint32_t origin)
{
    if (origin & kOriginRawData)
        return kFieldKindRawData;
    if (origin & kOriginPrediction)
        return kFieldKindPrediction;
    if (origin & kOriginOptimalSignal)
        return kFieldKindOptimalSignal;
    if (origin & kOriginEntryExit)
        return kFieldKindEntryExit;
    if (origin & kOriginCommittee)
        return kFieldKindCommittee;
    if (origin & kOriginSignalAnalysis)
        return kFieldKindSignalAnalysis;
    if (origin & kOriginAlert)
        return kFieldKindAlert;
    if (origin & kOriginQuantiset)
        return kFieldKindQuantiset;
    if (origin & kOriginFunction)
        return kFieldKindCalculation;
    return static_cast<FieldKindCode>(0);
}

// The kind-related columns of a "Fields" row, passed between the fields set and the portfolio
// database object. A new record holds the defaults of a raw field (origin 1, type 30).
struct CUDBFieldTypeInfo {
    std::uint32_t originFlags = kOriginRawData;
    short type = kFieldTypeValue;
    std::int32_t formatID = 0;
    short indexOffset = 0;
    std::int32_t definitionFieldID = 0;

    // Type 30, no format, offset or definition field; origin raw data, or held back when not raw.
    void Init(bool raw)
    {
        type = kFieldTypeValue;
        originFlags = raw ? kOriginRawData : kOriginHeldBack;
        formatID = 0;
        indexOffset = 0;
        definitionFieldID = 0;
    }
};
