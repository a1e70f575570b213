#include "processing/data/DataUpdateEntry.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DbValue.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"
#include "processing/data/DataManager.h"
#include "processing/data/DataManagerHost.h"

#include <algorithm>
#include <thread>

namespace {
// The value column kind of a field.
constexpr int kValueColumn = 30;
// The index every series table has on its date.
constexpr const char* kDateName = "Date";

// A failure is reported unless it is a passing conflict (another program's hold past the
// patience): the entry then goes back in line untold and is applied once the portfolio is free.
void reportUnlessPassing(const std::exception& e)
{
    if (!foundation::IsPassingRefusal(e))
        foundation::App().ReportAnyException(e);
}
} // namespace

bool CDataUpdateEntry::AddField(long fieldId)
{
    if (std::find(m_fieldIds.begin(), m_fieldIds.end(), fieldId) != m_fieldIds.end())
        return false;
    m_fieldIds.push_back(fieldId);
    return true;
}

bool CDataUpdateEntry::Apply(CDataManager& manager, bool seriesDeleted, bool& changed, std::vector<long>* failedFields)
{
    changed = false;
    database::PortfolioHold hold(manager.Pool(), nullptr, "DUE:P");
    if (!hold) {
        if (failedFields)
            *failedFields = m_fieldIds;
        return false;
    }
    CUDBDatabase* db = hold.get();

    std::unique_ptr<CUDBSeriesTable> table;
    bool tableOpen = false;
    if (m_dataId != 0 && !seriesDeleted) {
        table = std::make_unique<CUDBSeriesTable>(db, m_dataId, 0);
        try {
            tableOpen = table->OpenOrCreate(false, 0);
        } catch (const std::exception& e) {
            if (!foundation::IsPassingRefusal(e))
                manager.Host().ReportException(e);
            tableOpen = false;
        }
    }
    const bool tableMissing = table && table->GetState() == CKDBTable::kNotFound;
    if (tableOpen)
        RemoveColumnsTogether(db, *table);

    bool allDone = true;
    bool first = true;
    for (long fieldId : m_fieldIds) {
        if (manager.IsStopping())
            break;
        if (!first)
            std::this_thread::yield();
        first = false;

        bool done = false;
        try {
            std::string name;
            std::string oldName;
            const short type = ReadPendingUpdate(db, fieldId, name, oldName);
            switch (type) {
            case kPendingNothing:
            case kPendingNone:
                done = true;
                break;
            case kPendingAdd:
                done = tableOpen ? AddColumn(*table, name) : seriesDeleted;
                break;
            case kPendingRename:
                done = tableOpen ? RenameColumn(db, m_dataId, *table, name, oldName) : seriesDeleted;
                changed = changed || (tableOpen && done);
                break;
            case kPendingDelete:
                done = tableOpen ? RemoveColumn(*table, name, oldName) : (seriesDeleted || tableMissing);
                changed = changed || (tableOpen && done);
                break;
            case kPendingGroupUpdate:
                manager.SetEntryBeingApplied(this);
                done = manager.Host().ApplyGroupFieldToSeries(db, fieldId);
                manager.SetEntryBeingApplied(nullptr);
                break;
            default:
                done = false;
                break;
            }
            if (done && !ClearPendingUpdate(db, fieldId, type, name, oldName))
                done = false;
        } catch (const std::exception& e) {
            manager.SetEntryBeingApplied(nullptr);
            if (!foundation::IsPassingRefusal(e))
                manager.Host().ReportException(e);
            done = false;
        }
        if (!done) {
            allDone = false;
            if (failedFields)
                failedFields->push_back(fieldId);
        }
    }
    if (table && table->IsOpen())
        table->Close();
    return allDone;
}

short CDataUpdateEntry::ReadPendingUpdate(CUDBDatabase* database, long fieldId, std::string& name, std::string& oldName)
{
    short type = kPendingNothing;
    bool fixed = false;
    {
        CUDBFieldsSet set(database);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return kPendingNothing;
        name = set.m_name;
        oldName = set.m_pendingUpdateName;
        type = set.m_pendingUpdateType;
        fixed = (set.m_originFlags & kOriginFixed) != 0;
    }
    if (fixed && type != kPendingGroupUpdate && type != kPendingDelete && type != kPendingNone) {
        // A fixed field has no column of its own: the update is dropped, unless another has
        // replaced it since it was read (that one is read again on the next pass).
        (void)ClearPendingUpdate(database, fieldId, type, name, oldName);
        return kPendingNothing;
    }
    return type;
}

bool CDataUpdateEntry::ClearPendingUpdate(CUDBDatabase* database, long fieldId, short type, const std::string& name,
                                          const std::string& oldName)
{
    if (type == kPendingNothing || type == kPendingNone)
        return true;
    // One statement that says what it expects: the update applied is still the row's (its type, its
    // name and the name it had), so that one another thread committed since it was read (a delete
    // mark after an add, a second rename) is never overwritten; it stays for the next pass.
    const std::vector<foundation::DbValue> expected = {foundation::DbValue(fieldId), foundation::DbValue(type),
                                                       foundation::DbValue(name), foundation::DbValue(oldName)};
    const std::string where = " WHERE [Field ID] = ? AND [Pending Update Type] = ? AND [Name] = ? COLLATE BINARY AND "
                              "IFNULL([Pending Update Name], '') = ? COLLATE BINARY";
    if (type == kPendingDelete) {
        database->Execute("DELETE FROM [Fields]" + where, expected);
    } else {
        std::vector<foundation::DbValue> params = {foundation::DbValue(std::string())};
        params.insert(params.end(), expected.begin(), expected.end());
        database->Execute("UPDATE [Fields] SET [Pending Update Type] = 0, [Pending Update Name] = ?" + where, params);
    }
    return database->Connection()->Changes() > 0;
}

bool CDataUpdateEntry::AddColumn(CUDBSeriesTable& table, const std::string& name)
{
    try {
        if (table.HasField(name))
            return true;
        return table.AddFieldColumn(name, kValueColumn);
    } catch (const std::exception& e) {
        reportUnlessPassing(e);
    }
    return false;
}

bool CDataUpdateEntry::RenameColumn(CUDBDatabase* database, long dataId, CUDBSeriesTable& table,
                                    const std::string& name, const std::string& oldName)
{
    try {
        if (name == oldName || !table.HasField(oldName))
            return true;
        if (table.HasField(name)) {
            if (database->FindSeriesFieldId(dataId, oldName, true) == 0)
                table.DeleteColumn(oldName);
        } else {
            table.RenameColumn(oldName, name);
        }
        return true;
    } catch (const std::exception& e) {
        reportUnlessPassing(e);
    }
    return false;
}

void CDataUpdateEntry::RemoveColumnsTogether(CUDBDatabase* database, CUDBSeriesTable& table)
{
    // The columns of the fields deleted here go in one drop, which copies a long table's rows once
    // for all of them; each field's pending delete is then found done and cleared in its turn. A
    // single column, the date's (its index goes first) and a drop that fails are left to the
    // fields' own turns.
    std::vector<std::string> columns;
    try {
        for (long fieldId : m_fieldIds) {
            std::string name;
            std::string oldName;
            if (ReadPendingUpdate(database, fieldId, name, oldName) != kPendingDelete)
                continue;
            std::string column;
            if (!oldName.empty() && table.HasField(oldName))
                column = oldName;
            else if (table.HasField(name))
                column = name;
            if (column.empty() || foundation::EqualsIgnoringCase(column, kDateName) ||
                std::any_of(columns.begin(), columns.end(),
                            [&](const std::string& c) { return foundation::EqualsIgnoringCase(c, column); }))
                continue;
            columns.push_back(column);
        }
        if (columns.size() > 1)
            table.DeleteColumns(columns);
    } catch (const std::exception& e) {
        reportUnlessPassing(e);
    }
}

bool CDataUpdateEntry::RemoveColumn(CUDBSeriesTable& table, const std::string& name, const std::string& oldName)
{
    std::string column;
    try {
        // A field renamed and then deleted before the rename was applied: its column still has
        // the old name, so that is the one to drop.
        if (!oldName.empty() && table.HasField(oldName))
            column = oldName;
        else if (table.HasField(name))
            column = name;
        else
            return true;
        if (column == kDateName) {
            try {
                table.DeleteIndex(kDateName);
            } catch (const std::exception& e) {
                reportUnlessPassing(e);
            }
        }
    } catch (const std::exception& e) {
        reportUnlessPassing(e);
        return false;
    }
    try {
        table.DeleteColumn(column);
        return true;
    } catch (const CDaoException& e) {
        return e.GetErrorCode() == foundation::jet::kItemNotFound;
    } catch (const std::exception& e) {
        reportUnlessPassing(e);
    }
    return false;
}

bool CDataUpdateEntry::HasGroupField(CUDBDatabase* database, const std::string& fieldName) const
{
    if (m_groupId == 0)
        return false;
    const long id = database->FindGroupFieldId(m_groupId, fieldName);
    return id > 0 && std::find(m_fieldIds.begin(), m_fieldIds.end(), id) != m_fieldIds.end();
}
