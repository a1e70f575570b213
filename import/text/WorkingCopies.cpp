#include "import/text/WorkingCopies.h"

#include "foundation/text/StringHelpers.h"
#include "platform/FileLock.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace import {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchemaFile = "schema.ini";
constexpr const char* kSchemaTemp = "schema.tmp";
constexpr const char* kSchemaLock = "schema.lock";

// The working copies this program made, by folder (as given, normalised) and upper-cased name.
struct MadeCopies {
    std::mutex mutex;
    std::map<std::string, std::set<std::string>> names;
};

MadeCopies& Made()
{
    static MadeCopies made;
    return made;
}

std::string FolderKey(const fs::path& folder)
{
    std::string key = folder.lexically_normal().generic_string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

// "[IMP0001_123.TXT]" names a working copy's section: one of the names this program made.
bool IsWorkingCopySection(const std::string& line, const std::set<std::string>& made)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    const std::string name = line.substr(1, line.size() - 2);
    return IsWorkingCopyName(name) && made.count(foundation::Upper(name)) > 0;
}

// The schema file without the working copies' sections; whether any section is left.
bool DropWorkingCopySections(const fs::path& schema, const std::set<std::string>& made)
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
            skipping = IsWorkingCopySection(bare, made);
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

void NoteWorkingCopy(const std::string& path)
{
    const fs::path file(path);
    MadeCopies& made = Made();
    std::lock_guard lock(made.mutex);
    made.names[FolderKey(file.parent_path())].insert(foundation::Upper(file.filename().string()));
}

void RemoveWorkingCopies(const std::string& folder)
{
    std::error_code error;
    const fs::path path(folder);
    if (folder.empty() || !fs::is_directory(path, error))
        return;
    std::set<std::string> made;
    {
        MadeCopies& copies = Made();
        std::lock_guard lock(copies.mutex);
        const auto found = copies.names.find(FolderKey(path));
        if (found == copies.names.end())
            return;
        made = std::move(found->second);
        copies.names.erase(found);
    }
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(path, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && IsWorkingCopyName(name) && made.count(foundation::Upper(name)))
            copies.push_back(entry.path());
    }
    for (const fs::path& copy : copies)
        fs::remove(copy, error);
    const fs::path schema = path / kSchemaFile;
    if (!fs::exists(schema, error))
        return;
    // The import's own lock on the schema file, as its section writer takes it.
    const auto lock =
        platform::FileLock::Acquire((path / kSchemaLock).string(), platform::FileLock::Mode::Exclusive, error);
    if (lock)
        DropWorkingCopySections(schema, made);
}

} // namespace import
