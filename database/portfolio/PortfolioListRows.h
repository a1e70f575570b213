#pragma once

#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

namespace database {

// The copies of messages and list entries the windows read from the portfolio
// object; nothing they do with one reaches the stored row.

// A row of "Messages".
struct StoredMessageRow {
    // Names of the program modules a message comes from, by minus "[Group ID]".
    static constexpr std::array<const char*, 9> kSourceNames = {"(Unknown)",    "(Exception)", "(BWMode)",
                                                                "(Compact)",    "(Delete)",    "(Import)",
                                                                "(Processing)", "(Service)",   "(External)"};

    long messageId = 0;
    std::string text;
    foundation::DateTime dateTime;
    short type = 0;
    long fieldId = 0;
    long dataId = 0;
    long groupId = 0; // the group, or minus the message source when not above 0
    std::int32_t flags = 0;
};

// One input row of a field definition ("Field Inputs").
struct FieldInputEntry {
    short order = 0;
    long inputFieldId = 0; // 0 for a numeric constant
    std::int32_t processing = 0;
};

// A row of "Formats": a display format by name.
struct FormatRow {
    long formatId = 0;
    std::string name;
    std::uint32_t flags = 0;
};

// A shared trading style of a market as the style lists show it.
struct TradingStyleEntry {
    long tradingStyleId = 0;
    std::string name;
    std::int32_t flags = 0;
};

// An entry of a list of named rows.
struct NamedId {
    long id = 0;
    std::string name;
};

} // namespace database
