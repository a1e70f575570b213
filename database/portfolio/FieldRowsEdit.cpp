/*
 * Copies a stored field by reading the rows of its definition into memory and inserting them again
 * under new ids. Load finds the primary output and gathers everything that hangs on it, CopyTo
 * clones that snapshot for another target, and Save on the clone writes it through SaveCopy. The
 * snapshot keeps the old ids, so SaveCopy inserts the field rows first, notes which new id
 * replaces which old one, and then redirects the references in the dependent rows. When writing
 * fails, it deletes rows by the new field ids noted so far and returns false.
 */
#include "database/portfolio/FieldRowsEdit.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <set>

using foundation::DbValue;

namespace database {

namespace {

// The per-field settings tables a copy carries, each keyed by "[Field ID]".
constexpr const char* kSettingsTables[] = {
    tables::kFieldTraining,       tables::kFieldGenetic,      tables::kFieldComponents,
    tables::kFieldPerfect,        tables::kFieldOptimization, tables::kFieldOptimizationRange,
    tables::kFieldPostprocessing, tables::kDataTrading,       tables::kTradingUsage,
};

// Column names as the rows hold them (no brackets).
constexpr const char* kFieldId = "Field ID";
constexpr const char* kDataId = "Data ID";
constexpr const char* kGroupId = "Group ID";
constexpr const char* kName = "Name";
constexpr const char* kOriginFlags = "Origin Flags";
constexpr const char* kPrimaryOutputFieldId = "Primary Output Field ID";
constexpr const char* kDefinitionFieldId = "Definition Field ID";
constexpr const char* kPendingUpdateType = "Pending Update Type";
constexpr const char* kTradingStyleId = "Trading Style ID";
constexpr const char* kParentFieldId = "Parent Field ID";
// The work state of a field, which a new copy starts without.
constexpr const char* kStateColumns[] = {"Pending Update Name", "Processing Start Date", "Processing End Date",
                                         "Last Processed Date"};
// These are reset to 0 where the columns above are reset to null.
constexpr const char* kZeroStateColumns[] = {"Priority Flags", "Processing Type", "Pending Update Type"};

// Column names here come from the table's own schema as the file holds it: they go through the
// one bracket quoting, so that a stored name cannot close its brackets early.
std::string bracketed(const std::string& name)
{
    return kdb::Bracketed(name);
}

// The pointer leads into the row itself, so it must not be used after cells are added to or erased
// from the row.
DbValue* find(FieldRowsEdit::Row& row, const std::string& column)
{
    for (auto& [name, value] : row)
        if (name == column)
            return &value;
    return nullptr;
}

long idOf(const FieldRowsEdit::Row& row, const std::string& column)
{
    // A missing column, a null and a stored 0 all give 0, so callers can test for "no reference"
    // in one way, even on tables that lack the column.
    for (const auto& [name, value] : row)
        if (name == column)
            return value.HasValue() ? static_cast<long>(value.AsInt()) : 0;
    return 0;
}

void set(FieldRowsEdit::Row& row, const std::string& column, const DbValue& value)
{
    // A column the row lacks is skipped, not added. That lets the same rewriting run over tables
    // with different columns without naming one that the INSERT would then fail on.
    if (DbValue* cell = find(row, column))
        *cell = value;
}

// The rows of the table where the column holds the id, in table order, without the columns to
// leave out (the key a new row gets numbered by). Nothing when the table does not exist. Throws.
std::vector<FieldRowsEdit::Row> readRows(CUDBDatabase& db, const char* table, const char* column, long id,
                                         const std::string& omit = {}, const std::string& sort = "rowid")
{
    std::vector<FieldRowsEdit::Row> rows;
    if (!db.TableExists(table))
        return rows;
    CDaoRecordset set(&db);
    set.m_filter = bracketed(column) + " = ?";
    set.m_filterParams = {DbValue(id)};
    // The sort text goes in as given, unlike the table and filter column, which are bracketed
    // here. A caller must therefore bracket names with spaces itself, as Load does for the output
    // order.
    set.m_sort = sort;
    set.Open(kDaoForwardOnly | kDaoReadOnly, "SELECT * FROM " + bracketed(table));
    std::vector<std::string> names;
    set.GetFieldNames(names);
    for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
        FieldRowsEdit::Row row;
        // The position in the name list is also the index of the value, so an omitted column has
        // to be skipped here and not removed from the list beforehand.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] != omit)
                row.emplace_back(names[i], set.GetFieldVariantByIndex(static_cast<int>(i)));
        rows.push_back(std::move(row));
    }
    set.Close();
    return rows;
}

// The column names come from the table's own schema, the values are bound. Throws.
void insertRow(CUDBDatabase& db, const char* table, const FieldRowsEdit::Row& row)
{
    std::string columns;
    std::string marks;
    std::vector<DbValue> values;
    // Names, marks and values grow in step, so the nth mark is bound to the nth column: cells A
    // and B give "[A], [B]" and "?, ?".
    for (const auto& [name, value] : row) {
        columns += (columns.empty() ? "" : ", ") + bracketed(name);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    db.Execute("INSERT INTO " + bracketed(table) + " (" + columns + ") VALUES (" + marks + ")", values);
}

// The highest id of the table's key: the row just added. Throws.
long lastId(CUDBDatabase& db, const char* table, const char* column)
{
    CDaoRecordset set(&db);
    set.Open(kDaoForwardOnly | kDaoReadOnly, "SELECT MAX(" + bracketed(column) + ") FROM " + bracketed(table));
    long id = 0;
    if (set.IsOpen() && !set.IsEOF()) {
        // MAX over an empty table still returns one row, holding null, which becomes 0 here. The
        // call has to follow its insert directly, before another row is added to the table.
        const DbValue value = set.GetFieldVariantByIndex(0);
        id = value.HasValue() ? static_cast<long>(value.AsInt()) : 0;
    }
    set.Close();
    return id;
}

} // namespace

bool FieldRowsEdit::Load(CUDBDatabase& db, long fieldId)
{
    // Everything from an earlier Load is dropped first, so the same object can be loaded again and
    // stops being a copy.
    m_outputs.clear();
    m_inputs.clear();
    m_isCopy = false;
    m_savedPrimary = 0;
    const bool read = foundation::GuardedOr(false, [&] {
        // The requested field is read on its own first, because it may be a secondary output. A
        // field already waiting for deletion is refused.
        auto own = readRows(db, tables::kFields, "Field ID", fieldId);
        if (own.empty() || idOf(own.front(), kPendingUpdateType) == kPendingDelete)
            return false;
        const auto origin = static_cast<std::uint32_t>(idOf(own.front(), kOriginFlags));
        long primary = idOf(own.front(), kPrimaryOutputFieldId);
        // A field that is marked as primary output or raw data, or names no primary, is its own
        // primary. Otherwise the whole definition is loaded from the primary: asking for field 42
        // whose primary is 40 loads 40 and all its live outputs.
        if ((origin & (kOriginPrimaryOutput | kOriginRawData)) || primary <= 0)
            primary = fieldId;
        auto rows = readRows(db, tables::kFields, "Field ID", primary);
        if (rows.empty())
            return false;
        for (auto& row :
             readRows(db, tables::kFields, "Primary Output Field ID", primary, {}, "[Output Field Order], [Field ID]"))
            if (idOf(row, kFieldId) != primary && idOf(row, kPendingUpdateType) != kPendingDelete)
                rows.push_back(std::move(row));
        m_dataId = idOf(rows.front(), kDataId);
        m_groupId = idOf(rows.front(), kGroupId);
        for (auto& row : rows) {
            Output output;
            // The id is taken before the row is moved away, since the settings and styles below
            // are looked up by it.
            output.fieldId = idOf(row, kFieldId);
            output.row = std::move(row);
            for (const char* table : kSettingsTables)
                output.settings.emplace_back(table, readRows(db, table, "Field ID", output.fieldId));
            for (auto& style : readRows(db, tables::kTradingStyles, kParentFieldId, output.fieldId)) {
                // Read before the style row is moved, for the same reason: the two lists below
                // need the id.
                const long styleId = idOf(style, kTradingStyleId);
                StyleRows styleRows;
                styleRows.fields = readRows(db, tables::kTradingFields, kTradingStyleId, styleId);
                styleRows.fitness = readRows(db, tables::kTradingFitness, kTradingStyleId, styleId);
                styleRows.style = std::move(style);
                output.styles.push_back(std::move(styleRows));
            }
            m_outputs.push_back(std::move(output));
        }
        // Inputs are stored once per definition, under the primary output, and not per output.
        m_inputs = readRows(db, tables::kFieldInputs, "Primary Output Field ID", primary);
        return true;
    });
    // Nothing half-read stays (the early answers come before any output is kept).
    if (!read)
        m_outputs.clear();
    return read;
}

std::unique_ptr<FieldEditModel> FieldRowsEdit::CopyTo(long dataId, long groupId, long fieldId) const
{
    (void)fieldId;
    // The clone still carries the source's field ids, which SaveCopy needs as keys for redirecting
    // references.
    auto copy = std::make_unique<FieldRowsEdit>(*this);
    copy->m_dataId = dataId;
    // A target is a series or a group, never both: data id 5 with group id 9 is kept as series 5,
    // group 0.
    copy->m_groupId = dataId != 0 ? 0 : groupId;
    copy->m_isCopy = true;
    copy->m_savedPrimary = 0;
    return copy;
}

int FieldRowsEdit::GetFieldCountOnData(CUDBDatabase& db)
{
    const int count = db.CountSeriesFields(m_dataId, m_dataId != 0 ? 0 : m_groupId);
    // A loaded edit's outputs are already among the stored fields, so they are taken off: 10
    // fields with 3 own outputs give 7. A copy's outputs are not subtracted, as they are not
    // stored before Save.
    return m_isCopy ? count : std::max(0, count - GetOutputCount());
}

long FieldRowsEdit::GetPrimaryOutputFieldID() const
{
    // A copy's outputs hold the ids of the source fields, so the answer comes from the last
    // successful save and is 0 until then.
    if (m_isCopy)
        return m_savedPrimary;
    return m_outputs.empty() ? 0 : m_outputs.front().fieldId;
}

bool FieldRowsEdit::Save(foundation::TaskHandle task, int options, CUDBDatabase& db)
{
    (void)options;
    // Only a copy makes new rows; an edit saved as loaded changes nothing.
    const bool saved = !m_isCopy || SaveCopy(db);
    // Progress advances by one step whether or not the save worked, so a failed field does not
    // hold the task's count back.
    foundation::App().AdvanceTaskProgress(task, 1);
    return saved;
}

bool FieldRowsEdit::SaveCopy(CUDBDatabase& db)
{
    // Past this check there is at least one output, which the later uses of the first output and
    // first new id rely on.
    if (m_outputs.empty() || (m_dataId <= 0 && m_groupId <= 0))
        return false;
    std::map<long, long> newIds; // old field id -> new
    // Declared outside the guarded block so that the cleanup can see which fields were added
    // before a failure.
    std::vector<long> added;
    const bool copied = foundation::Guarded([&] {
        // The outputs' rows, each under a name the target does not have yet.
        std::set<std::string> taken;
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            Row row = m_outputs[i].row;
            const DbValue* stored = find(row, kName);
            const std::string base = foundation::StripNameNumber(stored ? stored->AsText() : std::string());
            std::string name = base;
            // Both the target's fields and the names given earlier in this copy are checked. With
            // base "RSI", and "RSI" and "RSI #2" taken, the result is "RSI #3".
            for (int n = 2; db.FindFieldId(name, m_dataId, m_groupId) != 0 || taken.count(name); ++n)
                name = base + " #" + std::to_string(n);
            taken.insert(name);
            // Without its old key the row is numbered by the table; keeping it would clash with
            // the source row.
            row.erase(std::remove_if(row.begin(), row.end(), [](const auto& cell) { return cell.first == kFieldId; }),
                      row.end());
            set(row, kName, DbValue(name));
            set(row, kDataId, DbValue(m_dataId));
            set(row, kGroupId, DbValue(m_dataId != 0 ? 0L : m_groupId));
            for (const char* column : kStateColumns)
                set(row, column, DbValue::Null());
            for (const char* column : kZeroStateColumns)
                set(row, column, DbValue(0L));
            // The primary is copied first, so its new id is known for each later output. The
            // primary's own reference has to wait for the second pass, because its id does not
            // exist before its insert.
            if (i > 0)
                set(row, kPrimaryOutputFieldId, DbValue(newIds.at(m_outputs.front().fieldId)));
            insertRow(db, tables::kFields, row);
            // The name was just made unique on this target, so looking it up gives the id of the
            // new row.
            const long id = db.FindFieldId(name, m_dataId, m_groupId);
            if (id <= 0)
                throw CDaoException(0, "The copied field could not be found again.");
            newIds[m_outputs[i].fieldId] = id;
            added.push_back(id);
        }
        // Every output has its new row from here on: added[i] is the copy of m_outputs[i].
        assert(added.size() == m_outputs.size());
        // References among the outputs follow them to the copy.
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            for (const char* column : {kPrimaryOutputFieldId, kDefinitionFieldId}) {
                // If outputs 40 and 42 became 90 and 91, a definition id of 40 turns into 90. An
                // id outside the copied outputs is not in the map and stays, so the copy goes on
                // using that definition.
                const auto it = newIds.find(idOf(m_outputs[i].row, column));
                if (it != newIds.end())
                    db.Execute("UPDATE [Fields] SET " + bracketed(column) + " = ? WHERE [Field ID] = ?",
                               {DbValue(it->second), DbValue(added[i])});
            }
        }
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            const Output& output = m_outputs[i];
            // Filled before this output's settings are written, because those rows may name the
            // styles copied here.
            std::map<long, long> newStyles;
            for (const StyleRows& style : output.styles) {
                Row row = style.style;
                const long oldStyle = idOf(row, kTradingStyleId);
                row.erase(std::remove_if(row.begin(), row.end(),
                                         [](const auto& cell) { return cell.first == kTradingStyleId; }),
                          row.end());
                set(row, kParentFieldId, DbValue(added[i]));
                insertRow(db, tables::kTradingStyles, row);
                // Must be read before the next style is inserted, since it is found as the highest
                // id.
                const long styleId = lastId(db, tables::kTradingStyles, "Trading Style ID");
                newStyles[oldStyle] = styleId;
                for (const auto* list : {&style.fields, &style.fitness})
                    for (Row entry : *list) {
                        set(entry, kTradingStyleId, DbValue(styleId));
                        // An entry that refers to one of the copied outputs follows it to the
                        // copy; a reference to another field stays as it was.
                        if (const auto it = newIds.find(idOf(entry, kFieldId)); it != newIds.end())
                            set(entry, kFieldId, DbValue(it->second));
                        // The address of the list tells which of the two tables the entry came
                        // from.
                        insertRow(db, list == &style.fields ? tables::kTradingFields : tables::kTradingFitness, entry);
                    }
            }
            for (const auto& [table, rows] : output.settings)
                for (Row row : rows) {
                    set(row, kFieldId, DbValue(added[i]));
                    // Only styles private to this output have new ids. A setting that names
                    // another style keeps its id and so shares that style with the source.
                    if (const auto it = newStyles.find(idOf(row, kTradingStyleId)); it != newStyles.end())
                        set(row, kTradingStyleId, DbValue(it->second));
                    if (find(row, kDataId) && idOf(row, kDataId) != 0)
                        set(row, kDataId, DbValue(m_dataId));
                    if (find(row, kGroupId) && idOf(row, kGroupId) != 0)
                        set(row, kGroupId, DbValue(m_groupId));
                    insertRow(db, table, row);
                }
        }
        for (Row row : m_inputs) {
            set(row, kPrimaryOutputFieldId, DbValue(added.front()));
            insertRow(db, tables::kFieldInputs, row);
        }
        // The new fields wait for their column or their instances, the primary output for its
        // first processing.
        for (size_t i = 0; i < added.size(); ++i) {
            CUDBFieldsSet set(&db);
            set.SetFilterId(CUDBFieldsTable::kFieldID, added[i]);
            // The row is read back through its recordset so that the pending state is set by that
            // class's own methods, on top of the values just stored.
            set.Open();
            if (set.IsEOF())
                continue;
            set.Edit();
            set.MarkAdded();
            set.MarkGroupUpdate();
            // Training is requested only for the primary output on a series; a copy placed in a
            // group, or raw data, does not ask for it here.
            if (i == 0 && set.m_dataID != 0 && !(set.m_originFlags & kOriginRawData))
                set.RaiseProcessingType(kProcessTrain);
            set.Update();
            // Notifying and queueing come after Update, when the row already holds its pending
            // state.
            set.NotifyPendingUpdate();
            if (i == 0)
                set.QueueProcessing(false);
            set.Close();
        }
    });
    if (!copied) {
        // A copy is made whole or not at all: what was written of it goes again.
        for (long id : added) {
            db.DeleteWhere(tables::kFields, CUDBFieldsTable::kFieldID, DbValue(id));
            db.DeleteWhere(tables::kFieldInputs, CUDBFieldsTable::kPrimaryOutputFieldID, DbValue(id));
            for (const char* table : kSettingsTables)
                if (db.TableExists(table))
                    db.DeleteWhere(table, CUDBFieldsTable::kFieldID, DbValue(id));
            if (db.TableExists(tables::kTradingStyles))
                db.DeleteWhere(tables::kTradingStyles, "[Parent Field ID]", DbValue(id));
        }
        return false;
    }
    // Set only once every step has succeeded, so a nonzero id means a finished copy.
    m_savedPrimary = added.front();
    return true;
}

} // namespace database
