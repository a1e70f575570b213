#include "import/text/WorkingCopies.h"

#include "foundation/text/StringHelpers.h"
#include "import/text/SchemaFile.h"
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace import {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchemaFile = "schema.ini";
constexpr const char* kSchemaTemp = "schema.tmp";
constexpr const char* kSchemaLock = "schema.lock";
// The list of a run's copies: "IMP_<process>.LST" (or "IMP_<process>_<n>.LST" beside a file of
// that name), its first line the mark below, then one line "<name> <device> <inode>" per copy.
constexpr const char* kListPrefix = "IMP_";
constexpr const char* kListSuffix = ".LST";
constexpr const char* kListMark = "Orvanta import working copies";
constexpr int kListAttempts = 100;
constexpr mode_t kListMode = 0600;
constexpr std::size_t kNumberDigits = 4;
// Numbers tried before a claim gives up (a folder full of files of such names).
constexpr long kClaimAttempts = 100000;
constexpr mode_t kCopyMode = 0666;

// The working copies this process made in one folder, and its hold on the folder's list of them.
struct FolderCopies {
    std::set<std::string> names; // upper-cased
    long lastNumber = 0;
    std::string listPath;
    std::unique_ptr<platform::FileLock> listLock;
};

// By folder (as given, normalised).
struct MadeCopies {
    std::mutex mutex;
    std::map<std::string, FolderCopies> folders;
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

bool AllDigits(const std::string& text, std::size_t from, std::size_t to)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool IsListName(const std::string& fileName)
{
    const std::string name = foundation::Upper(fileName);
    const std::size_t prefix = std::char_traits<char>::length(kListPrefix);
    const std::size_t suffix = std::char_traits<char>::length(kListSuffix);
    if (name.size() <= prefix + suffix || name.rfind(kListPrefix, 0) != 0 ||
        name.compare(name.size() - suffix, suffix, kListSuffix) != 0)
        return false;
    const std::size_t end = name.size() - suffix;
    const std::size_t underscore = name.find('_', prefix);
    if (underscore == std::string::npos || underscore >= end)
        return AllDigits(name, prefix, end);
    return AllDigits(name, prefix, underscore) && AllDigits(name, underscore + 1, end);
}

// A file's device and inode; zeros when it is not there.
using FileId = std::pair<unsigned long long, unsigned long long>;

FileId IdOf(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {0, 0};
    return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

// "[IMP0001_123.TXT]" names a working copy's section: one of the names this program made.
bool IsWorkingCopySection(const std::string& line, const std::set<std::string>& made)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    const std::string name = line.substr(1, line.size() - 2);
    return IsWorkingCopyName(name) && made.count(foundation::Upper(name)) > 0;
}

// The section names of the schema file, upper-cased.
std::set<std::string> SectionNames(const fs::path& schema)
{
    std::set<std::string> names;
    const auto hold = HoldSchemaFile();
    std::ifstream in(schema, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            names.insert(foundation::Upper(line.substr(1, line.size() - 2)));
    }
    return names;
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

// Drops the sections of the names from the folder's schema file under the import's own lock on
// it, as its section writer takes it; false when the lock was not to be had.
bool DropSections(const fs::path& folder, const std::set<std::string>& names)
{
    std::error_code error;
    const fs::path schema = folder / kSchemaFile;
    if (names.empty() || !fs::exists(schema, error))
        return true;
    // This process's hold first, then the other processes' lock, as the section writer takes them.
    const auto hold = HoldSchemaFile();
    const auto lock =
        platform::FileLock::Acquire((folder / kSchemaLock).string(), platform::FileLock::Mode::Exclusive, error);
    if (!lock)
        return false;
    DropWorkingCopySections(schema, names);
    return true;
}

// Removes the lists of dead runs in the folder (every list but the ones of this process that it
// holds) with what they name. With the lock of Made().
void RemoveDeadLists(const fs::path& folder, const std::set<FileId>& ownLists)
{
    std::error_code error;
    std::vector<fs::path> lists;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (IsListName(entry.path().filename().string()) && entry.is_regular_file(error) &&
            ownLists.count(IdOf(entry.path())) == 0)
            lists.push_back(entry.path());
    for (const fs::path& list : lists) {
        // A running program holds its list: the claim fails at once.
        auto hold = platform::FileLock::Acquire(list.string(), platform::FileLock::Mode::Exclusive, error);
        if (!hold)
            continue;
        std::set<std::string> names;
        std::ifstream in(list, std::ios::binary);
        std::string line;
        // Without the mark the file is not one of the program's lists (the user's, or one whose
        // run ended before it was marked): it stays.
        if (!std::getline(in, line) || line != kListMark)
            continue;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name;
            unsigned long long device = 0;
            unsigned long long inode = 0;
            if (!(fields >> name >> device >> inode) || !IsWorkingCopyName(name) || name.find('/') != std::string::npos)
                continue;
            names.insert(foundation::Upper(name));
            // Only the very file the run made: a file put there under the name since is another's.
            const fs::path copy = folder / name;
            struct stat info {};
            if (::lstat(copy.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<unsigned long long>(info.st_dev) == device &&
                static_cast<unsigned long long>(info.st_ino) == inode)
                ::unlink(copy.c_str());
        }
        in.close();
        // Without its sections gone the list stays, for the next start to finish.
        const bool dropped = DropSections(folder, names);
        hold.reset();
        if (dropped)
            platform::FileLock::RemoveIfUnclaimed(list.string());
    }
}

// The files of this process's lists, however their folders were named.
std::set<FileId> OwnLists(const MadeCopies& made)
{
    std::set<FileId> lists;
    for (const auto& [key, copies] : made.folders)
        lists.insert(IdOf(copies.listPath));
    return lists;
}

// This process's copies in the folder, its list created and held; null when the list could not be made.
FolderCopies* CopiesOf(MadeCopies& made, const fs::path& folder)
{
    const std::string key = FolderKey(folder);
    if (const auto found = made.folders.find(key); found != made.folders.end())
        return &found->second;
    // A list of this process's number there is a dead run's (the number came round again): what it
    // names goes first.
    RemoveDeadLists(folder, OwnLists(made));
    const std::string process = std::to_string(::getpid());
    FolderCopies copies;
    for (int attempt = 0; attempt < kListAttempts && !copies.listLock; ++attempt) {
        const std::string path =
            (folder / (kListPrefix + process + (attempt == 0 ? "" : "_" + std::to_string(attempt)) + kListSuffix))
                .string();
        // Made new, as the copies are; held before it is marked, so that no start takes it for a
        // dead run's meanwhile.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kListMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        std::error_code error;
        copies.listLock = platform::FileLock::Acquire(path, platform::FileLock::Mode::Exclusive, error);
        const std::string mark = std::string(kListMark) + "\n";
        const bool marked =
            copies.listLock && ::write(fd, mark.data(), mark.size()) == static_cast<ssize_t>(mark.size());
        ::close(fd);
        if (!marked) {
            copies.listLock.reset();
            ::unlink(path.c_str());
            return nullptr;
        }
        copies.listPath = path;
    }
    if (!copies.listLock)
        return nullptr;
    return &made.folders.emplace(key, std::move(copies)).first->second;
}

bool AppendLine(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return written;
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
    return AllDigits(name, kPrefix, underscore) && AllDigits(name, underscore + 1, name.size() - 4);
}

std::string ClaimWorkingCopy(const std::string& folder)
{
    const fs::path path(folder);
    MadeCopies& made = Made();
    std::lock_guard lock(made.mutex);
    FolderCopies* copies = CopiesOf(made, path);
    if (!copies)
        return {};
    // A section of the name would describe another file's columns to the copy.
    const std::set<std::string> sections = SectionNames(path / kSchemaFile);
    const std::string process = std::to_string(::getpid());
    for (long attempt = 0; attempt < kClaimAttempts; ++attempt) {
        std::string number = std::to_string(++copies->lastNumber);
        if (number.size() < kNumberDigits)
            number.insert(0, kNumberDigits - number.size(), '0');
        const std::string name = "IMP" + number + "_" + process + ".TXT";
        if (sections.count(name) > 0)
            continue;
        const fs::path copy = path / name;
        // Created new: a file of the name is someone else's, never written over.
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kCopyMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        struct stat info {};
        const bool known = ::fstat(fd, &info) == 0;
        ::close(fd);
        copies->names.insert(name);
        if (known)
            AppendLine(copies->listPath, name + " " + std::to_string(static_cast<unsigned long long>(info.st_dev)) +
                                             " " + std::to_string(static_cast<unsigned long long>(info.st_ino)) + "\n");
        return copy.string();
    }
    return {};
}

void RemoveDeadRunsCopies(const std::string& folder)
{
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return;
    MadeCopies& made = Made();
    std::lock_guard lock(made.mutex);
    RemoveDeadLists(fs::path(folder), OwnLists(made));
}

void RemoveWorkingCopies(const std::string& folder)
{
    std::error_code error;
    const fs::path path(folder);
    if (folder.empty() || !fs::is_directory(path, error))
        return;
    FolderCopies copies;
    {
        MadeCopies& made = Made();
        std::lock_guard lock(made.mutex);
        const auto found = made.folders.find(FolderKey(path));
        if (found == made.folders.end())
            return;
        copies = std::move(found->second);
        made.folders.erase(found);
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && IsWorkingCopyName(name) && copies.names.count(foundation::Upper(name)))
            files.push_back(entry.path());
    }
    for (const fs::path& copy : files)
        fs::remove(copy, error);
    // Without its sections gone the list stays, for the next start to finish.
    const bool dropped = DropSections(path, copies.names);
    copies.listLock.reset();
    if (dropped)
        platform::FileLock::RemoveIfUnclaimed(copies.listPath);
}

} // namespace import
