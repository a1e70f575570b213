/*
 * Rewrites the bracketed input references of an alert message between index form and readable form
 * in one left-to-right pass. The pass remembers where the last open bracket and the separator
 * after it stand; on the closing bracket it looks both halves up in AlertValueNames and in the
 * caller's inputs. Text outside references is copied through unchanged. The order of the value
 * names is the stored index, so changing it changes the meaning of saved messages.
 */
#include "definitions/AlertMessageText.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace definitions {

namespace {

constexpr int kCurrentValue = 1;
constexpr const char* kReadableSeparator = " of input: ";

// Skips leading blanks, which from_chars does not do itself, and ignores what follows the digits,
// so " 12x" gives 12. Text without a number and a number too large for int give -1, which the
// caller treats as out of range.
int ReadNumber(const std::string& text)
{
    int value = -1;
    const char* begin = text.data();
    while (begin < text.data() + text.size() && *begin == ' ')
        ++begin;
    if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc())
        return -1;
    return value;
}

} // namespace

const std::vector<std::string>& AlertValueNames()
{
    static const std::vector<std::string> kNames = {"Field Name", "Current Value", "Current Signal", "Current Date",
                                                    "Last Value", "Last Signal",   "Last Date"};
    return kNames;
}

std::string ConvertInputReferences(const std::string& text, bool toReadable, const std::vector<std::string>& inputs,
                                   bool& allResolved)
{
    allResolved = true;
    const std::string separator = toReadable ? ":" : kReadableSeparator;
    const auto& values = AlertValueNames();
    std::string result;
    std::size_t copied = 0;
    std::size_t open = std::string::npos;
    std::size_t split = std::string::npos;
    // For "[1:0]" and the input Close, open is 0, split is 2 and the bracket at 4 closes: the
    // halves "1" and "0" become "[Current Value of input: Close]".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            // A further open bracket restarts the reference, so in "[a [1:0]" the first bracket
            // stays plain text.
            open = i;
            split = std::string::npos;
        } else if (open != std::string::npos && split == std::string::npos &&
                   text.compare(i, separator.size(), separator) == 0) {
            split = i;
            // Leaves i on the separator's last character; the loop's own step then reaches the
            // second half.
            i += separator.size() - 1;
        } else if (text[i] == ']' && open != std::string::npos) {
            const std::string first = split == std::string::npos ? text.substr(open + 1, i - open - 1)
                                                                 : text.substr(open + 1, split - open - 1);
            const std::string second = split == std::string::npos
                                           ? std::string()
                                           : text.substr(split + separator.size(), i - split - separator.size());
            std::string replacement;
            if (first.empty() || second.empty()) {
                allResolved = false;
            } else if (toReadable) {
                int value = ReadNumber(first);
                int input = ReadNumber(second);
                if (value < 0 || value >= static_cast<int>(values.size()))
                    value = kCurrentValue, allResolved = false;
                if (input < 0 || input >= static_cast<int>(inputs.size()))
                    input = 0, allResolved = false;
                replacement =
                    "[" + values[value] + kReadableSeparator + (inputs.empty() ? std::string() : inputs[input]) + "]";
            } else {
                const auto value = std::find_if(values.begin(), values.end(), [&](const std::string& v) {
                    return foundation::EqualsIgnoringCase(v, first);
                });
                const auto input = std::find_if(inputs.begin(), inputs.end(), [&](const std::string& v) {
                    return foundation::EqualsIgnoringCase(v, second);
                });
                if (value == values.end() || input == inputs.end())
                    allResolved = false;
                else
                    replacement = "[" + std::to_string(value - values.begin()) + ":" +
                                  std::to_string(input - inputs.begin()) + "]";
            }
            // Without a replacement copied stays where it is, so the reference goes out later as
            // it was.
            if (!replacement.empty()) {
                result += text.substr(copied, open - copied) + replacement;
                copied = i + 1;
            }
            open = std::string::npos;
        }
    }
    return result + text.substr(copied);
}

} // namespace definitions
