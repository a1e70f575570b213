#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

// The line primitives of the function file's record lines: every record set of the function
// database writes its row as keyword lines and parses them back with these.
namespace database {

// Writes the text and a line feed.
void WriteTextLine(std::ostream& out, std::string_view text);

// Reads one line without its line end (a line feed, or a carriage return and a line feed as
// files made on other systems have them). False when nothing was left to read.
bool ReadTextLine(std::istream& in, std::string& line);

// Removes every carriage return and line feed.
std::string& RemoveLineBreaks(std::string& line);

// A keyword line split at its first ": ": the key up to and including ": ", the value after it.
// A line without ": " is its own key with an empty value.
struct KeyLine {
    std::string key;
    std::string value;
};
KeyLine SplitKeyLine(std::string_view line);

// True when text begins with prefix.
inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace database
