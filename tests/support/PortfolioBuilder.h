#pragma once

// Builds a test's portfolio through the facade's own writes, so that the rows are the ones the
// program itself would write. Each call fails the running test when the operation refuses and
// answers the new id (0 on failure). Rows no operation writes (fixed ids, odd values, rows of an
// old schema) stay with the fixtures that need them.

#include "database/common/FieldTypes.h"
#include "database/portfolio/DataEditorRows.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "import/request/ImportRequest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class PortfolioBuilder {
public:
    explicit PortfolioBuilder(CUDBDatabase& db) : m_db(db) {}

    // The "Data" row of the ticker and periodicity (named after the ticker when name is empty),
    // without value table or fields.
    long AddSeries(const std::string& ticker, std::int32_t periodFlags = 0x20001, const std::string& name = {})
    {
        const long id = m_db.FindOrAddSeries(ticker, periodFlags, true, name);
        EXPECT_GT(id, 0) << "series " << ticker << " not added";
        return id;
    }

    // A whole series as the editor creates it: its row, trading row, raw fields with their
    // columns and its membership of series.groupId.
    long CreateSeries(const database::NewSeries& series)
    {
        const long id = m_db.CreateSeries(series);
        EXPECT_GT(id, 0) << "series " << series.ticker << " not created";
        return id;
    }

    // The last child group of parent.
    long AddGroup(const std::string& name, long parentGroupId)
    {
        const long id = m_db.AddGroup(name, parentGroupId);
        EXPECT_GT(id, 0) << "group " << name << " not added";
        return id;
    }

    // The series' membership of the group, with what the facade does on it (date range,
    // placeholders, group-update flag).
    void AddToGroup(long dataId, long groupId)
    {
        EXPECT_TRUE(m_db.AddSeriesToGroup(dataId, groupId)) << "series " << dataId << " not put into " << groupId;
    }

    // What a new field is made from; exactly one of dataId and groupId is set.
    struct Field {
        std::string name;
        long dataId = 0;
        long groupId = 0;
        std::uint32_t origin = kOriginRawData;
        short type = kFieldTypeValue;
        std::int32_t definitionId = 0;
        std::int32_t formatId = 0;
        short indexOffset = 0;
        // kCreateField is always given; kCreateAndAnnounce adds the column and shares the field.
        int creationFlags = 0;
    };

    // Creates the field (a computed series field gets its first processing request, as with
    // the program's own creation).
    long AddField(const Field& field)
    {
        EXPECT_TRUE((field.dataId > 0) != (field.groupId > 0)) << "field " << field.name << " needs one owner";
        CUDBFieldTypeInfo info;
        info.originFlags = field.origin;
        info.type = field.type;
        info.definitionFieldID = field.definitionId;
        info.formatID = field.formatId;
        info.indexOffset = field.indexOffset;
        // The facade would answer (or revive) a same-named field: a builder call always adds one.
        EXPECT_EQ(field.groupId > 0 ? m_db.FindGroupFieldId(field.groupId, field.name)
                                    : m_db.FindSeriesFieldId(field.dataId, field.name, false),
                  0)
            << "field " << field.name << " exists already";
        const int flags = CUDBDatabase::kCreateField | field.creationFlags;
        const long id = field.groupId > 0 ? m_db.CreateGroupField(field.groupId, field.name, flags, info)
                                          : m_db.FindOrCreateSeriesField(field.dataId, field.name, flags, info);
        EXPECT_GT(id, 0) << "field " << field.name << " not created";
        return id;
    }

    // One new bar; a missing value leaves its column empty.
    struct Bar {
        foundation::DateTime date;
        double close = foundation::kMissingValue;
        double open = foundation::kMissingValue;
        double high = foundation::kMissingValue;
        double low = foundation::kMissingValue;
        double volume = foundation::kMissingValue;
        double openInterest = foundation::kMissingValue;
    };

    // Adds the bars as the program adds a new bar (the series' value table and its price columns
    // must exist, as CreateSeries makes them): the fields are marked for the new rows and the
    // change is announced, as after any new bar.
    void AddBars(long dataId, const std::vector<Bar>& bars)
    {
        for (const Bar& bar : bars)
            EXPECT_TRUE(m_db.UpdateSeriesBar(dataId, bar.date, bar.open, bar.high, bar.low, bar.close, bar.volume,
                                             bar.openInterest))
                << "bar " << bar.date.Value() << " not added to series " << dataId;
    }

    // The value of a raw field of the series at a bar it has (the spreadsheet's write).
    void StoreValue(long dataId, const std::string& field, const foundation::DateTime& date, double value)
    {
        EXPECT_TRUE(m_db.StoreSeriesValue(dataId, field, date, value))
            << field << " of series " << dataId << " not stored at " << date.Value();
    }

    // Raw value fields of the names, each with its column (the value table made when missing), as
    // CreateSeries makes its price fields, for a series with columns other than those; their ids.
    std::vector<long> AddRawColumns(long dataId, const std::vector<std::string>& names)
    {
        CUDBSeriesTable table(&m_db, dataId, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0)) << "no value table for series " << dataId;
        std::vector<long> ids;
        for (const std::string& name : names) {
            EXPECT_TRUE(table.AddFieldColumn(name, kFieldTypeValue)) << "column " << name << " not added";
            ids.push_back(AddField({.name = name, .dataId = dataId}));
        }
        table.Close();
        return ids;
    }

    // A new series from a text file, imported into the group as the import manager runs a queued
    // request (with the fields, bars and date range the import gives it). The ticker is the file's
    // name before its extension; the services need a work directory. The series' id.
    long ImportFile(const std::string& path, long groupId = 1)
    {
        CImportRequest request(groupId, &m_db);
        EXPECT_TRUE(request.CreateForFiles({path}, false, 0)) << request.GetFirstError();
        request.SetState(kRequestReady);
        request.Run(0);
        std::string ticker;
        for (const char c : std::filesystem::path(path).stem().string())
            ticker += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::vector<long> ids = m_db.FindSeriesIdsByTicker(ticker);
        EXPECT_EQ(ids.size(), 1u) << path << " did not import one series " << ticker;
        return ids.size() == 1 ? ids[0] : 0;
    }

private:
    CUDBDatabase& m_db;
};

} // namespace testsupport
