/*
 * Reads and writes the line-based text of function files. WriteTextLine and ReadTextLine move
 * single lines, SplitKeyLine parts keyword from value, and the two pairs of escape and marker
 * functions undo each other, so a value or note line reads back as it was written.
 */
#include "database/functiondb/MDBTextLines.h"

#include <algorithm>

namespace database {

void WriteTextLine(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.put('\n');
}

bool ReadTextLine(std::istream& in, std::string& line)
{
    // At the end of the stream getline can fail without touching the string; without this the
    // previous line would pass for a last one.
    line.clear();
    if (!std::getline(in, line)) {
        // A last line without a line end still counts.
        return !line.empty();
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

std::string& RemoveLineBreaks(std::string& line)
{
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
    return line;
}

KeyLine SplitKeyLine(std::string_view line)
{
    // Only the first ": " splits: "Name: A: B" gives "Name: " and "A: B".
    const auto pos = line.find(": ");
    if (pos == std::string_view::npos)
        return {std::string(line), {}};
    return {std::string(line.substr(0, pos + 2)), std::string(line.substr(pos + 2))};
}

} // namespace database

namespace database {

namespace {
bool needsEscapedBackslash(char next)
{
    return next == 'r' || next == 'n' || next == '\\' || next == '\r' || next == '\n';
}
} // namespace

std::string EscapeLineValue(std::string_view value)
{
    // The text C:\new is written as C:\\new, because \n would read back as a line feed, while
    // C:\data and a backslash at the end stay as they are.
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\' && i + 1 < value.size() && needsEscapedBackslash(value[i + 1]))
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string UnescapeLineValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'r' || next == 'n' || next == '\\') {
                out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string StuffEndMarker(std::string_view line, std::string_view marker)
{
    // With the marker END, the line END becomes ~END and ~END becomes ~~END. The marker itself
    // must not begin with "~", or it would never match.
    const auto start = line.find_first_not_of('~');
    if (start != std::string_view::npos && line.substr(start) == marker)
        return "~" + std::string(line);
    return std::string(line);
}

std::string UnstuffEndMarker(std::string_view line, std::string_view marker)
{
    const auto start = line.find_first_not_of('~');
    if (start != std::string_view::npos && start > 0 && line.substr(start) == marker)
        return std::string(line.substr(1));
    return std::string(line);
}

} // namespace database
