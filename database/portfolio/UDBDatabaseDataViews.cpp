// Saving a chart or spreadsheet view under its name.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldReferences.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

namespace {

using V = CUDBDataViewsSet;

// The write lock for the whole save, taken before its first read: a unit that read first and
// another connection's commit overtook could never take the lock to write (the DAO transaction
// begins with BEGIN IMMEDIATE, or joins the caller's).
class WriteLock {
public:
    explicit WriteLock(CDaoDatabase& database) : m_database(database) { m_database.BeginTrans(kOwner); }
    // A failing commit throws: what it gave back is no saved view.
    void Commit()
    {
        m_open = false;
        m_database.CommitTrans(kOwner);
    }
    // Left early, the savepoint has given the writes back already: the empty transaction ends.
    ~WriteLock()
    {
        if (m_open)
            foundation::Guarded([&] { m_database.CommitTrans(kOwner); });
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    static constexpr const char* kOwner = "SaveDataView";
    CDaoDatabase& m_database;
    bool m_open = true;
};

// The rows of the view's name, series and source (with restoreOrder, of that restore order too).
void FilterByName(V& set, const database::DataViewSave& view, bool withRestoreOrder)
{
    set.m_filter = std::string(V::kName) + " = ? AND " + V::kDataId + " = ? AND " + V::kSource + " = ?";
    set.m_filterParams = {foundation::DbValue(view.name), foundation::DbValue(view.dataId),
                          foundation::DbValue(static_cast<long>(view.source))};
    if (withRestoreOrder) {
        set.m_filter += std::string(" AND ") + V::kRestoreOrder + " = ?";
        set.m_filterParams.emplace_back(static_cast<long>(view.restoreOrder));
    }
}

} // namespace

long CUDBDatabase::SaveDataView(const database::DataViewSave& view, long* deletedField)
{
    return foundation::GuardedOr(0L, [&] {
        WriteLock lock(*this);
        // A view belongs to its series: none is written for a series that is gone, whichever
        // window or path asks (a chart left open, the views recorded when the program ends).
        if (!SeriesExists(view.dataId))
            return 0L;
        // Nor one that names a field deleted since the window chose it.
        std::vector<long> fields;
        for (const database::DataViewFieldRow& field : view.fields)
            fields.push_back(field.fieldId);
        if (const long gone = database::FirstDeletedField(*this, fields)) {
            if (deletedField)
                *deletedField = gone;
            return 0L;
        }
        CDaoSavepoint step(*this, "save_data_view");
        long id = 0;
        {
            V row(this);
            FilterByName(row, view, false);
            row.Open();
            // A view reopened at start never writes over another one: each keeps its placement.
            const bool added = row.IsEOF() || (view.restoreOrder != 0 && row.m_restoreOrder != 0);
            if (added) {
                row.AddNew();
                row.m_dataId = static_cast<std::int32_t>(view.dataId);
                row.m_name = view.name;
                row.m_source = view.source;
            } else {
                row.Edit();
                id = row.m_dataViewId;
            }
            row.m_dataLoadSize = static_cast<std::int32_t>(view.loadSize);
            row.m_dataLoadUnits = view.loadUnits;
            row.m_chartDisplaySize = static_cast<std::int32_t>(view.displaySize);
            row.m_chartDisplayUnits = view.displayUnits;
            row.m_sheetLeftColumn = view.sheetLeftColumn;
            row.m_sheetSortInfo = view.sheetSortInfo;
            if (view.restoreOrder != 0) {
                row.m_restoreOrder = view.restoreOrder;
                row.m_restoreState = view.placement.showCommand;
                row.m_restorePositionLeft = view.placement.left;
                row.m_restorePositionTop = view.placement.top;
                row.m_restorePositionRight = view.placement.right;
                row.m_restorePositionBottom = view.placement.bottom;
                row.m_restoreMinimizedX = view.placement.minimizedX;
                row.m_restoreMinimizedY = view.placement.minimizedY;
            } else {
                row.ClearRestoreInfo();
            }
            row.Update();
            row.Close();
            if (added) {
                V back(this);
                FilterByName(back, view, true);
                back.SetSortOrder(V::kDataViewId, true);
                back.Open(kFirstRowReadOnly);
                if (!back.IsEOF())
                    id = back.m_dataViewId;
            }
        }
        if (id == 0)
            return 0L;

        DeleteWhere(tables::kDataViewFields, CUDBDataViewFieldsSet::kDataViewId, foundation::DbValue(id));
        {
            CUDBDataViewFieldsSet rows(this);
            rows.Open();
            short order = 0;
            for (const database::DataViewFieldRow& field : view.fields) {
                rows.AddNew();
                rows.m_dataViewId = static_cast<std::int32_t>(id);
                rows.m_order = order++;
                rows.m_fieldId = static_cast<std::int32_t>(field.fieldId);
                rows.m_flags = field.flags;
                rows.m_indexOffset = field.indexOffset;
                rows.m_changeOffset = field.changeOffset;
                rows.m_smoothingSize = field.smoothingSize;
                rows.m_chartColor = field.chartColor;
                rows.m_chartColor2 = field.chartColor2;
                rows.m_sheetColumnWidth = field.sheetColumnWidth;
                rows.Update();
            }
        }
        if (view.source == V::kSourceChart) {
            DeleteWhere(tables::kDataViewSubcharts, CUDBDataViewSubchartsSet::kDataViewId, foundation::DbValue(id));
            CUDBDataViewSubchartsSet rows(this);
            rows.Open();
            short order = 0;
            for (const database::DataViewSubchartRow& subchart : view.subcharts) {
                rows.AddNew();
                rows.m_dataViewId = static_cast<std::int32_t>(id);
                rows.m_order = order++;
                rows.m_flags = subchart.flags;
                rows.m_height = subchart.height;
                rows.Update();
            }
        }
        step.Finish(true);
        lock.Commit();
        return id;
    });
}
