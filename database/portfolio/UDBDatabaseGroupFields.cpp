// Group-defined fields and their instances in the series of the group tree: applying them (the data
// manager's passes), copying a definition down to the data, turning a group field into a
// placeholder, and moving a group within the tree.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/MessageService.h"
#include "foundation/ScopedPairs.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/KStringPtrList.h"

#include <thread>

using foundation::App;
using foundation::DateTime;
using foundation::DbValue;

namespace {

// Spreads the fields defined on a group to the series below it, and keeps both sides in step when
// a definition is copied, emptied or its group moves. One pass starts from a series and goes
// through the definitions of its groups; the other starts from a definition and goes through the
// series of its group. Both create an instance where the definition can apply and remove it where
// it cannot, then flag a changed series so that it is served again. The series pass, the copy and
// the move each run in a named savepoint that is kept only by reaching Finish(true).
const DateTime kZeroDate(0.0);

// Origin bits a copy onto a data series' field does not keep (placeholder, per-series
// optimisation, and the bit set elsewhere).
constexpr std::uint32_t kOriginDroppedOnSeriesCopy = kOriginPlaceholder | kOriginOwnInputs | kOriginBit1000000;
// Definition bits an existing instance takes over from its group field.
constexpr std::uint32_t kOriginInstanceDefinitionBits = kOriginNoDisabledInputs | kOriginOwnInputs;
// A placeholder group field names no primary output.
constexpr std::int32_t kNoPrimaryOutput = -1;

constexpr const char* kFieldIdColumn = "[Field ID]";
constexpr const char* kCopyDefinitionSavepoint = "udb_copy_field_definition";
constexpr const char* kMoveGroupSavepoint = "move_group";
constexpr const char* kApplyGroupFieldsSavepoint = "apply_group_fields";

// The kind of an instance made from a group field: no definition of its own, no format.
CUDBFieldTypeInfo instanceInfo(CUDBFieldTypeInfo info)
{
    // The passes tell a definition from an instance by kOriginHasInputs. An instance that kept the
    // bit would count as a definition, and the clean-up of stale instances would pass it over.
    info.originFlags &= ~static_cast<std::uint32_t>(kOriginHasInputs | kOriginPlaceholder);
    info.formatID = 0;
    return info;
}

// The rows of a settings table whose key column holds the id, in table order, as column name and
// value pairs.
using Row = std::vector<std::pair<std::string, DbValue>>;
// A missing table gives no rows. The rows are held in memory, so a caller can delete from or
// insert into the same table afterwards. Only the id is bound; the table and column names become
// part of the SQL text and must be constants or schema names.
std::vector<Row> readRows(CUDBDatabase& db, const std::string& table, const std::string& keyColumn, long id,
                          bool firstOnly)
{
    std::vector<Row> rows;
    if (!db.TableExists(table))
        return rows;
    CDaoRecordset set(&db);
    set.m_filter = keyColumn + " = ?";
    set.m_filterParams = {DbValue(id)};
    set.m_sort = "rowid";
    set.Open(kScan, "SELECT * FROM [" + table + "]");
    std::vector<std::string> names;
    set.GetFieldNames(names);
    for (; !set.IsEOF(); set.MoveNext()) {
        Row row;
        for (const std::string& name : names)
            row.emplace_back(name, set.GetFieldVariantByName(name));
        rows.push_back(std::move(row));
        if (firstOnly)
            break;
    }
    return rows;
}

// Adds the row; the column names come from the table's own schema and are checked all the same.
void insertRow(CUDBDatabase& db, const std::string& table, const Row& row)
{
    std::string names, marks;
    std::vector<DbValue> params;
    for (const auto& [name, value] : row) {
        // Brackets are taken off before the check and put back after it, so "[Field ID]" and
        // "Field ID" both end up as "[Field ID]". A name that fails the check drops its mark and
        // its value too, which keeps the three lists the same length.
        const std::string bare = name.size() > 2 && name.front() == '[' ? name.substr(1, name.size() - 2) : name;
        if (!foundation::daosql::IsValidName(bare))
            continue;
        names += (names.empty() ? "[" : ", [") + bare + "]";
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    db.Execute("INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")", params);
}

// The column must come in brackets, because its first and last characters are cut off to compare
// with bare names: "[Data ID]" also matches "Data ID". A column the row does not have is ignored,
// not added.
void setColumn(Row& row, const std::string& column, const DbValue& value)
{
    const std::string bare = column.substr(1, column.size() - 2);
    for (auto& [name, current] : row)
        if (name == bare || name == column)
            current = value;
}

// A null value and a column the row lacks both answer 0, so a caller cannot tell them apart and
// has to read 0 as "no id".
long columnLong(const Row& row, const std::string& column)
{
    const std::string bare = column.substr(1, column.size() - 2);
    for (const auto& [name, value] : row)
        if (name == bare || name == column)
            return value.IsNull() ? 0 : static_cast<long>(value.AsDouble());
    return 0;
}

} // namespace

// ---- group fields applied to series ----

bool CUDBDatabase::GroupHasFieldInstance(long groupId, const std::string& name)
{
    if (groupId < 1 || name.empty())
        return false;
    // The member ids are gathered first, so the recordset is closed before the look-ups below open
    // others.
    CIDList members;
    foundation::Guarded([&] {
        CUDBDataGroupsSet set(this);
        set.SetFilterId(CUDBDataGroupsSet::kGroupId, groupId);
        set.m_sort = "rowid";
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            members.push_back(set.m_dataId);
    });
    // The series that are direct members are asked for a field of that name; the child groups
    // after them are asked only for a field of their own, not for those of their series.
    for (long dataId : members)
        if (FindSeriesFieldId(dataId, name, true) != 0)
            return true;
    CIDList children;
    GetChildGroupIds(groupId, children, false);
    for (long child : children)
        if (FindGroupFieldId(child, name) != 0)
            return true;
    return false;
}

void CUDBDatabase::ApplyGroupFieldsToSeries(long dataId)
{
    if (dataId < 1)
        return;
    // The whole pass is one scope: refused for another program's hold, nothing of it is written
    // (the series stays flagged) and the series goes back in the data manager's line. The fields it
    // announces are held until it has committed (a column asked for before would find no row).
    const foundation::DataManagerSuspension heldNotices;
    // Optional, because opening the savepoint can throw and the object has to outlive the try
    // block. It is declared after heldNotices and so destroyed before it: the held notices are
    // released only once the savepoint has ended.
    std::optional<CDaoSavepoint> whole;
    try {
        whole.emplace(*this, kApplyGroupFieldsSavepoint);
    } catch (const CDaoException& e) {
        // Only a refusal that will pass is worth another try. Any other database error goes on to
        // the caller.
        if (!foundation::IsPassingRefusal(e))
            throw;
        App().QueueSeriesUpdate(dataId);
        return;
    }
    applyGroupFieldsToSeries(dataId);
    whole->Finish(true);
}

void CUDBDatabase::applyGroupFieldsToSeries(long dataId)
{
    // The flag is cleared first, not last: a pass that changes something flags the series again
    // further down, and clearing afterwards would wipe out that request. Without a row for the
    // series the pass ends here.
    const bool cleared = foundation::GuardedOr(false, [&] {
        CUDBDataSet data(this);
        data.SetFilterId(CUDBDataSet::kDataId, dataId);
        data.Open(kFirstRowEditable);
        if (data.IsEOF())
            return false;
        data.Edit();
        data.m_flags &= ~CUDBDataSet::kFlagGroupUpdatePending;
        data.Update();
        return true;
    });
    if (!cleared)
        return;

    // An instance is a live field of the series that is neither raw data nor a definition with
    // inputs of its own. Fields outside this test are never candidates for the stale clean-up.
    auto isInstance = [](const CUDBFieldsSet& set) {
        return set.m_pendingUpdateType != kPendingDelete && !(set.m_originFlags & (kOriginRawData | kOriginHasInputs));
    };
    // The instances present before anything is created. The clean-up deletes only from this list,
    // so a field that comes into being during the pass is not taken for a leftover.
    CIDList oldInstances;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.m_sort = "rowid";
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (isInstance(set))
                oldInstances.push_back(set.m_fieldID);
    });

    CIDList groups;
    GetSeriesGroupIds(dataId, groups, true);
    CIDList kept, rebuild;
    bool changed = false;
    for (long group : groups) {
        struct GroupField {
            long id;
            std::string name;
            CUDBFieldTypeInfo info;
        };
        // The definitions are collected before any is applied, because applying one adds and
        // deletes rows in the table being scanned here. Placeholders carry no kOriginHasInputs and
        // are left out.
        std::vector<GroupField> defined;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kGroupID, group);
            set.m_sort = "rowid";
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext()) {
                if (set.m_pendingUpdateType == kPendingDelete || !(set.m_originFlags & kOriginHasInputs))
                    continue;
                GroupField field{set.m_fieldID, set.m_name, {}};
                set.GetTypeInfo(field.info);
                defined.push_back(std::move(field));
            }
        });
        for (const GroupField& field : defined) {
            // Looked up anew for each definition, so when two groups define the same name, the
            // second finds the instance made for the first and creates no duplicate.
            const long existing = FindSeriesFieldId(dataId, field.name, true);
            if (CanApplyFieldTo(field.id, dataId, 0)) {
                long instance = existing;
                if (instance == 0) {
                    CUDBFieldTypeInfo info = instanceInfo(field.info);
                    instance = FindOrCreateSeriesField(dataId, field.name, kCreateField | kCreateAndAnnounce, info);
                    if (instance == 0)
                        continue;
                    // Only an instance created in this pass is queued for its dependencies, and
                    // only when its definition is a primary output. Instances that were already
                    // there are not rebuilt here.
                    if (field.info.originFlags & kOriginPrimaryOutput)
                        AddUniqueId(rebuild, instance);
                    changed = true;
                }
                AddUniqueId(kept, instance);
            } else if (existing != 0) {
                // The definition no longer fits this series, so its instance goes. That counts as
                // a change too, since other group fields may have used the instance as an input.
                DeleteField(existing, true, 0, true);
                changed = true;
            }
        }
    }
    // A new instance may complete the inputs of another group field: the data manager serves the
    // series again until a pass changes nothing.
    if (changed)
        FlagSeriesForGroupUpdate(dataId);

    // Stale means present before the pass, still an instance now, and claimed by no definition.
    // With 11 and 12 there before, 11 kept and 20 created, the kept list is 11 and 20 and only 12
    // is stale. A field 21 that appeared as a by-product is not in the old list and stays.
    CIDList stale;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.m_sort = "rowid";
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (isInstance(set) && !ContainsId(kept, set.m_fieldID) && ContainsId(oldInstances, set.m_fieldID))
                stale.push_back(set.m_fieldID);
    });
    // Deleting waits until the scan above has closed its recordset. The yield after each field
    // gives other threads a turn during a long clean-up.
    for (long field : stale) {
        DeleteField(field, true, 0, true);
        std::this_thread::yield();
    }
    // Dependencies come last, when the new instances exist and the stale ones are gone, so they
    // are built against the final set of fields.
    for (long instance : rebuild) {
        (void)RebuildFieldDependencies(instance, false);
        std::this_thread::yield();
    }
}

bool CUDBDatabase::ApplyGroupFieldToSeries(long fieldId)
{
    if (fieldId <= 0)
        return false;
    // The id may be that of an instance or of the definition itself; the work below uses the
    // definition. When that turns out to be no live group field with inputs, there is nothing to
    // apply and the answer is true. False is left for a bad id or a run that did not finish.
    const long def = GetDefinitionFieldId(fieldId, true, false);
    CUDBFieldTypeInfo defInfo;
    long defGroup = 0;
    const std::string name = GetFieldNameAndTypeInfo(def, defInfo, nullptr, &defGroup, true);
    if (name.empty() || defGroup == 0 || !(defInfo.originFlags & kOriginHasInputs))
        return true;
    const CUDBFieldTypeInfo info = instanceInfo(defInfo);
    CKStringPtrList inputNames;
    GetFieldInputNames(def, inputNames);
    CIDList series;
    GetGroupSeriesIds(defGroup, series, true);

    // The secondary outputs of the definition, in output order.
    struct Output {
        std::string name;
        CUDBFieldTypeInfo info;
    };
    std::vector<Output> outputs;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kPrimaryOutputFieldID, def);
        set.SetSortOrder(CUDBFieldsTable::kOutputFieldOrder);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            // The definition can name itself as its primary output and would then match this
            // filter. It is skipped because the loop over the series handles it separately from
            // the secondary outputs.
            if (set.m_pendingUpdateType == kPendingDelete || set.m_fieldID == def)
                continue;
            Output output{set.m_name, {}};
            set.GetTypeInfo(output.info);
            output.info = instanceInfo(output.info);
            outputs.push_back(std::move(output));
        }
    });

    auto& app = App();
    bool stopped = false;
    bool completed = true;
    long lastInstance = 0;
    for (long dataId : series) {
        // The data manager may be told to stop at any time, so this is asked before each series.
        // The series already served keep their changes, and the answer false tells the caller that
        // the rest is still to do.
        if (app.IsDataManagerStopped() || stopped) {
            completed = false;
            break;
        }
        bool changed = false;
        // The test is by name: the series must have a field for every input name of the
        // definition. Otherwise the instance and its secondary outputs are removed in the else
        // branch.
        if (AllFieldNamesExist(inputNames, dataId, 0)) {
            long instance = 0;
            foundation::Guarded([&] {
                CUDBFieldsSet set(this);
                set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kDataID, dataId);
                set.Open(kFirstRowEditable);
                if (set.IsEOF())
                    return;
                instance = set.m_fieldID;
                // Just the two definition bits are brought into line. If the definition has
                // kOriginOwnInputs and the instance has kOriginNoDisabledInputs, the first is set,
                // the second cleared, and the instance's other bits stay. Nothing is written when
                // both already agree.
                const std::uint32_t wanted = defInfo.originFlags & kOriginInstanceDefinitionBits;
                if ((set.m_originFlags & kOriginInstanceDefinitionBits) != wanted) {
                    set.Edit();
                    set.m_originFlags = (set.m_originFlags & ~kOriginInstanceDefinitionBits) | wanted;
                    set.Update();
                }
            });
            if (instance == 0) {
                // A new instance needs no such alignment, because instanceInfo leaves those two
                // bits as the definition has them.
                CUDBFieldTypeInfo created = info;
                instance = FindOrCreateSeriesField(dataId, name, kCreateField | kCreateAndAnnounce, created);
                changed = instance != 0;
            }
            foundation::Guarded([&] {
                for (const Output& output : outputs) {
                    if (FindSeriesFieldId(dataId, output.name, true) != 0)
                        continue;
                    CUDBFieldTypeInfo created = output.info;
                    if (FindOrCreateSeriesField(dataId, output.name, kCreateField | kCreateAndAnnounce, created))
                        changed = true;
                }
            });
            // The dependencies are rebuilt for an existing instance as well, since the definition
            // may have changed without any field being created. This alone does not flag the
            // series for another pass.
            if (instance != 0) {
                lastInstance = instance;
                // The series' data-trading settings reach a field only through a trading style of its
                // own, which a new instance does not have yet: nothing to store for it here.
                (void)RebuildFieldDependencies(instance, false);
            }
        } else {
            if (const long existing = FindSeriesFieldId(dataId, name, true)) {
                DeleteField(existing, true, 0, true);
                changed = true;
            }
            foundation::Guarded([&] {
                for (const Output& output : outputs)
                    if (const long existing = FindSeriesFieldId(dataId, output.name, true)) {
                        DeleteField(existing, true, 0, true);
                        changed = true;
                    }
            });
        }
        if (changed)
            FlagSeriesForGroupUpdate(dataId);
        // The definition can be deleted while the series are being served. Checking after each
        // series, not before, also catches a deletion during the last one, when the loop would not
        // come round again.
        if (!FieldExists(def, true))
            stopped = true;
    }
    if (stopped) {
        completed = false;
        // The definition was still there after the series before, so only the instance served last
        // can have been made after it disappeared. That one is taken away here.
        if (lastInstance != 0)
            DeleteField(lastInstance, true);
    }
    return completed;
}

// ---- copies of definitions ----

namespace {

// The settings tables of a copied definition. Inputs, training and components are replaced as a
// whole unless the target keeps settings of its own; the one-row-per-field tables (optimisation,
// genetic, optimal signal) take the source's row in place of the target's; usage types the target
// has stay its own. Throws on a failure: the caller's savepoint gives the copy back.
void copySettingsRows(CUDBDatabase& db, long sourceFieldId, long target, long sourceGroup, long targetData,
                      long targetGroup, bool keepOwnSettings)
{
    auto replaceRows = [&](const char* table, const std::string& key, bool firstOnly, bool keepTargets, auto&& adjust) {
        if (!db.TableExists(table))
            return;
        // The source rows are read before anything of the target is deleted. A target without rows
        // takes the source's even when it may keep its own; keepTargets only protects rows that
        // exist.
        const std::vector<Row> sourceRows = readRows(db, table, key, sourceFieldId, firstOnly);
        const bool targetHas = !readRows(db, table, key, target, true).empty();
        if (targetHas && keepTargets)
            return;
        // This also runs when the source has no rows, which leaves the target empty. The one-row
        // tables further down must not lose their row that way, so they are checked for a source
        // row before the call.
        if (targetHas)
            db.Execute("DELETE FROM [" + std::string(table) + "] WHERE " + key + " = ?", {DbValue(target)});
        for (Row row : sourceRows) {
            setColumn(row, key, DbValue(target));
            adjust(row);
            insertRow(db, table, row);
        }
    };
    auto noChange = [](Row&) {};
    // An input from the source's own group is swapped for the field of the same name at the
    // target. With source group 5, input 40 and a namesake 72 at the target, the copied row names
    // 72. Inputs from elsewhere, and those without a namesake, keep their id.
    replaceRows(tables::kFieldInputs, "[Primary Output Field ID]", false, keepOwnSettings, [&](Row& row) {
        const long input = columnLong(row, "[Input Field ID]");
        if (input == 0)
            return;
        long inputGroup = 0;
        db.GetFieldName(input, nullptr, &inputGroup);
        if (inputGroup != 0 && inputGroup == sourceGroup)
            if (const long mapped = db.FindSameNamedField(input, targetData, targetGroup))
                setColumn(row, "[Input Field ID]", DbValue(mapped));
    });
    replaceRows(tables::kFieldTraining, kFieldIdColumn, true, keepOwnSettings, noChange);
    replaceRows(tables::kFieldComponents, kFieldIdColumn, false, keepOwnSettings, noChange);
    // One row per field: the source's row takes the target's place; without one the target keeps
    // its own.
    for (const char* table : {tables::kFieldOptimization, tables::kFieldGenetic, tables::kFieldPerfect})
        if (!readRows(db, table, kFieldIdColumn, sourceFieldId, true).empty())
            replaceRows(table, kFieldIdColumn, false, false, noChange);

    if (!db.TableExists(tables::kTradingUsage))
        return;
    // Usage rows are merged by type. If the target has types 1 and 3 and the source 1 and 2, only
    // 2 is added. The target's rows are read once, before the loop, so source rows that share a
    // type with each other are all copied.
    const auto targetRows = readRows(db, tables::kTradingUsage, kFieldIdColumn, target, false);
    for (Row row : readRows(db, tables::kTradingUsage, kFieldIdColumn, sourceFieldId, false)) {
        const long type = columnLong(row, "[Type]");
        bool has = false;
        for (const Row& existing : targetRows)
            has = has || columnLong(existing, "[Type]") == type;
        if (has)
            continue;
        setColumn(row, kFieldIdColumn, DbValue(target));
        // The series and group ids in the row belong to the source's usage, so the copy starts
        // with neither.
        setColumn(row, "[Data ID]", DbValue(0L));
        setColumn(row, "[Group ID]", DbValue(0L));
        insertRow(db, tables::kTradingUsage, row);
    }
}

// After a copy onto a group: the instances in the group's series that took their definition from
// the source now take it from the group's own field.
void repointGroupInstances(CUDBDatabase& db, const std::string& name, long sourceFieldId, long target, long targetGroup)
{
    // Nothing is caught in here: a failure reaches the caller and undoes the copy as a whole. An
    // instance that takes its definition from some other field than the source is left alone.
    CIDList series;
    db.GetGroupSeriesIds(targetGroup, series, true);
    for (long dataId : series) {
        const long instance = db.FindSeriesFieldId(dataId, name, true);
        if (instance == 0)
            continue;
        CUDBFieldsSet set(&db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, instance);
        set.Open(kFirstRowEditable);
        if (set.IsEOF() || set.m_pendingUpdateType == kPendingDelete || set.m_definitionFieldID != sourceFieldId)
            continue;
        set.Edit();
        set.m_definitionFieldID = static_cast<std::int32_t>(target);
        set.Update();
    }
}

} // namespace

bool CUDBDatabase::CopyFieldDefinition(long sourceFieldId, long targetDataId, long targetGroupId)
{
    if (sourceFieldId < 1 || (targetDataId < 1 && targetGroupId < 1))
        return false;
    CUDBFieldTypeInfo info;
    long sourceGroup = 0;
    const std::string name = GetFieldNameAndTypeInfo(sourceFieldId, info, nullptr, &sourceGroup, true);
    if (name.empty())
        return false;
    // A series id wins when both targets are given, and the group id is then ignored.
    const bool toSeries = targetDataId > 0;
    const long targetData = toSeries ? targetDataId : 0;
    const long targetGroup = toSeries ? 0 : targetGroupId;
    // The target is found by name and must already exist; it is not created here. The source must
    // be a definition in its own right, with inputs and with itself as its definition field, so an
    // instance cannot be copied from.
    const long target = FindFieldId(name, targetData, targetGroup);
    if (!(info.originFlags & kOriginHasInputs) || info.definitionFieldID != sourceFieldId || target <= 0)
        return false;
    // Copying a field onto itself would delete its own settings before reading them.
    if (target == sourceFieldId)
        return false;

    // One unit: a copy that fails part of the way gives everything back and answers false, so the
    // target never holds half a definition.
    return foundation::GuardedOr(false, [&] {
        // The savepoint lives inside the guarded function, so leaving early or by an exception
        // ends it without Finish, before the answer false is given.
        CDaoSavepoint scope(*this, kCopyDefinitionSavepoint);
        CUDBFieldsSet source(this);
        source.SetFilterId(CUDBFieldsTable::kFieldID, sourceFieldId);
        source.Open(kFirstRowReadOnly);
        CUDBFieldsSet row(this);
        row.SetFilterId(CUDBFieldsTable::kFieldID, target);
        row.Open(kFirstRowEditable);
        if (source.IsEOF() || row.IsEOF() || source.m_pendingUpdateType == kPendingDelete ||
            row.m_pendingUpdateType == kPendingDelete)
            return false;
        row.Edit();
        row.m_originFlags = source.m_originFlags;
        row.m_type = source.m_type;
        row.m_functionDefID = source.m_functionDefID;
        row.m_formatID = source.m_formatID;
        row.m_primaryOutputFieldID = source.m_primaryOutputFieldID;
        row.m_outputFieldOrder = source.m_outputFieldOrder;
        row.m_indexOffset = source.m_indexOffset;
        // The target becomes its own definition. Taking over the source's value would leave it an
        // instance of the source.
        row.m_definitionFieldID = row.m_fieldID;
        if (toSeries)
            row.m_originFlags &= ~kOriginDroppedOnSeriesCopy;
        // The id just copied still points at the source's side. If source 40 names itself as
        // primary output and its namesake at the target is 72, the row ends up naming 72. Without
        // a namesake the source's id stays.
        if (row.m_primaryOutputFieldID != 0)
            if (const long mapped = FindSameNamedField(row.m_primaryOutputFieldID, targetData, targetGroup))
                row.m_primaryOutputFieldID = static_cast<std::int32_t>(mapped);
        row.Update();
        // Both recordsets are closed before the steps below, which write to the settings tables
        // and to this fields table again.
        source.Close();
        row.Close();
        copySettingsRows(*this, sourceFieldId, target, sourceGroup, targetData, targetGroup,
                         (info.originFlags & kOriginOwnInputs) != 0);
        if (!toSeries)
            repointGroupInstances(*this, name, sourceFieldId, target, targetGroup);
        scope.Finish(true);
        return true;
    });
}

void CUDBDatabase::FindInheritedGroupFields(long fromGroupId, long toGroupId, const CIDList& seriesIds, long groupId,
                                            CIDList& result)
{
    // The groups walked, so that a loop in a damaged tree ends.
    CIDList walked;
    // Climbs from the old group and collects definitions until it meets a group that is also above
    // the new place. With 1 over 2 over 3, and 4 under 1, going from 3 to 4 collects the fields of
    // 3 and 2 and stops at 1, whose fields still apply.
    for (long from = fromGroupId; from >= 1 && toGroupId >= 1 && !ContainsId(walked, from);) {
        walked.push_back(from);
        // Data that stay below the group keep its fields.
        CIDList ancestors{toGroupId};
        AddAncestorGroupIds(toGroupId, ancestors);
        if (ContainsId(ancestors, from))
            return;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kGroupID, from);
            set.m_sort = "rowid";
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext()) {
                if (set.m_pendingUpdateType == kPendingDelete || !(set.m_originFlags & kOriginHasInputs))
                    continue;
                // With a list of series, a definition counts if at least one of them has a field
                // of that name. Without one, the given group must have it, and with neither every
                // definition counts. Matches are appended; what result already holds is kept.
                bool listed = true;
                if (!seriesIds.empty()) {
                    listed = false;
                    for (auto it = seriesIds.begin(); !listed && it != seriesIds.end(); ++it)
                        listed = FindSeriesFieldId(*it, set.m_name, true) > 0;
                } else if (groupId != 0) {
                    listed = FindGroupFieldId(groupId, set.m_name) > 0;
                }
                if (listed)
                    result.push_back(set.m_fieldID);
            }
        });
        const long parent = GetParentGroupId(from);
        if (parent == toGroupId)
            return;
        from = parent;
    }
}

bool CUDBDatabase::MakeGroupFieldPlaceholder(long fieldId)
{
    if (fieldId <= 0)
        return false;
    CUDBFieldTypeInfo info;
    long dataId = 0, groupId = 0;
    GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, true);
    // Only a definition that belongs to a group can become a placeholder. Fields of a series,
    // instances and existing placeholders are refused, and so is an id for which no field is
    // found.
    if (!(info.originFlags & kOriginHasInputs) || dataId != 0 || groupId == 0)
        return false;
    // From here on the passes no longer see a definition in this row. Unless another group defines
    // the same name, its instances are claimed by none and become stale at the next pass over each
    // series.
    info.originFlags = (info.originFlags & ~static_cast<std::uint32_t>(kOriginHasInputs)) | kOriginPlaceholder;
    info.formatID = 0;
    info.indexOffset = 0;
    info.definitionFieldID = 0;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowEditable);
        if (set.IsEOF() || set.m_pendingUpdateType == kPendingDelete)
            return;
        set.Edit();
        set.SetTypeInfo(info, true);
        set.m_functionDefID = 0;
        set.m_primaryOutputFieldID = kNoPrimaryOutput;
        set.m_outputFieldOrder = 0;
        set.Update();
    });
    DeleteFieldSettingsRows(fieldId);
    return true;
}

// ---- moving a group ----

foundation::WriteOutcome CUDBDatabase::MoveGroup(long groupId, long newParentId, short newOrder)
{
    if (groupId <= 0 || newParentId <= 0 || newOrder <= 0)
        return {};
    // A group under itself or its own descendant would cut its subtree off the tree.
    CIDList ancestors{newParentId};
    // The list starts with the new parent itself, so the test below also refuses to put a group
    // directly under itself.
    AddAncestorGroupIds(newParentId, ancestors);
    if (ContainsId(ancestors, groupId))
        return {};

    const foundation::UpdateScope update("MoveG");
    // The new place, the renumbered siblings and the group fields it gains and loses go together,
    // or the group stays where it was.
    std::optional<CDaoSavepoint> whole;
    try {
        whole.emplace(*this, kMoveGroupSavepoint);
    } catch (const CDaoException& e) {
        // An empty reason means the error is not a refused write, and it is thrown on. For a
        // refusal the user gets a message and the caller gets the reason; no row has been touched
        // yet.
        const std::string refusal = foundation::WriteRefusalReason(e);
        if (refusal.empty())
            throw;
        App().AddMessage(foundation::kSourceDelete,
                         "The \"" + GetSeriesOrGroupName(0, groupId, false, false) +
                             "\" group could not be moved: " + refusal + ". Nothing was changed.",
                         foundation::kMessageWarning);
        return {false, refusal};
    }
    long oldParent = 0;
    short oldOrder = 0;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF()) {
            oldParent = set.m_parentID;
            oldOrder = set.m_order;
        }
    });
    // Applies the change to every child of the parent, row by row.
    auto renumber = [&](long parent, auto&& change) {
        // The callback gets a child's id and order and answers its new order. Rows whose order
        // stays the same are not written.
        foundation::Guarded([&] {
            CUDBGroupsSet set(this);
            set.SetFilterId(CUDBGroupsTable::kParentID, parent);
            set.Open(kDaoForwardOnly);
            for (; !set.IsEOF(); set.MoveNext()) {
                const short order = change(set.m_groupID, set.m_order);
                if (order != set.m_order) {
                    set.Edit();
                    set.m_order = order;
                    set.Update();
                }
            }
        });
    };

    if (oldParent != newParentId) {
        // Opens a gap at the new place before the group arrives, as its own row would be shifted
        // otherwise. With siblings 1, 2, 3 and a new order of 2 they become 1, 3, 4, and the group
        // takes 2.
        renumber(newParentId, [&](long, short order) { return order >= newOrder ? short(order + 1) : order; });
        foundation::Guarded([&] {
            CUDBGroupsSet set(this);
            set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
            set.Open(kFirstRowEditable);
            if (set.IsEOF())
                return;
            set.Edit();
            set.m_order = newOrder;
            set.m_parentID = static_cast<std::int32_t>(newParentId);
            set.Update();
        });
        // Closes the gap the group left, after it has gone: 1, 3, 4 become 1, 2, 3 when it had
        // order 2. An old order of 0 means it held no numbered place, so there is nothing to
        // close.
        if (oldOrder != 0)
            renumber(oldParent, [&](long, short order) { return order > oldOrder ? short(order - 1) : order; });
        UpdateGroupDateRange(oldParent, 0, 0, false, kZeroDate);
        UpdateGroupDateRange(newParentId, 0, groupId, false, kZeroDate);
        CreateGroupFieldsFrom(0, groupId, newParentId);
        DeleteGroupFieldInstances(0, groupId, oldParent);
        // The groups above these series have changed, so each is flagged for the pass that applies
        // group fields.
        CIDList series;
        GetGroupSeriesIds(groupId, series, true);
        for (long dataId : series)
            FlagSeriesForGroupUpdate(dataId);
        Announce({.groupId = oldParent, .flags = kChangeGroupAdded});
        Announce({.groupId = newParentId, .flags = kChangeGroupAdded});
    } else if (newOrder != oldOrder) {
        // The new order names the place before which the group goes, counted with the group still
        // in the list. For A, B, C, D, moving A from 1 to 3 gives A 2 and B 1, so B, A, C, D;
        // moving D from 4 to 2 gives D 2, B 3 and C 4. Moving A from 1 to 2 changes nothing.
        renumber(newParentId, [&](long child, short order) -> short {
            if (child == groupId)
                return oldOrder < newOrder ? short(newOrder - 1) : newOrder;
            if (oldOrder == 0)
                return short(order + 1);
            if (newOrder > oldOrder && order > oldOrder && order < newOrder)
                return short(order - 1);
            if (newOrder < oldOrder && order >= newOrder && order < oldOrder)
                return short(order + 1);
            return order;
        });
        Announce({.groupId = newParentId, .flags = kChangeGroupAdded});
    }
    whole->Finish(true);
    return {true, {}};
}
