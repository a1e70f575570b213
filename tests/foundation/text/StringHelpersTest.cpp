/*
 * Checks number formatting and parsing, tokenizing, name rules and character replacements, mostly
 * through tables of input and expected text. The number tests are parameterized over the process
 * locale, because stored numbers use the point whatever the locale says. Name checks come in
 * layers: a yes/no test, a function that builds the caption and message, and a validating call
 * that passes them to the installed warning presenter. That presenter is shared state, so the test
 * that replaces it puts the former one back at its end.
 */
#include "foundation/text/StringHelpers.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

using namespace foundation;

// Number texts must come out the same under every process locale: each case runs in the "C"
// locale and under a comma-decimal one.
class NumberText : public ::testing::TestWithParam<bool> {
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without a second
    // locale reports a skip and not a pass.
    void SetUp() override
    {
        if (!GetParam())
            return;
        m_locale = std::make_unique<CommaLocale>();
        if (m_locale->Name().empty())
            GTEST_SKIP() << "no locale other than C is installed";
    }
    // Held by the fixture because a local in SetUp would be destroyed before the test body starts.
    std::unique_ptr<CommaLocale> m_locale;
};

INSTANTIATE_TEST_SUITE_P(Locales, NumberText, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommaLocale" : "CLocale"; });

TEST_P(NumberText, FormatDouble)
{
    struct Case {
        double value;
        int decimals;
        bool trim;
        const char* text;
    };
    // Trimming removes trailing zeros and then a bare point, but keeps the sign: -0.001 rounds to
    // -0.00 and ends as -0. Trimming stops at the point, so 100 keeps its own zeros. A negative
    // count of decimals acts as 0.
    const Case cases[] = {
        {12.5, 2, false, "12.50"},  {12.5, 2, true, "12.5"},
        {12.6, 0, false, "13"},     {0.05, 2, false, "0.05"},
        {0.0004, 2, false, "0.00"}, {0.0004, 2, true, "0"},
        {-0.001, 2, true, "-0"},    {-1234567.125, 3, false, "-1234567.125"},
        {100.0, 15, true, "100"},   {1.0 / 3.0, 15, true, "0.333333333333333"},
        {DBL_MIN, 15, true, "0"},   {2.5, 40, false, "2.5000000000000000"}, // decimals above 16 are not used
        {7.0, -3, false, "7"},      {1e20, 0, false, "100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDouble(c.value, c.decimals, c.trim), c.text) << c.value << " " << c.decimals;
}

TEST_P(NumberText, ParsesNumbersWithThePoint)
{
    // Integer parsing skips leading blanks and stops at the first character that does not fit;
    // with no digits at all the result is 0. Values out of range stick at the limit of the type
    // and do not wrap.
    EXPECT_EQ(StringToLong("  -42abc"), -42);
    EXPECT_EQ(StringToLong("+7"), 7);
    EXPECT_EQ(StringToLong("x1"), 0);
    EXPECT_EQ(StringToLong("99999999999999999999999"), LONG_MAX);
    EXPECT_EQ(StringToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(FormatInteger(-2147483648LL), "-2147483648");

    EXPECT_DOUBLE_EQ(StringToDouble(" 1.5e3xyz"), 1500.0);
    EXPECT_DOUBLE_EQ(StringToDouble("-0.25"), -0.25);
    EXPECT_DOUBLE_EQ(StringToDouble("1,5"), 1.0); // a comma is never a decimal point in stored text
    EXPECT_DOUBLE_EQ(StringToDouble("abc"), 0.0);
    // Overflow gives infinity, unlike the integer parsers, which stop at the largest value.
    EXPECT_TRUE(std::isinf(StringToDouble("1e999")));

    // The decimal mark is an argument, so the answer must be the same under both locales.
    EXPECT_TRUE(IsNumericText("1.5", '.'));
    EXPECT_FALSE(IsNumericText("1,5", '.'));
    EXPECT_TRUE(IsNumericText("1,5", ','));
}

TEST_P(NumberText, FormatDuration)
{
    // Durations are given in days, so one second is 1/86400.
    const double second = 1.0 / 86400.0;
    EXPECT_EQ(FormatDuration(90 * second), "2 minutes");
    // The unit changes just above 59 minutes: 3540 seconds are exactly 59 minutes and stay
    // minutes, one second more reads as an hour. In the same way 60 seconds are still given as
    // seconds.
    EXPECT_EQ(FormatDuration(3541 * second), "1 hour");
    // 100000 seconds are 27.78 hours; the tenths are cut off, not rounded.
    EXPECT_EQ(FormatDuration(100000 * second), "27.7 hours");
    EXPECT_EQ(FormatDuration(2.0), "2 days");
    EXPECT_EQ(FormatDuration(second), "1 second");
    EXPECT_EQ(FormatDuration(0.0), "0 seconds");
    EXPECT_EQ(FormatDuration(60 * second), "60 seconds");
    EXPECT_EQ(FormatDuration(3540 * second), "59 minutes");
}

TEST(StringHelpers, IsNumericText)
{
    // Blanks around the number are fine, blanks inside are not. An exponent needs its sign, so
    // 1e+3 passes while 1e3 below does not.
    for (const char* yes : {" -1.5 ", ".5", "1e+3", "\t5.\t", "+0", "2E-10"})
        EXPECT_TRUE(IsNumericText(yes, '.')) << yes;
    for (const char* no : {"1e3", "1.2.3", "- 5", "", "   ", "1 2", "e+3", "1e+", "1e+3.0", ".", "--1", "1-"})
        EXPECT_FALSE(IsNumericText(no, '.')) << no;
}

TEST(StringHelpers, PercentOfCharacters)
{
    EXPECT_DOUBLE_EQ(PercentDigits("12ab", false), 50.0);
    // With true, blanks are left out of the total: two digits of two characters make 100 percent,
    // against two of four on the next line.
    EXPECT_DOUBLE_EQ(PercentDigits("1 2 ", true), 100.0);
    EXPECT_DOUBLE_EQ(PercentDigits("1 2 ", false), 50.0);
    // -1 says that there was nothing to count, which 0 percent could not tell apart from text
    // without digits.
    EXPECT_DOUBLE_EQ(PercentDigits("", false), -1.0);
    EXPECT_DOUBLE_EQ(PercentDigits("   ", true), -1.0);
    EXPECT_DOUBLE_EQ(PercentPrintable("ab\x01\x7f", false), 50.0);
}

TEST(StringHelpers, Tokens)
{
    struct Case {
        const char* text;
        char separator;
        bool quotes, parens;
        int count;
        int index;
        const char* token;
        int start;
    };
    // Indexes start at 0 and a separator of 0 splits at runs of blanks. The count is of tokens
    // ended by a separator: a,b,,c has three commas and counts 3, yet index 3 still yields c,
    // whereas in "  a  b " a blank ends both tokens and the count is 2. The start is an offset
    // into the original text, past an opening quote or parenthesis, and -1 when there is no such
    // token.
    const Case cases[] = {
        {"a,b,,c", ',', false, false, 3, 2, "", 4},
        {"a,b,,c", ',', false, false, 3, 3, "c", 5},
        {"a,b,,c", ',', false, false, 3, 4, "", -1},
        {"  a  b ", 0, false, false, 2, 1, "b", 5},
        {"a \"b c\" d", 0, true, false, 2, 1, "b c", 3},
        {"a \"b c\" d", 0, false, false, 3, 1, "\"b", 2},
        {"f(a,b),\"x,y\",z", ',', true, true, 2, 0, "fa,b", 0}, // marks inside a token drop out of it
        {"f(a,b),\"x,y\",z", ',', true, true, 2, 1, "x,y", 8},
        {"(a,(b,c)),d", ',', false, true, 1, 0, "a,b,c", 1},
        {"a, \"b c\" ,d", ',', true, false, 2, 1, " b c ", 2},
        {"(a,(b,c)),d", ',', false, true, 1, 1, "d", 10},
        {"a)),b", ',', false, true, 1, 1, "b", 4}, // depth never goes below 0
        {"", ',', false, false, 0, 0, "", 0},
        {"x\ty\tz", '\t', false, false, 2, 2, "z", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CountTokens(c.text, c.separator, c.quotes, c.parens), c.count);
        EXPECT_EQ(GetToken(c.text, c.separator, c.index, c.quotes, c.parens), c.token);
        EXPECT_EQ(FindTokenStart(c.text, c.separator, c.index, c.quotes, c.parens), c.start);
    }
}

TEST(StringHelpers, StripNameNumber)
{
    // Starting from -1 shows that a name without a usable number really writes 0.
    short n = -1;
    EXPECT_EQ(StripNameNumber("Moving Average #12", &n), "Moving Average");
    EXPECT_EQ(n, 12);
    // 12345 would fit a short but is still left in the name; 9999 at the end of the test is taken
    // off.
    EXPECT_EQ(StripNameNumber("Avg#12345", &n), "Avg#12345");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(StripNameNumber("Plain", &n), "Plain");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(StripNameNumber("Avg#", &n), "Avg#");
    EXPECT_EQ(StripNameNumber("Avg#x1", &n), "Avg#x1");
    // Only the last # counts; the earlier one stays part of the name.
    EXPECT_EQ(StripNameNumber("A#1#2", &n), "A#1");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(StripNameNumber("B#9999"), "B");
}

TEST(StringHelpers, BracketsQuotesAndCase)
{
    std::string s = "<Close>";
    EXPECT_TRUE(IsInAngleBrackets(s));
    EXPECT_EQ(UnwrapAngleBrackets(s), "Close");
    s = "<>";
    EXPECT_EQ(UnwrapAngleBrackets(s), "");
    // One character cannot serve as both the opening and the closing bracket, so the text stays.
    s = "<";
    EXPECT_EQ(UnwrapAngleBrackets(s), "<");
    EXPECT_EQ(WrapInAngleBrackets("x"), "<x>");
    s = QuoteText("a b");
    EXPECT_EQ(s, "\"a b\"");
    EXPECT_EQ(UnquoteText(s), "a b");
    EXPECT_EQ(EscapeAmpersands("R&D && Co"), "R&&D &&&& Co");

    // A letter starts a word after anything that is not a letter, digits and apostrophes included,
    // hence 2Nd and O'Neil.
    s = "hELLO wORLD-2nd o'neil";
    EXPECT_EQ(CapitalizeWords(s), "Hello World-2Nd O'Neil");
    // Empty text passes because it holds no character that breaks the rule; callers that need
    // content must check for it themselves.
    EXPECT_TRUE(IsAllLetters(""));
    EXPECT_TRUE(IsAllLetters("abcXYZ"));
    EXPECT_FALSE(IsAllLetters("ab1"));

    // Letter case changes ASCII letters only: an umlaut's UTF-8 bytes stay as they are.
    EXPECT_EQ(Lower("Close [AAA] \xC3\x84pfel"), "close [aaa] \xC3\x84pfel");
    EXPECT_EQ(Upper("close.txt 2nd \xC3\xA4"), "CLOSE.TXT 2ND \xC3\xA4");
    EXPECT_TRUE(EqualsIgnoringCase("Daily Close", "dAILY cLOSE"));
    EXPECT_FALSE(EqualsIgnoringCase("Close", "Closed"));
    EXPECT_FALSE(EqualsIgnoringCase("\xC3\x84", "\xC3\xA4")) << "no case folding beyond ASCII";
    EXPECT_TRUE(EndsWithIgnoringCase("Library.DLL", ".dll"));
    // The text is shorter than the suffix, so the length has to be compared before the tail.
    EXPECT_FALSE(EndsWithIgnoringCase("dll", ".dll"));

    // An address needs something before the @ and, after it, a dot with text on both sides.
    for (const char* yes : {"a@b.c", "joe@mail.example.com"})
        EXPECT_TRUE(IsEmailAddressText(yes)) << yes;
    for (const char* no : {"@b.c", "a@.c", "a@b.", "a@b", "ab.c", ""})
        EXPECT_FALSE(IsEmailAddressText(no)) << no;
}

TEST(StringHelpers, NameValidationAndItsMessages)
{
    EXPECT_TRUE(IsValidFieldName("Close"));
    // The limit is inclusive: 64 characters pass and 65 do not.
    EXPECT_TRUE(IsValidFieldName(std::string(64, 'x')));
    EXPECT_FALSE(IsValidFieldName(std::string(65, 'x')));
    for (const char* bad : {"", "a~b", "a|b", "a!b", "a`b", "a\"b", "a[b", "a]b"})
        EXPECT_FALSE(IsValidFieldName(bad)) << bad;
    // The flag allows commas only; bars and empty names are refused either way.
    EXPECT_TRUE(IsValidObjectName("A, B", true));
    EXPECT_FALSE(IsValidObjectName("A, B", false));
    EXPECT_FALSE(IsValidObjectName("A|B", true));
    EXPECT_FALSE(IsValidObjectName("", true));

    EXPECT_EQ(FieldNameError("").text, "Please enter a name for this field.");
    EXPECT_EQ(FieldNameError(std::string(65, 'x')).text,
              "Field names can be no longer than 64 characters.\n\nPlease shorten the name of this field.");
    EXPECT_EQ(FieldNameError("a~").caption, "Field Name Error");
    // An empty text is the sign that the name is fine.
    EXPECT_TRUE(FieldNameError("ok").text.empty());

    // The kind of object is capitalized in the caption and at the start of the message, but keeps
    // its own case at the end. With commas allowed, as in the next check, the message leaves them
    // out of its list.
    NameError e = ObjectNameError("a,b", "data series", false);
    EXPECT_EQ(e.caption, "Data Series Name Error");
    EXPECT_EQ(e.text, "Data Series names cannot contain: commas (,), vertical bars(|), or double quotes (\").\n\n"
                      "Please remove any of these characters from the data series name.");
    EXPECT_EQ(ObjectNameError("a|b", "group", true).text,
              "Group names cannot contain: vertical bars(|), or double quotes (\").\n\n"
              "Please remove any of these characters from the group name.");
    EXPECT_EQ(ObjectNameError("", "group", true).text, "Please enter a name for this group.");

    // Shown through the installed presenter only; headless nothing happens.
    ValidateFieldName("");
    std::string shown;
    // The lambda writes to the local string by reference, so it must be uninstalled before this
    // test returns.
    auto old = InstallWarningPresenter(
        [&](void*, const std::string& caption, const std::string& text) { shown = caption + "|" + text; });
    ValidateObjectName("", nullptr, "group", true);
    EXPECT_EQ(shown, "Group Name Error|Please enter a name for this group.");
    // Cleared so that the old message cannot hide whether the valid name triggers a new one.
    shown.clear();
    ValidateFieldName("fine");
    EXPECT_TRUE(shown.empty());
    InstallWarningPresenter(old);
}

TEST(StringHelpers, TabbedReferences)
{
    std::string name, series;
    long periodicity = 0;
    ParseTabbedReference("IBM\t65541\tClose", name, series, periodicity);
    EXPECT_EQ(name, "Close");
    EXPECT_EQ(series, "IBM");
    // 65541 is 1 * 65536 + 5, that is 0x10005.
    EXPECT_EQ(periodicity, 0x10005);
    // The same variables are reused on purpose: a text without tabs must overwrite IBM with an
    // empty series and set the default 0x20001, which is 131073 in decimal.
    ParseTabbedReference("Close", name, series, periodicity);
    EXPECT_EQ(name, "Close");
    EXPECT_EQ(series, "");
    EXPECT_EQ(periodicity, 0x20001);
    EXPECT_EQ(FormatTabbedReference("IBM\t131073\tClose"), "IBM: Close");
    EXPECT_EQ(FormatTabbedReference("Close"), "Close");
    // Without a series the colon goes too, and the number is not shown.
    EXPECT_EQ(FormatTabbedReference("\t131073\tClose"), "Close");
}

TEST(StringHelpers, ScrambleTextIsItsOwnInverse)
{
    for (std::string text : {std::string(), std::string("secret password 123"), std::string("\x01\xff tab\t"),
                             std::string("Grüße, Zoë"), std::string(300, '~')}) {
        std::string s = text;
        ScrambleText(s);
        // Only texts with a lower-case ASCII letter are required to change; the empty one, for
        // example, cannot.
        if (text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
            EXPECT_NE(s, text);
        }
        // A zero byte would cut the text short wherever it is handled as a C string.
        for (char c : s) // printable stays printable, nothing turns into a terminator
            EXPECT_NE(c, '\0');
        ScrambleText(s);
        EXPECT_EQ(s, text);
    }
}

TEST(StringHelpers, CharacterReplacements)
{
    struct Case {
        std::string& (*op)(std::string&);
        const char* in;
        const char* out;
    };
    // The helpers edit their argument and return it. MakeFileNameSafeKeepCommas keeps blanks and
    // turns a comma into a blank, where MakeFileNameSafe makes both underscores. TildeToDot and
    // DotToTilde undo each other only if the text does not already hold the other mark.
    const Case cases[] = {
        {ReplaceSeparatorsWithUnderscore, "a b,c:d", "a_b_c_d"},
        {TildeToDot, "a~b~", "a.b."},
        {DotToTilde, "a.b.", "a~b~"},
        {MakeFileNameSafe, "a b!\"#$%&'*,./:;?@\\^|()-", "a_b__________________()-"},
        {MakeFileNameSafeKeepCommas, "a b,c!*./:;?@\\^|", "a b c___________"},
        {MakeJetNameSafe, "a!b#c;d[e]f`g.h", "a_b_c_d_e_f_g.h"},
        {ReplaceQuotesAndBars, "say \"a|b\"", "say 'a!b'"},
    };
    for (const auto& c : cases) {
        // A fresh copy per row, since the operation changes the string in place.
        std::string s = c.in;
        EXPECT_EQ(c.op(s), c.out) << c.in;
    }
}
