#pragma once

// A program started in the test: its registry, data folder and work directory in a scratch
// folder, scripted dialogs, a keyring and sounds that only record, and managers whose state the
// test sets.

#include "BuildDir.h"
#include "app/CommandLine.h"
#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/platform/Profile.h"
#include "app/platform/SecretStore.h"
#include "app/platform/SoundPlayer.h"
#include "userpath/ScriptedDialogServices.h"
#include "app/setup/ProcessingControl.h"
#include "database/pool/DatabaseManager.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"
#include "support/PortfolioBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

class FakeProcessing : public app::ProcessingControl {
public:
    bool HasManagers() const override { return true; }
    void Start(bool stopped) override
    {
        ++m_starts;
        m_startedStopped = stopped;
    }
    bool StopTaskManager(bool) override
    {
        ++m_taskStops;
        return m_taskManagerStops;
    }
    bool StopImportManager(bool) override { return m_importManagerStops; }
    bool HasPendingProcessing() override { return m_pending; }
    std::string GetRunningTaskText() const override { return m_runningTask; }
    // Streamed bars tell the task manager of their cluster (from a source's thread).
    bool BeginStreamingCluster(int periodWord, int dataSource) override
    {
        std::lock_guard lock(m_clusterLock);
        m_clusters.push_back({periodWord, dataSource});
        return true;
    }
    std::vector<std::array<int, 2>> Clusters()
    {
        std::lock_guard lock(m_clusterLock);
        return m_clusters;
    }
    bool HasTasks() const override { return !m_runningTask.empty(); }

    std::string m_runningTask;
    bool m_taskManagerStops = true;
    bool m_importManagerStops = true;
    bool m_pending = false;
    bool m_startedStopped = false;
    int m_starts = 0;
    int m_taskStops = 0;
    std::mutex m_clusterLock;
    std::vector<std::array<int, 2>> m_clusters;
};

class MemorySecrets : public app::SecretStore {
public:
    bool Write(const std::string& key, const std::string& secret) override
    {
        if (!m_available)
            return false;
        m_entries[key] = secret;
        return true;
    }
    bool Read(const std::string& key, std::string& secret) override
    {
        const auto found = m_entries.find(key);
        if (!m_available || found == m_entries.end())
            return false;
        secret = found->second;
        return true;
    }
    bool Remove(const std::string& key) override { return m_entries.erase(key) > 0; }

    std::map<std::string, std::string> m_entries;
    bool m_available = true;
};

class RecordingSounds : public app::SoundPlayer {
public:
    void Play(const std::string& path) override { m_played.push_back(path); }
    std::vector<std::string> m_played;
};

inline fs::path ScratchFolder(const std::string& prefix)
{
    static std::mt19937_64 random{std::random_device{}()};
    const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(random()));
    fs::create_directories(folder);
    return folder;
}

// A bar of each close on the days from first on, added to the series as the program adds a bar.
inline void AddDailyCloses(CUDBDatabase& db, long dataId, const foundation::DateTime& first,
                           const std::vector<double>& closes)
{
    std::vector<testsupport::PortfolioBuilder::Bar> bars;
    for (std::size_t i = 0; i < closes.size(); ++i)
        bars.push_back({.date = first + static_cast<double>(i), .close = closes[i]});
    testsupport::PortfolioBuilder(db).AddBars(dataId, bars);
}

// A daily series of the top group as the editor creates it, with those closes.
inline long AddDailySeries(CUDBDatabase& db, const std::string& ticker, const foundation::DateTime& first,
                           const std::vector<double>& closes)
{
    const long id = testsupport::PortfolioBuilder(db).CreateSeries(
        {.ticker = ticker, .periodFlags = foundation::kPeriodDaily, .groupId = database::GroupRow::kTopGroupId});
    AddDailyCloses(db, id, first, closes);
    return id;
}

// One started program. The scratch folder holds the profile file ("profile.ini"), the data folder
// (the default work directory lies below it) and any work directory the test names.
class TestProgram {
public:
    // Which managers run behind the program: a fake whose states the test sets, or the program's own.
    enum class Managers { Fake, Program };

    explicit TestProgram(const fs::path& scratch, std::vector<std::string> arguments = {},
                         const fs::path& dataHome = {}, const fs::path& installDirectory = {},
                         Managers managers = Managers::Fake, bool endOnSignals = false)
    {
        auto profile = std::make_unique<app::IniProfile>((scratch / "profile.ini").string());
        auto dialogs = std::make_unique<app::ScriptedDialogServices>();
        auto processing = managers == Managers::Fake ? std::make_unique<FakeProcessing>() : nullptr;
        auto secrets = std::make_unique<MemorySecrets>();
        auto sounds = std::make_unique<RecordingSounds>();
        m_profile = profile.get();
        m_dialogs = dialogs.get();
        m_processing = processing.get();
        m_secrets = secrets.get();
        m_sounds = sounds.get();
        app::AppEnvironment environment;
        environment.profile = std::move(profile);
        environment.dialogs = std::move(dialogs);
        environment.processing = std::move(processing);
        // A worker that does not end is given up quickly.
        environment.processingWaits.cancelStep = std::chrono::milliseconds(kCancelStepMs);
        environment.processingWaits.cancelLimit = std::chrono::milliseconds(kCancelLimitMs);
        environment.secrets = std::move(secrets);
        environment.sounds = std::move(sounds);
        environment.endOnSignals = endOnSignals;
        environment.installDirectory =
            installDirectory.empty() ? testsupport::BuildDataDir().string() : installDirectory.string();
        // The test binaries do not sit in the tree's bin folder: the build's engine libraries.
        environment.topologyDirectory = (testsupport::BuildDir() / "lib/orvanta/Topology").string();
        // The default work directory lies below the data folder of the user.
        setenv("XDG_DATA_HOME", (dataHome.empty() ? scratch / "data" : dataHome).c_str(), 1);
        m_app = std::make_unique<app::COrvantaApp>(std::move(environment), app::CommandLine::Parse(arguments, false));
    }

    app::COrvantaApp& App() { return *m_app; }
    app::CMainFrame& Frame() { return *m_app->Frame(); }
    void Stop() { m_app.reset(); }

    static constexpr int kCancelStepMs = 20;
    static constexpr int kCancelLimitMs = 300;

    app::IniProfile* m_profile = nullptr;
    app::ScriptedDialogServices* m_dialogs = nullptr;
    FakeProcessing* m_processing = nullptr; // null with the program's own managers
    MemorySecrets* m_secrets = nullptr;
    RecordingSounds* m_sounds = nullptr;
    std::unique_ptr<app::COrvantaApp> m_app;
};

// A program started on its own work directory (no first-start question).
class StartedProgram : public testing::Test {
protected:
    virtual TestProgram::Managers ManagersToRun() const { return TestProgram::Managers::Fake; }

    void SetUp() override
    {
        m_scratch = ScratchFolder("orvanta-app-");
        m_work = m_scratch / "Work";
        m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()},
                                                  fs::path(), fs::path(), ManagersToRun());
        ASSERT_TRUE(m_program->App().InitInstance());
        ASSERT_TRUE(m_program->App().IsWorkDirectoryOpen());
    }
    void TearDown() override
    {
        m_program.reset();
        fs::remove_all(m_scratch);
    }
    app::CMainFrame& Frame() { return m_program->Frame(); }

    fs::path m_scratch;
    fs::path m_work;
    std::unique_ptr<TestProgram> m_program;
};

} // namespace apptest
