/*
 * Writes and removes the D-Bus service file through which the session bus can start the program.
 * RegisterServer and UnregisterServer both take the file's path from ServiceFilePath, so one
 * removes what the other wrote, and both fail on the empty folder that ServiceFileDirectory
 * returns when it finds no base.
 */
#include "automation/server/ServerRegistration.h"

#include "automation/server/AutomationObjectMap.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace automation {

namespace fs = std::filesystem;

namespace {

// The service file's Exec line is split by shell rules: the path is quoted, and a path that
// quoting cannot carry is refused.
bool QuotablePath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
    // refused as control characters.
    for (const char c : path)
        if (c == '"' || c == '\\' || c == '$' || c == '`' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

} // namespace

std::string ServiceFileDirectory()
{
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        return {};
    return base + "/dbus-1/services/";
}

std::string ServiceFilePath(const std::string& directory)
{
    return directory + kBusName + ".service";
}

std::string ServiceFileText(const std::string& programPath)
{
    return std::string("[D-BUS Service]\nName=") + kBusName + "\nExec=\"" + programPath + "\" -automation\n";
}

bool RegisterServer(const std::string& programPath, const std::string& directory)
{
    if (directory.empty() || !QuotablePath(programPath))
        return false;
    std::error_code error;
    fs::create_directories(directory, error);
    const std::string path = ServiceFilePath(directory);
    // Written beside the target so that the rename stays within one folder and replaces the older
    // file in one step.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ServiceFileText(programPath);
        // A folder that could not be made or a failed open ends here too, since the stream keeps
        // its failure until this test.
        if (!out.flush()) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool UnregisterServer(const std::string& directory)
{
    if (directory.empty())
        return false;
    std::error_code error;
    // Removing an absent file is no error, so a second call succeeds as well.
    fs::remove(ServiceFilePath(directory), error);
    return !fs::exists(ServiceFilePath(directory), error);
}

} // namespace automation
