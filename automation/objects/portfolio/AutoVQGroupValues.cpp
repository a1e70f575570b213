// The group object's operations on the values of its series: exports and the imports it queues.
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "foundation/time/Period.h"

#include "automation/AutomationHost.h"
#include "automation/objects/portfolio/SeriesValueExport.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"

#include <algorithm>
#include <filesystem>

namespace automation {

namespace {

std::vector<std::string> NonEmpty(const std::vector<std::string>& texts)
{
    std::vector<std::string> kept;
    for (const std::string& text : texts)
        if (!text.empty())
            kept.push_back(text);
    return kept;
}

// A file to import: an absolute path of a regular file (links resolved); a client's relative name
// would be read from wherever the program happens to run.
bool IsImportableFile(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path path(file);
    return path.is_absolute() && std::filesystem::is_regular_file(path, error);
}

} // namespace

HRESULT CAutoVQGroup::ExportAllData(const std::string& file, double start, double end)
{
    if (m_groupId <= 0)
        return E_NOTIMPL;
    return ExportValues(m_host, "VQG:EAD", 0, m_groupId, file, ExportColumns::kGiven, {}, start, end);
}

HRESULT CAutoVQGroup::ExportData(const std::string& file, const std::vector<std::string>& names, double start,
                                 double end)
{
    if (m_groupId <= 0)
        return E_NOTIMPL;
    const std::vector<std::string> listed = NonEmpty(names);
    if (file.empty())
        return RefuseArgument("file", "no file name is given");
    if (listed.empty())
        return RefuseArgument("names", "no field name is given");
    return ExportValues(m_host, "VQG:ED", 0, m_groupId, file, ExportColumns::kGiven, listed, start, end);
}

HRESULT CAutoVQGroup::ExportRawData(const std::string& file, double start, double end)
{
    if (m_groupId <= 0)
        return E_NOTIMPL;
    return ExportValues(m_host, "VQG:ERD", 0, m_groupId, file, ExportColumns::kRawOfGroup, {}, start, end);
}

HRESULT CAutoVQGroup::ImportFromDataSource(long sourceType, const std::vector<std::string>& tickers, long periodKind,
                                           long minutes, double start, double end)
{
    std::int32_t periodicity = 0;
    switch (periodKind) {
    case 0:
        periodicity =
            minutes >= 1 && minutes <= 32767 ? foundation::Period::Minutes(static_cast<int>(minutes)).Code() : 0;
        break;
    case 1:
        periodicity = 0x20001;
        break;
    case 2:
        periodicity = 0x20007;
        break;
    case 3:
        periodicity = 0x2001E;
        break;
    default:
        break;
    }
    if (m_groupId <= 0)
        return E_NOTIMPL;
    const std::vector<std::string> listed = NonEmpty(tickers);
    if (sourceType < 2)
        return RefuseArgument("sourceType", std::to_string(sourceType) + " names no data source (2 or above)");
    if (listed.empty())
        return RefuseArgument("tickers", "no ticker is given");
    if (periodicity == 0)
        return periodKind == 0
                   ? RefuseArgument("minutes", std::to_string(minutes) + " is no bar length (1 to 32767)")
                   : RefuseArgument("periodKind", std::to_string(periodKind) +
                                                      " is no period (0 minutes, 1 daily, 2 weekly, 3 monthly)");
    return m_host.ImportFromDataSource(m_groupId, sourceType, listed, periodicity, foundation::DateTime(start),
                                       foundation::DateTime(end))
               ? S_OK
               : E_FAIL;
}

HRESULT CAutoVQGroup::ImportDataFromFile(const std::string& file, bool overwrite, std::string* refusal)
{
    if (m_groupId <= 0)
        return E_NOTIMPL;
    if (file.empty())
        return RefuseArgument("file", "no file name is given");
    if (!IsImportableFile(file))
        return RefuseArgument("file", "is no file: a file is named by its full path, and must exist");
    return ImportDataFromFiles({file}, overwrite, refusal);
}

HRESULT CAutoVQGroup::ImportDataFromFiles(const std::vector<std::string>& files, bool overwrite, std::string* refusal)
{
    if (m_groupId <= 0)
        return E_NOTIMPL;
    const std::vector<std::string> listed = NonEmpty(files);
    if (listed.empty())
        return RefuseArgument("files", "no file name is given");
    for (const std::string& file : listed)
        if (!IsImportableFile(file))
            return RefuseArgument("files", file + " is no file: a file is named by its full path, and must exist");
    std::string reason;
    const bool queued = foundation::GuardedOr(
        false, [&] { return m_host.ImportDataFromFile(m_groupId, listed, overwrite, 0, &reason); });
    if (!queued && refusal)
        *refusal = reason;
    return queued ? S_OK : E_FAIL;
}

HRESULT CAutoVQGroup::UpdateData(bool updateAll, long barsBack)
{
    if (m_groupId <= 0)
        return E_NOTIMPL;
    return m_host.UpdateGroupData(m_groupId, updateAll, barsBack) ? S_OK : E_FAIL;
}

} // namespace automation
