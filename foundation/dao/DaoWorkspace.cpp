#include "foundation/dao/DaoWorkspace.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Read, write and execute for owner, group and others; no set-id or sticky bits.
constexpr mode_t kPermissionBits = 0777;

} // namespace

void CDaoWorkspace::CompactDatabase(const std::string& sourcePath, const std::string& destinationPath,
                                    const std::string&, int, const std::string&)
{
    if (sourcePath.empty() || destinationPath.empty())
        return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sourcePath, ec))
        ThrowDaoException(foundation::jet::kFileNotFound, "Could not find file '" + sourcePath + "'.", "DWCompact");
    // The copy is made readable by its owner only before the engine fills it.
    bool created = true;
    int fd = ::open(destinationPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false; // an empty file is accepted; one with content makes the engine refuse
        fd = ::open(destinationPath.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        ThrowDaoException(foundation::jet::kFileNotFound,
                          "Could not create '" + destinationPath + "'; " + std::strerror(errno) + ".", "DWCompact");
    // The copy takes the source's permission bits (whatever the umask), as it is swapped in for
    // it: a private file stays private and a shared one stays shared.
    struct stat sourceInfo {};
    if (::stat(sourcePath.c_str(), &sourceInfo) != 0 || ::fchmod(fd, sourceInfo.st_mode & kPermissionBits) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        if (created)
            std::filesystem::remove(destinationPath, ec);
        ThrowDaoException(foundation::jet::kFileNotFound,
                          "Could not give '" + destinationPath + "' the permissions of '" + sourcePath + "'; " +
                              reason + ".",
                          "DWCompact");
    }
    ::close(fd);
    try {
        // Written back into the file first, the journal leaves nothing that could later be applied
        // to the copy once the files are swapped.
        std::unique_ptr<platform::SqliteConnection> source;
        try {
            source = std::make_unique<platform::SqliteConnection>(sourcePath, platform::SqliteConnection::Options{});
            source->Configure(false);
            source->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const platform::SqliteError&) {
            platform::SqliteConnection::Options options;
            options.readOnly = true;
            source = std::make_unique<platform::SqliteConnection>(sourcePath, options);
            source->Configure(false);
        }
        auto vacuum = source->Prepare("VACUUM INTO ?");
        vacuum->BindText(1, destinationPath);
        vacuum->Run();
    } catch (const platform::SqliteError& e) {
        if (created)
            std::filesystem::remove(destinationPath, ec);
        ThrowDaoException(e, "DWCompact");
    }
}
