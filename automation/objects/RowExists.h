#pragma once

#include "automation/AutoResult.h"

#include <cstddef>
#include <string>
#include <string_view>

// The checks of what a client writes: an id names an existing row, a text fits its column.
namespace automation {

class AutomationHost;

// The rows a client can name by id.
enum class RowKind { kSeries, kGroup, kExchange, kDataSource };

// True when id is above 0 and the portfolio holds that row (false also without a database).
bool RowExists(AutomationHost& host, RowKind kind, long id);

// The longest texts a client may store, each the length of the column it goes into (in
// characters); the dialogs hold the user to the same lengths.
inline constexpr std::size_t kMaxSeriesNameLength = 255; // "Data" [Name]
inline constexpr std::size_t kMaxSymbolLength = 255;     // "Data" [Ticker]
inline constexpr std::size_t kMaxFilePathLength = 255;   // "Data" [Last File Path]
inline constexpr std::size_t kMaxGroupNameLength = 255;  // "Groups & Portfolios" [Name]
inline constexpr std::size_t kMaxMessageLength = 65535;  // "Messages" [Text], a memo
// The longest name a finder looks for: the "[Name]", "[Ticker]" and "[Name In Selection]" columns
// it compares with are Text(255), so a longer name names nothing and is refused before any work.
inline constexpr std::size_t kMaxSoughtNameLength = 255;

// The first paragraph of a refusal the user's pages show (what is wrong, without the advice after
// it), for a client's answer.
std::string FirstParagraph(const std::string& text);
// Whether the UTF-8 text has at most limit characters.
bool FitsColumn(const std::string& text, std::size_t limit);
// The checks of a name a client gives a row bound to id: E_NOTIMPL unbound, E_INVALIDARG for an
// empty name or one longer than limit characters (refusing the argument of that name), S_OK otherwise.
HRESULT CheckRowName(long id, const std::string& name, std::size_t limit, std::string_view argument = "name");

} // namespace automation
