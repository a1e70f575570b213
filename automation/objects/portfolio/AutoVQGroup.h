#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

namespace automation {

class AutomationHost;
class CAutoVQDataSeriesCollection;
class CAutoVQGroupCollection;

// One group of the portfolio ("Groups & Portfolios" row); holds the id only and reads the
// database at each call. An unbound object answers E_NOTIMPL except for its name and id.
class CAutoVQGroup : public CAutoVQObject {
public:
    explicit CAutoVQGroup(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kGroup; }
    long BoundId() const override { return m_groupId; }

    // S_OK with an empty text when unbound; 0x800A01A8 for an empty name or no row.
    HRESULT get_Name(std::string& name) const;
    // Another group may bear the same name.
    HRESULT put_Name(const std::string& name);
    // Null for a top-level group.
    HRESULT get_ParentGroup(std::shared_ptr<CAutoVQGroup>& parent) const;
    HRESULT get_EarliestFirstDate(double& date) const;
    HRESULT get_EarliestLastDate(double& date) const;
    HRESULT get_LatestFirstDate(double& date) const;
    HRESULT get_LatestLastDate(double& date) const;
    // The group's own data series, in the membership table's order.
    HRESULT get_DataSeries(std::shared_ptr<CAutoVQDataSeriesCollection>& series) const;
    // The direct child groups in display order.
    HRESULT get_Groups(std::shared_ptr<CAutoVQGroupCollection>& groups) const;
    // The group, its subgroups, its fields and the series of no other group.
    HRESULT Delete();
    // The values of every series of the group between the dates (0: from the first, to the last).
    HRESULT RemoveDateRange(double start, double end);
    HRESULT CreateSubgroup(const std::string& name, std::shared_ptr<CAutoVQGroup>& group);
    HRESULT get_PeriodType(long& type) const;
    HRESULT get_PeriodWidth(short& minutes) const;
    HRESULT GetID(long& id) const;
    // Stores the id in every case; E_FAIL for a negative one.
    HRESULT SetID(long id);

    // ---- values of the group's series ----
    // Exports as the data series does, over every series of the group; the raw export of a group
    // without raw data field exports every field. An empty name list is E_INVALIDARG.
    HRESULT ExportAllData(const std::string& file, double start, double end);
    HRESULT ExportData(const std::string& file, const std::vector<std::string>& names, double start, double end);
    HRESULT ExportRawData(const std::string& file, double start, double end);
    // Queue a download (periodKind 0 intraday of `minutes`, 1 daily, 2 weekly, 3 monthly; source
    // types from 2), an import of existing files (absolute paths), or an update from the sources.
    HRESULT ImportFromDataSource(long sourceType, const std::vector<std::string>& tickers, long periodKind,
                                 long minutes, double start, double end);
    // E_FAIL for files the import refused, with its reason in `refusal` when given.
    HRESULT ImportDataFromFile(const std::string& file, bool overwrite, std::string* refusal = nullptr);
    HRESULT ImportDataFromFiles(const std::vector<std::string>& files, bool overwrite, std::string* refusal = nullptr);
    HRESULT UpdateData(bool updateAll, long barsBack);
    // The group's period flags (for the period getters): E_NOTIMPL unbound, E_HANDLE,
    // E_OBJECT_REQUIRED without a row.
    HRESULT ReadPeriod(const char* tag, std::int32_t& period) const;

private:
    // A date of the group's stored range: mode as the portfolio merges it, last picks the pair's end.
    HRESULT ReadDate(const char* tag, int mode, bool last, double& date) const;

    AutomationHost& m_host;
    long m_groupId = 0;
};

// Groups found by number or name; several groups may share a name, the first item wins.
class CAutoVQGroupCollection : public CAutoVQCollection<CAutoVQGroup> {
public:
    explicit CAutoVQGroupCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kGroupCollection, Lookup::Name), m_host(host)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;

private:
    AutomationHost& m_host;
};

} // namespace automation
