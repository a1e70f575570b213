/*
 * Holds the portfolio's groups, memberships, series, displays and fields in memory and answers
 * look-ups by id or name from there. Load takes a stamp of the tables' change figures, returns at
 * once if the held rows still match it, and otherwise clears and reads everything again. A second
 * stamp after the reading decides whether the new rows may be kept for the next Load. Field names
 * are found through two hash indexes holding positions in the field list, so they are rebuilt
 * whenever that list is. The look-ups touch only memory and answer from the last Load.
 */
#include "database/portfolio/PortfolioCatalog.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

namespace database {

namespace {

// Names compare as the tables compare them: without regard to ASCII case.
unsigned char Lower(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged: "Close" and "CLOSE" hash alike, but "É" and "é" do not.
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// FNV-1a over the owner and the lower-case name.
std::size_t NameHash(long owner, const std::string& name)
{
    std::uint64_t h = 14695981039346656037ull ^ static_cast<std::uint64_t>(owner);
    h *= 1099511628211ull;
    for (const char c : name) {
        // The folding here has to agree with foundation::EqualsIgnoringCase, which confirms a
        // match: names equal there but hashed differently here would miss each other in the index.
        h ^= Lower(c);
        h *= 1099511628211ull;
    }
    // Brings high bits down into the low ones, because the index keeps only 32 bits of the hash
    // and masks those down to a slot number.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Runs the select and hands every row to each; false when it could not be read. The rows go
// straight from the statement: thousands of fields are read without a value object per cell.
template <typename Each> bool ReadRows(CUDBDatabase& database, const std::string& select, Each&& each)
{
    // Rows handed over before a failure stay with the caller, which is why Load clears everything
    // when one read fails.
    return foundation::GuardedOr(false, [&] {
        if (!database.Connection())
            return false;
        auto statement = database.Connection()->Acquire(foundation::daosql::Translate(select).sql.text);
        while (statement->Step())
            each(*statement);
        return true;
    });
}

long Int(const platform::SqliteStatement& row, int column)
{
    return static_cast<long>(row.ColumnInt64(column));
}

std::string Text(const platform::SqliteStatement& row, int column)
{
    return std::string(row.ColumnText(column));
}

// The tables the catalog is read from, and last the display formats, which the tree reads per field
// and keeps while the catalog is kept.
constexpr const char* kCatalogTables[] = {tables::kGroupsAndPortfolios, tables::kDataGroups, tables::kData,
                                          tables::kFieldDisplay,        tables::kFields,     tables::kFormats};
// SQLite changes this number when the schema changes, so a stamp notices altered tables as well as
// changed rows.
constexpr const char* kSchemaVersionSql = "PRAGMA schema_version";

bool SameChanges(const platform::TableChanges& a, const platform::TableChanges& b)
{
    return a.epoch == b.epoch && a.generation == b.generation && a.pendingWriters == b.pendingWriters &&
           a.otherWriters == b.otherWriters;
}

// Tells whether the table has at least one row without counting them. It needs an open connection
// and catches nothing itself, so callers wrap it in GuardedOr.
bool HasRows(CUDBDatabase& database, const char* table)
{
    auto probe = database.Connection()->Acquire(
        foundation::daosql::Translate(std::string("SELECT 1 FROM [") + table + "]").sql.text + " LIMIT 1");
    const bool hasRows = probe->Step();
    // A statement left standing on a row would keep its read transaction open, and TakeStamp gives
    // no stamp while one is open.
    probe->Reset();
    return hasRows;
}

// Subgroups, Members and Display return references, so an unknown group needs an empty list that
// outlives the call.
const std::vector<long> kNoIds;
const std::vector<PortfolioCatalog::DisplayEntry> kNoDisplay;

} // namespace

void PortfolioCatalog::FieldNameIndex::Reset(std::size_t count)
{
    // The size stays a power of two so that a mask can replace the division, and at least twice
    // count so that probing always meets an empty slot. For 8 fields it stays 16; for 9 it becomes
    // 32.
    std::size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    m_slots.assign(size, Slot{});
}

// Needs a Reset with room for all fields to be added, since the table never grows and a full one
// would keep the probe running forever. Entries are never removed one by one, so a chain of
// occupied slots has no gaps.
void PortfolioCatalog::FieldNameIndex::Add(long owner, const std::vector<Field>& fields, std::uint32_t index,
                                           bool bySeries)
{
    const Field& field = fields[index];
    const auto hash = static_cast<std::uint32_t>(NameHash(owner, field.name));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.position == 0) {
            slot = {hash, index + 1};
            return;
        }
        const Field& other = fields[slot.position - 1];
        // Different owners or names can share a hash, so the owner and the name are compared as
        // well. The hash goes first because it spares most string comparisons.
        if (slot.hash == hash && (bySeries ? other.dataId : other.groupId) == owner && foundation::EqualsIgnoringCase(other.name, field.name))
            return;
    }
}

const PortfolioCatalog::Field* PortfolioCatalog::FieldNameIndex::Find(long owner, const std::string& name,
                                                                      const std::vector<Field>& fields,
                                                                      bool bySeries) const
{
    // Before the first Reset there are no slots, and the mask below would wrap around to all ones.
    if (m_slots.empty())
        return nullptr;
    const auto hash = static_cast<std::uint32_t>(NameHash(owner, name));
    const std::size_t mask = m_slots.size() - 1;
    // Follows the same path as Add from the same starting slot, so the first empty slot proves
    // that the name was not entered. With 16 slots and a hash ending in F, the probe goes 15, 0, 1
    // and so on.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.position == 0)
            return nullptr;
        const Field& field = fields[slot.position - 1];
        if (slot.hash == hash && (bySeries ? field.dataId : field.groupId) == owner && foundation::EqualsIgnoringCase(field.name, name))
            return &field;
    }
}

// Takes the change figures of every catalog table, or nothing when they cannot vouch for what a
// read would show: no connection, an open read transaction, a table without an epoch, a pending
// writer or a failure. Having no stamp is not an error; Load then reads the tables and does not
// keep the result for the next call.
std::optional<PortfolioCatalog::Stamp> PortfolioCatalog::TakeStamp(CUDBDatabase& database)
{
    return foundation::GuardedOr(std::optional<Stamp>(), [&]() -> std::optional<Stamp> {
        platform::SqliteConnection* connection = database.Connection();
        if (!connection)
            return std::nullopt;
        sqlite3* db = connection->Handle();
        // What this connection wrote earlier is visible by now, even a commit that changed no page.
        platform::SqliteChangeJournal::Settle(db);
        // A read transaction held open may show the file as it was before the figures looked at.
        if (sqlite3_txn_state(db, "main") == SQLITE_TXN_READ)
            return std::nullopt;
        Stamp stamp;
        stamp.file = connection->Path();
        // The figures are stored in the order of kCatalogTables. StillCurrent and the hadRows list
        // in Load rely on the same order.
        for (const char* table : kCatalogTables) {
            const platform::TableChanges changes = platform::SqliteChangeJournal::Look(db, table);
            if (changes.epoch == 0 || changes.pendingWriters > 0)
                return std::nullopt;
            stamp.tables.push_back(changes);
        }
        stamp.schemaVersion = connection->QueryInt64(kSchemaVersionSql);
        return stamp;
    });
}

bool PortfolioCatalog::StillCurrent(CUDBDatabase& database, const Stamp& now) const
{
    // The path is compared too, because the catalog may be loaded from another portfolio whose
    // figures happen to be equal.
    if (!m_stamp || m_stamp->file != now.file || m_stamp->schemaVersion != now.schemaVersion)
        return false;
    for (std::size_t t = 0; t < now.tables.size(); ++t)
        if (!SameChanges(m_stamp->tables[t], now.tables[t]))
            return false;
    // A table emptied by a bare DELETE is no row change to the journal.
    return foundation::GuardedOr(false, [&] {
        // Only tables that had rows need the probe, as one that was empty cannot have been emptied
        // since. A failed probe counts as a change and leads to a fresh read.
        for (std::size_t t = 0; t < now.tables.size(); ++t)
            if (m_stamp->hadRows[t] && !HasRows(database, kCatalogTables[t]))
                return false;
        return true;
    });
}

void PortfolioCatalog::Clear()
{
    // With the stamp gone, the next Load cannot take the early return and has to read the tables.
    m_stamp.reset();
    // The containers keep their room: the tree loads the catalog again for every rebuild.
    ++m_reads;
    m_groups.clear();
    m_subgroups.clear();
    m_members.clear();
    m_series.clear();
    m_displays.clear();
    m_fields.clear();
    // Leaves 16 empty slots, so look-ups on a cleared catalog find nothing and do not point into
    // the emptied field list.
    m_seriesFields.Reset(0);
    m_groupFields.Reset(0);
    m_membershipCount = 0;
}

// Returns true both for rows kept and for rows read afresh. A fresh read invalidates every pointer
// and reference handed out earlier; callers should look things up again after each Load.
bool PortfolioCatalog::Load(CUDBDatabase& database)
{
    // The stamp has to come before the first select: a write arriving during the reading then
    // makes the second stamp differ.
    const std::optional<Stamp> before = TakeStamp(database);
    if (before && StillCurrent(database, *before))
        return true;
    Clear();
    std::vector<std::pair<long, int>> groupOrder;
    bool ok = ReadRows(database,
                       "SELECT [Group ID], [Parent ID], [Name], [Order], [Flags], [Sort Field ID], "
                       "[Parent Display Order] FROM [Groups & Portfolios]",
                       [&](const platform::SqliteStatement& set) {
                           Group group;
                           const long id = Int(set, 0);
                           group.parentId = Int(set, 1);
                           group.name = Text(set, 2);
                           group.order = static_cast<int>(Int(set, 3));
                           group.flags = static_cast<int>(Int(set, 4));
                           group.sortFieldId = Int(set, 5);
                           group.parentDisplayOrder = static_cast<int>(Int(set, 6));
                           group.found = true;
                           m_groups[id] = group;
                       });
    for (const auto& [id, group] : m_groups)
        if (id != group.parentId)
            m_subgroups[group.parentId].push_back(id);
    for (auto& [parent, ids] : m_subgroups)
        std::stable_sort(ids.begin(), ids.end(), [this](long a, long b) {
            // Equal orders fall back to the id, because the hash map yields groups in no fixed
            // order and the tree would otherwise vary between loads.
            const int oa = m_groups[a].order, ob = m_groups[b].order;
            return oa != ob ? oa < ob : a < b;
        });

    // After a failure the remaining tables are not read, as the result is dropped anyway.
    ok = ok && ReadRows(database,
                        "SELECT [Group ID], [Data ID] FROM [Data Groups] ORDER BY [Group ID], [Last Sort Order], "
                        "_rowid_",
                        [&](const platform::SqliteStatement& set) {
                            m_members[Int(set, 0)].push_back(Int(set, 1));
                            // Counts memberships, not distinct series: a series in two groups adds
                            // 2.
                            ++m_membershipCount;
                        });
    ok = ok && ReadRows(database,
                        "SELECT [Data ID], [Name], [Ticker], [Period Flags], [Exchange ID], [Signal Primary], "
                        "[Signal Secondary], [Signal Service] FROM [Data]",
                        [&](const platform::SqliteStatement& set) {
                            Series series;
                            series.name = Text(set, 1);
                            series.ticker = Text(set, 2);
                            series.periodFlags = static_cast<std::int32_t>(Int(set, 3));
                            series.exchangeId = Int(set, 4);
                            // Columns 5, 6 and 7 fill slots 0, 1 and 2, the numbering
                            // FindSeriesFieldId uses for the signal columns.
                            for (int i = 0; i < 3; ++i)
                                series.signalFields[i] = Int(set, 5 + i);
                            m_series[Int(set, 0)] = std::move(series);
                        });
    ok = ok && ReadRows(database,
                        "SELECT [Group ID], [Order], [Field ID], [Width] FROM [Field Display] ORDER BY [Group ID], "
                        "[Order]",
                        [&](const platform::SqliteStatement& set) {
                            m_displays[Int(set, 0)].push_back(
                                {static_cast<int>(Int(set, 1)), Int(set, 2), static_cast<int>(Int(set, 3))});
                        });
    ok = ok && ReadRows(database,
                        "SELECT [Field ID], [Data ID], [Group ID], [Name], [Type], [Origin Flags], [Processing Type], "
                        "[Pending Update Type], [Priority Flags] FROM [Fields] ORDER BY [Field ID]",
                        [&](const platform::SqliteStatement& set) {
                            // The select's order by [Field ID] is needed twice: FindField searches
                            // this list by halves, and the name indexes let the lowest id win.
                            Field& field = m_fields.emplace_back();
                            field.id = Int(set, 0);
                            field.dataId = Int(set, 1);
                            field.groupId = Int(set, 2);
                            field.name = Text(set, 3);
                            field.type = static_cast<short>(Int(set, 4));
                            // Read at full width and cut to the low 32 bits, so a stored -1 gives
                            // FFFFFFFF with every flag set.
                            field.originFlags = static_cast<std::uint32_t>(set.ColumnInt64(5));
                            field.processingType = static_cast<short>(Int(set, 6));
                            field.pendingUpdateType = static_cast<short>(Int(set, 7));
                            field.priorityFlags = static_cast<std::uint32_t>(set.ColumnInt64(8));
                        });
    // The first field of a name in [Field ID] order answers for it. A field pending deletion may
    // share its name with the one that replaced it.
    m_seriesFields.Reset(m_fields.size());
    m_groupFields.Reset(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        if (field.pendingUpdateType == kPendingDelete)
            continue;
        // A field with a series is indexed under the series even if it also has a group. One with
        // neither can be found by id only.
        if (field.dataId > 0)
            m_seriesFields.Add(field.dataId, m_fields, static_cast<std::uint32_t>(i), true);
        else if (field.groupId > 0)
            m_groupFields.Add(field.groupId, m_fields, static_cast<std::uint32_t>(i), false);
    }
    // A partly read catalog is never left behind: the caller gets all tables or an empty catalog.
    if (!ok) {
        Clear();
        return false;
    }
    // Kept only when no write to the tables began or became visible while they were read.
    if (before) {
        const std::optional<Stamp> after = TakeStamp(database);
        // Without a second stamp, or with any figure changed, the rows still serve this caller but
        // are not vouched for, and the next Load reads again.
        bool same = after && after->schemaVersion == before->schemaVersion;
        for (std::size_t t = 0; same && t < before->tables.size(); ++t)
            same = SameChanges(before->tables[t], after->tables[t]);
        if (same) {
            m_stamp = before;
            // The order is that of kCatalogTables. The formats are not held here, so their table
            // is probed; a failed probe counts as having rows, which makes StillCurrent check the
            // table again.
            m_stamp->hadRows = {
                !m_groups.empty(), m_membershipCount > 0,
                !m_series.empty(), !m_displays.empty(),
                !m_fields.empty(), foundation::GuardedOr(true, [&] { return HasRows(database, tables::kFormats); })};
        }
    }
    return true;
}

// The pointer belongs to the catalog and is good until it is cleared or read again; the same holds
// for FindSeries and FindField.
const PortfolioCatalog::Group* PortfolioCatalog::FindGroup(long groupId) const
{
    const auto found = m_groups.find(groupId);
    return found == m_groups.end() ? nullptr : &found->second;
}

const PortfolioCatalog::Series* PortfolioCatalog::FindSeries(long dataId) const
{
    const auto found = m_series.find(dataId);
    return found == m_series.end() ? nullptr : &found->second;
}

const PortfolioCatalog::Field* PortfolioCatalog::FindField(long fieldId) const
{
    // Halving works because the fields are in ascending id order. The search stops at the first id
    // not below the wanted one, so the id still has to be compared.
    const auto found = std::lower_bound(m_fields.begin(), m_fields.end(), fieldId,
                                        [](const Field& field, long id) { return field.id < id; });
    return found == m_fields.end() || found->id != fieldId ? nullptr : &*found;
}

// An unknown group and a group without subgroups both give an empty list; FindGroup tells them
// apart.
const std::vector<long>& PortfolioCatalog::Subgroups(long groupId) const
{
    const auto found = m_subgroups.find(groupId);
    return found == m_subgroups.end() ? kNoIds : found->second;
}

const std::vector<long>& PortfolioCatalog::Members(long groupId) const
{
    const auto found = m_members.find(groupId);
    return found == m_members.end() ? kNoIds : found->second;
}

const std::vector<PortfolioCatalog::DisplayEntry>& PortfolioCatalog::Display(long groupId) const
{
    const auto found = m_displays.find(groupId);
    return found == m_displays.end() ? kNoDisplay : found->second;
}

long PortfolioCatalog::FindSeriesFieldId(long dataId, const std::string& name) const
{
    if (dataId <= 0 || name.empty())
        return 0;
    // A bracketed name that is not built in falls through to the ordinary search, so a stored
    // field may have such a name.
    if (foundation::IsInAngleBrackets(name)) {
        const long builtIn = CUDBDatabase::GetBuiltInFieldId(name);
        if (builtIn < 0) {
            // Ids -10, -11 and -12 become slots 0, 1 and 2, the series' own signal fields. Any
            // other built-in id, such as -5 (slot -5) or -13 (slot 3), is returned as it is.
            const long slot = -builtIn - 10;
            if (slot < 0 || slot > 2)
                return builtIn;
            const Series* series = FindSeries(dataId);
            // The series may still name a signal field that is no longer in the field list; that
            // gives 0, not a dangling id.
            return series && series->signalFields[slot] > 0 && FindField(series->signalFields[slot])
                       ? series->signalFields[slot]
                       : 0;
        }
    }
    const Field* field = m_seriesFields.Find(dataId, name, m_fields, true);
    return field ? field->id : 0;
}

long PortfolioCatalog::FindGroupFieldId(long groupId, const std::string& name) const
{
    if (groupId <= 0 || name.empty())
        return 0;
    if (foundation::IsInAngleBrackets(name)) {
        const long builtIn = CUDBDatabase::GetBuiltInFieldId(name);
        // A group has no signal fields of its own, so the signal columns keep their negative ids
        // here, unlike in FindSeriesFieldId.
        if (builtIn < 0)
            return builtIn;
    }
    const Field* field = m_groupFields.Find(groupId, name, m_fields, false);
    return field ? field->id : 0;
}

long PortfolioCatalog::FindFieldId(const std::string& name, long dataId, long groupId) const
{
    if (name.empty() || dataId < 0 || groupId < 0)
        return 0;
    // The series wins when both owners are given, and the group's fields are not tried if the name
    // is missing there. With both 0 the group look-up returns 0.
    if (dataId > 0)
        return FindSeriesFieldId(dataId, name);
    return FindGroupFieldId(groupId, name);
}

std::string PortfolioCatalog::Caption(long fieldId) const
{
    if (fieldId < 0) {
        const std::string name = CUDBDatabase::GetBuiltInFieldName(fieldId);
        // An unknown built-in id gives an empty caption, not a bare "<>".
        return name.empty() ? std::string() : "<" + name + ">";
    }
    const Field* field = FindField(fieldId);
    return field ? field->name : std::string();
}

} // namespace database
