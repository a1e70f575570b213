/*
 * Maps a file name given by a client to a full path in the client folder of the work directory.
 * ResolveClientFile checks the name, then the work directory, then the disk, and sets the path
 * only on success.
 */
#include "automation/ClientFiles.h"

#include "automation/AutomationHost.h"

#include <filesystem>

namespace automation {

std::string ClientFileDirectory(const AutomationHost& host)
{
    std::string dir = host.GetWorkDirectory();
    // Both "/data/work" and "/data/work/" give "/data/work/Automation/".
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + kClientFileFolder + "/";
}

bool IsBareFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The cast matters where char is signed: bytes of UTF-8 letters would otherwise be negative
    // and count as control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

HRESULT ResolveClientFile(const AutomationHost& host, const std::string& name, bool forWriting, std::string& path)
{
    path.clear();
    if (name.empty())
        return RefuseArgument("fileName", "no file name is given");
    if (!IsBareFileName(name))
        return RefuseArgument("fileName", "is no bare file name (no folder, no . or .., no control characters): "
                                          "the file lies in the work directory's client folder");
    // Without a work directory the folder would become the relative path "Automation/", resolved
    // against the process's current directory.
    if (host.GetWorkDirectory().empty())
        return RefuseArgument("fileName", "the file lies in the work directory, and none is open");
    const std::string dir = ClientFileDirectory(host);
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(dir) / name;
    if (forWriting) {
        std::filesystem::create_directories(dir, error);
        // symlink_status looks at the link itself, so a link whose target is missing also counts
        // as an existing file.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error)))
            return E_FILE_EXISTS;
    } else if (!std::filesystem::is_regular_file(file, error)) {
        return RefuseArgument("fileName", "no such file is in the work directory's client folder");
    }
    path = file.string();
    return S_OK;
}

} // namespace automation
