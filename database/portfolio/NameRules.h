#pragma once

#include "foundation/text/StringHelpers.h"

#include <cstddef>
#include <string_view>

namespace database {

// The longest name of a series, ticker or group, in characters: each is stored in a Text(255)
// column. Field names are column names and keep the shorter foundation::kMaxFieldNameLength.
inline constexpr std::size_t kMaxObjectNameLength = 255;

// What a name names, for its rule and the words of its messages.
enum class NameKind {
    kSeries, // "Data" [Name]: commas allowed
    kTicker, // "Data" [Ticker]: no commas
    kGroup,  // "Groups & Portfolios" [Name]: commas allowed
    kField,  // "Fields" [Name], also a column name
};

// The answer of the name rule.
enum class NameCheck {
    kAccepted,
    kEmpty,
    kForbiddenCharacter, // '|' or '"' (and ',' in a ticker); for a field also ~ ! ` [ ]
    kTooLong,            // over kMaxObjectNameLength characters (a field: kMaxFieldNameLength)
};

// The one rule of a name, for every page, the portfolio pane, the portfolio's own operations and
// automation alike: not empty, no forbidden character, not longer than its column.
[[nodiscard]] NameCheck CheckName(NameKind kind, std::string_view name);

// The message that refuses the name (empty caption and text for an accepted one): whoever refuses
// a name says it in these words.
[[nodiscard]] foundation::NameError NameRefusal(NameKind kind, std::string_view name);

} // namespace database
