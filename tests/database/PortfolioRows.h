#pragma once

// Rows written straight into a test's portfolio (series, fields, inputs, any table's row) and
// scalar queries read back, shared by the fixtures that build their cases row by row.

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/dao/DaoRecordset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace portfoliorows {

using foundation::DbValue;

// A new directory of the test's own under the temp folder ("<prefix><random>-<random>").
inline std::filesystem::path MakeTempDir(const std::string& prefix)
{
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// One row of the table with the named columns bound as values.
inline void Insert(CUDBDatabase& db, const std::string& table,
                   const std::vector<std::pair<std::string, DbValue>>& columns)
{
    std::string names, marks;
    std::vector<DbValue> params;
    for (const auto& [name, value] : columns) {
        names += (names.empty() ? "[" : ", [") + name + "]";
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    db.Execute("INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")", params);
}

// What a "Fields" row is given; the rest keeps the values a new row has.
struct FieldRow {
    long dataId = 0;
    long groupId = 0;
    std::string name;
    std::uint32_t origin = 0;
    short type = 30;
    short processing = 0;
    short outputOrder = 0;
    std::uint32_t priority = 0;
    long primaryOutput = 0; // 0: a primary output names itself
};

// Adds the "Fields" row; returns its id.
inline long AddField(CUDBDatabase& db, const FieldRow& row)
{
    CUDBFieldsSet set(&db);
    set.Open();
    set.AddNew();
    set.m_dataID = row.dataId;
    set.m_groupID = row.groupId;
    set.m_name = row.name;
    set.m_originFlags = row.origin;
    set.m_type = row.type;
    set.m_processingType = row.processing;
    set.m_outputFieldOrder = row.outputOrder;
    set.m_priorityFlags = row.priority;
    set.Update();
    set.Close();
    CUDBFieldsSet last(&db);
    last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
    last.Open(kDaoReadOnly);
    const long id = last.m_fieldID;
    last.Close();
    if (row.primaryOutput != 0 || (row.origin & kOriginPrimaryOutput))
        db.Execute("UPDATE [Fields] SET [Primary Output Field ID] = ? WHERE [Field ID] = ?",
                   {DbValue(row.primaryOutput ? row.primaryOutput : id), DbValue(id)});
    return id;
}

// "Fields" rows of the given ids (the table made when the portfolio has none yet): the fields that
// rows naming a field need, since a row naming a field with no row is refused.
inline void AddFieldsWithIds(CUDBDatabase& db, const std::vector<long>& ids)
{
    if (!db.TableExists("Fields")) {
        CUDBFieldsTable table(&db);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
    }
    for (const long id : ids)
        db.Execute("INSERT INTO [Fields] ([Field ID], [Name]) VALUES (?, ?)",
                   {DbValue(id), DbValue("Field " + std::to_string(id))});
}

// Adds the "Data" row of a series; returns its data id.
inline long AddSeriesRow(CUDBDatabase& db, const std::string& ticker, std::int32_t period, std::int32_t exchangeId)
{
    CUDBDataSet set(&db);
    set.Open();
    set.AddNew();
    set.m_ticker = ticker;
    set.m_name = ticker;
    set.m_periodFlags = period;
    set.m_exchangeId = exchangeId;
    set.Update();
    set.Close();
    CUDBDataSet last(&db);
    last.SetSortOrder(CUDBDataSet::kDataId, true);
    last.Open(kDaoReadOnly);
    return last.m_dataId;
}

// A series with a value table holding "Close" and a raw "Close" field; returns its data id.
inline long AddSeries(CUDBDatabase& db, const std::string& ticker, std::int32_t period, std::int32_t exchangeId = 0)
{
    const long id = AddSeriesRow(db, ticker, period, exchangeId);
    CUDBSeriesTable table(&db, id, 0);
    EXPECT_TRUE(table.OpenOrCreate(true, 0));
    EXPECT_TRUE(table.AddFieldColumn("Close", kFieldTypeValue));
    AddField(db, {.dataId = id, .name = "Close", .origin = kOriginRawData});
    return id;
}

// A "Field Inputs" row: the input's order among the user's inputs.
inline void AddInput(CUDBDatabase& db, long user, long input, std::int32_t processing, short order)
{
    Insert(db, "Field Inputs",
           {{"Primary Output Field ID", DbValue(user)},
            {"Order", DbValue(static_cast<long>(order))},
            {"Input Field ID", DbValue(input)},
            {"Processing", DbValue(static_cast<long>(processing))}});
}

// The first column of the first row of the select, filtered with bound values; -1 when there is
// no row or the value is null.
inline long ScalarLong(CUDBDatabase& db, const std::string& select, const std::string& filter,
                       const std::vector<DbValue>& params)
{
    CDaoRecordset set(&db);
    set.m_filter = filter;
    set.m_filterParams = params;
    set.Open(kDaoReadOnly | kDaoForwardOnly, select);
    if (!set.IsOpen() || set.IsEOF())
        return -1;
    const DbValue v = set.GetFieldVariantByIndex(0);
    return v.HasValue() ? static_cast<long>(v.AsInt()) : -1;
}

} // namespace portfoliorows
