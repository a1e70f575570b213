#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dialogs {

// The display format of a number: one 32-bit word. Stored formats carry bits 0 to 11 (and bit 29
// in the built-in "Signal" format); the other bits are modifiers that particular displays add.
enum DisplayFormatFlags : std::uint32_t {
    kFormatDigitsMask = 0xF,            // decimals (decimal mode) or fraction precision 1-3
    kFormatDecimal = 0x10,              // decimal mode; clear: fractions
    kFormatFixed = 0x20,                // keep trailing zeros
    kFormatCurrency = 0x40,             // "$" in front
    kFormatPercent = 0x80,              // times 100, "%" after
    kFormatThousands = 0x100,           // "," between thousands
    kFormatParentheses = 0x200,         // negative numbers in "(" and ")"
    kFormatRed = 0x400,                 // negative numbers in red
    kFormatMinus = 0x800,               // negative numbers carry "-"
    kFormatRoundedMarker = 0x1000,      // a non-zero value that rounds to zero gets ">" or "<"
    kFormatLightRed = 0x2000,           // the red of negative numbers is light
    kFormatPlus = 0x4000,               // a positive value carries "+"
    kFormatFullRed = 0x100000,          // text colour: full red
    kFormatFullBlue = 0x200000,         // text colour: full blue
    kFormatFullGreen = 0x400000,        // text colour: full green
    kFormatDimmed = 0x800000,           // text colour halved (grey without a colour)
    kFormatPending = 0x1000000,         // "<pending>"
    kFormatError = 0x2000000,           // "<error>"
    kFormatSuspended = 0x4000000,       // "<suspended>"
    kFormatOtherError = 0x8000000,      // "<error>"
    kFormatText = 0x10000000,           // the cell holds text
    kFormatSignal = 0x20000000,         // a signal icon before the value
    kFormatSignalIconOnly = 0x40000000, // the icon alone, centred, with a signal description as text
    kFormatMissingAsNa = 0x80000000,    // a missing value shows "n/a"
};
// The bits the format dialog edits.
inline constexpr std::uint32_t kFormatEditableBits = 0xFFF;
inline constexpr std::uint32_t kFormatStatusBits = kFormatPending | kFormatError | kFormatSuspended | kFormatOtherError;

// The five built-in formats: their names are fixed and they cannot be deleted.
inline constexpr std::uint32_t kCurrencyFormat = 3442;
inline constexpr std::uint32_t kIntegerFormat = 3344;
inline constexpr std::uint32_t kPercentageFormat = 3506;
inline constexpr std::uint32_t kPriceFormat = 3380; // also the flags of a new format
inline constexpr std::uint32_t kSignalFormat = 0x200000B1;
// The built-in flags of a name (exact, case-sensitive), or nothing for another name.
std::optional<std::uint32_t> BuiltInFormatFlags(std::string_view name);
bool IsBuiltInFormat(std::string_view name);

// The text of a number under a format, for reading: in the user's locale (its decimal point and,
// where the format has them, its thousands separators).
std::string FormatNumber(double value, std::uint32_t flags);
// The same text with "." as the decimal point and "," between thousands, whatever the locale.
std::string FormatNumberC(double value, std::uint32_t flags);
// A text the formats wrote ("." decimal point, "," thousands) as the user's locale writes it.
std::string InUserLocale(std::string text);

// A text colour of a formatted cell.
struct CellColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const CellColour&) const = default;
};

// The display text of a cell's stored value text: unchanged for text cells, empty texts and
// status texts ("<Loading>"); otherwise the text read as a number (as atof reads it) and rendered
// in the user's locale (FormatNumber).
std::string FormatCellValueText(const std::string& stored, std::uint32_t flags);
// What a formatted cell shows: "<suspended>", "<pending>" or "<error>" for a status bit, else
// FormatCellValueText.
std::string FormattedCellText(const std::string& stored, std::uint32_t flags);
// The value text to store for a number typed into a formatted cell, or nothing to reject the edit.
// Reads an optional "-", "+" or "(...)", "$" and a trailing "%", then a decimal number or a
// fraction ("1 3/4", "17/32"). An empty (or blank) text is accepted and stored empty. The
// decimal point is the user's (decimalPoint) and the only mark a number may hold: the other of
// "." and "," is refused, as the dialogs' number entries refuse a thousands separator ("10.000"
// under a decimal comma is neither 10 nor read as ten thousand).
std::optional<std::string> ParseEditedNumber(std::string_view typed, char decimalPoint = '.');
// A cell's text as the grid shows and copies it ("1,234,567" in en_US, "723.465" in de_DE) with
// the thousands separators taken out where they stand between groups of three digits of the whole
// part, so that a paste reads it back as the number shown; any other text as it stands (and
// refused by ParseEditedNumber as before). The user's locale's separators when none are given.
std::string UngroupedNumberText(std::string_view text, char decimalPoint, std::string_view groupSeparator);
std::string UngroupedNumberText(std::string_view text);
// The cell's text colour for its value, or nothing when the cell keeps its own.
std::optional<CellColour> FormattedCellColour(double value, std::uint32_t flags);
// The signal icon (0 strong long ... 6 strong short) of a value, or -1 when the cell draws none.
int SignalIconIndex(double value, std::uint32_t flags);
// The text of an icon-only signal cell as the rest of the program reads it:
// "Enter Long Signal (60.0%)".
std::string SignalCellDescription(double value, std::uint32_t flags);

} // namespace dialogs
