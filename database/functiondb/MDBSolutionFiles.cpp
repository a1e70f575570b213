#include "database/functiondb/MDBSolutionFiles.h"

#include "database/functiondb/MDBTextLines.h"
#include "foundation/text/StringHelpers.h"

#include <fstream>
#include <string_view>

namespace database {

bool ReadSolutionWeightNumbers(const std::string& path, std::vector<std::int16_t>& numbers)
{
    constexpr std::string_view kWeightFileKey = " T_WEIGHTFILE: ";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (ReadTextLine(in, line)) {
        if (!StartsWith(line, kWeightFileKey))
            continue;
        const auto n = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(foundation::StringToLong(line.substr(kWeightFileKey.size()))));
        if (n != 0)
            numbers.push_back(n);
    }
    return !in.bad();
}

} // namespace database
