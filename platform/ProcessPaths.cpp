#include "platform/ProcessPaths.h"

#include <system_error>

namespace platform {

std::filesystem::path executableDirectory()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

std::filesystem::path installationRoot()
{
    auto dir = executableDirectory();
    if (dir.filename() == "bin")
        return dir.parent_path();
    return dir;
}

} // namespace platform
