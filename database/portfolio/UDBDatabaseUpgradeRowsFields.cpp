// Upgrade steps that repair fields: their processing, origin words, dependencies and the fields
// that older versions computed wrongly and that are recalculated.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabaseUpgradeServices.h"
#include "database/portfolio/UDBDatabaseUpgradeSupport.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBProfitOptionsTable.h"
#include "database/portfolio/UDBUpgradeNotices.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using foundation::DbValue;
using namespace database::upgrade;

namespace {

// A snapshot of the four columns that the upgrade steps decide on. readFields fills it by
// position, so the order of these members must match the order of the values in its push_back.
struct FieldRow {
    long id = 0;
    std::uint32_t origin = 0;
    short pending = 0;
    std::int32_t functionDefId = 0;
};

// The Fields rows, read before any of them is changed.
std::vector<FieldRow> readFields(CUDBDatabase& db)
{
    // The set is closed before the rows are returned, so callers can open and edit the Fields
    // table while they loop. In exchange the rows don't follow later edits: a step that changes
    // flags sees the old values until it calls this again.
    std::vector<FieldRow> rows;
    CUDBFieldsSet set(&db);
    set.Open(kDaoReadOnly);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_fieldID, set.m_originFlags, set.m_pendingUpdateType, set.m_functionDefID});
    set.Close();
    return rows;
}

void addOnce(std::vector<long>& list, long id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// The definition fields of the rows with any of the origin bits whose inputs pass the test,
// each once.
template <typename Test> std::vector<long> collectDefinitions(CUDBDatabase& db, std::uint32_t originBits, Test&& test)
{
    // Several fields can resolve to one definition, so the seen list is kept apart from the
    // result. It also remembers definitions that failed the test, which keeps their inputs from
    // being read again for the next field that shares them.
    std::vector<long> collected;
    std::vector<long> seen;
    for (const auto& field : readFields(db)) {
        if (!(field.origin & originBits))
            continue;
        const long definition = db.GetDefinitionFieldId(field.id, true, true);
        // An id of zero or below counts as having no definition, and the field is passed over.
        if (definition <= 0 || std::find(seen.begin(), seen.end(), definition) != seen.end())
            continue;
        seen.push_back(definition);
        CUDBFieldInputsSet inputs(&db);
        inputs.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, definition);
        // Sorting by order puts rows with a negative order ahead of the ordinary inputs numbered
        // from 0. The test in UpgradeFixPredictedChanges depends on this, because it first gathers
        // the negative rows and then strikes out those that recur as inputs.
        inputs.SetSortOrder(CUDBFieldInputsTable::kOrder);
        inputs.Open(kDaoReadOnly);
        // The test receives the set opened on its first row and may move it to the end. A
        // definition without inputs arrives already at the end, so a test has to check IsEOF
        // before it reads a column.
        if (test(inputs))
            collected.push_back(definition);
        inputs.Close();
    }
    return collected;
}

const char* const kRecalculatedTitle = "Fields Being Recalculated";
// Begins with a blank line because it is appended directly after a list of names in the notices.
const char* const kVerifyPositions = "\n\nIn most cases, this problem and its correction will not affect your results.\n"
                                     "However, we do recommend you verify your current positions against\n"
                                     "the current signals to verify they are correct.";

// Takes one progress step per field, so a caller's progress range should equal the size of the
// list. The progress pointer may be null.
void recalculate(CUDBDatabase& db, const std::vector<long>& fields, StatusProgress* progress)
{
    for (long id : fields) {
        MarkFieldForProcessing(db, id, kProcessRecalculate);
        if (progress)
            progress->Step();
    }
}

} // namespace

// ---- open, create and upgrade ----

void CUDBDatabase::ClearInterruptedProcessingFlags()
{
    Guarded([&] {
        CUDBFieldsSet set(this);
        // The filter lets through rows with any priority bit set, including rows that carry none
        // of the use bits, so the loop tests kPriorityUseByte again. Fields waiting for deletion
        // keep their flags.
        set.SetFilterNotEqual(CUDBFieldsTable::kPriorityFlags, DbValue(0));
        set.Open(kDaoForwardOnly);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete && (set.m_priorityFlags & kPriorityUseByte))
                set.ChangePriorityFlags(kPriorityInUse, kPriorityClearByte);
        set.Close();
    });
}

// Moves the next-day setting from the inputs into the trade type of the profit options. It is a
// one-time conversion: it sets the processing size of the negative-order row to 0, so a second run
// would no longer recognise the field as next-day and would take the flag off again.
bool CUDBDatabase::UpgradeNextDaySignalAnalysis()
{
    bool corrected = false;
    const bool ok = Guarded([&] {
        // Without a profit options table there is nothing to convert, and the step ends normally.
        if (!TableExists(tables::kProfitOptions))
            return;
        CUDBProfitOptionsSet options(this);
        options.SetFilterNotEqual(CUDBProfitOptionsSet::kFieldId, DbValue(0));
        options.Open();
        for (; !options.IsEOF(); options.MoveNext()) {
            const long field = options.m_fieldId;
            bool nextDay = false;
            {
                // This block ends the life of the read-only set before the same input rows are
                // opened for editing below.
                CUDBFieldInputsSet desired(this);
                desired.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, field,
                                        CUDBFieldInputsTable::kOrder, -1);
                desired.Open(kDaoReadOnly);
                // Only the row with order -1 decides. With a processing size of 1 the field is
                // next-day; with 0, or with no such row, it is not.
                nextDay = !desired.IsEOF() && desired.m_processingSize > 0;
            }
            if (nextDay) {
                options.Edit();
                // Only the offset bit is added, so the other bits of the trade type survive. The
                // cast is needed because the operator yields an int.
                options.m_tradeType =
                    static_cast<short>(options.m_tradeType | CUDBProfitOptionsSet::kTradeFieldOffsetFlag);
                options.Update();
                CUDBFieldInputsSet inputs(this);
                inputs.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, field);
                inputs.Open();
                for (; !inputs.IsEOF(); inputs.MoveNext()) {
                    inputs.Edit();
                    // The shift changes sides: the negative-order row loses its processing size,
                    // and each other input gets a lead size of 1 instead.
                    if (inputs.m_order < 0)
                        inputs.m_processingSize = 0;
                    else
                        inputs.m_leadSize = 1;
                    inputs.Update();
                }
            } else if (options.m_tradeType & CUDBProfitOptionsSet::kTradeFieldOffsetFlag) {
                options.Edit();
                options.m_tradeType =
                    static_cast<short>(options.m_tradeType & ~CUDBProfitOptionsSet::kTradeFieldOffsetFlag);
                options.Update();
            } else {
                // Neither next-day nor flagged, so nothing was changed. Skipping here keeps the
                // field from being marked for recalculation and from triggering the notice.
                continue;
            }
            database::upgrade::MarkFieldForProcessing(*this, field, kProcessRecalculate);
            corrected = true;
        }
        options.Close();
    });
    // Tested outside the guarded block, so the notice appears once however many fields changed,
    // and also when a later row failed after some had been corrected.
    if (corrected)
        database::ShowUpgradeNotice("Signal Analysis Fields Corrected",
                                    "The processing for signal analysis fields that are traded\n"
                                    "on the next day's value has been corrected.\n\n"
                                    "Any affected fields have been marked to be recalculated.\n\n"
                                    "Note: Any quantisets that have been created to reproduce\n"
                                    "these signal analysis fields will need to be updated manually.");
    return ok;
}

// Gives the primary output bit back to fields that have lost it. Candidates carry none of the raw
// data, inputs and primary output bits and are not waiting for deletion.
bool CUDBDatabase::UpgradeRepairGroupFields()
{
    bool seriesRepaired = false;
    const bool ok = Guarded([&] {
        for (const auto& field : readFields(*this)) {
            if (field.pending == kPendingDelete ||
                (field.origin & (kOriginRawData | kOriginHasInputs | kOriginPrimaryOutput)))
                continue;
            const long definition = GetDefinitionFieldId(field.id, false, true);
            // The lookup has to lead back to the field it started from. If field 12 resolves to
            // definition 40 and 40 resolves to 12, field 12 is repaired; if 40 resolves to 13,
            // field 12 is a secondary output and stays as it is.
            if (definition <= 0 || GetDefinitionFieldId(definition, true, false) != field.id)
                continue;
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kFieldID, field.id);
            set.Open();
            if (set.IsEOF())
                continue;
            set.Edit();
            set.m_originFlags |= kOriginPrimaryOutput;
            set.Update();
            // Only a repaired field with a data id brings up the notice; others are repaired
            // silently.
            if (set.m_dataID != 0)
                seriesRepaired = true;
        }
    });
    if (seriesRepaired)
        database::ShowUpgradeNotice("Group Field Settings Repaired",
                                    "Group field settings have been repaired.\n\n"
                                    "Some group fields that were created with Version 1.1\n"
                                    "were left in a state where they could not be calculated.\n\n"
                                    "Any fields found in this state have been repaired.");
    return ok;
}

// Empties the dependency table and builds it again from the primary output fields. Since it
// selects by kOriginPrimaryOutput, a field that gets this bit from UpgradeRepairGroupFields is
// covered only if that step has run before.
bool CUDBDatabase::UpgradeRebuildFieldDependencies()
{
    const bool ok = Guarded([&] {
        DeleteWhere(tables::kFieldDependency);
        const auto fields = readFields(*this);
        StatusProgress progress(StatusProgress::kAnalyzing, static_cast<int>(fields.size()));
        for (const auto& field : fields) {
            if (field.pending != kPendingDelete && (field.origin & kOriginPrimaryOutput))
                database::upgrade::RebuildFieldDependencies(*this, field.id);
            progress.Step();
        }
    });
    // Runs whether or not the rebuild succeeded, as it stands outside the guarded block.
    foundation::App().RequestNewToolbarButtons();
    return ok;
}

// Resets the pending and priority state of the fields in one pass, then queues updates for the
// top-level groups so that the display bits are set again. The reset must come first, or it would
// wipe out what the queueing has set.
bool CUDBDatabase::UpgradeFieldPriorities()
{
    const bool ok = Guarded([&] {
        CUDBFieldsSet set(this);
        set.Open();
        UpgradeTask task("Field Processing Flags", static_cast<int>(set.GetRecordCount()));
        for (; !set.IsEOF(); set.MoveNext(), task.Step()) {
            // A row without a name is deleted even if it is already waiting for deletion. The
            // other rows waiting for deletion are left untouched, since clearing their pending
            // type would cancel the deletion.
            if (set.m_name.empty()) {
                set.Delete();
            } else if (set.m_pendingUpdateType != kPendingDelete) {
                set.Edit();
                set.m_pendingUpdateType = 0;
                set.m_pendingUpdateName.clear();
                set.m_priorityFlags = 0;
                set.Update();
            }
        }
        set.Close();
        // The display bits cleared above come back from the groups' display columns; every top-level
        // group is walked, since the queue's own entry takes one series or group at a time.
        UpgradeTask display("Display Field Priorities", 1);
        // Declared outside the inner guard, so if reading the groups fails partway, the groups
        // read until then are still queued. Gathering the ids first also means that the groups set
        // is gone before the queueing starts.
        CIDList roots;
        // A failure is reported: bits that stay unset cost priority, not data, and the upgrade goes on.
        foundation::Guarded([&] {
            CUDBGroupsSet groups(this);
            groups.SetFilterId(CUDBGroupsTable::kParentID, 0);
            groups.SetSortOrder(CUDBGroupsTable::kOrder);
            groups.Open(kDaoForwardOnly | kDaoReadOnly);
            for (; !groups.IsEOF(); groups.MoveNext())
                roots.push_back(groups.m_groupID);
        });
        for (long root : roots)
            QueueUpdatesForChangedData(0, root, 0, nullptr, display.Handle());
        display.Step();
    });
    foundation::App().RequestNewToolbarButtons();
    return ok;
}

// Works from functions to fields: it gathers the distinct definitions in use, keeps those that use
// their own previous values, announces them, and then marks the fields built on them.
bool CUDBDatabase::UpgradeFixPrevFunction()
{
    return Guarded([&] {
        std::vector<std::int32_t> definitions;
        for (const auto& field : readFields(*this))
            if (field.functionDefId != 0 &&
                std::find(definitions.begin(), definitions.end(), field.functionDefId) == definitions.end())
                definitions.push_back(field.functionDefId);
        StatusProgress progress(StatusProgress::kProcessing, static_cast<int>(definitions.size()));
        BorrowedFunctionDatabase functions("UDB:RFWPF");
        auto* services = database::GetUDBUpgradeServices();
        // Without the function database or the services no definition can be examined, so the step
        // ends normally with no field marked.
        if (!functions.Get() || !services)
            return;
        std::vector<std::int32_t> kept;
        for (auto id : definitions) {
            bool usesOwn = false;
            // A definition is kept only if the query succeeded and also answered yes; one that
            // could not be examined is passed over.
            if (services->DefinitionUsesOwnPreviousValues(*functions.Get(), id, usesOwn) && usesOwn)
                kept.push_back(id);
            progress.Step();
        }
        if (kept.empty())
            return;
        database::ShowUpgradeNotice(
            kRecalculatedTitle,
            std::string("This version of Orvanta fixes a problem with the Prev() function.\n\n"
                        "The initial release of Orvanta 3.0 included a problem which\n"
                        "could cause fields indirectly using the Prev() function to produce\n"
                        "incorrect values in cases where you partially overwrite data during import,\n"
                        "partially delete data series, or modify data directly in a spreadsheet.\n\n"
                        "Fields using these functions will be recalculated as a precaution:") +
                functions.Get()->FormatFunctionDefNameList(kept) + kVerifyPositions,
            true);
        // Each field is marked itself here, not its definition field as in the two steps below.
        // Fields waiting for deletion and fields with the fixed bit are left out.
        for (const auto& field : readFields(*this))
            if (std::find(kept.begin(), kept.end(), field.functionDefId) != kept.end() &&
                field.pending != kPendingDelete && !(field.origin & kOriginFixed))
                database::upgrade::MarkFieldForProcessing(*this, field.id, kProcessRecalculate);
    });
}

// Finds predictions of a change or percent change that don't have the predicted field among their
// inputs, and recalculates their definition fields.
bool CUDBDatabase::UpgradeFixPredictedChanges()
{
    return Guarded([&] {
        const auto collected = collectDefinitions(*this, kOriginPrediction, [](CUDBFieldInputsSet& inputs) {
            std::vector<long> outputs;
            for (; !inputs.IsEOF(); inputs.MoveNext()) {
                if (inputs.m_order < 0) {
                    // Example: a row of order -1 for field 7 with kInputChange puts 7 in the list.
                    // If a later row of order 0 also reads field 7, it is struck out and the
                    // definition is not collected; if that row reads field 8, 7 remains and the
                    // definition is collected.
                    if (inputs.m_processing & (kInputChange | kInputPercentChange))
                        addOnce(outputs, inputs.m_inputFieldID);
                } else {
                    outputs.erase(std::remove(outputs.begin(), outputs.end(), inputs.m_inputFieldID), outputs.end());
                }
            }
            return !outputs.empty();
        });
        if (collected.empty())
            return;
        StatusProgress progress(StatusProgress::kProcessing, static_cast<int>(collected.size()));
        database::ShowUpgradeNotice(
            kRecalculatedTitle,
            std::string(
                "This version of Orvanta fixes a problem with predicted values.\n\n"
                "Previous versions of Orvanta included a problem which resulted in\n"
                "predictions of changes in values to produce null values after data updates.\n\n"
                "This problem was limited to predictions which were not predicting raw values\n"
                "and did not include current or previous values of the desired output as an input.\n"
                "Any models of the current value of an optimal signal would not be affected.\n\n"
                "The following fields will be recalculated to repair potential missing values:") +
                DescribeFieldList(collected, true, false) + kVerifyPositions +
                "\n\nIt is also a good idea to run File -> Repair Portfolio on this portfolio.",
            true);
        recalculate(*this, collected, &progress);
    });
}

bool CUDBDatabase::UpgradeFixCommittees()
{
    return Guarded([&] {
        const auto collected = collectDefinitions(*this, kOriginCommittee, [](CUDBFieldInputsSet& inputs) {
            // One input with either bit of the mask is enough: a processing value of 0x40 matches,
            // 0x10 does not. A committee without inputs is not collected.
            for (; !inputs.IsEOF(); inputs.MoveNext())
                if (inputs.m_processing & 0x60)
                    return true;
            return false;
        });
        if (collected.empty())
            return;
        StatusProgress progress(StatusProgress::kProcessing, static_cast<int>(collected.size()));
        database::ShowUpgradeNotice(
            kRecalculatedTitle,
            std::string("This version of Orvanta fixes a problem with committees.\n\n"
                        "Previous versions of Orvanta included a problem which resulted in\n"
                        "committees using special signal processing to potentially produce incorrect\n"
                        "values following partial data updates or overwrites.\n\n"
                        "The following fields will be recalculated to repair potential missing values:") +
                DescribeFieldList(collected, true, false) + kVerifyPositions,
            true);
        recalculate(*this, collected, &progress);
    });
}

// Adds the DLL usage bit where it is due and never removes it. Prediction fields get it
// unconditionally, function fields only if their definition names a library.
bool CUDBDatabase::UpgradeFieldDllUsage()
{
    return Guarded([&] {
        BorrowedFunctionDatabase functions("UDB:IUDLL");
        // The whole step depends on the function database; if it can't be borrowed, prediction
        // fields are not flagged either.
        if (!functions.Get())
            return;
        auto usesLibrary = [&](std::int32_t definition) {
            if (definition == 0)
                return false;
            CMDBFunctionDLLsSet libraries(functions.Get());
            libraries.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, definition);
            libraries.Open(kDaoReadOnly);
            // Joining path and name tests both at once: an entry counts as a library if either of
            // them is filled in.
            return !libraries.IsEOF() && !(libraries.m_dllPath + libraries.m_dllName).empty();
        };
        const auto fields = readFields(*this);
        UpgradeTask task("Field DLL Usage Flags", static_cast<int>(fields.size()));
        for (const auto& field : fields) {
            bool flag = (field.origin & kOriginPrediction) != 0;
            if (!flag && (field.origin & kOriginFunction)) {
                std::int32_t definition = field.functionDefId;
                // A function field may have no definition id of its own and take it from its
                // definition field. If field 20 has 0 and resolves to field 19, whose id is 305,
                // then 305 is looked up. If nothing is found, the id stays 0 and the field is not
                // flagged.
                if (definition == 0)
                    if (const long holder = GetDefinitionFieldId(field.id, false, true); holder > 0) {
                        CUDBFieldsSet set(this);
                        set.SetFilterId(CUDBFieldsTable::kFieldID, holder);
                        set.Open(kDaoReadOnly);
                        if (!set.IsEOF())
                            definition = set.m_functionDefID;
                    }
                flag = usesLibrary(definition);
            }
            // Fields that already have the bit are not written again, so repeating the step
            // changes nothing for them.
            if (flag && !(field.origin & kOriginDllUsage)) {
                CUDBFieldsSet set(this);
                set.SetFilterId(CUDBFieldsTable::kFieldID, field.id);
                set.Open();
                if (!set.IsEOF()) {
                    set.Edit();
                    // The bit is added to the value just read from the row, not to the one in the
                    // snapshot.
                    set.m_originFlags |= kOriginDllUsage;
                    set.Update();
                }
            }
            task.Step();
        }
    });
}
