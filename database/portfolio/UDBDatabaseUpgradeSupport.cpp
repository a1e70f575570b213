// The shared pieces of the portfolio upgrade steps.

#include "database/portfolio/UDBDatabaseUpgradeSupport.h"

#include "database/common/TableNames.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseUpgradeServices.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/symboldb/TDBDatabase.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <utility>

using foundation::DateTime;
using foundation::DbValue;

namespace database::upgrade {

UpgradeTask::UpgradeTask(const std::string& name, int steps, foundation::TaskHandle parent)
    : m_task(foundation::App().AddTask(parent, kTaskUpdateStep, name, steps))
{
    if (!parent)
        foundation::App().DisableTaskCancel(m_task);
}

UpgradeTask::~UpgradeTask() = default;

void UpgradeTask::Step()
{
    foundation::App().AdvanceTaskProgress(m_task, 1);
}

StatusProgress::StatusProgress(const char* text, int steps)
{
    auto& app = foundation::App();
    // m_active records that this object began the progress, so Step and the destructor leave alone
    // a display that someone else opened; a second StatusProgress made while one is showing stays
    // inert.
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

BorrowedFunctionDatabase::BorrowedFunctionDatabase(const std::string& ownerTag) : m_tag(ownerTag)
{
    if (auto* services = GetUDBUpgradeServices())
        m_database = services->AcquireFunctionDatabase(m_tag);
}

BorrowedFunctionDatabase::~BorrowedFunctionDatabase()
{
    // The services are looked up again rather than remembered, so the ones installed when the step
    // ends must be those that lent the database.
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

// A date of 0 means no date here, like an invalid one; taken as a real value it would win every
// minimum in the range merge.
bool isSet(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// The values of one column over the rows of a query with bound values.
std::vector<long> idColumn(CUDBDatabase& db, const std::string& sql, const std::string& filter,
                           std::vector<DbValue> params, const std::string& sort = {})
{
    // All ids are gathered and the set closed before the caller starts its loop, so the loop can
    // open and update the same tables with no cursor of this query still standing on them.
    std::vector<long> ids;
    CDaoRecordset set(&db);
    set.m_filter = filter;
    set.m_filterParams = std::move(params);
    set.m_sort = sort;
    set.Open(kDaoReadOnly, sql);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()));
    set.Close();
    return ids;
}

// Combines a member's period code into the group's, as the merged date ranges do: the kinds are
// joined, and differing bar lengths leave only the kinds with the mixed-lengths bit.
std::int32_t mergePeriod(std::int32_t period, std::int32_t member, bool& taken)
{
    // The first code is taken whole, even a 0; a 0 held from it is then simply replaced by the
    // next member's code.
    if (!taken) {
        taken = true;
        return member;
    }
    if (period == 0)
        return member;
    // The group's own length stays in kinds and only the member's kind bits are added. Two members
    // of length 5 and different kinds give both kinds with length 5; lengths 5 and 15 give both
    // kinds and the mixed-lengths bit.
    const std::int32_t kinds = period | (member & foundation::kPeriodKindMask);
    if (foundation::PeriodLength(period) !=
        static_cast<std::int32_t>(static_cast<std::int16_t>(foundation::PeriodLength(member))))
        return (kinds & foundation::kPeriodKindMask) | foundation::kPeriodMixedLengthsBit;
    return kinds;
}

} // namespace

bool MarkFieldForProcessing(CUDBDatabase& db, long fieldId, short processingType)
{
    return db.MarkFieldForProcessing(fieldId, processingType, DateTime(0.0), DateTime(0.0), 0);
}

void UpdateAllGroupDateRanges(CUDBDatabase& db)
{
    if (!db.TableExists(tables::kGroupsAndPortfolios))
        return;
    // A file without the membership table still gets its ranges, then from the child groups alone.
    const bool haveMembers = db.TableExists(tables::kDataGroups);
    for (long groupId : idColumn(db, "SELECT [Group ID] FROM [Groups & Portfolios]", {}, {}, "[Group ID] DESC")) {
        // Guarding each group by itself lets the remaining groups be recomputed when one of them
        // fails.
        Guarded([&] {
            DateTime earliestFirst(0.0), latestFirst(0.0), earliestLast(0.0), latestLast(0.0), latestLastEod(0.0);
            std::int32_t period = 0;
            bool periodTaken = false;
            // Unset dates are passed over and the first set one is taken as it is: for the values
            // 0, 40010 and 40005, lower ends at 40005 and raise at 40010.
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
                    lower(earliestFirst, data.m_startDate);
                    raise(latestFirst, data.m_startDate);
                    lower(earliestLast, data.m_endDate);
                    raise(latestLast, data.m_endDate);
                    // Other series count for the latest last date but not for the end-of-day one,
                    // which stays 0 when no series or child group supplies it.
                    if (foundation::Period(data.m_periodFlags).IsEndOfDay())
                        raise(latestLastEod, data.m_endDate);
                    period = mergePeriod(period, data.m_periodFlags, periodTaken);
                }
            {
                // Child groups contribute their stored ranges, not their series, so their rows
                // must already be recomputed when the parent's turn comes. The block closes this
                // set before the group's own row is opened for editing.
                CUDBGroupsSet child(&db);
                child.SetFilterId(CUDBGroupsTable::kParentID, groupId);
                child.Open(kDaoReadOnly);
                for (; !child.IsEOF(); child.MoveNext()) {
                    // A group that is its own parent would otherwise feed its old stored dates
                    // back into the new range.
                    if (child.m_groupID == groupId)
                        continue;
                    lower(earliestFirst, child.m_earliestFirst);
                    raise(latestFirst, child.m_latestFirst);
                    lower(earliestLast, child.m_earliestLast);
                    raise(latestLast, child.m_latestLast);
                    raise(latestLastEod, child.m_latestLastEOD);
                    // A child with code 0, such as an empty group, is left out, since merging it
                    // could make the lengths look mixed.
                    if (child.m_periodFlags != 0)
                        period = mergePeriod(period, child.m_periodFlags, periodTaken);
                }
            }
            CUDBGroupsSet group(&db);
            group.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
            group.Open();
            if (group.IsEOF())
                return;
            // A group with no series and no child groups gets 0 in each of these columns, so a
            // range stored earlier does not outlive its members.
            group.Edit();
            group.m_earliestFirst = earliestFirst;
            group.m_latestFirst = latestFirst;
            group.m_earliestLast = earliestLast;
            group.m_latestLast = latestLast;
            group.m_latestLastEOD = latestLastEod;
            group.m_periodFlags = period;
            group.Update();
        });
    }
}

void RebuildFieldDependencies(CUDBDatabase& db, long fieldId)
{
    (void)db.RebuildFieldDependencies(fieldId, false);
}

} // namespace database::upgrade
