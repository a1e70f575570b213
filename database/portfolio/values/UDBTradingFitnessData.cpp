/*
 * Writes one fitness term as three keyword lines and an empty line, and reads threshold and weight
 * back; the caller has to consume the type line first, because ReadText would count it as unknown.
 */
#include "database/portfolio/values/UDBTradingFitnessData.h"

#include "foundation/text/StringHelpers.h"

#include <string>

namespace {

constexpr const char* kType = " FIT_TYPE: ";
constexpr const char* kThreshold = " FIT_THRESHOLD: ";
constexpr const char* kWeight = " FIT_WEIGHT: ";

} // namespace

void CUDBTradingFitnessData::WriteText(std::ostream& out) const
{
    out << kType << m_type << "\n";
    out << kThreshold << foundation::FormatDoubleFull(m_threshold) << "\n";
    out << kWeight << m_weight << "\n";
    out << "\n";
}

bool CUDBTradingFitnessData::ReadText(std::istream& in)
{
    bool known = true;
    std::string line;
    while (std::getline(in, line)) {
        // A carriage return left over from a CRLF text would otherwise keep the closing line from
        // looking empty.
        std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
        if (line.empty())
            break;
        const std::size_t colon = line.find(": ");
        const std::string keyword = colon == std::string::npos ? line : line.substr(0, colon + 2);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        // A keyword that does not occur leaves its member as it was.
        if (keyword == kThreshold)
            m_threshold = foundation::StringToDouble(value);
        else if (keyword == kWeight)
            m_weight = static_cast<short>(foundation::StringToInt(value));
        else
            known = false;
    }
    return known;
}
