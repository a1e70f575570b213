/*
 * Answers the date-range controls' questions from the portfolio database. ReadDateLimits and
 * DescribeFieldsUsingRange hold the database only while they run, whereas OpenSeries moves its
 * hold into the rows object it returns, so the database stays held until the caller destroys those
 * rows. In all three a hold that tests false ends the call before the database is touched.
 */
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"

#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"

#include <cstdint>

using foundation::DateTime;

namespace dialogs {

namespace {

const std::string kLimitsTag = "DRH:VID";
const std::string kFieldsTag = "DRRD:OO";

// A series set over a held database; the hold is given back with the rows.
class HeldSeriesRows : public DateRangeSeriesRows {
public:
    HeldSeriesRows(std::unique_ptr<database::PortfolioHold> hold, long seriesId, long groupId)
        : m_hold(std::move(hold)), m_set(m_hold->get(), seriesId, groupId, 0)
    {
    }
    int CountRowsInRange(const DateTime& first, const DateTime& last) override
    {
        return m_set.CountRowsInRange(first, last);
    }
    DateTime GetDateAtOffset(const DateTime& date, int offset) override { return m_set.GetDateAtOffset(date, offset); }

private:
    // Must stay declared before m_set: members are built in this order and destroyed in reverse,
    // so the set can be built from the held database and is gone before the hold is released.
    std::unique_ptr<database::PortfolioHold> m_hold;
    CUDBSeriesSet m_set;
};

} // namespace

std::unique_ptr<DateRangeSeriesRows> PortfolioDateRangeStorage::OpenSeries(long seriesId, long groupId,
                                                                           const std::string& tag)
{
    auto hold = std::make_unique<database::PortfolioHold>(m_pool, m_given, tag);
    if (!*hold)
        return nullptr;
    return std::make_unique<HeldSeriesRows>(std::move(hold), seriesId, groupId);
}

bool PortfolioDateRangeStorage::ReadDateLimits(long seriesId, long groupId, DateTime& first, DateTime& last)
{
    database::PortfolioHold hold(m_pool, m_given, kLimitsTag);
    // On this return first and last keep whatever the caller put in them.
    if (!hold)
        return false;
    std::int32_t period = 0;
    // A series id of 0 or below selects the group's range, and groupId is ignored for a positive
    // one.
    if (seriesId > 0)
        hold.get()->MergeSeriesDateRange(seriesId, first, last, period, CUDBDatabase::kMergeCommonSpan);
    else
        hold.get()->MergeGroupDateRange(groupId, first, last, period, CUDBDatabase::kMergeCommonSpan);
    return true;
}

bool PortfolioDateRangeStorage::DescribeFieldsUsingRange(long seriesId, const DateTime& start, const DateTime& end,
                                                         int& count, std::string& list)
{
    database::PortfolioHold hold(m_pool, m_given, kFieldsTag);
    if (!hold)
        return false;
    CIDList ids;
    hold.get()->FindFieldsUsingDateRange(seriesId, start, end, ids);
    count = static_cast<int>(ids.size());
    // An empty id list gives count 0 and an empty text without asking the database for a
    // description.
    list = ids.empty() ? std::string() : hold.get()->DescribeFieldList(ids, false, false);
    return true;
}

} // namespace dialogs
