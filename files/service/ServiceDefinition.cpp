// The service definition file ("ss.def") and the update plan built from it.

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBServiceDatesTable.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"
#include "import/ImportServices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

using foundation::DateTime;

namespace {

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string field(const std::string& line, int index)
{
    std::string token = trim(foundation::GetToken(line, ',', index, true));
    return foundation::UnquoteText(token);
}

// A set date differs from the zero date.
bool isSet(const DateTime& date)
{
    return !(date.IsValid() && date.Value() == 0.0);
}

// An invalid date counts as set and as older than every stored date, so that it never holds an
// update back.
bool isBefore(const DateTime& stored, const DateTime& date)
{
    if (!stored.IsValid() || !date.IsValid())
        return true;
    return stored.Value() < date.Value();
}

} // namespace

DateTime CServiceManager::ParseServiceDate(const std::string& text)
{
    const std::string value = trim(text);
    if (value.empty() || value == "0")
        return DateTime(0.0);
    DateTime date;
    date.ParseDateTime(value);
    return date;
}

bool CServiceManager::IsSafeServicePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
        start = end + 1;
    }
    return true;
}

bool CServiceManager::ReadDefinitionFile()
{
    m_files.clear();
    m_versionTag.clear();
    bool incomplete = false;
    bool failed = false;
    bool extraText = false;
    std::ifstream in(m_downloadFolder + kDefinitionFile, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        incomplete = true;
    } else {
        std::string first = trim(line);
        foundation::UnquoteText(first);
        first = trim(first);
        double format = 0;
        const auto [next, error] = std::from_chars(first.data(), first.data() + first.size(), format);
        if (error != std::errc() || format == 0) {
            m_lastError = "Internal Error. The definition file contained incorrect information.";
            failed = true;
        } else if (format > 2) {
            m_lastError = "The definition file format has been updated. A more recent version of Orvanta is "
                          "required to use the service.";
            failed = true;
        }
        (void)next;
    }
    while (!failed && !incomplete && std::getline(in, line)) {
        line = trim(line);
        if (line.empty())
            continue;
        if (foundation::CountTokens(line, ',', true) != 4) {
            if (m_versionTag.empty())
                incomplete = true;
            else
                extraText = true;
            continue;
        }
        const std::string kind = field(line, 0);
        if (kind == "Version") {
            m_versionTag = "VERSION: \"" + field(line, 3) + "\"";
            continue;
        }
        static const std::pair<const char*, int> kKinds[] = {{"CompleteData", kServiceCompleteData},
                                                             {"UpdateData", kServiceUpdateData},
                                                             {"Solution", kServiceSolution},
                                                             {"Notes", kServiceNotes}};
        const auto found =
            std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& entry) { return kind == entry.first; });
        if (found == std::end(kKinds))
            continue;
        auto file = std::make_unique<CServiceFile>();
        file->kind = found->second;
        file->path = field(line, 1);
        std::replace(file->path.begin(), file->path.end(), '\\', '/');
        const size_t slash = file->path.rfind('/');
        file->key = slash == std::string::npos ? file->path : file->path.substr(slash + 1);
        if (file->kind == kServiceUpdateData && file->key.size() > 7)
            file->key.resize(file->key.size() - 7);
        file->firstDate = ParseServiceDate(field(line, 2));
        file->versionDate = ParseServiceDate(field(line, 3));
        file->reloadDate = ParseServiceDate(field(line, 4));
        const bool versionOk =
            file->kind == kServiceCompleteData || (file->versionDate.IsValid() && file->versionDate.Value() != 0.0);
        if (!IsSafeServicePath(file->path) || !versionOk) {
            m_lastError = "The definition file contained incorrect information.";
            failed = true;
            break;
        }
        m_files.push_back(std::move(file));
    }
    if (!failed && !incomplete && m_versionTag.empty())
        incomplete = true;
    if (incomplete && !failed) {
        m_lastError = "The definition file is incomplete. This typically occurs while the service is being updated. "
                      "Please try again in a few minutes.";
        failed = true;
    }
    if (!failed && extraText && foundation::App().IsDiagnosticMode())
        foundation::App().AddMessage(-2, "BWMode: Ignoring extra text in \"ss.def\" after version tag.",
                                     foundation::kMessageDiagnostic);
    return !failed;
}

DateTime CServiceManager::GetServiceDate(CUDBDatabase* database, long seriesId, long groupId, short type)
{
    DateTime date(0.0);
    if (!database || (seriesId == 0 && groupId == 0))
        return date;
    foundation::Guarded([&] {
        CUDBServiceDatesSet set(database);
        set.SetFilterThreeTerms(CUDBServiceDatesSet::kDataId, foundation::DbValue(seriesId),
                                CUDBServiceDatesSet::kGroupId, foundation::DbValue(seriesId != 0 ? 0L : groupId),
                                CUDBServiceDatesSet::kType, foundation::DbValue(static_cast<int>(type)));
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF())
            date = set.m_dateTime;
        set.Close();
    });
    return date;
}

bool CServiceManager::BuildItems(CUDBDatabase& database)
{
    const bool sourceOverride = m_host.GetSetting(kSourceOverrideKey, "True") != "False";
    for (const auto& entry : m_files) {
        const CServiceFile* file = entry.get();
        CServiceItem* item = nullptr;
        for (const auto& existing : m_items)
            if (existing->key == file->key) {
                item = existing.get();
                break;
            }
        if (!item) {
            m_items.push_back(std::make_unique<CServiceItem>());
            item = m_items.back().get();
            item->key = file->key;
            if (foundation::EqualsIgnoringCase(file->key, "bwgroup")) {
                item->groupId = m_serviceGroup;
                if (m_serviceGroup != 0)
                    item->key = item->displayName = database.GetSeriesOrGroupName(0, m_serviceGroup, false, false);
            } else {
                item->seriesId = database.FindOrAddSeries(file->key, 0x20001, false);
                if (item->seriesId != 0) {
                    item->displayName = database.GetSeriesOrGroupName(item->seriesId, 0, false, false);
                    CIDList groups;
                    database.GetSeriesGroupIds(item->seriesId, groups, false);
                    item->addToGroup = std::find(groups.begin(), groups.end(), m_serviceGroup) == groups.end();
                } else {
                    // A new series: the symbol database names it, else its ticker does.
                    short marketType = 0;
                    import::SymbolLookup* symbols = import::GetSymbolLookup();
                    const std::string known =
                        symbols ? symbols->LookupSymbol(file->key, marketType, database.GetDefaultExchangeId(), 0)
                                : std::string();
                    item->displayName = known.empty() ? file->key : known;
                    item->newSeries = true;
                    item->addToGroup = true;
                }
            }
        }
        bool skipData = false;
        if (item->seriesId != 0 && !sourceOverride)
            foundation::Guarded([&] {
                CUDBDataSet row(&database);
                row.SetFilterId(CUDBDataSet::kDataId, item->seriesId);
                row.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                skipData = !row.IsEOF() && row.m_dataSourceId != kServiceDataSourceId;
                row.Close();
            });
        const long series = item->seriesId;
        switch (file->kind) {
        case kServiceCompleteData:
            if (skipData)
                break;
            if (item->addToGroup) {
                item->dataFile = file;
                item->needData = true;
            } else if (isSet(file->reloadDate)) {
                const DateTime stored = GetServiceDate(&database, series, 0, kDateData);
                if (!isSet(stored) || isBefore(stored, file->reloadDate)) {
                    item->dataFile = file;
                    item->needData = true;
                }
            }
            if (!item->dataFile)
                item->dataFile = file;
            break;
        case kServiceUpdateData: {
            if (skipData || !isSet(file->versionDate))
                break;
            const DateTime stored = GetServiceDate(&database, series, 0, kDateData);
            if (isSet(stored) && !isBefore(stored, file->versionDate))
                break;
            if (isSet(file->firstDate) && isBefore(stored, file->firstDate)) {
                item->needData = true;
                break;
            }
            if (item->needData)
                break;
            item->dataFile = file;
            item->needData = true;
            break;
        }
        case kServiceSolution:
        case kServiceNotes: {
            const CServiceFile** target = file->kind == kServiceSolution ? &item->solutionFile : &item->notesFile;
            if (item->addToGroup) {
                *target = file;
                break;
            }
            if (!isSet(file->versionDate))
                break;
            const DateTime stored = file->kind == kServiceSolution
                                        ? GetServiceDate(&database, series, 0, kDateSolution)
                                        : GetServiceDate(&database, series, item->groupId, kDateNotes);
            if (isSet(stored) && !isBefore(stored, file->versionDate))
                break;
            *target = file;
            break;
        }
        default:
            break;
        }
    }
    if (m_serviceGroup != 0) {
        CIDList members;
        database.GetGroupSeriesIds(m_serviceGroup, members, false);
        for (const long series : members) {
            const bool held =
                std::any_of(m_items.begin(), m_items.end(), [&](const auto& item) { return item->seriesId == series; });
            if (held)
                continue;
            auto item = std::make_unique<CServiceItem>();
            item->seriesId = series;
            item->key = database.GetSeriesTicker(series);
            item->displayName = database.GetSeriesOrGroupName(series, 0, false, false);
            item->remove = true;
            m_items.push_back(std::move(item));
        }
    }
    return true;
}
