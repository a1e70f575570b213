#pragma once

// What a signal (-1 to 1) tells a trading style; the short side mirrors the long one. A signal at
// or beyond the entry level opens a position its way; one at or beyond the exit level against an
// open position closes it; anything else holds.
namespace database {

inline constexpr double kEntrySignalLevel = 0.5;
inline constexpr double kExitSignalLevel = 0.2;
// Closes what is open and opens nothing: between the exit and the entry level.
inline constexpr double kCloseSignal = 0.3;
// The strongest signal that is no entry: what an entry the style cannot take shows as.
inline constexpr double kStrongestNonEntrySignal = 0.499;

} // namespace database
