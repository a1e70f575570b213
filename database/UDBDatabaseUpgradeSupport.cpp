// The shared pieces of the portfolio upgrade steps.

#include "database/UDBDatabaseUpgradeSupport.h"

#include "database/FieldTypes.h"
#include "database/MDBDatabase.h"
#include "database/TDBDatabase.h"
#include "database/TableNames.h"
#include "database/UDBDataGroupsTable.h"
#include "database/UDBDataTable.h"
#include "database/UDBDatabase.h"
#include "database/UDBDatabaseUpgradeServices.h"
#include "database/UDBFieldDependencyTable.h"
#include "database/UDBFieldInputsTable.h"
#include "database/UDBFieldsTable.h"
#include "database/UDBGroupsTable.h"
#include "foundation/DaoException.h"

#include <algorithm>
#include <set>
#include <utility>

using foundation::DateTime;
using foundation::DbValue;

namespace database::upgrade {

UpgradeTask::UpgradeTask(const std::string& name, int steps, foundation::TaskHandle parent)
    : m_task(foundation::App().AddTask(parent, 34, name, steps))
{
    // Only a task without a parent has its cancel disabled here; a child task leaves that setting
    // alone.
    if (!parent)
        foundation::App().DisableTaskCancel(m_task);
}

// Completing the task in the destructor covers early returns and exceptions in the step that owns
// it.
UpgradeTask::~UpgradeTask()
{
    foundation::App().CompleteTask(m_task, false);
}

void UpgradeTask::Step()
{
    foundation::App().AdvanceTaskProgress(m_task, 1);
}

// Starts a progress display only if the interface is ready and none is running. m_active records
// that this object started it, so a nested instance neither steps nor ends the outer one's
// display.
StatusProgress::StatusProgress(const char* text, int steps)
{
    auto& app = foundation::App();
    if (app.IsInterfaceReady() && !app.IsProgressActive()) {
        app.BeginProgress(text, steps);
        m_active = true;
    }
}

StatusProgress::~StatusProgress()
{
    if (m_active)
        foundation::App().EndProgress();
}

void StatusProgress::Step()
{
    if (m_active)
        foundation::App().StepProgress();
}

// Without registered services nothing is acquired, so users must check for a database before they
// use it.
BorrowedFunctionDatabase::BorrowedFunctionDatabase(const std::string& ownerTag) : m_tag(ownerTag)
{
    if (auto* services = GetUDBUpgradeServices())
        m_database = services->AcquireFunctionDatabase(m_tag);
}

BorrowedFunctionDatabase::~BorrowedFunctionDatabase()
{
    // The services are looked up again rather than kept, and the release passes the same tag as
    // the acquire so the two can be paired.
    if (m_database)
        if (auto* services = GetUDBUpgradeServices())
            services->Release(m_tag, m_database);
}

BorrowedSymbolDatabase::BorrowedSymbolDatabase(const std::string& ownerTag) : m_tag(ownerTag)
{
    if (auto* services = GetUDBUpgradeServices())
        m_database = services->AcquireSymbolDatabase(m_tag);
}

BorrowedSymbolDatabase::~BorrowedSymbolDatabase()
{
    if (m_database)
        if (auto* services = GetUDBUpgradeServices())
            services->Release(m_tag, m_database);
}

namespace {

// A date value of 0.0 stands for "no date", just as an invalid date does.
bool isSet(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// The values of one column over the rows of a query with bound values.
std::vector<long> idColumn(CUDBDatabase& db, const std::string& sql, const std::string& filter,
                           std::vector<DbValue> params, const std::string& sort = {})
{
    // All ids are collected and the set is closed before the caller starts its loop. The loops
    // open further recordsets, and the group loop even edits the table its ids came from.
    std::vector<long> ids;
    CDaoRecordset set(&db);
    set.m_strFilter = filter;
    set.m_filterParams = std::move(params);
    set.m_strSort = sort;
    set.Open(kDaoReadOnly, sql);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()));
    set.Close();
    return ids;
}

// True means that the field exists and isn't pending deletion, even if its processing type was
// already high enough and nothing was written.
bool markOne(CUDBDatabase& db, long fieldId, short processingType)
{
    CUDBFieldsSet set(&db);
    set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
    set.Open();
    if (set.IsEOF() || set.m_nPendingUpdateType == kPendingDeletion)
        return false;
    set.Edit();
    if (set.RaiseProcessingType(processingType))
        set.Update();
    else
        set.CancelUpdate();
    // Queueing happens whether or not the type was raised, so a field that was already marked is
    // queued as well.
    set.QueueProcessing(false);
    set.Close();
    return true;
}

// Combines a member's period code into the group's, as the merged date ranges do: the kinds are
// joined, and differing bar lengths leave only the kinds with the mixed-lengths bit.
std::int32_t mergePeriod(std::int32_t period, std::int32_t member, bool& taken)
{
    // The flag separates "no member yet" from a period that is 0, so the first member's code is
    // taken over as it stands.
    if (!taken) {
        taken = true;
        return member;
    }
    if (period == 0)
        return member;
    // Merging 0x10005 with 0x1000F keeps kind 0x10000, but lengths 5 and 15 differ, giving
    // 0x18000. The sign extension makes two 0x8000 lengths compare unequal, yet that branch sets
    // 0x8000 again, so a mixed code stays mixed.
    const std::int32_t kinds = period | (member & 0xFF0000);
    if ((period & 0xFFFF) != static_cast<std::int32_t>(static_cast<std::int16_t>(member & 0xFFFF)))
        return (kinds & 0xFF0000) | 0x8000;
    return kinds;
}

} // namespace

// A series field is marked directly. A group field stands for the fields of the same name in the
// group's member series, so those are marked and the group's own field row is not.
bool MarkFieldForProcessing(CUDBDatabase& db, long fieldId, short processingType)
{
    if (fieldId <= 0)
        return false;
    long dataId = 0;
    long groupId = 0;
    const std::string name = db.GetFieldName(fieldId, &dataId, &groupId, true);
    if (name.empty())
        return false;
    if (dataId != 0 || groupId == 0)
        return markOne(db, fieldId, processingType);
    bool any = false;
    // markOne stands before the "|| any" so that it still runs after an earlier success; swapping
    // the operands would mark only the first instance.
    for (long series : idColumn(db, "SELECT [Data ID] FROM [Data Groups]", "[Group ID] = ?", {DbValue(groupId)}))
        if (const long instance = db.FindSeriesFieldId(series, name, true))
            any = markOne(db, instance, processingType) || any;
    return any;
}

void UpdateAllGroupDateRanges(CUDBDatabase& db)
{
    if (!db.TableExists(tables::kGroupsAndPortfolios))
        return;
    const bool haveMembers = db.TableExists(tables::kDataGroups);
    // Groups are taken from the highest id down because parents read the stored ranges of their
    // child groups. A child with a higher id than its parent has therefore been rewritten by the
    // time the parent reads it.
    for (long groupId : idColumn(db, "SELECT [Group ID] FROM [Groups & Portfolios]", {}, {}, "[Group ID] DESC")) {
        Guarded([&] {
            // The dates start as unset, and lower and raise skip unset input, so a series without
            // dates can't pull a range to zero. A group with no members and no children ends with
            // zero dates and period 0.
            DateTime earliestFirst(0.0), latestFirst(0.0), earliestLast(0.0), latestLast(0.0), latestLastEod(0.0);
            std::int32_t period = 0;
            bool periodTaken = false;
            auto lower = [](DateTime& into, const DateTime& d) {
                if (isSet(d) && (!isSet(into) || d < into))
                    into = d;
            };
            auto raise = [](DateTime& into, const DateTime& d) {
                if (isSet(d) && (!isSet(into) || d > into))
                    into = d;
            };
            if (haveMembers)
                for (long series :
                     idColumn(db, "SELECT [Data ID] FROM [Data Groups]", "[Group ID] = ?", {DbValue(groupId)})) {
                    CUDBDataSet data(&db);
                    data.SetFilterId(CUDBDataSet::kDataId, series);
                    data.Open(kDaoReadOnly);
                    if (data.IsEOF())
                        continue;
                    lower(earliestFirst, data.m_dtStartDate);
                    raise(latestFirst, data.m_dtStartDate);
                    lower(earliestLast, data.m_dtEndDate);
                    raise(latestLast, data.m_dtEndDate);
                    // Only codes with bit 0x20000 move this date: a 0x10005 series changes the
                    // other four but not this one.
                    if (data.m_lPeriodFlags & 0x20000)
                        raise(latestLastEod, data.m_dtEndDate);
                    period = mergePeriod(period, data.m_lPeriodFlags, periodTaken);
                }
            {
                CUDBGroupsSet child(&db);
                child.SetFilterId(CUDBGroupsTable::kParentID, groupId);
                child.Open(kDaoReadOnly);
                for (; !child.IsEOF(); child.MoveNext()) {
                    // A group listed as its own parent would feed its old stored range back into
                    // the new one, which could then never shrink.
                    if (child.m_lGroupID == groupId)
                        continue;
                    lower(earliestFirst, child.m_dtEarliestFirst);
                    raise(latestFirst, child.m_dtLatestFirst);
                    lower(earliestLast, child.m_dtEarliestLast);
                    raise(latestLast, child.m_dtLatestLast);
                    raise(latestLastEod, child.m_dtLatestLastEOD);
                    // Code 0 is skipped because merging it after 0x10005 would count as a
                    // differing length and yield 0x18000.
                    if (child.m_lPeriodFlags != 0)
                        period = mergePeriod(period, child.m_lPeriodFlags, periodTaken);
                }
            }
            CUDBGroupsSet group(&db);
            group.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
            group.Open();
            // This return leaves only the lambda; the loop goes on with the next group.
            if (group.IsEOF())
                return;
            group.Edit();
            group.m_dtEarliestFirst = earliestFirst;
            group.m_dtLatestFirst = latestFirst;
            group.m_dtEarliestLast = earliestLast;
            group.m_dtLatestLast = latestLast;
            group.m_dtLatestLastEOD = latestLastEod;
            group.m_lPeriodFlags = period;
            group.Update();
        });
    }
}

// Replaces the dependency rows of one series field: finds where its inputs are defined, maps each
// input to the field this series really uses, and writes one row per class and required field.
// Group fields and unknown fields return before the delete, so their rows stay as they are.
void RebuildFieldDependencies(CUDBDatabase& db, long fieldId)
{
    CUDBFieldTypeInfo info;
    long dataId = 0;
    long groupId = 0;
    if (fieldId <= 0 || db.GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, true).empty() || dataId == 0)
        return;
    db.DeleteWhere(tables::kFieldDependency, CUDBFieldDependencyTable::kFieldID,
                   DbValue(static_cast<std::int32_t>(fieldId)));

    // Inputs may be recorded on another field that defines this one, perhaps in a group. The
    // context ids hold that field's place, against which each input's place is compared below.
    const long definition = info.m_lDefinitionFieldID > 0 ? info.m_lDefinitionFieldID : fieldId;
    long contextData = dataId;
    long contextGroup = groupId;
    if (definition != fieldId)
        db.GetFieldName(definition, &contextData, &contextGroup, true, true);
    long inputOwner = db.GetDefinitionFieldId(definition, true, false);
    if (inputOwner <= 0)
        inputOwner = definition;

    // A prediction with the extra origin bit is read twice: first the definition's inputs in the
    // definition's place, then the field's own inputs in its own place.
    const bool prediction = (info.m_nOriginFlags & kOriginPrediction) != 0;
    const bool twoPasses = prediction && (info.m_nOriginFlags & kOriginBit200000);
    const bool leavesOutDisabled = (info.m_nOriginFlags & kOriginNoDisabledInputs) != 0;
    constexpr std::int32_t kInputDisabled = 0x1000000;

    // The set drops repeated inputs, but the same field under two classes keeps both entries: {0,
    // 7} and {4, 7} become two rows, of types 1 and 2.
    std::set<std::pair<int, long>> required; // (class, required field)
    for (int pass = 1; pass <= (twoPasses ? 2 : 1); ++pass) {
        const long owner = pass == 1 ? inputOwner : fieldId;
        const long placeData = pass == 1 ? contextData : dataId;
        const long placeGroup = pass == 1 ? contextGroup : groupId;
        const bool throughGroup = placeData == 0;
        CUDBFieldInputsSet inputs(&db);
        inputs.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, owner);
        inputs.Open(kDaoReadOnly);
        for (; !inputs.IsEOF(); inputs.MoveNext()) {
            const long input = inputs.m_lInputFieldID;
            if (input <= 0)
                continue; // constants, and the bar columns every series has
            CUDBFieldTypeInfo inputInfo;
            long inputData = 0;
            long inputGroup = 0;
            const std::string name = db.GetFieldNameAndTypeInfo(input, inputInfo, &inputData, &inputGroup, true, true);
            if (name.empty())
                continue;
            long resolved = input;
            int cls = 0;
            // An input beside the definition means "the field of this name in the current series".
            // With a definition in group 5 and a rebuild for series 12, an input of group 5 is
            // swapped for series 12's field of that name. An input from elsewhere keeps its id and
            // gets class bit 2.
            if (inputData == placeData && inputGroup == placeGroup) {
                if (dataId != inputData)
                    resolved = db.FindSeriesFieldId(dataId, name, true);
                else if (groupId != inputGroup)
                    resolved = db.FindGroupFieldId(groupId, name);
                if (throughGroup)
                    cls |= 1;
            } else {
                cls |= 2;
            }
            // If this series has no field of that name, the input is dropped without a row.
            if (resolved <= 0)
                continue;
            const bool disabled = (inputs.m_lProcessing & kInputDisabled) != 0;
            // The class test below reads the origin flags, so they must come from the field
            // actually required, not from the one it replaced.
            if (resolved != input)
                db.GetFieldNameAndTypeInfo(resolved, inputInfo, nullptr, nullptr, true, true);
            if ((inputInfo.m_nOriginFlags & kOriginFixed) || (disabled && leavesOutDisabled))
                cls |= 8;
            else if (prediction &&
                     ((inputs.m_nOrder < 0 && !(inputs.m_lProcessing & 0x6)) || disabled || (twoPasses && pass == 1)))
                cls |= 4;
            required.insert({cls, resolved});
        }
        inputs.Close();
    }

    CUDBFieldDependencySet rows(&db);
    rows.Open();
    for (const auto& [cls, id] : required) {
        long requiredData = 0;
        if (cls & 2)
            db.GetFieldName(id, &requiredData, nullptr, true, true);
        // Bit 8 outranks bit 4. Class 5, for example, gives type 2 with 256 and required series 0;
        // class 2 gives type 1 with 1 and the id of the series that owns the field.
        const short type = (cls & 8) ? 32 : (cls & 4) ? 2 : 1;
        rows.AddDependency(fieldId, id, type, (cls & 1) ? 256 : 1, requiredData);
    }
    rows.Close();
}

} // namespace database::upgrade
