/*
 * Picks a free folder name beside a work directory and copies the directory's files into it.
 * Destination forms the wanted name and NumberedFolder makes it unique. CopyFiles then creates
 * that folder and fills it, reporting through the task service unless quiet. Nothing is reserved
 * between choosing the name and copying, so CopyFiles checks again that the target is absent.
 * Failures come back as an empty name or as false.
 */
#include "app/workdir/WorkDirectoryCopy.h"

#include "foundation/ScopedPairs.h"
#include "foundation/TaskService.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBackupPrefix = "Backup of ";
constexpr const char* kNumberMark = " #";
// The numbering suffix is looked for in this many last characters of the name.
constexpr std::size_t kSuffixWindow = 6;

// A trailing slash would make the path's filename empty and put a number after the slash. The root
// "/" is kept.
std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool Exists(const std::string& folder)
{
    std::error_code error;
    return fs::exists(WithoutSlash(folder), error);
}

} // namespace

std::string WorkDirectoryCopy::NumberedFolder(const std::string& folder)
{
    std::string name = WithoutSlash(folder);
    if (!Exists(name))
        return name + '/';
    int number = 1;
    // The mark must begin within the last six characters, enough for " #999". An earlier " #"
    // belongs to the name or to a parent folder.
    const std::size_t windowStart = name.size() > kSuffixWindow ? name.size() - kSuffixWindow : 0;
    const std::size_t mark = name.rfind(kNumberMark);
    if (mark != std::string::npos && mark >= windowStart) {
        const char* first = name.data() + mark + std::string_view(kNumberMark).size();
        const char* last = name.data() + name.size();
        int value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // The number counts only if digits run to the very end: "Data #2" gives 2 and base "Data",
        // so "Data #3" is tried next, while "Data #2b" stays whole and leads to "Data #2b #2".
        if (error == std::errc() && end == last && first != last) {
            number = value;
            name.erase(mark);
        }
    }
    while (number < kLastNumber) {
        ++number;
        const std::string candidate = name + kNumberMark + std::to_string(number);
        if (!Exists(candidate))
            return candidate + '/';
    }
    return {};
}

std::string WorkDirectoryCopy::Destination(const std::string& source, Kind kind)
{
    const fs::path folder(WithoutSlash(source));
    std::string destination = folder.generic_string();
    if (kind == Kind::Backup) {
        const std::string name = folder.filename().generic_string();
        // A source already named as a backup keeps its path as the destination. As that folder
        // exists, "/w/Backup of Data/" becomes "/w/Backup of Data #2/".
        if (name.find(kBackupPrefix) == std::string::npos)
            destination = (folder.parent_path() / (kBackupPrefix + name)).generic_string();
    }
    return NumberedFolder(destination);
}

bool WorkDirectoryCopy::CopyFiles(const std::string& source, const std::string& destination, Kind kind, bool quiet,
                                  foundation::TaskService& tasks)
{
    std::error_code error;
    const fs::path target(WithoutSlash(destination));
    if (destination.empty() || fs::exists(target, error) || !fs::create_directories(target, error) || error)
        return false;
    // The files are listed before copying so that the task knows its total. Subfolders are not
    // entered or copied.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(WithoutSlash(source), error))
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    if (error)
        return false;
    // When quiet the scope holds task 0, which the progress step below tests for.
    foundation::TaskScope task(tasks, quiet ? 0
                                            : tasks.AddTask(0, kTaskKind,
                                                            kind == Kind::Copy ? "Files To New Work Directory"
                                                                               : "Files To Backup Work Directory",
                                                            static_cast<int>(files.size())));
    if (!quiet)
        tasks.DisableTaskCancel(task);
    bool copied = true;
    for (const fs::path& file : files) {
        // With copy_options::none an existing target file is an error, which ends the loop. Files
        // copied before it stay in the new folder.
        if (!fs::copy_file(file, target / file.filename(), fs::copy_options::none, error) || error) {
            copied = false;
            break;
        }
        if (task)
            tasks.AdvanceTaskProgress(task, 1);
    }
    task.Complete(!copied);
    return copied;
}

} // namespace app
