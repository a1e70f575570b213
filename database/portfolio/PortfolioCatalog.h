#pragma once

#include "platform/SqliteChangeJournal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CUDBDatabase;

namespace database {

// The rows of the portfolio the tree is built and valued from, read in one pass per table instead
// of one look-up per row or cell: groups, memberships, series, group displays and fields. A
// snapshot: the tree loads it for every rebuild and every loading pass, and a load reads the
// tables again only when this process's change journal cannot vouch that none of them changed.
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
        long id = 0;
        long dataId = 0;
        long groupId = 0;
        std::string name;
        short type = 0;
        std::uint32_t originFlags = 0;
        short processingType = 0;
        short pendingUpdateType = 0;
        std::uint32_t priorityFlags = 0;
    };

    // Reads everything (or keeps what it holds, see above); false (and empty) when a table could not
    // be read.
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
    // The fields of one kind of owner (series or groups) by owner and name without regard to ASCII
    // case: an open-addressed table of positions in the field list. A look-up hashes the name as it
    // stands, without a folded copy or an allocation; thousands of cells are looked up per pass.
    class FieldNameIndex {
    public:
        // Empties the table and makes room for count fields.
        void Reset(std::size_t count);
        // Enters the field at position index unless its owner has one of that name already (the
        // first one entered stays).
        void Add(long owner, const std::vector<Field>& fields, std::uint32_t index, bool bySeries);
        const Field* Find(long owner, const std::string& name, const std::vector<Field>& fields, bool bySeries) const;

    private:
        struct Slot {
            std::size_t hash = 0;
            std::uint32_t position = 0; // index in the field list + 1; 0 for an empty slot
        };
        std::vector<Slot> m_slots; // a power of two, at most half full
    };

    // The tables' figures when they were read, and which of them had rows.
    struct Stamp {
        std::string file;
        std::int64_t schemaVersion = 0;
        std::vector<platform::TableChanges> tables;
        std::vector<bool> hadRows;
    };
    static std::optional<Stamp> TakeStamp(CUDBDatabase& database);
    bool StillCurrent(CUDBDatabase& database, const Stamp& now) const;

    std::optional<Stamp> m_stamp; // none: what is held (if anything) is not vouched for
    std::unordered_map<long, Group> m_groups;
    std::unordered_map<long, std::vector<long>> m_subgroups;
    std::unordered_map<long, std::vector<long>> m_members;
    std::unordered_map<long, Series> m_series;
    std::unordered_map<long, std::vector<DisplayEntry>> m_displays;
    std::vector<Field> m_fields; // in [Field ID] order
    FieldNameIndex m_seriesFields;
    FieldNameIndex m_groupFields;
    std::size_t m_membershipCount = 0;
};

} // namespace database
