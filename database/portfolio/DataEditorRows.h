#pragma once

// The plain values the data editors hand to the portfolio object: a new series, a data source's
// settings, an exchange's row, and the answers of their writes.

#include "foundation/time/DateTime.h"
#include "foundation/time/TimeZone.h"

#include <array>
#include <cstdint>
#include <string>

namespace database {

// An empty series as the user describes it: its "Data" row, the market type of its "Data Trading"
// row and the group it joins.
struct NewSeries {
    std::string ticker{};
    // Empty: the ticker.
    std::string name{};
    std::int32_t periodFlags = 0;
    long exchangeId = 0;
    long sourceId = 0;
    // Bits of "[Flags]" (CUDBDataSet::kFlag...).
    std::int32_t flags = 0;
    short marketType = 0;
    long groupId = 0;
};

// What the user configures of a "Data Sources" row.
struct DataSourceSettings {
    std::string name{};
    std::string notes{};
    // Bits of "[Flags]" (CUDBDataSourcesSet::kFlag...), stored as given.
    std::int32_t flags = 0;
    std::string linkForInfo{};
    std::string linkForSignup{};
    // Minutes after the close before end-of-day data are asked for.
    short delayForEod = 0;
};

// The answer of CUDBDatabase::StoreDataSourceSettings and StoreDataSourceConnection; nothing is
// written unless kStored.
enum class DataSourceStore {
    kStored,
    kUnchanged,     // the row holds these values already
    kNameMissing,   // no name given
    kNameTaken,     // another source carries the name
    kSourceMissing, // no row has the id
    kFailed,        // a database failure, reported
};

// An "Exchanges" row as its editor shows it.
struct ExchangeSettings {
    std::string name{};
    long symbolSourceGroupId = 0;
    // The trading days, CExchangeInfo::kWeekdayBit0 << day (Sunday 0); they make the whole "[Flags]".
    std::int32_t weekdays = 0;
    // The time of day of each day's open and close, Sunday first.
    std::array<foundation::DateTime, 7> openTimes{};
    std::array<foundation::DateTime, 7> closeTimes{};
    CTimeZone zone{};
};

// The answer of CUDBDatabase::CheckExchangeName and StoreExchange; nothing is written unless
// kAccepted.
enum class ExchangeCheck {
    kAccepted,
    kNameMissing,  // no name given
    kNameTaken,    // another exchange carries the name
    kNoTradingDay, // no day of the week is traded
    kFailed,       // a database failure, reported
};

} // namespace database
