#pragma once

// A fresh portfolio in a temporary work folder, with application services that grant series
// locks and record what the import tells the rest of the program.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace importtest {

class GrantingServices : public foundation::AppServices {
public:
    int LockSeriesForRead(long long) override { return 0; }
    int LockSeriesForWrite(long long dataId) override
    {
        if (m_refuseWrite)
            return 1;
        ++m_writeLocks[dataId];
        return 0;
    }
    void UnlockSeriesForWrite(long long dataId) override { --m_writeLocks[dataId]; }
    void NotifySeriesChanged(const foundation::SeriesNotice& notice) override
    {
        m_seriesChanged.emplace_back(notice.dataId, notice.flags);
        if (m_onSeriesChanged)
            m_onSeriesChanged(notice.dataId, notice.groupId, notice.flags);
    }
    void BeginSeriesChange(long long dataId, long long, bool) override
    {
        ++m_changes[dataId];
        if (m_onBeginSeriesChange)
            m_onBeginSeriesChange(dataId);
    }
    void EndSeriesChange(long long dataId, long long) override { --m_changes[dataId]; }
    foundation::TaskHandle AddTask(foundation::TaskHandle, int, const std::string&, int) override
    {
        return m_taskHandle;
    }
    void RequestTaskRestart(foundation::TaskHandle task) override { m_restarted.push_back(task); }
    std::string GetDateTimeFormat(bool withTime, unsigned flags) const override
    {
        if (m_dateFormat.empty())
            return AppServices::GetDateTimeFormat(withTime, flags);
        return withTime ? m_dateFormat + " %H:%M" : m_dateFormat;
    }

    bool GetDataSourceAccount(long long, std::string& user, std::string& password) const override
    {
        user = m_user;
        password.clear();
        return !m_user.empty();
    }

    std::string m_user = "tester";
    bool m_refuseWrite = false;
    foundation::TaskHandle m_taskHandle = 0; // what AddTask answers
    std::vector<foundation::TaskHandle> m_restarted;
    std::string m_dateFormat; // empty: the headless format
    std::map<long long, int> m_writeLocks;
    std::map<long long, int> m_changes;
    std::function<void(long long dataId)> m_onBeginSeriesChange; // called inside BeginSeriesChange
    std::vector<std::pair<long long, unsigned>> m_seriesChanged;
    // Run as each series notice arrives (series, group, bits).
    std::function<void(long long, long long, unsigned)> m_onSeriesChanged;
};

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
