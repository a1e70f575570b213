/*
 * Reads the portfolio's groups, memberships, series, display columns and fields into memory and
 * then answers lookups from maps, without further queries. Load clears the old content and runs
 * its reads in a row, skipping the rest once one has failed, so it ends either complete or empty.
 * Lookups by id give null or a shared empty list when nothing is found; lookups by name give 0, a
 * positive stored field id or a negative built-in id. Pointers and references handed out lead into
 * the maps and end with the next Load or Clear.
 */
#include "views/panes/portfolio/PortfolioCatalog.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace views {

namespace {

// Runs the select and hands every row to each; false when it could not be read. The rows go
// straight from the statement: thousands of fields are read without a value object per cell.
template <typename Each> bool ReadRows(CUDBDatabase& database, const std::string& select, Each&& each)
{
    // The statement and the callback both run inside the guard, so a failure in either gives
    // false. Rows handed over before the failure stay in the caller's maps, which is why Load
    // clears everything afterwards.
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

// Lookups that return a reference give these when an id has no entry, so callers can loop without
// a null check.
const std::vector<long> kNoIds;
const std::vector<PortfolioCatalog::DisplayEntry> kNoDisplay;

} // namespace

std::size_t PortfolioCatalog::NameKeyHash::operator()(const NameKey& key) const
{
    // The owner id is mixed in so that one field name used by many series spreads out: a name hash
    // of 7 gives 220 for owner 3 and 221 for owner 4.
    return std::hash<std::string>()(key.second) * 31u + static_cast<std::size_t>(key.first);
}

void PortfolioCatalog::Clear()
{
    *this = PortfolioCatalog();
}

bool PortfolioCatalog::Load(CUDBDatabase& database)
{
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
    // A group that is its own parent is left out, or the tree's recursion over subgroups would
    // never end.
    for (const auto& [id, group] : m_groups)
        if (id != group.parentId)
            m_subgroups[group.parentId].push_back(id);
    for (auto& [parent, ids] : m_subgroups)
        std::stable_sort(ids.begin(), ids.end(), [this](long a, long b) {
            // Equal order numbers fall back to the lower id, so the result is the same on every
            // load.
            const int oa = m_groups[a].order, ob = m_groups[b].order;
            return oa != ob ? oa < ob : a < b;
        });

    ok = ok && ReadRows(database,
                        "SELECT [Group ID], [Data ID] FROM [Data Groups] ORDER BY [Group ID], [Last Sort Order], "
                        "_rowid_",
                        [&](const platform::SqliteStatement& set) {
                            // The query's order becomes the order of the series rows in the tree.
                            // The counter takes every membership row, also one whose series is
                            // missing; the rebuild uses it as the length of its progress display.
                            m_members[Int(set, 0)].push_back(Int(set, 1));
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
                            Field field;
                            const long id = Int(set, 0);
                            field.dataId = Int(set, 1);
                            field.groupId = Int(set, 2);
                            field.name = Text(set, 3);
                            field.type = static_cast<short>(Int(set, 4));
                            // Read at 64 bits and cut to 32 unsigned ones, so a set top bit
                            // survives: a stored -2147483648 becomes 0x80000000.
                            field.originFlags = static_cast<std::uint32_t>(set.ColumnInt64(5));
                            field.processingType = static_cast<short>(Int(set, 6));
                            field.pendingUpdateType = static_cast<short>(Int(set, 7));
                            field.priorityFlags = static_cast<std::uint32_t>(set.ColumnInt64(8));
                            // A field pending deletion may share its name with the one that replaced it.
                            if (field.pendingUpdateType != kPendingDelete) {
                                // Names are indexed in lower case, under the series if there is
                                // one and otherwise under the group. The first entry stays and
                                // rows come by rising id, so the lowest id wins among equal names.
                                // This has to precede the move below, which takes the name away.
                                if (field.dataId > 0)
                                    m_seriesFields.try_emplace({field.dataId, foundation::Lower(field.name)}, id);
                                else if (field.groupId > 0)
                                    m_groupFields.try_emplace({field.groupId, foundation::Lower(field.name)}, id);
                            }
                            m_fields[id] = std::move(field);
                        });
    if (!ok)
        Clear();
    return ok;
}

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
    const auto found = m_fields.find(fieldId);
    return found == m_fields.end() ? nullptr : &found->second;
}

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
    // A bracketed name that is not a built-in one falls through to the ordinary lookup with its
    // brackets on.
    if (foundation::IsInAngleBrackets(name)) {
        const long builtIn = CUDBDatabase::GetBuiltInFieldId(name);
        if (builtIn < 0) {
            // Built-in ids -10 to -12 stand for the series' own signal fields: -11 gives slot 1
            // and so signalFields[1]. Other negative ids go back unchanged, and a slot that is
            // unset or names a missing field gives 0.
            const long slot = -builtIn - 10;
            if (slot < 0 || slot > 2)
                return builtIn;
            const Series* series = FindSeries(dataId);
            return series && series->signalFields[slot] > 0 && FindField(series->signalFields[slot])
                       ? series->signalFields[slot]
                       : 0;
        }
    }
    const auto found = m_seriesFields.find({dataId, foundation::Lower(name)});
    return found == m_seriesFields.end() ? 0 : found->second;
}

long PortfolioCatalog::FindGroupFieldId(long groupId, const std::string& name) const
{
    if (groupId <= 0 || name.empty())
        return 0;
    if (foundation::IsInAngleBrackets(name)) {
        // Signal names stay negative here, since signal fields are recorded per series only.
        const long builtIn = CUDBDatabase::GetBuiltInFieldId(name);
        if (builtIn < 0)
            return builtIn;
    }
    const auto found = m_groupFields.find({groupId, foundation::Lower(name)});
    return found == m_groupFields.end() ? 0 : found->second;
}

long PortfolioCatalog::FindFieldId(const std::string& name, long dataId, long groupId) const
{
    if (name.empty() || dataId < 0 || groupId < 0)
        return 0;
    // The series wins when both ids are given; with both 0 the group lookup answers 0.
    if (dataId > 0)
        return FindSeriesFieldId(dataId, name);
    return FindGroupFieldId(groupId, name);
}

std::string PortfolioCatalog::Caption(long fieldId) const
{
    if (fieldId < 0) {
        const std::string name = CUDBDatabase::GetBuiltInFieldName(fieldId);
        // The brackets let the name lookups recognise the caption again, which the tree needs when
        // a subgroup inherits a column by its caption.
        return name.empty() ? std::string() : "<" + name + ">";
    }
    const Field* field = FindField(fieldId);
    return field ? field->name : std::string();
}

} // namespace views
