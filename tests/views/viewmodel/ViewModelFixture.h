#pragma once

// A small portfolio for the view model, the charts and the spreadsheet: a daily series "AAA" with
// High, Low, Open, Close and Volume (and its raw fields), a series "BBB" without Open, and the
// tables of saved views; a pool that hands the view controllers their own database objects.

#include "BuildDir.h"
#include "database/PortfolioRows.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"
#include "support/FakeServices.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

using foundation::DateTime;
using foundation::DbValue;

// Series locks granted, the user's settings and date format as the test gives them; a date with a
// time reads time first.
class GrantingServices : public testsupport::FakeServices {
public:
    std::string GetDateTimeFormat(bool withTime, unsigned flags) const override
    {
        if (dateFormat.empty())
            return AppServices::GetDateTimeFormat(withTime, flags);
        return withTime ? "%H:%M  " + dateFormat : dateFormat;
    }
};

class ViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = foundation::InstallAppServices(&m_app);
        m_dir = portfoliorows::MakeTempDir("orvanta-views-");
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        foundation::App().ClearMessages();
        std::filesystem::copy_file(testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb", m_dir / "BWVQMain.mdb");
        m_pool = std::make_unique<CDatabaseManager>();
        m_db = m_pool->AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                         CUDBDatabase::kOpenCheckSchema);
        ASSERT_NE(m_db, nullptr);
        CUDBGroupsTable groups(m_db);
        ASSERT_TRUE(groups.OpenOrCreate(true, 0));
        CUDBDataTable data(m_db);
        ASSERT_TRUE(data.OpenOrCreate(true, 0));
        CUDBFieldsTable fields(m_db);
        ASSERT_TRUE(fields.OpenOrCreate(true, 0));
        CUDBDataViewsTable views(m_db);
        ASSERT_TRUE(views.OpenOrCreate(true, 0));
        CUDBDataViewFieldsTable viewFields(m_db);
        ASSERT_TRUE(viewFields.OpenOrCreate(true, 0));
        CUDBDataViewSubchartsTable subcharts(m_db);
        ASSERT_TRUE(subcharts.OpenOrCreate(true, 0));
        CUDBFieldAnalysisTable analysis(m_db);
        ASSERT_TRUE(analysis.OpenOrCreate(true, 0));
        CUDBFieldPostprocessingTable post(m_db);
        ASSERT_TRUE(post.OpenOrCreate(true, 0));
        CUDBFieldOptimizationRangeTable ranges(m_db);
        ASSERT_TRUE(ranges.OpenOrCreate(true, 0));
        m_aaa = AddPriceSeries("AAA", {"High", "Low", "Open", "Close", "Volume"});
        m_bbb = AddPriceSeries("BBB", {"High", "Low", "Close"});
    }
    void TearDown() override
    {
        if (m_db)
            m_pool->ReleaseDatabase("T", m_db);
        m_db = nullptr;
        m_pool.reset();
        std::filesystem::remove_all(m_dir);
        foundation::InstallAppServices(m_previous);
    }

    // A daily series with value columns and raw fields of those names; returns its data id.
    long AddPriceSeries(const std::string& ticker, const std::vector<std::string>& columns,
                        std::int32_t period = foundation::kPeriodDaily)
    {
        testsupport::PortfolioBuilder builder(*m_db);
        const long id = builder.AddSeries(ticker, period);
        const std::vector<long> fields = builder.AddRawColumns(id, columns);
        for (std::size_t i = 0; i < columns.size(); ++i)
            m_fieldIds[ticker + "." + columns[i]] = fields[i];
        return id;
    }
    long FieldId(const std::string& key) { return m_fieldIds.at(key); }

    // Bars on consecutive days from 2 Jan 2024; value(column, bar) gives each column's value.
    // Written by hand: they carry columns of computed fields, which no write stores, and must not
    // mark the fields or announce the change as each new bar would (in the spreadsheet, a stored
    // value must be what marks its calculation).
    void AddBars(long id, const std::vector<std::string>& columns, int count,
                 const std::function<double(const std::string&, int)>& value,
                 const DateTime& start = DateTime(2024, 1, 2), double step = 1.0)
    {
        std::string names = "[Date]", marks = "?";
        for (const auto& c : columns) {
            names += ", [" + c + "]";
            marks += ", ?";
        }
        const std::string sql =
            "INSERT INTO [" + CUDBSeriesTable::TableNameFor(id, 0) + "] (" + names + ") VALUES (" + marks + ")";
        m_db->BeginTrans("T");
        for (int i = 0; i < count; ++i) {
            std::vector<DbValue> params{DbValue(start + step * i)};
            for (const auto& c : columns)
                params.emplace_back(value(c, i));
            m_db->Execute(sql, params);
        }
        m_db->CommitTrans("T");
    }

    GrantingServices m_app;
    foundation::AppServices* m_previous = nullptr;
    std::filesystem::path m_dir;
    std::unique_ptr<CDatabaseManager> m_pool;
    CUDBDatabase* m_db = nullptr;
    std::map<std::string, long> m_fieldIds;
    long m_aaa = 0, m_bbb = 0;
};

} // namespace viewtest
