#pragma once

// Fixture of the series value table tests: a portfolio file with a "Data" table, series made of a
// few bars, and application services with a data manager's series locks that the test can make
// refuse, recording notifications and task progress.

#include "UDBDataTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "support/FakeServices.h"
#include "support/PortfolioBuilder.h"

#include <string>
#include <vector>

namespace seriestest {

using foundation::DateTime;
using foundation::DbValue;

// Series locks as the data manager grants them: shared readers, an exclusive writer; data id 0
// (a group's table) is refused like the program refuses it. Tasks are numbered from 77.
class LockingServices : public testsupport::FakeServices {
public:
    LockingServices() { firstTask = 77; }

    int LockSeriesForRead(long long dataId) override
    {
        if (dataId == 0 || (refuseRead == 0 && writers[dataId] > 0))
            return 1;
        return FakeServices::LockSeriesForRead(dataId);
    }
    void UnlockSeriesForRead(long long dataId) override
    {
        if (dataId != 0)
            FakeServices::UnlockSeriesForRead(dataId);
    }
    int LockSeriesForWrite(long long dataId) override
    {
        if (dataId == 0 || readers[dataId] > 0 || writers[dataId] > 0)
            return 1;
        return FakeServices::LockSeriesForWrite(dataId);
    }
    void UnlockSeriesForWrite(long long dataId) override
    {
        if (dataId != 0)
            FakeServices::UnlockSeriesForWrite(dataId);
    }
};

class SeriesTest : public udbtest::PortfolioTest {
protected:
    void SetUp() override
    {
        udbtest::PortfolioTest::SetUp();
        m_previous = foundation::InstallAppServices(&m_services);
        Create<CUDBDataTable>();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_services.HeldReadLocks(), 0) << "every read lock is given back";
        foundation::InstallAppServices(m_previous);
        udbtest::PortfolioTest::TearDown();
    }

    // A "Data" row and the value table with value columns of the given names; returns the id.
    long AddSeries(std::int32_t periodFlags, const std::vector<std::string>& columns = {"Close"},
                   std::int32_t exchangeId = 0)
    {
        CUDBDataSet data(&m_db);
        data.Open();
        data.AddNew();
        data.m_name = "S";
        data.m_periodFlags = periodFlags;
        data.m_exchangeId = exchangeId;
        data.Update();
        data.Close();
        CUDBDataSet last(&m_db);
        last.SetSortOrder(CUDBDataSet::kDataId, true);
        last.Open();
        const long id = last.m_dataId;
        CUDBSeriesTable table(&m_db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        for (const auto& c : columns)
            EXPECT_TRUE(table.AddFieldColumn(c, kFieldTypeValue));
        return id;
    }

    // Rows on the dates with values value(i) in every column (the column of index c gets
    // value(i) * (c + 1)); a missing value stores a null.
    void AddRows(long id, const std::vector<DateTime>& dates, const std::vector<std::string>& columns = {"Close"},
                 const std::vector<double>& values = {})
    {
        std::string names = "[Date]", marks = "?";
        for (const auto& c : columns) {
            names += ", " + kdb::Bracketed(c);
            marks += ", ?";
        }
        for (std::size_t i = 0; i < dates.size(); ++i) {
            std::vector<DbValue> params{DbValue(dates[i])};
            const double v = values.empty() ? static_cast<double>(i + 1) : values[i];
            for (std::size_t c = 0; c < columns.size(); ++c)
                params.push_back(foundation::IsMissing(v) ? DbValue::Null() : DbValue(v * static_cast<double>(c + 1)));
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(id, 0)) + " (" + names +
                             ") VALUES (" + marks + ")",
                         params);
        }
    }

    // A "Fields" row of the series; returns its id. A raw field is the facade's own; a computed
    // one keeps the processing type given (the facade would mark it for processing).
    long AddField(long dataId, const std::string& name, std::uint32_t originFlags, short processingType = 0)
    {
        if (!m_db.TableExists("Fields")) {
            CUDBFieldsTable table(&m_db);
            EXPECT_TRUE(table.OpenOrCreate(true, 0));
        }
        if ((originFlags & kOriginRawData) && !(originFlags & kOriginPrimaryOutput) && processingType == 0)
            return testsupport::PortfolioBuilder(m_db).AddField(
                {.name = name, .dataId = dataId, .origin = originFlags});
        CUDBFieldsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataID = dataId;
        set.m_name = name;
        set.m_originFlags = originFlags;
        set.m_processingType = processingType;
        set.Update();
        set.Close();
        return m_db.FindSeriesFieldId(dataId, name, true);
    }

    static std::vector<DateTime> Days(const DateTime& first, int count, int step = 1)
    {
        std::vector<DateTime> dates;
        for (int i = 0; i < count; ++i)
            dates.push_back(first + static_cast<double>(i * step));
        return dates;
    }

    // Monday to Friday from the given Monday on, count bars.
    static std::vector<DateTime> Weekdays(const DateTime& monday, int count)
    {
        std::vector<DateTime> dates;
        for (int day = 0; static_cast<int>(dates.size()) < count; ++day)
            if (day % 7 < 5)
                dates.push_back(monday + static_cast<double>(day));
        return dates;
    }

    LockingServices m_services;
    foundation::AppServices* m_previous = nullptr;
};

inline std::string Text(const DateTime& date)
{
    if (date.GetStatus() == DateTime::Status::Null)
        return "none";
    if (!date.IsValid())
        return "invalid";
    return date.Format("%Y-%m-%d %H:%M");
}

} // namespace seriestest
