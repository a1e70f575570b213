#include "automation/objects/portfolio/SeriesValueExport.h"

#include "automation/AutomationHost.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace automation {

namespace fs = std::filesystem;

namespace {

// The files of a work directory that the program itself writes.
constexpr std::array<const char*, 6> kWorkDirectoryFiles = {"BWVQPort.mdb", "BWVQMain.mdb", "Orvanta.lock",
                                                            "BWVQWork.vqw", "BWVQSeed.mdb", "BWVQSeed.vqw"};
constexpr std::array<const char*, 4> kJournalSuffixes = {"", "-wal", "-shm", "-journal"};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A database (any ".mdb" with its journals), a workspace or the lock file, by name.
bool IsProgramFileName(const std::string& name)
{
    const std::string lower = foundation::Lower(name);
    if (lower == "orvanta.lock" || EndsWith(lower, ".vqw"))
        return true;
    for (const char* suffix : kJournalSuffixes)
        if (EndsWith(lower, std::string(".mdb") + suffix))
            return true;
    return false;
}

bool IsSameAsWorkDirectoryFile(const AutomationHost& host, const fs::path& target)
{
    std::error_code error;
    if (!fs::exists(target, error))
        return false;
    const fs::path folder = host.GetWorkDirectory();
    for (const char* name : kWorkDirectoryFiles)
        for (const char* suffix : kJournalSuffixes) {
            const fs::path own = folder / (std::string(name) + suffix);
            if (fs::exists(own, error) && fs::equivalent(own, target, error))
                return true;
        }
    return false;
}

} // namespace

HRESULT ResolveExportTarget(const AutomationHost& host, const std::string& file, std::string& path)
{
    path.clear();
    if (file.empty())
        return RefuseArgument("file", "no file name is given");
    for (const char c : file)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return RefuseArgument("file", "holds a control character");
    fs::path target(file);
    if (file.find('/') == std::string::npos) {
        if (file == "." || file == "..")
            return RefuseArgument("file", "names a folder, not a file");
        if (host.GetWorkDirectory().empty())
            return RefuseArgument("file", "a bare name lies in the work directory, and none is open");
        target = fs::path(host.GetWorkDirectory()) / file;
    } else if (!target.is_absolute()) {
        // Relative to what? The server's own folder means nothing to the client.
        return RefuseArgument("file", "is a relative path; give a bare name (the work directory) or a full path");
    }
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(target, error);
    if (error || resolved.filename().empty())
        return RefuseArgument("file", "names no file");
    if (IsProgramFileName(resolved.filename().string()) || IsProgramFileName(target.filename().string()) ||
        IsSameAsWorkDirectoryFile(host, resolved))
        return RefuseArgument("file", "names one of the program's own files");
    if (fs::is_directory(resolved, error))
        return RefuseArgument("file", "names a folder, not a file");
    if (!fs::is_directory(resolved.parent_path(), error))
        return RefuseArgument("file", "its folder does not exist");
    path = resolved.string();
    return S_OK;
}

HRESULT ExportValues(AutomationHost& host, const char* tag, long dataId, long groupId, const std::string& file,
                     ExportColumns columns, const std::vector<std::string>& names, double start, double end)
{
    std::string path;
    if (const HRESULT target = ResolveExportTarget(host, file, path); target != S_OK)
        return target;
    database::PortfolioHold db(host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    CKStringPtrList list(names.begin(), names.end());
    if (columns != ExportColumns::kGiven) {
        std::vector<std::string> raw;
        HRESULT listed = S_OK;
        // A failed read is reported; what was read counts.
        foundation::Guarded([&] {
            // A raw data field that waits for a column update is not exported half-made.
            listed = db->ListExportRawFieldNames(groupId != 0 && dataId == 0, dataId != 0 ? dataId : groupId, raw)
                         ? S_OK
                         : E_PENDING;
        });
        if (listed != S_OK)
            return listed;
        if (raw.empty() && columns == ExportColumns::kRawOfSeries)
            return E_OBJECT_REQUIRED;
        list.assign(raw.begin(), raw.end());
    }
    const bool written = foundation::GuardedOr(false, [&] {
        return db->ExportData(dataId, groupId, path, list, foundation::DateTime(start), foundation::DateTime(end));
    });
    return written ? S_OK : E_FAIL;
}

} // namespace automation
