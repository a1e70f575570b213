/*
 * Turns numbers and durations into text and back, splits text into tokens, tests and edits names,
 * and replaces characters. Character tests and number conversions avoid the process locale, so
 * results are the same on every system setting. Token lookups go through walkTokens, so counting,
 * reading and locating a token agree on what separates. Name checks run in layers: a yes/no test,
 * then a NameError that words the refusal, then a Validate function that hands it to the installed
 * presenter. That presenter is the only state a caller can change, and a mutex guards it.
 * Functions taking a non-const string reference edit it in place and return it for chaining.
 */
#include "foundation/text/StringHelpers.h"

#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>

#include <locale.h>
#include <stdlib.h>

namespace foundation {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char toUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
// which with the blank is the C locale's isspace set.
bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Skips C white space and an optional sign; returns the position of the first digit.
size_t skipSpaceAndSign(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    negative = false;
    // One sign at most is taken, so "+-5" stops at the "-" and reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    return i;
}

// Reads digits up to the first other character, so "12abc" gives 12 and an empty text gives 0.
// Each limit test comes before the multiplication, because signed overflow is undefined.
template <class T> T leadingInteger(std::string_view text)
{
    bool negative;
    size_t i = skipSpaceAndSign(text, negative);
    // Accumulate towards the sign so that the most negative value is reachable.
    T value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int d = text[i] - '0';
        if (negative) {
            if (value < (std::numeric_limits<T>::min() + d) / 10)
                return std::numeric_limits<T>::min();
            value = static_cast<T>(value * 10 - d);
        } else {
            // For a 32-bit T at 214748364, a next digit 7 gives the limit (2147483647 - 7) / 10 =
            // 214748364 and is accepted; with 8 the limit drops to 214748363 and the maximum is
            // returned.
            if (value > (std::numeric_limits<T>::max() - d) / 10)
                return std::numeric_limits<T>::max();
            value = static_cast<T>(value * 10 + d);
        }
    }
    return value;
}

// Works byte by byte and keeps the length. The sets passed in are ASCII, so bytes of a multi-byte
// UTF-8 character never match.
void replaceChars(std::string& text, std::string_view from, char to)
{
    for (char& c : text)
        if (from.find(c) != std::string_view::npos)
            c = to;
}

// Guards g_presenter, which InstallWarningPresenter may swap while another thread is about to show
// a warning.
std::mutex g_presenterMutex;
WarningPresenter g_presenter;

void present(void* parent, const NameError& error)
{
    WarningPresenter presenter;
    {
        // Copy under the lock and call after releasing it: the mutex is not recursive, so a
        // presenter that installs another one would otherwise lock it twice, and a box left open
        // would block other threads.
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    // An empty text means the name was valid. The presenter is tested too, because calling an
    // empty std::function throws.
    if (presenter && !error.text.empty())
        presenter(parent, error.caption, error.text);
}

} // namespace

// ---- numbers and durations ----

long StringToLong(std::string_view text)
{
    return leadingInteger<long>(text);
}

int StringToInt(std::string_view text)
{
    return leadingInteger<int>(text);
}

// The C locale object is made on the first call, which the language makes thread-safe for a local
// static, and is kept until the process ends.
double StringToDouble(std::string_view text)
{
    // strtod in the C locale keeps atof's rules (hex, inf, nan, saturation) without the user's
    // decimal comma; the text is copied because strtod needs a terminated string.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

std::string FormatInteger(long long value)
{
    // The longest value, "-9223372036854775808", takes 20 characters, so the conversion cannot run
    // out of room and its error code is ignored.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

std::string FormatDouble(double value, int decimals, bool trim)
{
    // The clamp also bounds the output length that the buffer below is sized for.
    decimals = std::clamp(decimals, 0, 16);
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");

    // Fixed notation of the magnitude, rounded to the decimals exactly as the C library rounds the
    // binary value; at most 309 integer digits and 16 decimals.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
    (void)ec;
    std::string text(buf, end);
    // The test for a point protects whole numbers: without it "100" at 0 decimals would be trimmed
    // to "1". With it "2.50" becomes "2.5", and "3.00" becomes "3.", whose point goes in the next
    // step.
    if (trim && text.find('.') != std::string::npos)
        text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    // The sign comes from the value before rounding, so -0.04 at one decimal gives "-0.0", or "-0"
    // when trimmed. Negative zero is not below 0 and gets no sign.
    if (value < 0)
        text.insert(text.begin(), '-');
    return text;
}

std::string FormatDoubleFull(double value)
{
    return FormatDouble(value, kFullDecimals, true);
}

// Picks the unit from whole seconds: two days or more in days, above 59 minutes in hours, above 60
// seconds in minutes, the rest in seconds. Exactly 60 therefore reads "60 seconds", and 61 reads
// "2 minutes".
std::string FormatDuration(double days)
{
    const double s = std::trunc(days * kSecondsPerDay + kHalfSecond);
    double value;
    const char* unit;
    if (s >= 172800) {
        // Cuts down to tenths of a day: 180000 / 8640 is 20.8, which gives 20 tenths and "2 days".
        value = std::floor(s / 8640) * 0.1;
        unit = " day";
    } else if (s > 3540) {
        // From 3541 to 3599 seconds the tenths come to 0.9, and the lower bound of 1.0 turns that
        // into "1 hour". 100000 seconds give 277 tenths, "27.7 hours".
        value = std::max(std::floor(s / 360) * 0.1, 1.0);
        unit = " hour";
    } else if (s > 60) {
        // Minutes round up, unlike days and hours, so 3540 seconds is the last value in minutes,
        // at 59.
        value = std::ceil(s / 60);
        unit = " minute";
    } else {
        value = s;
        unit = " second";
    }
    std::string text = FormatDouble(value, 1, true) + unit;
    if (value != 1.0)
        text += 's';
    return text;
}

namespace {
// Counts bytes, so a non-ASCII character weighs as much as its UTF-8 length. Only ' ' is a blank
// here; a tab is counted. "12 a" has 50 percent digits, or 66.7 with blanks skipped.
template <class Pred> double percentOf(std::string_view text, bool skipBlanks, Pred pred)
{
    long counted = 0, matched = 0;
    for (char c : text) {
        if (skipBlanks && c == ' ')
            continue;
        ++counted;
        if (pred(c))
            ++matched;
    }
    // The -1 keeps an empty or all-blank text apart from a true 0 percent and avoids dividing by
    // zero.
    return counted == 0 ? -1.0 : 100.0 * static_cast<double>(matched) / static_cast<double>(counted);
}
} // namespace

double PercentDigits(std::string_view text, bool skipBlanks)
{
    return percentOf(text, skipBlanks, isDigit);
}

double PercentPrintable(std::string_view text, bool skipBlanks)
{
    return percentOf(text, skipBlanks, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 32 && u <= 126;
    });
}

// Trims by moving two positions inward, then scans once. "5.", ".5" and "1.5e+3" pass; "1e5" fails
// because its exponent has no sign.
bool IsNumericText(std::string_view text, char decimalSeparator)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    size_t end = text.size();
    while (end > i && blank(text[end - 1]))
        --end;
    if (i == end)
        return false;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    bool digits = false, separator = false;
    for (; i < end && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (isDigit(text[i]))
            digits = true;
        else if (text[i] == decimalSeparator && !separator)
            separator = true;
        else
            return false;
    }
    // A lone sign, a lone separator and a text such as "e+5" reach this point without a digit and
    // are refused.
    if (!digits)
        return false;
    if (i == end)
        return true;
    // Exponent: a required sign, then at least one digit and nothing else.
    ++i;
    if (i >= end || (text[i] != '+' && text[i] != '-'))
        return false;
    ++i;
    if (i >= end)
        return false;
    for (; i < end; ++i)
        if (!isDigit(text[i]))
            return false;
    return true;
}

// ---- letter case ----

namespace {

char LowerLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), LowerLetter);
    return text;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), UpperLetter);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerLetter(x) == LowerLetter(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // The size test must come first: for a longer suffix the subtraction would wrap around and
    // substr would throw. An empty suffix matches any text.
    return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// ---- tokens ----

namespace {

// What walkTokens reports about the wanted token: GetToken uses the characters, FindTokenStart the
// position.
struct TokenSpan {
    int start = -1;    // position of the first character; where the token begins while it has none
    std::string chars; // the token's characters, quotes and parentheses left out
};

// Walks the text once; returns the number of separators and, when wanted is in range, its span.
int walkTokens(std::string_view text, char separator, bool quoteAware, bool parenAware, int wanted, TokenSpan* span)
{
    const bool blankMode = separator == 0;
    const char sep = blankMode ? ' ' : separator;
    bool inQuotes = false;
    int depth = 0;
    int index = 0;
    // Characters seen in the current token. In blank mode a blank that finds this at 0 belongs to
    // a run, so "  a  b" has one separator; a blank after the last token still counts as one.
    int length = 0;
    bool hasFirst = false;
    // Token 0 has no separator before it, so its start is set here and an empty first token still
    // has a position.
    if (span && wanted == 0)
        span->start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Quotes are recognised inside parentheses too, while parentheses inside quotes are plain
        // characters. After an unclosed quote the rest of the text is one token.
        if (quoteAware && c == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (parenAware && !inQuotes && (c == '(' || c == ')')) {
            // A stray ")" leaves the depth at 0; a negative depth would stop later separators from
            // splitting.
            depth = c == '(' ? depth + 1 : std::max(depth - 1, 0);
            continue;
        }
        if (c == sep && !inQuotes && depth == 0) {
            if (blankMode && length == 0)
                continue; // leading blanks and runs of blanks count once
            ++index;
            length = 0;
            hasFirst = false;
            // Provisional start, right after the separator. It stands for an empty token, as 2 for
            // token 1 of "a,,b", and otherwise moves to the first real character.
            if (span && index == wanted)
                span->start = static_cast<int>(i) + 1;
            continue;
        }
        ++length;
        if (span && index == wanted) {
            if (!hasFirst)
                span->start = static_cast<int>(i);
            span->chars += c;
        }
        hasFirst = true;
    }
    return index;
}

} // namespace

int CountTokens(std::string_view text, char separator, bool quoteAware, bool parenAware)
{
    return walkTokens(text, separator, quoteAware, parenAware, -1, nullptr);
}

std::string GetToken(std::string_view text, char separator, int index, bool quoteAware, bool parenAware)
{
    TokenSpan span;
    // Fewer separators than the index means there is no such token: "a,b" has one, so index 2
    // gives an empty text.
    if (index < 0 || walkTokens(text, separator, quoteAware, parenAware, index, &span) < index)
        return {};
    return span.chars;
}

// Tells an absent token (-1) from an empty one, which GetToken cannot. A leading quote is skipped:
// in "\"ab\",c" read quote-aware, token 0 starts at 1.
int FindTokenStart(std::string_view text, char separator, int index, bool quoteAware, bool parenAware)
{
    TokenSpan span;
    if (index < 0 || walkTokens(text, separator, quoteAware, parenAware, index, &span) < index)
        return -1;
    return span.start;
}

// ---- names and display texts ----

std::string StripNameNumber(const std::string& name, short* number)
{
    // Set before any test so that each early return leaves 0 behind.
    if (number)
        *number = 0;
    const size_t h = name.rfind('#');
    // Accepts one to four characters after the last "#". In "Lot #12" the "#" is at 4 and the size
    // is 7, so both limits hold and the result is "Lot" with 12. Four characters also keep the
    // number within a short.
    if (h == std::string::npos || h + 5 < name.size() || h + 1 >= name.size())
        return name;
    const std::string_view digits = std::string_view(name).substr(h + 1);
    if (!IsNumericText(digits, '.'))
        return name;
    if (number)
        *number = static_cast<short>(StringToInt(digits));
    std::string stripped = name.substr(0, h);
    // When only blanks are left, npos + 1 wraps to 0 and the whole text is erased.
    stripped.erase(stripped.find_last_not_of(' ') + 1);
    return stripped;
}

std::string WrapInAngleBrackets(std::string_view text)
{
    return "<" + std::string(text) + ">";
}

bool IsInAngleBrackets(std::string_view text)
{
    return text.size() > 1 && text.front() == '<' && text.back() == '>';
}

std::string& UnwrapAngleBrackets(std::string& text)
{
    // Removes one pair per call: "<<a>>" becomes "<a>", and "<>" becomes empty.
    if (IsInAngleBrackets(text))
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string QuoteText(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string& UnquoteText(std::string& text)
{
    // A single quote character is both front and back; without the size test, size() - 2 would
    // wrap around.
    if (text.size() > 1 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string EscapeAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

// Any byte that is not an ASCII letter starts a new word, and letters inside a word are lowered:
// "o'neil ABC 2nd" becomes "O'Neil Abc 2Nd".
std::string& CapitalizeWords(std::string& text)
{
    bool wordStart = true;
    for (char& c : text) {
        if (isLetter(c)) {
            c = wordStart ? toUpper(c) : toLower(c);
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return text;
}

// An empty text counts as all letters.
bool IsAllLetters(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isLetter);
}

bool IsEmailAddressText(std::string_view text)
{
    const size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    const size_t dot = text.find('.', at);
    return dot != std::string_view::npos && dot != at + 1 && dot != text.size() - 1;
}

bool IsValidFieldName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxFieldNameLength &&
           name.find_first_of("~|!`\"[]") == std::string_view::npos;
}

bool IsValidObjectName(std::string_view name, bool commasAllowed)
{
    return !name.empty() && name.find_first_of("|\"") == std::string_view::npos &&
           (commasAllowed || name.find(',') == std::string_view::npos);
}

// Repeats the tests of IsValidFieldName to choose the wording, so the character sets in both must
// change together. The last message catches a rule that has no wording of its own here.
NameError FieldNameError(std::string_view name)
{
    if (IsValidFieldName(name))
        return {};
    NameError e{"Field Name Error", {}};
    if (name.empty())
        e.text = "Please enter a name for this field.";
    else if (name.size() > kMaxFieldNameLength)
        e.text = "Field names can be no longer than " + FormatInteger(kMaxFieldNameLength) +
                 " characters.\n\nPlease shorten the name of this field.";
    else if (name.find_first_of("~|!`\"[]") != std::string_view::npos)
        e.text = "Field names cannot contain: tildes(~), vertical bars(|), exclamation points(!), accent graves (`), "
                 "double quotes (\"), or brackets ([]).\n\nPlease remove any of these characters from the field "
                 "name.";
    else
        e.text = "That field name is not valid.\n\nPlease make any necessary corrections.";
    return e;
}

NameError ObjectNameError(std::string_view name, std::string_view kind, bool commasAllowed)
{
    if (IsValidObjectName(name, commasAllowed))
        return {};
    // The capitalised copy serves the caption and sentence starts, the text as given serves
    // mid-sentence: "chart" yields "Chart Name Error" and "this chart".
    std::string Kind(kind);
    CapitalizeWords(Kind);
    NameError e{Kind + " Name Error", {}};
    if (name.empty())
        e.text = "Please enter a name for this " + std::string(kind) + ".";
    else if (name.find_first_of("|\"") != std::string_view::npos ||
             (!commasAllowed && name.find(',') != std::string_view::npos))
        e.text = Kind + " names cannot contain: " + (commasAllowed ? "" : "commas (,), ") +
                 "vertical bars(|), or double quotes (\").\n\nPlease remove any of these characters from the " +
                 std::string(kind) + " name.";
    else
        e.text = "That " + std::string(kind) + " name is not valid.\n\nPlease make any necessary corrections.";
    return e;
}

// Returns the presenter that was in place, so a caller can put it back later.
WarningPresenter InstallWarningPresenter(WarningPresenter presenter)
{
    std::lock_guard lock(g_presenterMutex);
    std::swap(g_presenter, presenter);
    return presenter;
}

// A valid name yields an empty text, which present ignores, so calling this for any name is
// harmless.
void ValidateFieldName(std::string_view name, void* parent)
{
    present(parent, FieldNameError(name));
}

void ValidateObjectName(std::string_view name, void* parent, std::string_view kind, bool commasAllowed)
{
    present(parent, ObjectNameError(name, kind, commasAllowed));
}

std::string FormatTabbedReference(std::string_view reference)
{
    std::string fieldName, series;
    long periodicity;
    ParseTabbedReference(reference, fieldName, series, periodicity);
    return series.empty() ? fieldName : series + ": " + fieldName;
}

void ParseTabbedReference(std::string_view reference, std::string& fieldName, std::string& series, long& periodicity)
{
    // Set before any return, because callers such as FormatTabbedReference pass an uninitialised
    // variable.
    periodicity = kPeriodDaily;
    const int tabs = CountTokens(reference, '\t');
    if (tabs == 0) {
        fieldName = std::string(reference);
        series.clear();
        return;
    }
    series = GetToken(reference, '\t', 0);
    // One tab means series and field name without a code, so the periodicity stays daily.
    if (tabs == 1) {
        fieldName = GetToken(reference, '\t', 1);
        return;
    }
    const std::string code = GetToken(reference, '\t', 1);
    // An empty code keeps the daily default, while one without leading digits reads as 0. Parts
    // after a third tab are ignored.
    if (!code.empty())
        periodicity = StringToLong(code);
    fieldName = GetToken(reference, '\t', 2);
}

std::string& ScrambleText(std::string& text)
{
    // Printable ASCII x (0..94 after removing the offset) becomes (k - x) mod 95, a reflection and
    // so its own inverse; k depends on the position only.
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipped bytes still advance the position, so both passes use the same k for each byte.
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 32 || u > 126)
            continue;
        const int k = static_cast<int>((i * 37 + 11) % 95);
        const int x = u - 32;
        // The remainder of a negative number is negative in C++, hence the added 95. At position 0
        // k is 11: 'A' has x = 33, and -22 becomes 73, which is 'i'; from 'i', 11 - 73 = -62
        // becomes 33 again.
        text[i] = static_cast<char>(32 + ((k - x) % 95 + 95) % 95);
    }
    return text;
}

// ---- character replacements ----

std::string& ReplaceSeparatorsWithUnderscore(std::string& text)
{
    // Each character is replaced on its own and runs are not merged: "a, b" becomes "a__b".
    replaceChars(text, " ,:", '_');
    return text;
}

std::string& TildeToDot(std::string& text)
{
    replaceChars(text, "~", '.');
    return text;
}

// TildeToDot undoes this only for texts that had no "~" before: "a.b~c" comes back as "a.b.c".
std::string& DotToTilde(std::string& text)
{
    replaceChars(text, ".", '~');
    return text;
}

std::string& MakeFileNameSafe(std::string& text)
{
    // The point is in the set, so pass the name without its extension: "a.txt" becomes "a_txt".
    replaceChars(text, " !\"#$%&'*,./:;?@\\^|", '_');
    return text;
}

std::string& MakeFileNameSafeKeepCommas(std::string& text)
{
    // Blanks are kept here, and commas become blanks in the second step, so "a,b.c" gives "a b_c".
    replaceChars(text, "!\"#$%&'*./:;?@\\^|", '_');
    replaceChars(text, ",", ' ');
    return text;
}

std::string& MakeJetNameSafe(std::string& text)
{
    replaceChars(text, "!#;[]`", '_');
    return text;
}

std::string& ReplaceQuotesAndBars(std::string& text)
{
    replaceChars(text, "\"", '\'');
    replaceChars(text, "|", '!');
    return text;
}

} // namespace foundation
