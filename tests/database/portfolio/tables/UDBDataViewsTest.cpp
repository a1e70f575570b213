/*
 * Tests the saved views of a data series together with their field and subchart tables. Layout
 * cases cover the three tables. The row tests then check that an upgrade widens the size columns
 * without losing values, that window placement can be cleared without touching the rest of a view,
 * and that a view cannot have two fields with the same order. Values are checked after a requery
 * or through a new set, so they come from the table and not from members left over from writing.
 */
#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"

namespace {

using namespace udbtest;

// The four-part entries describe a column whose type changed: Data Load Size appears in version 44
// as SMALLINT and becomes the INTEGER of the golden text in 57. Two-part entries give just the
// version that introduced the column.
const TableHistory kDataViews{R"(Data View ID INTEGER key
Data ID INTEGER
Name VARCHAR(255)
Source SMALLINT
Start Date DATETIME REAL
End Date DATETIME REAL
Data Load Size INTEGER
Data Load Units SMALLINT
Chart Display Size INTEGER
Chart Display Units SMALLINT
Sheet Sort Info SMALLINT
Sheet Left Column SMALLINT
Restore Order SMALLINT
Restore State INTEGER
Restore Position Left INTEGER
Restore Position Top INTEGER
Restore Position Right INTEGER
Restore Position Bottom INTEGER
Restore Minimized X INTEGER
Restore Minimized Y INTEGER
index Data View ID unique (Data View ID)
)",
                              {{"Data Load Size", 44, "SMALLINT", 57},
                               {"Data Load Units", 44},
                               {"Chart Display Size", 44, "SMALLINT", 57},
                               {"Chart Display Units", 44}},
                              {{"Data View ID", 35, true}}};
UDB_LAYOUT_CASES(DataViews, CUDBDataViewsTable, kDataViews);

const TableHistory kDataViewFields{R"(Data View ID INTEGER
Order SMALLINT
Field ID INTEGER
Flags INTEGER
Index Offset SMALLINT
Change Offset SMALLINT
Smoothing Size SMALLINT
Chart Color INTEGER
Chart Color 2 INTEGER
Sheet Column Width SMALLINT
index Data View ID_Order unique (Data View ID, Order)
)",
                                   {},
                                   {{"Data View ID_Order", 35}}};
UDB_LAYOUT_CASES(DataViewFields, CUDBDataViewFieldsTable, kDataViewFields);

const TableHistory kDataViewSubcharts{R"(Data View ID INTEGER
Order SMALLINT
Height SMALLINT
Flags INTEGER
index Data View ID_Order unique (Data View ID, Order)
)",
                                      {},
                                      {{"Data View ID_Order", 35}}};
UDB_LAYOUT_CASES(DataViewSubcharts, CUDBDataViewSubchartsTable, kDataViewSubcharts);

class UDBDataViews : public PortfolioTest {};

TEST_F(UDBDataViews, WideningTheSizeColumnsKeepsTheirValues)
{
    // Version 50 lies between 44 and 57, so the size columns exist but are still SMALLINT and the
    // upgrade has to convert them.
    schemadump::CreateFromDump(m_db, "Data Views", LayoutAt(kDataViews, 50));
    // The negative size checks that the sign survives the widening. The "Empty" row below leaves
    // both sizes unset, to see that the conversion does not turn an empty value into 0.
    m_db.Execute("INSERT INTO [Data Views] ([Name], [Data Load Size], [Chart Display Size]) VALUES (?, ?, ?)",
                 {foundation::DbValue("Saved"), 300, -2});
    m_db.Execute("INSERT INTO [Data Views] ([Name]) VALUES (?)", {foundation::DbValue("Empty")});
    CUDBDataViewsTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 50));
    table.Close();
    CUDBDataViewsSet set(&m_db);
    // Ids follow the order of insertion, so "Saved" is read first and "Empty" after MoveNext.
    set.SetSortOrder(CUDBDataViewsSet::kDataViewId);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_name, "Saved");
    EXPECT_EQ(set.m_dataLoadSize, 300);
    EXPECT_EQ(set.m_chartDisplaySize, -2);
    set.Edit();
    set.m_dataLoadSize = 100000; // beyond 16 bits now
    set.Update();
    set.MoveNext();
    ASSERT_FALSE(set.IsEOF());
    // Asked of the field itself, since an integer member has no way to show null.
    EXPECT_EQ(set.GetFieldVariantByName("Data Load Size").IsNull(), true) << "an empty value stays empty";
    set.Close();
    CUDBDataViewsSet again(&m_db);
    again.Open();
    EXPECT_EQ(again.m_dataLoadSize, 100000);
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(UDBDataViews, NewRowsAndClearedPlacement)
{
    Create<CUDBDataViewsTable>();
    Create<CUDBDataViewFieldsTable>();
    {
        CUDBDataViewsSet set(&m_db);
        set.Open();
        set.AddNew();
        EXPECT_EQ(set.m_restoreOrder, 0) << "no window placement";
        set.m_dataId = 3;
        set.m_name = "Mine";
        set.m_source = CUDBDataViewsSet::kSourceChart;
        set.m_startDate = foundation::DateTime(2005, 3, 1);
        set.m_dataLoadSize = 250;
        set.m_restoreOrder = 2;
        set.m_restoreState = 1;
        set.m_restorePositionRight = 640;
        set.m_restoreMinimizedY = 12;
        set.Update();
    }
    CUDBDataViewsSet set(&m_db);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_dataViewId, 1);
    set.Edit();
    // Clearing changes the row being edited, so it has to stand between Edit and Update. Requery
    // then rereads the row, so the zeros below are stored values.
    set.ClearRestoreInfo();
    set.Update();
    set.Requery();
    EXPECT_EQ(set.m_name, "Mine");
    // The row was written with kSourceChart. Comparing with the plain 1 fixes the stored number,
    // which existing tables rely on.
    EXPECT_EQ(set.m_source, 1);
    EXPECT_EQ(set.m_startDate, foundation::DateTime(2005, 3, 1));
    EXPECT_EQ(set.m_dataLoadSize, 250);
    EXPECT_EQ(set.m_restoreOrder, 0);
    EXPECT_EQ(set.m_restoreState, 0);
    EXPECT_EQ(set.m_restorePositionRight, 0);
    EXPECT_EQ(set.m_restoreMinimizedY, 0);

    CUDBDataViewFieldsSet fields(&m_db);
    fields.Open();
    auto add = [&](short order) {
        fields.AddNew();
        fields.m_dataViewId = 1;
        fields.m_order = order;
        fields.Update();
    };
    add(0);
    add(1);
    // View 1 already has a field with order 1, so the unique index on view and order makes Update
    // throw.
    EXPECT_THROW(add(1), CDaoException);
    fields.Requery();
    ASSERT_FALSE(fields.IsEOF());
    // The lambda never sets the width, so -1 is the default that was stored with the row.
    EXPECT_EQ(fields.m_sheetColumnWidth, -1);
}

} // namespace
