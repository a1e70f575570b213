// The string helpers that take stored or typed text: numbers, tokens, names, quoting and the
// scrambled text (which must read back as written).

#include "fuzz/FuzzEntries.h"

#include "foundation/text/StringHelpers.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace foundation;

// The first byte steers the calls and the rest is the text they get; results are dropped, so a run
// shows only whether the helpers return.
int fuzz::StringHelpers(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no first byte to read, and size - 1 would wrap round.
    if (size < 1)
        return 0;
    // Byte 44 gives ',' here, 44 % 20 = 4 for FormatDouble, and both flag bits clear.
    const char separator = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)StringToLong(text);
    (void)StringToInt(text);
    (void)FormatDouble(StringToDouble(text), data[0] % 20, data[0] & 1);
    (void)IsNumericText(text, separator);
    (void)PercentDigits(text, true);
    (void)PercentPrintable(text, false);
    for (bool quotes : {false, true})
        for (bool parens : {false, true}) {
            const int count = CountTokens(text, separator, quotes, parens);
            // Asks on both sides of the valid indexes: a count of 3 gives -1 to 3. The cap bounds
            // the work on text full of separators.
            for (int i = -1; i <= count && i < 64; ++i) {
                (void)GetToken(text, separator, i, quotes, parens);
                (void)FindTokenStart(text, separator, i, quotes, parens);
            }
        }
    short number = 0;
    (void)StripNameNumber(text, &number);
    std::string copy = text;
    (void)UnwrapAngleBrackets(copy);
    // Set afresh, so that each helper gets the raw input whatever the one before did to copy.
    copy = text;
    (void)UnquoteText(copy);
    copy = text;
    (void)CapitalizeWords(copy);
    (void)IsEmailAddressText(text);
    (void)FieldNameError(text);
    (void)ObjectNameError(text, "object", data[0] & 2);
    std::string field;
    std::string series;
    long periodicity = 0;
    ParseTabbedReference(text, field, series, periodicity);
    copy = text;
    (void)MakeFileNameSafe(copy);
    copy = text;
    (void)MakeJetNameSafe(copy);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::StringHelpers)
