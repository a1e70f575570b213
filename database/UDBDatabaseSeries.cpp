// The portfolio object's look-ups of series and group names and periodicities that the portfolio
// tables need. These are the minimal forms: they read the rows directly with bound values.

#include "database/UDBDatabase.h"

#include "database/UDBDataTable.h"
#include "database/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/DaoException.h"
#include "foundation/PeriodArithmetic.h"

namespace {

// The cast is on a pointer, so an exception of another type yields null and takes the general
// branch instead of throwing.
void report(const std::exception& e)
{
    if (auto* dao = dynamic_cast<const CDaoException*>(&e))
        foundation::App().ReportDaoException(dao);
    else
        foundation::App().ReportException(&e);
}

// Each look-up here filters on one id and reads at most one row, so a forward-only, read-only set
// is enough.
constexpr unsigned kFirstRowReadOnly = kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly;

} // namespace

// ---- data series, groups, exchanges and views ----

std::string CUDBDatabase::GetSeriesOrGroupName(long dataId, long groupId, bool withPeriod, bool useTicker)
{
    // An empty string also comes back for a missing row and after a reported error, so callers
    // can't tell these cases apart.
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return {};
    try {
        // A non-zero series id wins over the group id; when its row is missing, the group isn't
        // tried instead.
        if (dataId != 0) {
            CUDBDataSet set(this);
            set.SetFilterId(CUDBDataSet::kDataId, dataId);
            set.Open(kFirstRowReadOnly);
            if (set.IsEOF())
                return {};
            std::string text = useTicker ? set.m_strTicker : set.m_strName;
            // The ticker form also picks the short period text: flags 0x10005 on ticker ABC give
            // "ABC (5min)". Plain daily series get nothing added, and group names below never
            // carry a period.
            if (withPeriod)
                text += DescribePeriodFlags(set.m_lPeriodFlags, useTicker, true, true);
            return text;
        }
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? std::string() : set.m_strName;
    } catch (const std::exception& e) {
        report(e);
    }
    return {};
}

// Returns 0 for a missing row, an error or a negative series id, which DescribePeriodFlags shows
// as "Unset".
std::int32_t CUDBDatabase::GetPeriodFlags(long dataId, long groupId)
{
    try {
        if (dataId > 0) {
            CUDBDataSet set(this);
            set.SetFilterId(CUDBDataSet::kDataId, dataId);
            set.Open(kFirstRowReadOnly);
            return set.IsEOF() ? 0 : set.m_lPeriodFlags;
        }
        if (dataId == 0 && groupId > 0) {
            CUDBGroupsSet set(this);
            set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
            set.Open(kFirstRowReadOnly);
            return set.IsEOF() ? 0 : set.m_lPeriodFlags;
        }
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

std::string CUDBDatabase::DescribePeriodFlags(std::int32_t flags, bool shortForm, bool inParentheses, bool omitDaily)
{
    std::string text;
    // The order of the tests matters. A code with both kinds set, such as 0x30005, must be caught
    // before the 0x10000 test, which would call it 5-minute bars.
    if (flags == 0)
        text = "Unset";
    else if (((flags >> 16) & 0xFF) == 3)
        text = "Intraday and End-of-Day";
    else if (flags & foundation::kPeriodMixedLengthsBit)
        text =
            (flags & foundation::kPeriodEndOfDayBit) ? "End-of-Day (Multiple Lengths)" : "Intraday (Multiple Lengths)";
    else if (flags & 0x10000)
        text = std::to_string(flags & 0xFFFF) + (shortForm ? "min" : "-Minute Bars");
    else if (flags == foundation::kPeriodWeekly)
        text = shortForm ? "Weekly" : "Weekly Bars";
    else if (flags == foundation::kPeriodMonthly)
        text = shortForm ? "Monthly" : "Monthly Bars";
    else if (!omitDaily)
        text = shortForm ? "EOD" : "End-of-Day";
    // Text is empty only when a daily code is left out on request; the check then avoids appending
    // empty parentheses.
    if (inParentheses && !text.empty())
        text = " (" + text + ")";
    return text;
}
