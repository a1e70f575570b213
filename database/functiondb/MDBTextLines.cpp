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
    const auto pos = line.find(": ");
    if (pos == std::string_view::npos)
        return {std::string(line), {}};
    return {std::string(line.substr(0, pos + 2)), std::string(line.substr(pos + 2))};
}

} // namespace database
