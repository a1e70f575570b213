#pragma once

// The keyword text lines in which a field's records travel through field definition texts and
// quantiset files: " KEYWORD: value" or a bare " KEYWORD" flag, a record closed by an empty line.

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace database {

// Writes keyword (with its leading blanks and ": ") followed by the value and "\n".
void WriteTextLine(std::ostream& out, std::string_view keyword, std::string_view value);
void WriteTextLine(std::ostream& out, std::string_view keyword, long long value);
// Doubles with 15 decimals, trailing zeros and a trailing point removed.
void WriteTextLine(std::ostream& out, std::string_view keyword, double value);
std::string FormatTextDouble(double value);

// Splits a line at its first ": ": the keyword with its leading blanks, and the value (the rest of
// the line without a trailing "\r"). A line without ": " is all keyword (a flag) with no value.
struct TextLine {
    std::string_view keyword;
    std::string_view value;
    bool hasValue = false;
};
TextLine SplitTextLine(std::string_view line);

// Numbers of a line's value, read locale-independently; false (out untouched) for anything that
// is not one whole number.
bool ParseTextInt(std::string_view value, long long& out);
bool ParseTextDouble(std::string_view value, double& out);

// Reads the lines of one record up to its empty line (or the end of the text) and hands each to
// readLine; true when every line was taken. A record's reader keeps reading after a line it did
// not take, so that the next record starts where it should.
template <typename ReadLine> bool ReadTextRecord(std::istream& in, ReadLine&& readLine)
{
    bool ok = true;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (!readLine(std::string_view(line)))
            ok = false;
    }
    return ok;
}

} // namespace database
