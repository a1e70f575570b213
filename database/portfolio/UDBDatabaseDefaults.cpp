// The built-in rows of a portfolio: data sources, exchanges with their hours and zones, the
// statistics of signal analyses and the first group. Each writer updates rows in place by id or
// name, so running it again during an upgrade never duplicates a row.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBSigAnalSettingsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/SystemTimeZones.h"

#include <chrono>
#include <cstdint>

using foundation::DateTime;
using foundation::TimeZoneInformation;

namespace {

// Turns constant tables into stored rows: each Create method walks its table and hands every row
// to a writer. For an exchange, the hours become fractions of a day here, and the zone name
// becomes a rule taken from the system's zone database, with the local table as fallback. Sources
// are matched by id and exchanges by name, which makes those values the keys of the upgrade. The
// signal statistics are instead deleted and written anew, and the group is added only where no
// top-level group exists.
DateTime timeOfDay(int hour, int minute, int second = 0)
{
    // A time of day is a fraction of a day without a date: 18:00 gives 0.75 and midnight 0. The
    // divisor 24.0 keeps the hour from being cut to a whole number.
    return DateTime(hour / 24.0 + minute / foundation::kMinutesPerDay + second / foundation::kSecondsPerDay);
}

struct DataSourceRow {
    // The key by which SaveDataSource finds the stored row. A changed id would add a second source
    // and leave the old row behind.
    long id;
    const char* name;
    // Not the final stored value: SaveDataSource adds the built-in bit and, on a refresh, the bits
    // kept from the stored row.
    std::int32_t flags;
    short delay;
    const char* notes;
};

// The vendors' pages are configuration values; none is configured in this build.
const DataSourceRow kDataSources[] = {
    {1, "Solution Service", 0x101, 210,
     "The Orvanta Solution Service is a FREE service from Brelwick (the makers of Orvanta).\r\n\r\n"
     "It provides updated data, trading signals, and commentary after each trading day for several U.S. "
     "stocks.\r\n\r\n"},
    {2, "Prophet", 0x3B01, 120,
     "Prophet provides streaming intraday data, as well as historical intraday and end-of-day data for U.S., "
     "Canadian, and many international exchanges.\r\n\r\n"
     "Available data includes: stocks, indices, mutual funds, futures, options, and FOREX.\r\n\r\n"
     "A monthly fee is required for this service. Prices including extensive historical data begin at $20 per "
     "month.\r\n\r\n"
     "A RISK-FREE TRIAL is available, as are special deals for Orvanta users. Click 'Sign Up For Service...' or "
     "'Update Account...' for more details."},
    {3, "eSignal", 0x3B01, 180,
     "eSignal provides streaming intraday data, as well as historical intraday and end-of-day data for U.S., "
     "Canadian, and many international exchanges.\r\n\r\n"
     "Available data includes: stocks, indices, mutual funds, futures, options, and FOREX.\r\n\r\n"
     "A monthly or annual fee is required for this service.\r\n\r\n"
     "A 30-DAY RISK-FREE TRIAL is available, as are special deals for Orvanta users. Click 'Sign Up For "
     "Service...' or 'Update Account...' for more details."},
    {4, "IQFeed", 0x3B01, 120,
     "IQFeed provides streaming intraday data, as well as historical intraday and end-of-day data for U.S. and "
     "Canadian exchanges.\r\n\r\n"
     "Available data includes: stocks, indices, mutual funds, futures, options, and FOREX.\r\n\r\n"
     "A monthly fee is required for this service. Prices for real-time data begin at $50 per month.\r\n\r\n"
     "A 7-DAY FREE TRIAL is available, as are special deals for Orvanta users. Click 'Sign Up For Service...' or "
     "'Update Account...' for more details."},
    {5, "Quotes Plus", 0x10100, 210,
     "Quotes Plus provides historical end-of-day data for U.S. exchanges.\r\n\r\n"
     "Available data includes: stocks, indices, commodities and mutual funds.\r\n\r\n"
     "NOTE: Quotes Plus commodities data is not currently supported in Orvanta.\r\n\r\n"
     "A monthly fee is required for this service. Prices begin around $22 per month.\r\n\r\n"
     "A TWO-WEEK COMPLIMENTARY subscription is available. Click 'Sign Up For Service...' for more details."},
    {6, "TC 2000", 0x20000101, 90, "Internal TC2000 Support"},
    {7, "Yahoo Finance", 0x3100, 240,
     "Yahoo Finance provides historical end-of-day data for U.S., Canadian, and many international "
     "exchanges.\r\n\r\n"
     "Available data includes: stocks, indices and mutual funds.\r\n\r\n"
     "Data is free for access from their website.\r\n\r\n"
     "Orvanta Yahoo Finance support automatically downloads the available data and adjusts it for splits."},
    {8, "CSI", 0x20010101, 210,
     "Commodity Systems, Inc. (CSI) provides streaming intraday data, as well as historical intraday and "
     "end-of-day data for U.S., Canadian, and many international exchanges.\r\n\r\n"
     "Available data includes: stocks, indices, mutual funds, futures, options, and FOREX.\r\n\r\n"
     "NEED TO ADD INFORMATION ABOUT SUBCRIPTIONS."},
    {9, "Interactive Brokers", 0xB00, 180,
     "Interactive Brokers (IB) is a direct access broker. Their Trader Workstation software can be used to "
     "access streaming intraday day, as well as historical intraday and end-of-day data.\r\n\r\n"
     "Available data includes: stocks, indices, mutual funds, futures, options, and FOREX.\r\n\r\n"
     "Trader Workstation is free to Interactive Brokers account holders."},
};

// A yearly transition: month, weekday (0 Sunday), occurrence (5 the last), hour, minute.
struct Change {
    int month, dayOfWeek, day, hour, minute;
};
// Month zero marks a zone without daylight saving time, as in the Windows time zone structure.
constexpr Change kNone{0, 0, 0, 0, 0};

// One zone in the Windows form, looked up by its Windows name. Both changes are given in the
// wall-clock time in force just before them, so W. Europe leaves daylight time at 3:00 and enters
// it at 2:00.
struct ZoneRule {
    const char* name;
    // Minutes to add to local time to reach UTC, hence negative east of Greenwich: -480 for China,
    // 300 for U.S. Eastern.
    int bias;
    // South of the equator this change comes earlier in the year than the one to daylight time:
    // April against October for the Australian zone.
    Change toStandard;
    Change toDaylight;
};

// Fallback rules when the system's zone database does not know a zone. The Australian, New
// Zealand and Greek rules are those in force today, not the ones of before 2007/2008.
const ZoneRule kZones[] = {
    {"W. Europe Standard Time", -60, {10, 0, 5, 3, 0}, {3, 0, 5, 2, 0}},
    {"China Standard Time", -480, kNone, kNone},
    {"Korea Standard Time", -540, kNone, kNone},
    {"Eastern Standard Time", 300, {11, 0, 1, 2, 0}, {3, 0, 2, 2, 0}},
    {"GTB Standard Time", -120, {10, 0, 5, 4, 0}, {3, 0, 5, 3, 0}},
    {"AUS Eastern Standard Time", -600, {4, 0, 1, 3, 0}, {10, 0, 1, 2, 0}},
    {"Central Europe Standard Time", -60, {10, 0, 5, 3, 0}, {3, 0, 5, 2, 0}},
    {"Romance Standard Time", -60, {10, 0, 5, 3, 0}, {3, 0, 5, 2, 0}},
    {"GMT Standard Time", 0, {10, 0, 5, 2, 0}, {3, 0, 5, 1, 0}},
    {"FLE Standard Time", -120, {10, 0, 5, 4, 0}, {3, 0, 5, 3, 0}},
    {"Greenwich Standard Time", 0, kNone, kNone},
    {"South Africa Standard Time", -120, kNone, kNone},
    {"Malay Peninsula Standard Time", -480, kNone, kNone},
    {"New Zealand Standard Time", -720, {4, 0, 1, 3, 0}, {9, 0, 5, 2, 0}},
    {"SE Asia Standard Time", -420, kNone, kNone},
    {"Tokyo Standard Time", -540, kNone, kNone},
    {"Central European Standard Time", -60, {10, 0, 5, 3, 0}, {3, 0, 5, 2, 0}},
};

// The year is not touched, because a Change describes a transition that recurs every year.
foundation::SystemTime toSystemTime(const Change& c)
{
    foundation::SystemTime t;
    t.month = static_cast<std::uint16_t>(c.month);
    t.dayOfWeek = static_cast<std::uint16_t>(c.dayOfWeek);
    t.day = static_cast<std::uint16_t>(c.day);
    t.hour = static_cast<std::uint16_t>(c.hour);
    t.minute = static_cast<std::uint16_t>(c.minute);
    return t;
}

// The table entry is only the fallback handed on to CurrentZoneRule, whose system rule wins when
// there is one. A name missing from the table passes on a default-constructed rule.
TimeZoneInformation zoneRule(const std::string& name)
{
    TimeZoneInformation fallback;
    // The names in the table are unique, so at most one entry fills the fallback although the loop
    // runs to its end.
    for (const auto& z : kZones)
        if (name == z.name) {
            fallback.bias = z.bias;
            fallback.standardBias = 0;
            // Added to the bias during daylight time: U.S. Eastern goes from 300 to 240 minutes.
            // Zones without transitions carry it too, but have no date at which it would start.
            fallback.daylightBias = -60;
            fallback.standardDate = toSystemTime(z.toStandard);
            fallback.daylightDate = toSystemTime(z.toDaylight);
        }
    return CUDBDatabase::CurrentZoneRule(name, fallback);
}

// One exchange with its hours in the local time of its own zone, not in UTC.
struct ExchangeRow {
    const char* name;
    // Zero in the three general U.S. market rows at the end of the table.
    long symbolSourceGroupId;
    int openHour, openMinute, closeHour, closeMinute;
    // Must be spelled as in kZones for the fallback to be found; the same text is stored as the
    // exchange's zone name.
    const char* zone;
    // False repeats the hours on each day from Monday to Friday; true makes one session from the
    // opening on Sunday to the closing on Friday.
    bool continuous;
};

// The name is the key on an upgrade. Changing one here adds a new exchange beside the old one
// unless the stored row is renamed first, as CreateDefaultExchanges does for the United States
// row.
const ExchangeRow kExchanges[] = {
    {"All German Exchanges", 64, 9, 0, 20, 0, "W. Europe Standard Time", false},
    {"All Hong Kong Exchanges", 86, 9, 30, 16, 0, "China Standard Time", false},
    {"All Korean Exchanges", 89, 9, 0, 15, 0, "Korea Standard Time", false},
    {"All United States Exchanges", 52, 9, 30, 16, 0, "Eastern Standard Time", false},
    {"American Stock Exchange", 3, 9, 30, 16, 0, "Eastern Standard Time", false},
    {"Athens Stock Exchange", 77, 10, 45, 16, 15, "GTB Standard Time", false},
    {"Australia Stock Exchange", 83, 10, 0, 16, 0, "AUS Eastern Standard Time", false},
    {"Budapest Stock Exchange", 58, 9, 0, 16, 30, "Central Europe Standard Time", false},
    {"Copenhagen Stock Exchange", 59, 9, 0, 17, 0, "Romance Standard Time", false},
    {"Euronext Amsterdam", 55, 9, 0, 17, 30, "W. Europe Standard Time", false},
    {"Euronext Brussels", 57, 9, 0, 17, 30, "Romance Standard Time", false},
    {"Euronext Lisbon", 73, 8, 0, 16, 30, "GMT Standard Time", false},
    {"Euronext Paris", 63, 9, 30, 17, 30, "Romance Standard Time", false},
    {"FTSE Indices", 60, 9, 0, 16, 0, "GMT Standard Time", false},
    {"Helsinki Stock Exchange", 62, 10, 0, 18, 0, "FLE Standard Time", false},
    {"Iceland Stock Exchange", 65, 10, 0, 16, 0, "Greenwich Standard Time", false},
    {"Irish Stock Exchange", 66, 10, 0, 16, 0, "GMT Standard Time", false},
    {"Italian Stock Exchange", 67, 9, 30, 17, 25, "W. Europe Standard Time", false},
    {"Johannesburg Stock Exchange", 72, 9, 0, 17, 0, "South Africa Standard Time", false},
    {"Kuala Lumpur Stock Exchange", 91, 9, 0, 17, 0, "Malay Peninsula Standard Time", false},
    {"London Stock Exchange", 61, 9, 0, 16, 0, "GMT Standard Time", false},
    {"Luxembourg Stock Exchange", 105, 10, 0, 16, 0, "Central Europe Standard Time", false},
    {"Madrid Stock Exchange", 70, 9, 0, 17, 30, "Romance Standard Time", false},
    {"NASDAQ", 1, 9, 30, 16, 0, "Eastern Standard Time", false},
    {"New York Stock Exchange", 2, 9, 30, 16, 0, "Eastern Standard Time", false},
    {"New Zealand Stock Exchange", 93, 10, 0, 17, 0, "New Zealand Standard Time", false},
    {"Oslo Stock Exchange", 68, 10, 0, 16, 0, "W. Europe Standard Time", false},
    {"Singapore Stock Exchange", 95, 9, 0, 17, 0, "Malay Peninsula Standard Time", false},
    {"Stockholm Stock Exchange", 71, 9, 30, 17, 30, "W. Europe Standard Time", false},
    {"Stoxx Indices", 74, 9, 0, 16, 0, "W. Europe Standard Time", false},
    {"Swiss Stock Exchange", 106, 9, 0, 17, 30, "W. Europe Standard Time", false},
    {"Thailand Stock Exchange", 97, 9, 30, 16, 30, "SE Asia Standard Time", false},
    {"Tokyo Stock Exchange", 99, 9, 0, 15, 0, "Tokyo Standard Time", false},
    {"Vienna Stock Exchange (Wiener Boerse)", 56, 8, 30, 17, 45, "W. Europe Standard Time", false},
    {"Warsaw Stock Exchange", 69, 10, 0, 16, 0, "Central European Standard Time", false},
    {"U.S. FOREX Trading", 0, 17, 0, 17, 0, "Eastern Standard Time", true},
    {"U.S. Index Futures (General)", 0, 18, 0, 16, 15, "Eastern Standard Time", true},
    {"U.S. Commodity Futures (General)", 0, 8, 0, 14, 30, "Eastern Standard Time", false},
};

// Has to match the name in kExchanges exactly. It is both the target of the rename and the test
// for the id that CreateDefaultExchanges returns.
constexpr const char* kUnitedStatesExchange = "All United States Exchanges";

// One statistic as it is passed to AddSetting, with its position, its name and its flags.
struct SigAnalRow {
    short order;
    const char* name;
    std::int32_t flags;
};

// The stored table is replaced from this list as a whole, so a row taken out here also disappears
// from existing portfolios at the next run.
const SigAnalRow kSigAnalSettings[] = {
    {1, "Account Equity", 0x1},
    {2, "Percent Gain", 0x111F05},
    {3, "Buy/Hold Percent Gain", 0x131F06},
    {4, "Percent Gain Over Buy/Hold", 0x111F06},
    {5, "Number of Trades", 0x11F02},
    {6, "Percent Winning Trades", 0x111702},
    {7, "Current Position", 0x1010},
    {8, "Current Position Length", 0x1004},
    {9, "Current Position Percent Gain", 0x101008},
    {10, "Current Trading Signal", 0xA1F07},
    {11, "Current Limit Price", 0xE1F07},
    {12, "Current Stop:Loss Price", 0xF1F07},
    {13, "Current Stop:Profit Price", 0xD1F07},
    {14, "Current Stop:Length Bars", 0xC1F07},
    {15, "Current Stop:Length Remaining", 0xB1F07},
};

// Only a task without a parent has its cancelling disabled here; a nested one is left as it was
// created.
foundation::TaskHandle addTask(foundation::TaskHandle parent, const std::string& name, int steps)
{
    auto& app = foundation::App();
    const auto task = app.AddTask(parent, kTaskUpdateStep, name, steps);
    if (!parent)
        app.DisableTaskCancel(task);
    return task;
}

} // namespace

// ---- open, create and upgrade ----

TimeZoneInformation CUDBDatabase::CurrentZoneRule(const std::string& windowsZoneName,
                                                  const TimeZoneInformation& fallback)
{
    // The system's database is keyed by zone ids, so the Windows name is translated first. A name
    // without a counterpart yields the fallback.
    const std::string zoneId = foundation::ZoneIdForWindowsId(windowsZoneName);
    if (zoneId.empty())
        return fallback;
    // Milliseconds since the Unix epoch. The rule is asked for at the present moment, so a later
    // run can store a newer rule for the same zone.
    const double now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // Filled apart from the fallback, so that a failed lookup returns the fallback untouched.
    TimeZoneInformation rule;
    if (!foundation::ZoneRuleAt(zoneId, now, rule))
        return fallback;
    return rule;
}

// Inserts the source or refreshes it in place, found by its id. The result tells whether the
// guarded write went through.
bool CUDBDatabase::SaveDataSource(long id, const std::string& name, const std::string& notes, std::int32_t flags,
                                  short delayForEod, const std::string& linkForInfo, const std::string& linkForSignup)
{
    return foundation::Guarded([&] {
        CUDBDataSourcesSet set(this);
        set.SetFilterId(CUDBDataSourcesSet::kDataSourceId, id);
        set.Open();
        if (set.IsEOF()) {
            set.AddNew();
            set.m_dataSourceId = static_cast<std::int32_t>(id);
            set.m_flags = flags;
        } else {
            set.Edit();
            // On a refresh the given flags replace the stored ones except for the bits in the kept
            // mask. The right side reads the stored value before the assignment overwrites it.
            set.m_flags = flags | (set.m_flags & CUDBDataSourcesSet::kFlagsKeptOnRefresh);
        }
        // Set for new and refreshed rows alike, whatever flags the caller passes.
        set.m_flags |= CUDBDataSourcesSet::kFlagBuiltIn;
        set.m_name = name;
        set.m_notes = notes;
        // Cleared on every save, so a server stored in the row does not outlive a refresh.
        set.m_server.clear();
        set.m_delayForEod = delayForEod;
        set.m_linkForInfo = linkForInfo;
        set.m_linkForSignup = linkForSignup;
        set.Update();
        set.Close();
    });
}

namespace {

// Shared writer behind the weekday and continuous variants. Returns the id of the stored exchange,
// or 0 when the write fails or the row cannot be read back.
long saveExchange(CUDBDatabase& db, const std::string& name, long symbolSourceGroupId, const DateTime& open,
                  const DateTime& close, const std::string& zoneName, const TimeZoneInformation& rule, bool continuous)
{
    return foundation::GuardedOr(0L, [&] {
        CUDBExchangesSet set(&db);
        set.SetFilterEquals(CUDBExchangesSet::kName, foundation::DbValue(name));
        set.Open();
        // Remembers whether the name is new. An existing row keeps its name and id, and everything
        // else set below is overwritten.
        const bool adding = set.IsEOF();
        if (adding) {
            set.AddNew();
            set.m_name = name;
        } else {
            set.Edit();
        }
        set.m_symbolSourceGroupId = static_cast<std::int32_t>(symbolSourceGroupId);
        set.m_openTime = open;
        set.m_closeTime = close;
        const DateTime dayStart = timeOfDay(0, 0);
        const DateTime dayEnd = timeOfDay(23, 59, 59);
        std::int32_t days = 0;
        // Every day starts out as a full day, from 00:00:00 to 23:59:59. The branches below narrow
        // the days with real opening or closing times, and the flags tell on which days the
        // exchange trades.
        for (int d = 0; d < 7; ++d) {
            set.m_openTimes[d] = dayStart;
            set.m_closeTimes[d] = dayEnd;
        }
        // Sunday (0) to Friday (5) are marked, but only Sunday gets the opening and only Friday
        // the closing time. U.S. index futures thus run from Sunday 18:00 to Friday 16:15, with
        // the days between left full.
        if (continuous) {
            for (int d = 0; d <= 5; ++d)
                days |= CExchangeInfo::kWeekdayBit0 << d;
            set.m_openTimes[0] = open;
            set.m_closeTimes[5] = close;
        } else {
            // Monday to Friday each get the same hours. Saturday and Sunday keep their full-day
            // times but no day bit.
            for (int d = 1; d <= 5; ++d) {
                days |= CExchangeInfo::kWeekdayBit0 << d;
                set.m_openTimes[d] = open;
                set.m_closeTimes[d] = close;
            }
        }
        // Assigned rather than merged, so the day bits are the whole value and nothing from the
        // stored flags carries over.
        set.m_flags = days;
        CTimeZone zone;
        zone.m_rule = rule;
        // The zone name goes in twice: as the standard name within the zone information and,
        // below, in a column of its own.
        zone.m_standardName = zoneName;
        set.SetTimeZoneInformation(zone);
        set.m_timeZoneName = zoneName;
        set.Update();
        set.Close();
        // Read the id back by name: the key is given by the table on insertion.
        CUDBExchangesSet check(&db);
        check.SetFilterEquals(CUDBExchangesSet::kName, foundation::DbValue(name));
        check.Open();
        // Zero stands for no exchange and is also what the guard returns on failure.
        const long id = check.IsEOF() ? 0 : check.m_exchangeId;
        check.Close();
        return id;
    });
}

} // namespace

// The hours apply to each day from Monday to Friday.
long CUDBDatabase::SaveWeekdayExchange(const std::string& name, long symbolSourceGroupId, const DateTime& open,
                                       const DateTime& close, const std::string& zoneName,
                                       const TimeZoneInformation& rule)
{
    return saveExchange(*this, name, symbolSourceGroupId, open, close, zoneName, rule, false);
}

// Here open belongs to Sunday and close to Friday. Equal times are therefore meaningful: FOREX
// with 17:00 for both is one session of five days, not an empty one.
long CUDBDatabase::SaveContinuousExchange(const std::string& name, long symbolSourceGroupId, const DateTime& open,
                                          const DateTime& close, const std::string& zoneName,
                                          const TimeZoneInformation& rule)
{
    return saveExchange(*this, name, symbolSourceGroupId, open, close, zoneName, rule, true);
}

// Refreshes the nine sources by id. Can run as a step of a larger task or, without a parent, as a
// task of its own.
void CUDBDatabase::CreateDefaultDataSources(foundation::TaskHandle parentTask)
{
    auto& app = foundation::App();
    // The step count equals the rows in kDataSources, since each row advances the progress by one;
    // a row added there needs it raised.
    const foundation::TaskScope task(addTask(parentTask, "Data Sources", 9));
    for (const auto& row : kDataSources) {
        // A failed row is reported where it happens; the other default rows still follow.
        (void)SaveDataSource(row.id, row.name, row.notes, row.flags, row.delay, {},
                             row.id == 1 ? "Internal Interface" : "");
        app.AdvanceTaskProgress(task, 1);
    }
}

// Writes every built-in exchange and returns the id of the general United States one, or 0 if that
// row could not be saved.
long CUDBDatabase::CreateDefaultExchanges(foundation::TaskHandle parentTask)
{
    auto& app = foundation::App();
    // Must equal the number of rows in kExchanges, which advance the progress by one each.
    const foundation::TaskScope task(addTask(parentTask, "Exchanges", 38));
    // Has to run before the loop. Otherwise the loop would find no row under the new name and
    // insert a second one, leaving the series attached to the old row.
    foundation::Guarded([&] {
        // The old name of the United States row: renamed, so that its id (which data series
        // reference) stays.
        CUDBExchangesSet set(this);
        set.SetFilterEquals(CUDBExchangesSet::kName, foundation::DbValue(std::string("Major U.S. Exchanges")));
        set.Open();
        // A portfolio without the old name, such as a new one, passes through unchanged.
        if (!set.IsEOF()) {
            set.Edit();
            set.m_name = kUnitedStatesExchange;
            set.Update();
        }
        set.Close();
    });
    long unitedStatesId = 0;
    for (const auto& row : kExchanges) {
        const auto rule = zoneRule(row.zone);
        const DateTime open = timeOfDay(row.openHour, row.openMinute);
        const DateTime close = timeOfDay(row.closeHour, row.closeMinute);
        const long id = row.continuous
                            ? SaveContinuousExchange(row.name, row.symbolSourceGroupId, open, close, row.zone, rule)
                            : SaveWeekdayExchange(row.name, row.symbolSourceGroupId, open, close, row.zone, rule);
        // Made a string so that the characters are compared, not the addresses of two literals.
        if (std::string(row.name) == kUnitedStatesExchange)
            unitedStatesId = id;
        app.AdvanceTaskProgress(task, 1);
    }
    return unitedStatesId;
}

// Replaces the statistics instead of matching them row by row, so repeated runs end with the same
// fifteen rows.
void CUDBDatabase::CreateDefaultSignalAnalysisSettings()
{
    foundation::Guarded([&] {
        // Without a condition this empties the table. It has to come before the inserts, which do
        // not look for existing rows.
        DeleteWhere(tables::kSigAnalSettings);
        CUDBSigAnalSettingsSet set(this);
        set.Open();
        for (const auto& row : kSigAnalSettings)
            set.AddSetting(row.order, row.name, row.flags);
        set.Close();
    });
}

// Gives a portfolio its first group. Any group with parent 0 is enough to skip this, so a first
// group renamed by the user is neither renamed back nor doubled.
void CUDBDatabase::CreateDefaultGroup()
{
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kParentID, 0);
        set.Open();
        if (set.IsEOF()) {
            set.AddNew();
            set.m_name = "My Portfolio";
            set.Update();
        }
        set.Close();
    });
}
