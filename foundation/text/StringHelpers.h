#pragma once

#include <functional>
#include <string>
#include <string_view>

// Text helpers that the whole program uses: numbers and durations as text, tokens, names and
// display texts, character replacements. They keep no state; numbers are written and read the
// same way under every process locale. Texts are UTF-8; the character classes (letters, digits,
// printable) are ASCII, so other characters are never letters or digits.
namespace foundation {

// ---- numbers and durations ----

// The leading decimal integer of the text by the C library's atol rules (leading white space, an
// optional sign); 0 when there is none. Values beyond the range saturate.
long StringToLong(std::string_view text);
// The same as a 32-bit integer (atoi), saturating.
int StringToInt(std::string_view text);
// The leading decimal number of the text by atof rules with "." as the decimal point, whatever the
// locale; 0 when there is none.
double StringToDouble(std::string_view text);

std::string FormatInteger(long long value);

// The value in fixed-point notation with decimals (0 to 16) digits after the point; with trim,
// trailing zeros are removed. A trailing point is always removed, and a negative value keeps its
// "-" when it rounds to zero ("-0").
std::string FormatDouble(double value, int decimals, bool trim);
// The decimals of a number's full text: as many as a double carries after the point.
inline constexpr int kFullDecimals = 15;
// A number as it is stored as text and offered for editing: FormatDouble with kFullDecimals, trimmed.
std::string FormatDoubleFull(double value);

// A time span in days as "27.7 hours", "2 minutes", "1 second", "2 days".
std::string FormatDuration(double days);

// Share (0 to 100) of the characters that are decimal digits, or printable ASCII (32 to 126);
// blanks are left out of both counts with skipBlanks. -1 when nothing is counted.
double PercentDigits(std::string_view text, bool skipBlanks);
double PercentPrintable(std::string_view text, bool skipBlanks);

// Whether the text is one decimal number: optional blanks or tabs around it, an optional sign,
// digits with at most one decimalSeparator, and an optional exponent with a required sign.
bool IsNumericText(std::string_view text, char decimalSeparator);

// ---- letter case (ASCII letters only; other bytes, UTF-8 sequences included, stay) ----
std::string Lower(std::string text);
std::string Upper(std::string text);
// Whether the texts are the same but for the case of their letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Whether the text ends with the suffix, letter case aside.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);

// ---- tokens ----
// separator 0 is blank mode: a run of blanks separates once, and leading blanks count nothing.
// Quote-aware: text between double quotes is not split; parenthesis-aware: text inside
// parentheses (any depth) is not split. Quotes and parentheses are never part of a token.

// The number of separators; the number of tokens is one more.
int CountTokens(std::string_view text, char separator, bool quoteAware = false, bool parenAware = false);
// Token index (from 0); empty when absent.
std::string GetToken(std::string_view text, char separator, int index, bool quoteAware = false,
                     bool parenAware = false);
// Position where token index begins; -1 when absent.
int FindTokenStart(std::string_view text, char separator, int index, bool quoteAware = false, bool parenAware = false);

// ---- names and display texts ----

// For a name ending in "#" and a one- to four-character number, the name before the "#" without
// trailing blanks, with the number in *number; otherwise the name and 0.
std::string StripNameNumber(const std::string& name, short* number = nullptr);

std::string WrapInAngleBrackets(std::string_view text);
std::string& UnwrapAngleBrackets(std::string& text);
bool IsInAngleBrackets(std::string_view text);
std::string QuoteText(std::string_view text);
std::string& UnquoteText(std::string& text);
std::string EscapeAmpersands(std::string_view text);
std::string& CapitalizeWords(std::string& text);
bool IsAllLetters(std::string_view text);
bool IsEmailAddressText(std::string_view text);

constexpr int kMaxFieldNameLength = 64;
bool IsValidFieldName(std::string_view name);
bool IsValidObjectName(std::string_view name, bool commasAllowed);

// Why a name was refused, as the warning box shows it. Empty text when the name is valid.
struct NameError {
    std::string caption;
    std::string text;
};
NameError FieldNameError(std::string_view name);
NameError ObjectNameError(std::string_view name, std::string_view kind, bool commasAllowed);

// Shows a warning to the user. parent is the window to centre on (nullptr: the main frame). The
// program installs its own at start-up; without one (headless, tests) nothing is shown, as when
// the main frame exists but is hidden.
using WarningPresenter = std::function<void(void* parent, const std::string& caption, const std::string& text)>;
WarningPresenter InstallWarningPresenter(WarningPresenter presenter);

// Show why a name was refused (callers call them after IsValid... failed).
void ValidateFieldName(std::string_view name, void* parent = nullptr);
void ValidateObjectName(std::string_view name, void* parent, std::string_view kind, bool commasAllowed);

// Field reference texts: series, tab, periodicity code (decimal), tab, field name; a text without a
// tab is a bare field name of the daily periodicity.
std::string FormatTabbedReference(std::string_view reference);
void ParseTabbedReference(std::string_view reference, std::string& fieldName, std::string& series, long& periodicity);

// Reversible obfuscation of a stored text, its own inverse. Printable ASCII stays printable ASCII
// and other bytes are kept, so the result is still valid UTF-8 text. It hides a value from a
// casual look only; it is not encryption.
std::string& ScrambleText(std::string& text);

// ---- character replacements, in place ----
std::string& ReplaceSeparatorsWithUnderscore(std::string& text);
std::string& TildeToDot(std::string& text);
std::string& DotToTilde(std::string& text);
std::string& MakeFileNameSafe(std::string& text);
std::string& MakeFileNameSafeKeepCommas(std::string& text);
std::string& MakeJetNameSafe(std::string& text);
std::string& ReplaceQuotesAndBars(std::string& text);

} // namespace foundation
