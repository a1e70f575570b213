#include "files/quantiset/SolutionFileFormat.h"

#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>

namespace files::solution {

std::string InternalFilePath(const std::string& workDirectory, std::int32_t quantisetId)
{
    return workDirectory + "VQ Solution " + std::to_string(quantisetId) + ".vqx";
}

std::string WeightFilePath(const std::string& workDirectory, std::int32_t quantisetId, const std::string& number)
{
    return workDirectory + "VQ Solution " + std::to_string(quantisetId) + " Weights " + number + ".pqw";
}

std::string InsideLibraryName(const std::string& libraryPath, const std::string& quantisetName)
{
    std::string base = foundation::GetFileNamePart(foundation::ToInternalPath(libraryPath), false);
    const std::string extension = foundation::GetFileExtension(libraryPath);
    const auto cut = base.find(" for ");
    if (cut != std::string::npos && cut > 0)
        base.erase(cut);
    std::string safe = quantisetName;
    foundation::MakeFileNameSafeKeepCommas(safe);
    std::string name = base + " for " + safe;
    if (!extension.empty())
        name += (extension.front() == '.' ? "" : ".") + extension;
    return name;
}

std::string CheckedBareName(const std::string& name)
{
    std::string normalised = name;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    if (normalised.empty() || normalised == "." || normalised == ".." ||
        normalised.find('/') != std::string::npos || normalised.find(':') != std::string::npos)
        return {};
    if (std::any_of(normalised.begin(), normalised.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return {};
    return normalised;
}

} // namespace files::solution
