#include "import/text/WorkingCopies.h"

#include "foundation/text/StringHelpers.h"
#include "platform/FileLock.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace import {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchemaFile = "schema.ini";
constexpr const char* kSchemaTemp = "schema.tmp";
constexpr const char* kSchemaLock = "schema.lock";

// "[IMP0001_123.TXT]" names a working copy's section.
bool IsWorkingCopySection(const std::string& line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    return IsWorkingCopyName(line.substr(1, line.size() - 2));
}

// The schema file without the working copies' sections; whether any section is left.
bool DropWorkingCopySections(const fs::path& schema)
{
    std::ifstream in(schema, std::ios::binary);
    if (!in)
        return true;
    std::string kept;
    std::string line;
    bool skipping = false;
    bool anySection = false;
    while (std::getline(in, line)) {
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r')
            bare.pop_back();
        if (!bare.empty() && bare.front() == '[') {
            skipping = IsWorkingCopySection(bare);
            anySection = anySection || !skipping;
        }
        if (!skipping)
            kept += line + "\n";
    }
    in.close();
    if (!anySection) {
        std::error_code ignored;
        fs::remove(schema, ignored);
        return false;
    }
    const fs::path temp = schema.parent_path() / kSchemaTemp;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kept;
        if (!out)
            return true;
    }
    std::error_code error;
    fs::rename(temp, schema, error);
    return true;
}

} // namespace

bool IsWorkingCopyName(const std::string& fileName)
{
    const std::string name = foundation::Upper(fileName);
    constexpr std::size_t kPrefix = 3; // "IMP"
    if (name.rfind("IMP", 0) != 0 || name.size() < kPrefix + 1 + 1 + 1 + 4)
        return false;
    const std::size_t underscore = name.find('_', kPrefix);
    if (underscore == std::string::npos || underscore == kPrefix || name.compare(name.size() - 4, 4, ".TXT") != 0)
        return false;
    const auto digits = [&](std::size_t from, std::size_t to) {
        if (from >= to)
            return false;
        for (std::size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9')
                return false;
        return true;
    };
    return digits(kPrefix, underscore) && digits(underscore + 1, name.size() - 4);
}

void RemoveWorkingCopies(const std::string& folder)
{
    std::error_code error;
    const fs::path path(folder);
    if (folder.empty() || !fs::is_directory(path, error))
        return;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(path, error))
        if (entry.is_regular_file(error) && IsWorkingCopyName(entry.path().filename().string()))
            copies.push_back(entry.path());
    for (const fs::path& copy : copies)
        fs::remove(copy, error);
    const fs::path schema = path / kSchemaFile;
    if (!fs::exists(schema, error))
        return;
    // The import's own lock on the schema file, as its section writer takes it.
    const auto lock =
        platform::FileLock::Acquire((path / kSchemaLock).string(), platform::FileLock::Mode::Exclusive, error);
    if (lock)
        DropWorkingCopySections(schema);
}

} // namespace import
