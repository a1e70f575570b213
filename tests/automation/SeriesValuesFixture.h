#pragma once

// A data series with bars for the tests of the value operations: a value table of Open, High,
// Low, Close, Volume (raw data fields) and a computed "Avg.5" (column "Avg~5"), three bars; the
// program's series locks granted.

#include "AutomationFixture.h"

#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace automationtest {

using automation::CAutoVQDataSeries;

inline constexpr double kDay1 = 45000.0;
inline constexpr double kDay2 = 45001.0;
inline constexpr double kDay3 = 45002.0;

// The program's series locks, granted, and its series notices, recorded.
class SeriesServices : public fieldmodeltest::RecordingServices {
public:
    int LockSeriesForRead(long long) override { return 0; }
    int LockSeriesForWrite(long long) override { return 0; }
    void NotifySeriesChanged(const foundation::SeriesNotice& notice) override
    {
        m_notices.push_back(std::to_string(notice.dataId) + " " + std::to_string(notice.flags) + " " +
                            std::to_string(notice.first.Value()));
    }
    std::vector<std::string> m_notices;
};

// A series with a value table of Open, High, Low, Close, Volume (raw data fields) and a computed
// "Avg.5" whose column is "Avg~5"; three bars.
class SeriesValuesTest : public AutomationTest {
protected:
    void SetUp() override
    {
        AutomationTest::SetUp();
        m_id = AddSeries("ACME");
        m_table = CUDBSeriesTable::TableNameFor(m_id, 0);
        m_db.Execute("CREATE TABLE [" + m_table +
                     "] ([Date] REAL PRIMARY KEY, [Open] REAL, [High] REAL, [Low] REAL, [Close] REAL, [Volume] REAL, "
                     "[Avg~5] REAL)");
        for (const char* name : {"Open", "High", "Low", "Close", "Volume"})
            AddField(name, kOriginRawData, m_id);
        m_avg = AddField("Avg.5", kOriginFunction | kOriginPrimaryOutput, m_id);
        Bar(kDay1, 10, 11, 9, 10.5, 1000, 1.5);
        Bar(kDay2, 10.5, 12, 10, 11.5, std::nullopt, 2.5);
        Bar(kDay3, 11.5, 13, 11, 12.5, 3000, 3.5);
    }
    // Written by hand: a bar carries the computed Avg.5's value, which no write stores, and must not
    // mark Avg.5 for recalculation as a new bar would.
    void Bar(double date, double open, double high, double low, double close, std::optional<double> volume, double avg)
    {
        m_db.Execute(
            "INSERT INTO [" + m_table + "] VALUES (?, ?, ?, ?, ?, ?, ?)",
            {date, open, high, low, close, volume ? foundation::DbValue(*volume) : foundation::DbValue::Null(), avg});
    }
    CAutoVQDataSeries Series(long id = -1)
    {
        CAutoVQDataSeries series(m_host);
        series.SetID(id < 0 ? m_id : id);
        return series;
    }
    std::string Cell(const std::string& column, double date)
    {
        return Value("SELECT [" + column + "] FROM [" + m_table + "] WHERE [Date] = ?", {date});
    }
    static std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SeriesServices m_locks;
    long m_id = 0;
    long m_avg = 0;
    std::string m_table;
};

} // namespace automationtest
