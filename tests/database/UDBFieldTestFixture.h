#pragma once

// The fixture of the field tables' tests: a fresh portfolio file in a directory of its own, and the
// checks every table class gets (new layout, upgrades from each stored version).

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "support/FakeServices.h"

#include "SchemaDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fieldtest {

namespace fs = std::filesystem;

// A portfolio whose function database knows a few definition names.
class TestPortfolio : public CUDBDatabase {
public:
    bool LookupFunctionDefName(long functionDefId, std::string& name) override
    {
        for (const auto& [id, text] : m_functionNames)
            if (id == functionDefId) {
                name = text;
                return true;
            }
        return false;
    }
    std::vector<std::pair<long, std::string>> m_functionNames;
};

// Application services that record what the field tables hand to the task and data managers; a
// row without a series (data id 0) gets no series lock.
class RecordingServices : public testsupport::InstalledFakeServices {
public:
    int LockSeriesForRead(long long dataId) override
    {
        return dataId > 0 ? InstalledFakeServices::LockSeriesForRead(dataId) : 1;
    }
    int LockSeriesForWrite(long long dataId) override
    {
        return dataId > 0 ? InstalledFakeServices::LockSeriesForWrite(dataId) : 1;
    }
};

class PortfolioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-fields-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
        m_db.Create((m_dir / "BWVQPort.mdb").string());
        foundation::App().ClearMessages();
        foundation::App().SetDiagnosticMode(false);
    }
    void TearDown() override
    {
        m_db.Close();
        fs::remove_all(m_dir);
        foundation::App().SetDiagnosticMode(false);
    }

    // Creating the table gives the golden layout, without a message.
    template <typename Table> void ExpectNewLayout(const std::string& name, const std::string& golden)
    {
        Table table(&m_db);
        EXPECT_TRUE(table.OpenOrCreate(true, 0)) << name;
        table.Close();
        EXPECT_EQ(schemadump::DumpTable(m_db, name), golden) << name;
        ExpectNoMessages();
    }

    // For every stored version the steps name, a table in that version's layout upgrades to the
    // columns and indexes of a new one.
    template <typename Table>
    void ExpectUpgrades(const std::string& name, const std::string& golden,
                        const std::vector<schemadump::UpgradeStep>& steps)
    {
        for (int version : schemadump::VersionsToTest(steps)) {
            SCOPED_TRACE("stored version " + std::to_string(version));
            if (m_db.TableExists(name))
                m_db.DeleteTableDef(name);
            schemadump::CreateFromDump(m_db, name, schemadump::LayoutAt(golden, steps, version));
            Table table(&m_db);
            EXPECT_TRUE(table.OpenOrCreate(true, version));
            table.Close();
            EXPECT_EQ(schemadump::DumpTable(m_db, name, true), schemadump::Canonical(golden));
            ExpectNoMessages();
        }
    }

    // A "Fields" row (the table is created when missing); returns its id.
    long AddFieldRow(const std::string& name, std::uint32_t origin, short type, long dataId = 1, long groupId = 0)
    {
        if (!m_db.TableExists("Fields")) {
            CUDBFieldsTable table(&m_db);
            EXPECT_TRUE(table.OpenOrCreate(true, 0));
        }
        CUDBFieldsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_originFlags = origin;
        set.m_type = type;
        set.m_dataID = dataId;
        set.m_groupID = groupId;
        set.Update();
        CUDBFieldsSet last(&m_db);
        last.m_sort = "[Field ID] DESC";
        last.Open(kDaoReadOnly);
        return last.m_fieldID;
    }

    // A "Data" row holding what the field look-ups read (the table is made when missing).
    void AddSeriesRow(long dataId, const std::string& ticker, long periodFlags = 0x20001, double start = 0,
                      double end = 0)
    {
        if (!m_db.TableExists("Data")) {
            CUDBDataTable table(&m_db);
            EXPECT_TRUE(table.OpenOrCreate(true, 0));
        }
        std::vector<foundation::DbValue> values{foundation::DbValue(dataId), foundation::DbValue(ticker),
                                                foundation::DbValue(periodFlags), foundation::DbValue(start),
                                                foundation::DbValue(end)};
        m_db.Execute("INSERT INTO [Data] ([Data ID], [Ticker], [Period Flags], [Start Date], [End Date]) "
                     "VALUES (?, ?, ?, ?, ?)",
                     values);
    }

    void ExpectNoMessages()
    {
        for (const auto& m : foundation::App().Messages())
            ADD_FAILURE() << "message: " << m.text;
        foundation::App().ClearMessages();
    }

    // Lines of a text, each without its "\n".
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_dir;
    TestPortfolio m_db;
};

} // namespace fieldtest
