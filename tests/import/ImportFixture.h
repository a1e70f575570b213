#pragma once

// A fresh portfolio in a temporary work folder, with application services that grant series
// locks and record what the import tells the rest of the program.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "platform/WriteGate.h"
#include "support/FakeServices.h"
#include "support/OutsideWriteHold.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace importtest {

// The fake's series locks, series changes and notices, with one task handle for every plain task,
// an account of the tester's at every data source and hooks into each series change as it begins
// and into each plain task as it is added.
class GrantingServices : public testsupport::FakeServices {
public:
    foundation::TaskHandle AddTask(foundation::TaskHandle, int, const std::string& name, int) override
    {
        if (onAddTask)
            onAddTask(name);
        return taskHandle;
    }
    void BeginSeriesChange(long long dataId, long long groupId, bool flag) override
    {
        FakeServices::BeginSeriesChange(dataId, groupId, flag);
        if (onBeginSeriesChange)
            onBeginSeriesChange(dataId);
    }
    bool GetDataSourceAccount(long long, std::string& user, std::string& password) const override
    {
        user = "tester";
        password.clear();
        return true;
    }

    foundation::TaskHandle taskHandle = 0;                     // what AddTask answers
    std::function<void(long long dataId)> onBeginSeriesChange; // called inside BeginSeriesChange
    std::function<void(const std::string& name)> onAddTask;    // called inside AddTask, on its thread
};

using testsupport::OutsideWriteHold;

class PortfolioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir =
            std::filesystem::temp_directory_path() / ("orvanta_import_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_previous = foundation::InstallAppServices(&m_services);
        m_services.SetWorkDirectory(m_dir.string());
        m_db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
    }
    void TearDown() override
    {
        m_db.Close();
        foundation::InstallAppServices(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        const auto path = m_dir / "source" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::vector<std::vector<std::string>> query(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        auto statement = m_db.Connection()->Prepare(sql);
        while (statement->Step()) {
            rows.emplace_back();
            for (int c = 0; c < statement->ColumnCount(); ++c)
                rows.back().emplace_back(statement->ColumnText(c));
        }
        return rows;
    }
    std::string rows(const std::string& sql)
    {
        std::string out;
        for (const auto& row : query(sql)) {
            for (size_t c = 0; c < row.size(); ++c)
                out += (c ? "|" : "") + row[c];
            out += "\n";
        }
        return out;
    }
    std::vector<std::string> messages(int type = -1) const
    {
        std::vector<std::string> out;
        for (const auto& m : m_services.Messages())
            if (type < 0 || m.type == type)
                out.push_back(m.text);
        return out;
    }

    std::filesystem::path m_dir;
    GrantingServices m_services;
    foundation::AppServices* m_previous = nullptr;
    CUDBDatabase m_db;
};

} // namespace importtest
