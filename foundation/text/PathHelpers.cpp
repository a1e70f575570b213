#include "foundation/text/PathHelpers.h"

#include "foundation/AppServices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace foundation {

namespace {

size_t lastSeparator(std::string_view path)
{
    const size_t i = path.find_last_of("/\\");
    return i;
}

std::string withSlash(std::string folder)
{
    folder = ToInternalPath(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string ToInternalPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string GetDirectoryPart(std::string_view path)
{
    const size_t i = lastSeparator(path);
    return i == std::string_view::npos ? std::string() : ToInternalPath(path.substr(0, i + 1));
}

std::string GetFileNamePart(std::string_view path, bool keepExtension)
{
    const size_t i = lastSeparator(path);
    std::string_view name = i == std::string_view::npos || i + 1 == path.size() ? path : path.substr(i + 1);
    if (!keepExtension) {
        const size_t dot = name.rfind('.');
        if (dot != std::string_view::npos)
            name = name.substr(0, dot);
    }
    return ToInternalPath(name);
}

std::string GetFileExtension(std::string_view path)
{
    const size_t sep = lastSeparator(path);
    const size_t dot = path.rfind('.');
    // A "." in a folder name is no extension.
    if (dot == std::string_view::npos || dot + 1 == path.size() || (sep != std::string_view::npos && dot < sep))
        return {};
    return std::string(path.substr(dot + 1));
}

std::string GetParentDirectory(std::string_view path)
{
    std::string dir = GetDirectoryPart(path);
    if (!dir.empty())
        dir.pop_back();
    return GetDirectoryPart(dir);
}

bool EnsureDirectory(std::string_view path, bool create)
{
    if (path.empty())
        return false;
    std::string folder = ToInternalPath(path);
    std::string test = folder;
    if (test.size() > 1 && test.back() == '/')
        test.pop_back();
    std::error_code ec;
    if (std::filesystem::is_directory(test, ec))
        return true;
    if (!create)
        return false;
    if (folder.back() != '/')
        folder += '/';
    const std::string parent = GetParentDirectory(folder);
    // A relative path climbs until its first folder, which is made in the current folder.
    if (!parent.empty() && parent != folder && !EnsureDirectory(parent, true))
        return false;
    // Work folders hold the user's portfolios: readable by the owner only, whatever the umask.
    if (::mkdir(test.c_str(), 0700) == 0)
        ::chmod(test.c_str(), 0700);
    return std::filesystem::is_directory(test, ec);
}

std::string FindExistingAncestorDirectory(std::string_view path)
{
    std::string current(path);
    while (!EnsureDirectory(current, false)) {
        std::string parent = GetParentDirectory(current);
        if (parent == current)
            return std::string(path);
        current = std::move(parent);
    }
    return current;
}

std::string AbbreviatePath(std::string_view path, int maxLength)
{
    const std::string p = ToInternalPath(path);
    // The first folder includes the root "/" of an absolute path.
    const size_t first = p.find('/', p.empty() || p[0] != '/' ? 0 : 1);
    if (static_cast<int>(p.size()) <= maxLength || first == std::string::npos)
        return p;
    const std::string prefix = p.substr(0, first + 1) + "../";
    std::string rest = p.substr(first + 1);
    while (static_cast<int>(rest.size()) > maxLength - static_cast<int>(prefix.size()) &&
           rest.find('/') != std::string::npos)
        rest.erase(0, rest.find('/') + 1);
    return prefix + rest;
}

void ReplacePathPrefix(bool& done, std::string& path, std::string_view folder, std::string_view token, bool toPortable)
{
    if (done)
        return;
    const std::string dir = withSlash(std::string(folder));
    if (dir.empty())
        return;
    if (toPortable) {
        const std::string internal = ToInternalPath(path);
        if (internal.compare(0, dir.size(), dir) != 0)
            return;
        std::string rest = internal.substr(dir.size());
        std::replace(rest.begin(), rest.end(), '/', '\\');
        path = std::string(token) + rest;
        done = true;
        return;
    }
    // Tokens are compared with either separator, so "../Orvanta/" reads as well.
    const std::string internalToken = ToInternalPath(token);
    const std::string internal = ToInternalPath(path);
    if (internal.compare(0, internalToken.size(), internalToken) != 0)
        return;
    path = dir + internal.substr(internalToken.size());
    done = true;
}

std::string MakeInstallRelativePath(std::string_view path, bool toPortable, std::string_view installDirectory,
                                    std::string_view userDataDirectory)
{
    std::string result(path);
    bool done = false;
    ReplacePathPrefix(done, result, installDirectory, kInstallToken, toPortable);
    ReplacePathPrefix(done, result, userDataDirectory, kUserDataToken, toPortable);
    return done || toPortable ? result : ToInternalPath(result);
}

std::string MakeInstallRelativePath(std::string_view path, bool toPortable)
{
    return MakeInstallRelativePath(path, toPortable, App().GetInstallDirectory(), App().GetUserDataDirectory());
}

} // namespace foundation
