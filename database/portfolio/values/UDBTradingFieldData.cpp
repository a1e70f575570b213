/*
 * Writes a price field as keyword lines closed by an empty line and reads such lines back; the
 * field id is not part of the text, so only name and offset survive the round trip.
 */
#include "database/portfolio/values/UDBTradingFieldData.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>

namespace {

constexpr const char* kName = " VQF_NAME: ";
constexpr const char* kOffset = " VQF_OFFSET: ";

} // namespace

void CUDBTradingFieldData::WriteText(std::ostream& out) const
{
    out << kName << m_fieldName << "\n";
    // ReadText does not reset an offset the text leaves out, so it needs an entry whose offset is
    // still 0.
    if (m_offset != 0)
        out << kOffset << m_offset << "\n";
    out << "\n";
}

bool CUDBTradingFieldData::ReadText(std::istream& in)
{
    bool known = true;
    std::string line;
    while (std::getline(in, line)) {
        std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
        if (line.empty())
            break;
        const std::size_t colon = line.find(": ");
        const std::string keyword = colon == std::string::npos ? line : line.substr(0, colon + 2);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        if (keyword == kName)
            m_fieldName = value;
        else if (keyword == kOffset)
            m_offset = static_cast<short>(foundation::StringToInt(value));
        else
            known = false;
    }
    return known;
}

void CUDBTradingFieldsList::CopyFrom(const CUDBTradingFieldsList& other)
{
    // vector::assign must not be given iterators into the vector itself.
    if (this != &other)
        assign(other.begin(), other.end());
}
