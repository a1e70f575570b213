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

// Single-line values of the text files (names, group descriptions) with their line breaks
// escaped: CR as "\r", LF as "\n", and a backslash as "\\" only where it stands before "r", "n",
// a backslash or a line break. A value without line breaks and without those pairs is written as
// it stands, so files of earlier versions read the same.
std::string EscapeLineValue(std::string_view value);
// The reverse of EscapeLineValue; any other backslash stays as it is.
std::string UnescapeLineValue(std::string_view value);

// A line of a multi-line text section (notes) that, after any leading "~", equals the section's
// end marker is written with one more "~" in front, so that it never ends the section; the
// reader takes one "~" off such a line. Other lines are unchanged.
std::string StuffEndMarker(std::string_view line, std::string_view marker);
std::string UnstuffEndMarker(std::string_view line, std::string_view marker);

// True when text begins with prefix.
inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace database
