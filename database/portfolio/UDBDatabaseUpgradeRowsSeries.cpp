// Upgrade steps over data series and groups: their date ranges, the bars older versions let in,
// their periods, exchanges and data sources.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/DetectPeriodFlags.h"
#include "database/symboldb/TDBDatabase.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabaseUpgradeServices.h"
#include "database/portfolio/UDBDatabaseUpgradeSupport.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "database/portfolio/UDBUpgradeNotices.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using foundation::DateTime;
using foundation::DbValue;
using namespace database::upgrade;

namespace {

// Old period words: bit 1 end of day, bit 2 intraday.
constexpr std::int32_t kOldEndOfDay = 0x1;
constexpr std::int32_t kOldIntraday = 0x2;
constexpr std::int32_t kSourceChosenBits = 0x30;
constexpr short kTypeSpecial = 0x7FFF;
constexpr short kTypeForex = 4;

std::vector<long> dataIds(CUDBDatabase& db)
{
    std::vector<long> ids;
    CUDBDataSet set(&db);
    set.Open(kDaoReadOnly);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(set.m_dataId);
    set.Close();
    return ids;
}

// What the walk over a series' bars found.
struct BarCheck {
    std::array<DateTime, 5> dates{}; // the first kept bar dates
    std::size_t kept = 0;
    bool invalid = false;
    bool tick = false;
};

// Removes the bars an older version let in: rows without a date, bars with a time of day in an
// end-of-day series, bars with seconds in an intraday one. A failure is reported and the series
// keeps what was done so far.
BarCheck checkBars(CUDBDatabase& db, long dataId, std::int32_t oldFlags)
{
    BarCheck check;
    const std::string name = CUDBSeriesTable::TableNameFor(dataId, 0);
    Guarded([&] {
        if (!db.TableExists(name))
            return;
        const std::string table = kdb::Bracketed(name);
        std::vector<double> removed;
        {
            CDaoRecordset bars(&db);
            bars.m_sort = "[Date]";
            bars.Open(kDaoReadOnly, "SELECT [Date] FROM " + table);
            for (; !bars.IsEOF(); bars.MoveNext()) {
                const DbValue value = bars.GetFieldVariantByIndex(0);
                if (!value.HasValue() || !value.IsNumeric()) {
                    check.invalid = true;
                    continue;
                }
                const double day = value.AsDouble();
                const double seconds = std::round((day - std::floor(day)) * foundation::kSecondsPerDay);
                if ((oldFlags & kOldEndOfDay) && seconds != 0.0) {
                    check.invalid = true;
                    removed.push_back(day);
                } else if (!(oldFlags & kOldEndOfDay) && (oldFlags & kOldIntraday) &&
                           std::fmod(seconds, 60.0) != 0.0) {
                    check.tick = true;
                    removed.push_back(day);
                } else if (check.kept < check.dates.size()) {
                    check.dates[check.kept++] = DateTime(day);
                }
            }
        }
        if (check.invalid)
            db.Execute("DELETE FROM " + table + " WHERE [Date] IS NULL");
        for (double day : removed)
            db.Execute("DELETE FROM " + table + " WHERE [Date] = ?", {DbValue(day)});
    });
    return check;
}

} // namespace

// ---- open, create and upgrade ----

bool CUDBDatabase::UpgradeResetDateRanges(bool resetPeriods)
{
    return Guarded([&] {
        const DbValue zero(DateTime(0.0));
        if (resetPeriods) {
            Execute("UPDATE [Data] SET [Period Flags] = ?, [Start Date] = ?, [End Date] = ?",
                    {DbValue(foundation::kPeriodDaily), zero, zero});
            Execute("UPDATE [Groups & Portfolios] SET [Period Flags] = ?, [Earliest First Date] = ?, "
                    "[Earliest Last Date] = ?, [Latest First Date] = ?, [Latest Last Date] = ?",
                    {DbValue(0), zero, zero, zero, zero});
        } else {
            Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ?", {zero, zero});
            Execute("UPDATE [Groups & Portfolios] SET [Earliest First Date] = ?, [Earliest Last Date] = ?, "
                    "[Latest First Date] = ?, [Latest Last Date] = ?",
                    {zero, zero, zero, zero});
        }
        for (long id : dataIds(*this))
            UpdateSeriesDateRange(id, 1);
        database::upgrade::UpdateAllGroupDateRanges(*this);
    });
}

bool CUDBDatabase::UpgradeDataSourcesAndExchanges(bool fromLadder)
{
    UpgradeTask task("Data Sources and Exchanges", 4);
    std::string user;
    std::string password;
    // Only the ladder of an older file asks for the account: a new file's creation runs inside its
    // transaction, where the keyring's wait (an event loop) must not run.
    const bool hasAccount =
        fromLadder && foundation::App().GetDataSourceAccount(2, user, password) && !user.empty() && !password.empty();
    CreateDefaultDataSources(task.Handle());
    const long usExchange = CreateDefaultExchanges(task.Handle());
    task.Step();

    CIDList invalidSeries;
    CIDList tickSeries;
    const bool skipDuplicates = foundation::App().GetSetting("Service Skip Duplicates", "False") == "True";
    bool ok = true;
    {
        BorrowedSymbolDatabase symbols("UDB:IE");
        ok = Guarded([&] {
            const auto ids = dataIds(*this);
            UpgradeTask series("Data Defaults", static_cast<int>(ids.size()), task.Handle());
            for (long id : ids) {
                CUDBDataSet data(this);
                data.SetFilterId(CUDBDataSet::kDataId, id);
                data.Open();
                if (data.IsEOF()) {
                    series.Step();
                    continue;
                }
                const BarCheck bars = checkBars(*this, id, data.m_periodFlags);
                data.Edit();
                if (bars.invalid)
                    invalidSeries.push_back(id);
                if (bars.tick) {
                    tickSeries.push_back(id);
                    data.m_name = "(TICK) " + data.m_name;
                }
                std::int32_t period = DetectPeriodFlags(bars.dates);
                if (foundation::PeriodLength(period) == 0)
                    period =
                        (data.m_periodFlags & kOldIntraday) ? foundation::kPeriodOneMinute : foundation::kPeriodDaily;
                data.m_periodFlags = period;

                data.m_exchangeId = 0;
                if (symbols.Get()) {
                    short marketType = 0;
                    if (!symbols.Get()->LookupSymbolName(data.m_ticker, marketType, 0, 0).empty())
                        data.m_exchangeId = static_cast<std::int32_t>(usExchange);
                }

                std::int32_t source = 0;
                if (fromLadder && hasAccount && !foundation::Period(period).IsIntraday() &&
                    data.m_type != kTypeSpecial && data.m_type != kTypeForex)
                    source = 2;
                if (data.m_flags & CUDBDataSet::kFlagServiceSeries) {
                    CIDList groups;
                    GetSeriesGroupIds(id, groups, false);
                    if (!skipDuplicates || groups.size() == 1)
                        source = 1;
                }
                data.m_dataSourceId = source;
                if (source != 0)
                    data.m_flags |= kSourceChosenBits;
                data.Update();
                series.Step();
            }
        });
    }
    task.Step();
    if (skipDuplicates)
        if (auto* services = database::GetUDBUpgradeServices())
            services->SetProgramSetting("Service Source Override", "False");
    task.Step();

    ok = Guarded([&] {
             CUDBGroupsSet groups(this);
             groups.Open();
             UpgradeTask settings("Group Settings", static_cast<int>(groups.GetRecordCount()), task.Handle());
             for (; !groups.IsEOF(); groups.MoveNext(), settings.Step()) {
                 const std::int32_t old = groups.m_periodFlags;
                 std::int32_t period = old;
                 if ((old & kOldEndOfDay) && (old & kOldIntraday))
                     period = foundation::kPeriodMixed;
                 else if (old & kOldIntraday)
                     period = foundation::kPeriodOneMinute;
                 else if (old & kOldEndOfDay)
                     period = foundation::kPeriodDaily;
                 if (period != old) {
                     groups.Edit();
                     groups.m_periodFlags = period;
                     groups.Update();
                 }
             }
         }) &&
         ok;
    task.Step();

    if (!invalidSeries.empty())
        database::ShowUpgradeNotice("Invalid Dates Removed",
                                    "Orvanta encountered some records with invalid dates."
                                    "\n\nThese records either had no date information or had time"
                                    "\ninformation for records in an end-of-day data series."
                                    "\n\nInvalid records have been removed from the following data series:" +
                                        DescribeSeriesList(invalidSeries, true),
                                    true);
    if (!tickSeries.empty())
        database::ShowUpgradeNotice("Tick Data Modified",
                                    "Orvanta no longer includes partial support for tick data."
                                    "\n\nThe following data series have been modified to remove records"
                                    "\nwhere multiple ticks occurred for individual minutes:" +
                                        DescribeSeriesList(tickSeries, true),
                                    true);
    return ok;
}
