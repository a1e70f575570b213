/*
 * Turns a Fields row into a runnable function object, connects it to its input and output fields,
 * and keeps its saved state in step with the row's last processed date. A creator table, shared by
 * all threads behind a mutex, maps each function class to the code that builds it. Inputs are
 * bound before outputs, because desired-output inputs are paired with outputs by position. Saving
 * and clearing state run under a global lock that a thread may enter again from within.
 */
#include "engine/functions/FieldFunctionFactory.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/FunctionPtrList.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"
#include "foundation/Guarded.h"

#include <array>
#include <mutex>
#include <optional>

using foundation::DateTime;

namespace engine {

namespace {

constexpr int kOutputsMissing = 16;
constexpr int kNoFunction = 2;

// Depth of global lock 0 taken by these operations on this thread, so that clearing the state
// from inside a save neither takes nor releases it again.
thread_local int t_stateLockDepth = 0;

std::mutex& creatorMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The table fills itself with the built-in creators on first use. Callers hold creatorMutex while
// they use it, so BuiltInFunctionCreator runs under that lock and must not call SetFunctionCreator
// or GetFunctionCreator.
std::array<FunctionCreator, kFunctionClassCount>& creators()
{
    static std::array<FunctionCreator, kFunctionClassCount> table = [] {
        std::array<FunctionCreator, kFunctionClassCount> built{};
        for (std::size_t i = 0; i < built.size(); ++i)
            built[i] = BuiltInFunctionCreator(static_cast<FunctionClass>(i));
        return built;
    }();
    return table;
}

void setStatus(FieldFunctionStatus* status, FieldFunctionStatus value)
{
    if (status)
        *status = value;
}

// Only these prices may be replaced by the close; a trading field of another name that is not
// found keeps source id 0.
bool isFallbackPrice(const std::string& name)
{
    return name == "High" || name == "Low" || name == "Open";
}

bool isPendingDeletion(const CUDBFieldsSet& row)
{
    return row.m_pendingUpdateType == kPendingDelete;
}

// Holds global lock 0 for a scope, unless this thread already holds it through these operations.
class StateLock {
public:
    // A save raises the depth to 1, and the clear it calls finds that, goes to 2 and back to 1
    // without touching the global lock. Only the outermost object has m_own set and releases it.
    StateLock()
    {
        if (t_stateLockDepth > 0) {
            m_taken = true;
            m_own = false;
        } else {
            // A refused lock leaves both flags false, so the depth stays as it was and the
            // destructor does nothing. Callers must test the object before they go on.
            m_taken = m_own = foundation::App().AcquireGlobalLock(kLockFunctionState);
        }
        if (m_taken)
            ++t_stateLockDepth;
    }
    ~StateLock()
    {
        if (!m_taken)
            return;
        --t_stateLockDepth;
        if (m_own)
            foundation::App().ReleaseGlobalLock(kLockFunctionState);
    }
    // A copy would lower the depth and release the lock a second time.
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    explicit operator bool() const { return m_taken; }

private:
    bool m_taken = false;
    bool m_own = false;
};

} // namespace

// The order matters for a row with several kind flags: one marked as both calculation and
// prediction becomes a calculation.
FunctionClass ClassifyFunction(std::uint32_t originFlags)
{
    if (!(originFlags & kOriginHasInputs))
        return FunctionClass::kNone;
    if (originFlags & kOriginFunction)
        return FunctionClass::kCalculation;
    if (originFlags & kOriginPrediction)
        return FunctionClass::kPrediction;
    if (originFlags & kOriginOptimalSignal)
        return FunctionClass::kOptimalSignal;
    if (originFlags & kOriginCommittee)
        return FunctionClass::kCommittee;
    if (originFlags & kOriginSignalAnalysis)
        return FunctionClass::kSignalAnalysis;
    return FunctionClass::kNone;
}

void SetFunctionCreator(FunctionClass functionClass, FunctionCreator creator)
{
    std::lock_guard lock(creatorMutex());
    // The enum value is the array index and is not range-checked, so kFunctionClassCount has to
    // grow with the enumerators.
    creators()[static_cast<std::size_t>(functionClass)] = creator;
}

FunctionCreator GetFunctionCreator(FunctionClass functionClass)
{
    std::lock_guard lock(creatorMutex());
    // The pointer is copied out under the lock and called after it is released, so a creator may
    // itself look up other creators.
    return creators()[static_cast<std::size_t>(functionClass)];
}

std::unique_ptr<CFunction> CreateFieldFunction(CUDBDatabase& database, const CUDBFieldsSet& row, bool allowCache,
                                               std::int32_t fieldId, FieldFunctionStatus* status)
{
    // The early null returns below rely on this default; only the other results set a status of
    // their own.
    setStatus(status, FieldFunctionStatus::kNoFunction);
    // No answer when the rows could not be read.
    using Created = std::optional<std::unique_ptr<CFunction>>;
    // An empty optional means the read failed, while an optional holding a null pointer means the
    // row has no function. The two end in different statuses.
    Created created = foundation::GuardedAllOr(Created(), [&]() -> Created {
        if (isPendingDeletion(row) || !(row.m_originFlags & kOriginPrimaryOutput))
            return nullptr;
        // Only the top-level call passes 0. With an id given, both the group-level test and the
        // cache are skipped, which is what the nested call for a definition needs.
        if (fieldId == 0) {
            // Group-level rows get no function of their own: their instances in the series do.
            if (row.m_dataID == 0)
                return nullptr;
            fieldId = row.m_fieldID;
            if (allowCache) {
                if (std::unique_ptr<CFunction> cached = StreamingFunctionCache().Take(fieldId)) {
                    // The cached object has to work on the database object of this call. A hit
                    // returns before any definition row is read.
                    cached->Attach(&database);
                    setStatus(status, FieldFunctionStatus::kFromCache);
                    return cached;
                }
            }
        }
        if (row.m_originFlags & kOriginHasInputs) {
            const FunctionClass functionClass = ClassifyFunction(row.m_originFlags);
            if (functionClass == FunctionClass::kNone)
                return nullptr;
            const FunctionCreator creator = GetFunctionCreator(functionClass);
            // Rows of no class have already left with kNoFunction, so a missing creator here means
            // a real function field whose kind cannot be computed.
            if (!creator) {
                setStatus(status, FieldFunctionStatus::kNotAvailable);
                return nullptr;
            }
            std::unique_ptr<CFunction> function = creator(database, row, fieldId);
            setStatus(status, function ? FieldFunctionStatus::kCreated : FieldFunctionStatus::kFailed);
            return function;
        }
        // The field follows the definition of another field (a group field's instance).
        if (row.m_definitionFieldID <= 0 || row.m_definitionFieldID == row.m_fieldID)
            return nullptr;
        // The row has no inputs of its own, so the function is built from the definition row but
        // computes the field fieldId.
        CUDBFieldsSet definition(&database);
        definition.SetFilterId(CUDBFieldsTable::kFieldID, row.m_definitionFieldID);
        definition.Open();
        if (definition.IsEOF() || isPendingDeletion(definition) || !(definition.m_originFlags & kOriginHasInputs))
            return nullptr;
        // The nesting ends after one level, because the definition was just checked to have inputs
        // and so takes the branch above. If the nested call fails it sets kFailed itself, and the
        // null it returns passes through here without changing that.
        return CreateFieldFunction(database, definition, false, fieldId, status);
    });
    if (!created) {
        setStatus(status, FieldFunctionStatus::kFailed);
        return nullptr;
    }
    return std::move(*created);
}

std::unique_ptr<CFunction> CreateCalculationFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId)
{
    // The row's own set supplies the database. The origin flags are not tested, so the caller must
    // know that the row is a calculation.
    CUDBDatabase* database = CFunction::DatabaseOf(row);
    const FunctionCreator creator = GetFunctionCreator(FunctionClass::kCalculation);
    if (!database || !creator)
        return nullptr;
    return creator(*database, row, outputFieldId);
}

void BindFunctionInputs(CUDBDatabase& database, const CUDBFieldsSet& row, CFunction* function,
                        CFunctionInputPtrList& inputs)
{
    if (!function || isPendingDeletion(row))
        return;
    // The early return above leaves the caller's list as it was; from here on the old inputs are
    // gone.
    inputs.clear();
    foundation::GuardedAll([&] {
        // Disabled inputs are left out only when the row carries kOriginNoDisabledInputs and its
        // processing type is below kProcessOptimize.
        const bool bindDisabled =
            !(row.m_originFlags & kOriginNoDisabledInputs) || row.m_processingType >= kProcessOptimize;

        // The trading style's price fields, in the order of its seven lists.
        std::vector<std::unique_ptr<CFunctionInput>> tradingInputs;
        CUDBTradingStyleData& style = function->GetTradingStyle();
        if ((function->IsOptimalSignal() || function->IsSignalAnalysis()) && !style.m_tradingFields[0].empty()) {
            short order = 0;
            for (auto& list : style.m_tradingFields) {
                for (auto& entry : list) {
                    // The id found is stored in the style, so a later bind skips the search by
                    // name. The close used as a substitute goes into sourceId only, and the entry
                    // keeps id 0.
                    if (entry.m_fieldId == 0)
                        entry.m_fieldId = static_cast<std::int32_t>(
                            database.FindFieldId(entry.m_fieldName, row.m_dataID, row.m_groupID));
                    std::int32_t sourceId = entry.m_fieldId;
                    // A series without that price reads its close, as by-name trading inputs do.
                    if (sourceId == 0 && isFallbackPrice(entry.m_fieldName))
                        sourceId =
                            static_cast<std::int32_t>(database.FindFieldId("Close", row.m_dataID, row.m_groupID));
                    short lead = entry.m_offset;
                    // With an offset of 1 and a function lead of 5 the input gets lead 1 + 5 - 1 =
                    // 5. A signal analysis uses the offset as it stands.
                    if (function->IsOptimalSignal())
                        lead = static_cast<short>(lead + function->GetLead() - 1);
                    // The number runs on across all the lists, starting at 1. An entry without a
                    // field still gets its input, so later ones keep their positions.
                    tradingInputs.push_back(
                        std::make_unique<CFunctionInput>(&database, sourceId, lead, ++order, row.m_dataID));
                }
            }
        }

        // Rows of the field's own inputs, or of its definition field's.
        const bool ownInputs =
            (row.m_originFlags & kOriginOwnInputs) &&
            row.m_processingType < (function->IsPrediction() ? kProcessOptimize : kProcessPostprocess);
        // The processing type up to which a row keeps its own inputs differs for predictions. Past
        // it, the inputs come from the field the function was defined by.
        const std::int32_t owner = ownInputs ? row.m_fieldID : function->GetFieldId();
        const bool constantsAllowed = !function->IsPrediction() && !function->IsCommittee();
        std::vector<std::unique_ptr<CFunctionInput>> desired;
        CUDBFieldInputsSet rows(&database);
        rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, owner);
        rows.SetSortOrder(CUDBFieldInputsTable::kOrder, true);
        rows.Open();
        // Rows arrive from the highest order down. Orders 3, 2, 1, -1, -2 give 1, 2, 3 at the
        // head, because each AddHead goes in front of the one before, and -1, -2 in desired.
        for (; !rows.IsEOF(); rows.MoveNext()) {
            if ((rows.m_processing & kInputDisabled) && !bindDisabled)
                continue;
            auto input = std::make_unique<CFunctionInput>();
            input->InitFromRecord(rows, row.m_dataID, constantsAllowed);
            if (input->m_order < 0)
                desired.push_back(std::move(input));
            else
                inputs.AddHead(std::move(input));
        }
        // A signal analysis keeps one row per output (negative orders: the analysed signal with the
        // output's statistic code); it reads them as its own inputs, ahead of the style's prices.
        if (function->IsSignalAnalysis())
            for (auto& input : desired)
                inputs.AddTail(std::move(input));
        for (auto& input : tradingInputs)
            inputs.AddTail(std::move(input));
        // For a signal analysis these pointers were moved out above and are null now, so nothing
        // is added twice.
        for (auto& input : desired)
            if (input)
                inputs.AddTail(std::move(input));
    });
}

// The field itself goes in first and its secondary outputs follow in output order. The list is not
// emptied here, so it must arrive empty for the field to stand at index 0, which
// BindFunctionOutputs counts on.
int LoadFieldOutputs(CUDBDatabase& database, const CUDBFieldsSet& row, CFunction* function,
                     CFunctionOutputPtrList& outputs)
{
    if (!function || isPendingDeletion(row))
        return kNoFunction;
    int result = 0;
    foundation::GuardedAll([&] {
        outputs.AddTail(std::make_unique<CFunctionOutput>(row));
        // The dates are only needed to make the call; the period flags are what is used. A group
        // row has no series and takes them from its group.
        DateTime first = DateTime::Null(), last = DateTime::Null();
        std::int32_t period = 0;
        if (row.m_dataID > 0)
            database.MergeSeriesDateRange(row.m_dataID, first, last, period, 0x12);
        else
            period = database.GetPeriodFlags(0, row.m_groupID);
        function->SetPeriodFlags(period);

        const std::int32_t definitionId = function->GetFieldId();
        CUDBFieldsSet secondary(&database);
        secondary.SetFilterId(CUDBFieldsTable::kPrimaryOutputFieldID, definitionId);
        secondary.SetSortOrder(CUDBFieldsTable::kOutputFieldOrder);
        secondary.Open();
        for (; !secondary.IsEOF(); secondary.MoveNext()) {
            // The definition and the row itself are skipped, since the primary output is already
            // in the list.
            if (isPendingDeletion(secondary) || secondary.m_fieldID == definitionId ||
                secondary.m_fieldID == row.m_fieldID)
                continue;
            // The output sits in the same series and group as the row, so it can be used directly.
            if (secondary.m_dataID == row.m_dataID && secondary.m_groupID == row.m_groupID) {
                outputs.AddTail(std::make_unique<CFunctionOutput>(secondary));
                continue;
            }
            // A group definition's output: the same-named field of this series (or group).
            CUDBFieldsSet same(&database);
            if (row.m_dataID > 0)
                same.SetFilterTextAndId(CUDBFieldsTable::kName, secondary.m_name, CUDBFieldsTable::kDataID,
                                        row.m_dataID);
            else
                same.SetFilterTextAndId(CUDBFieldsTable::kName, secondary.m_name, CUDBFieldsTable::kGroupID,
                                        row.m_groupID);
            same.Open();
            if (same.IsEOF() || isPendingDeletion(same)) {
                // Leaving out just this output would shift the later ones against the inputs
                // paired with them by position, so the load stops with a code instead.
                result = kOutputsMissing;
                break;
            }
            outputs.AddTail(std::make_unique<CFunctionOutput>(same));
        }
    });
    return result;
}

void BindFunctionOutputs(CUDBDatabase& database, const CUDBFieldsSet& row, CFunction* function,
                         CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs)
{
    if (!function || isPendingDeletion(row) || inputs.empty())
        return;
    LoadFieldOutputs(database, row, function, outputs);
    // Index 0 is the field itself, which takes no desired input. Inputs with orders 1, 2, -1, -2
    // pair -1 with outputs[1] and -2 with outputs[2], which depends on the order
    // BindFunctionInputs leaves. Whichever side is longer keeps its surplus unpaired.
    std::size_t next = 1;
    for (const auto& input : inputs) {
        if (next >= outputs.size())
            break;
        if (input->m_order < 0)
            outputs[next++]->BindDesiredInput(*input);
    }
}

std::string GetStateFileName(std::int32_t fieldId)
{
    if (fieldId < 1)
        return {};
    // The directory is joined as it comes, with no separator added.
    return foundation::App().GetWorkDirectory() + "PQ State " + std::to_string(fieldId) + ".pqw";
}

bool ClearFieldFunctionState(CUDBDatabase& database, std::int32_t fieldId, bool deleteStateFile)
{
    if (fieldId <= 0)
        return false;
    // Inside SaveFieldFunctionState this only raises the depth; called alone it takes the global
    // lock.
    StateLock lock;
    if (!lock)
        return false;
    database.DeleteWhere(tables::kFieldFunctionState, CUDBFieldFunctionStateTable::kFieldID,
                         foundation::DbValue(fieldId));
    if (!deleteStateFile)
        return true;
    // This lock is taken while the state lock is held. Code that needs both must use the same
    // order, or two threads could wait for each other. When it is refused, the state rows are
    // already deleted although the answer is false.
    if (!foundation::App().AcquireGlobalLock(kLockNetworkFiles))
        return false;
    const bool gone = foundation::App().DeleteFileIfExists(GetStateFileName(fieldId));
    foundation::App().ReleaseGlobalLock(kLockNetworkFiles);
    return gone;
}

bool SaveFieldFunctionState(CUDBDatabase& database, CFunction* function, const DateTime& lastProcessed,
                            bool keepOldRows)
{
    if (!function || function->GetOutputFieldId() == 0)
        return false;
    // Held to the end of the function, so the state rows and the date in the Fields row change
    // under one lock.
    StateLock lock;
    if (!lock)
        return false;
    const std::int32_t fieldId = function->GetOutputFieldId();
    // Also passed as deleteStateFile below, so that a prediction's weights file goes together with
    // its rows.
    const bool prediction = function->IsPrediction();
    const bool diagnostic = foundation::App().IsDiagnosticMode();

    // With keepOldRows nothing is deleted first, and SaveState is told to overwrite instead.
    bool cleared = keepOldRows;
    if (!keepOldRows)
        cleared = ClearFieldFunctionState(database, fieldId, prediction);
    bool saved = false;
    // A valid date of 0.0 is the table's empty date. It asks for the state to be cleared, not
    // saved.
    const bool emptyDate = lastProcessed.IsValid() && lastProcessed.Value() == 0.0;
    if (cleared && !emptyDate && lastProcessed.IsValid()) {
        saved = function->SaveState(&database, keepOldRows);
        if (!saved && diagnostic)
            foundation::App().AddFieldMessage(fieldId, "BWMode: State save failed.", foundation::kMessageDiagnostic);
    }
    // No partial state may stay behind.
    if (!saved && cleared)
        ClearFieldFunctionState(database, fieldId, prediction);

    bool rowUpdated = false;
    foundation::GuardedAll([&] {
        CUDBFieldsSet row(&database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        if (!row.IsEOF() && !isPendingDeletion(row)) {
            row.Edit();
            // Without saved state the date must be empty too, or the field would claim a bar that
            // no state describes.
            row.m_lastProcessed = saved ? lastProcessed : DateTime(0.0); // the table's empty date
            row.Update();
            rowUpdated = true;
        }
    });
    if (!saved && diagnostic)
        foundation::App().AddFieldMessage(fieldId, "BWMode: Saved state cleared.", foundation::kMessageDiagnostic);
    // The state was written but the row still shows its old date, so the state is removed again to
    // keep the two from disagreeing.
    if (!rowUpdated && saved)
        ClearFieldFunctionState(database, fieldId, prediction);

    if (!rowUpdated)
        return false;
    if (saved)
        return true;
    // Nothing was saved. That is the expected result for an empty or null date, but a failure for
    // a real one.
    return emptyDate || lastProcessed.GetStatus() == DateTime::Status::Null;
}

} // namespace engine
