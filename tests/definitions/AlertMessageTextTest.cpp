// Input references of alert messages between their stored and readable forms.

#include "definitions/AlertMessageText.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of message texts through ConvertInputReferences in the direction a row names, and
// compares both the returned text and the flag saying whether the references resolved.
TEST(AlertMessageText, ReferencesConvertBothWays)
{
    // The second number of a stored reference is a zero-based index into this list: [6:1] names
    // Volume, while [1:5] is out of range and comes out as Close with resolved false.
    const std::vector<std::string> inputs = {"Close", "Volume"};
    struct Case {
        const char* text;
        bool toReadable;
        const char* expected;
        bool resolved;
    };
    for (const Case& c : {
             Case{"Close at [1:0]", true, "Close at [Current Value of input: Close]", true},
             Case{"Close at [Current Value of input: close]", false, "Close at [1:0]", true},
             Case{"[9:0]", true, "[Current Value of input: Close]", false},
             Case{"[1:5]", true, "[Current Value of input: Close]", false},
             Case{"[Price of input: Close]", false, "[Price of input: Close]", false},
             Case{"open [1:0 without end", true, "open [1:0 without end", true},
             Case{"[] empty", true, "[] empty", false},
             Case{"[x] then [6:1]", true, "[x] then [Last Date of input: Volume]", false},
             Case{"no references", false, "no references", true},
         }) {
        // Starting from the opposite of the expected answer makes a row fail when the call leaves
        // the flag unwritten.
        bool resolved = !c.resolved;
        EXPECT_EQ(definitions::ConvertInputReferences(c.text, c.toReadable, inputs, resolved), c.expected) << c.text;
        EXPECT_EQ(resolved, c.resolved) << c.text;
    }
}

} // namespace
