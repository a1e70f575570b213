#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CUDBDatabase;

namespace database {

// The rows of the portfolio the tree is built and valued from, read in one pass per table instead
// of one look-up per row or cell: groups, memberships, series, group displays and fields. A
// snapshot: the tree reads it again for every rebuild and every loading pass.
class PortfolioCatalog {
public:
    struct Group {
        long parentId = 0;
        std::string name;
        int order = 0;
        int flags = 0;
        long sortFieldId = 0;
        int parentDisplayOrder = 0;
        bool found = false;
    };
    struct Series {
        std::string name;
        std::string ticker;
        std::int32_t periodFlags = 0;
        long exchangeId = 0;
        long signalFields[3] = {0, 0, 0}; // primary, secondary, service signal fields
    };
    struct DisplayEntry {
        int order = 0;
        long fieldId = 0;
        int width = -1;
    };
    struct Field {
        long dataId = 0;
        long groupId = 0;
        std::string name;
        short type = 0;
        std::uint32_t originFlags = 0;
        short processingType = 0;
        short pendingUpdateType = 0;
        std::uint32_t priorityFlags = 0;
    };

    // Reads everything; false (and empty) when a table could not be read.
    bool Load(CUDBDatabase& database);
    void Clear();

    const Group* FindGroup(long groupId) const;
    const Series* FindSeries(long dataId) const;
    const Field* FindField(long fieldId) const;
    // Subgroups in [Order], member series in [Last Sort Order].
    const std::vector<long>& Subgroups(long groupId) const;
    const std::vector<long>& Members(long groupId) const;
    const std::vector<DisplayEntry>& Display(long groupId) const;
    std::size_t MembershipCount() const { return m_membershipCount; }
    std::size_t SeriesCount() const { return m_series.size(); }

    // The field a name stands for in a series (built-in names in angle brackets give their negative
    // ids, the signal columns resolve to the series' signal fields) or in a group; 0 when none.
    long FindSeriesFieldId(long dataId, const std::string& name) const;
    long FindGroupFieldId(long groupId, const std::string& name) const;
    long FindFieldId(const std::string& name, long dataId, long groupId) const;
    // A field's caption: its name, a built-in name in angle brackets; empty when unknown.
    std::string Caption(long fieldId) const;

private:
    using NameKey = std::pair<long, std::string>;
    struct NameKeyHash {
        std::size_t operator()(const NameKey& key) const;
    };

    std::unordered_map<long, Group> m_groups;
    std::unordered_map<long, std::vector<long>> m_subgroups;
    std::unordered_map<long, std::vector<long>> m_members;
    std::unordered_map<long, Series> m_series;
    std::unordered_map<long, std::vector<DisplayEntry>> m_displays;
    std::unordered_map<long, Field> m_fields;
    std::unordered_map<NameKey, long, NameKeyHash> m_seriesFields;
    std::unordered_map<NameKey, long, NameKeyHash> m_groupFields;
    std::size_t m_membershipCount = 0;
};

} // namespace database
