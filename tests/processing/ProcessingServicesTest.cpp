#include "ProcessingPortfolio.h"

#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/ProcessingServices.h"
#include "processing/data/DataManager.h"
#include "processing/messages/MessageListView.h"
#include "processing/messages/MessageManager.h"
#include "processing/messages/MessageSoundPlayer.h"
#include "processing/services/NotificationCenter.h"
#include "support/RecordingWorkDirectoryGate.h"
#include "support/RecordingMainFrameCheck.h"
#include "support/RecordingMainThreadCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using processing::ProcessingServices;

class MainHost : public processing::MessageHost,
                 public testsupport::RecordingWorkDirectoryGate,
                 public testsupport::RecordingMainThreadCheck,
                 public testsupport::RecordingMainFrameCheck {
public:
    bool IsMainFrameVisible() const override { return true; }
};

class CountingView : public processing::MessageListView {
public:
    void BeginFill(int rows) override { m_lastFill = rows; }
    void UpdateMessageRow(const processing::MessageRow&, int index) override
    {
        if (index < 0)
            ++m_singles;
    }
    void EndFill() override {}
    void SetComboItems(const std::vector<std::string>& items) override { m_combo = items; }
    int m_lastFill = -1;
    int m_singles = 0;
    std::vector<std::string> m_combo;
};

// Counts the series changes that the data manager announces to the task calls.
class SeriesChangeServices : public ProcessingServices {
public:
    using ProcessingServices::ProcessingServices;
    void BeginSeriesChange(long long dataId, long long groupId, bool flag) override
    {
        ++m_open;
        ProcessingServices::BeginSeriesChange(dataId, groupId, flag);
    }
    void EndSeriesChange(long long dataId, long long groupId) override
    {
        --m_open;
        ProcessingServices::EndSeriesChange(dataId, groupId);
    }
    std::atomic<int> m_open{0};
};

class Services : public proctest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        ProcessingServices::Parts parts;
        parts.pool = m_pool.get();
        parts.dispatcher = &m_dispatcher;
        parts.messageHost = &m_host;
        parts.sound = &m_sound;
        parts.pauseStep = 1ms;
        m_services = std::make_unique<SeriesChangeServices>(parts);
        m_services->SetWorkDirectory(m_dir.string() + "/");
        m_previous = foundation::InstallAppServices(m_services.get());
    }
    void TearDown() override
    {
        foundation::InstallAppServices(m_previous);
        m_services.reset();
        PortfolioFixture::TearDown();
    }
    long Messages(const std::string& text)
    {
        CDaoRecordset set(m_db);
        set.Open(kScan, "SELECT [Text] FROM [Messages]");
        long n = 0;
        for (; !set.IsEOF(); set.MoveNext())
            n += set.GetFieldVariantByIndex(0).AsText() == text ? 1 : 0;
        return n;
    }

    processing::QueuedMainThreadDispatcher m_dispatcher;
    MainHost m_host;
    processing::RecordingSoundPlayer m_sound;
    std::unique_ptr<SeriesChangeServices> m_services;
    foundation::AppServices* m_previous = nullptr;
};

TEST_F(Services, LockViolationsAndMessagesReachTheMessagesTable)
{
    auto& app = foundation::App();
    ASSERT_TRUE(app.AcquireGlobalLock(19));
    EXPECT_FALSE(app.AcquireGlobalLock(2));
    EXPECT_EQ(Messages("Internal error. Global lock #2 requested under #19."), 0) << "waits while 19 is held";
    app.ReleaseGlobalLock(19);
    EXPECT_EQ(Messages("Internal error. Global lock #2 requested under #19."), 1);

    app.AddMessage(foundation::kSourceImport, "imported", foundation::kMessageInfo);
    EXPECT_EQ(Messages("imported"), 1);
    ASSERT_FALSE(m_sound.Played().empty());
    EXPECT_EQ(m_sound.Played().front(), processing::kSoundError);
    EXPECT_EQ(app.LockSeriesForRead(0), 1);
}

// Workers reading series and reporting, the data manager changing columns and the main thread
// serving the displays, all at once.
TEST_F(Services, WorkersDataManagerAndMessagesTogether)
{
    constexpr int kSeries = 4;
    constexpr int kFieldsPerSeries = 3;
    std::vector<long> series;
    std::vector<long> fields;
    for (int s = 0; s < kSeries; ++s) {
        series.push_back(AddSeries("S" + std::to_string(s)));
        CUDBSeriesTable table(m_db, series.back(), 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        table.Close();
        // By hand: the facade's creation would queue them before the managers start, not beside the workers.
        for (int f = 0; f < kFieldsPerSeries; ++f)
            fields.push_back(AddPendingFieldRow(series.back(), 0, "F" + std::to_string(f), kPendingAdd));
    }
    CountingView view;
    m_services->MessageManager()->AttachWindow(&view);
    m_services->StartManagers();

    std::atomic<int> reads{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            auto& app = foundation::App();
            for (int i = 0; i < 200; ++i) {
                const long id = series[static_cast<std::size_t>((i + w) % kSeries)];
                if (app.LockSeriesForRead(id) == 0) {
                    ++reads;
                    app.UnlockSeriesForRead(id);
                }
                if (i % 20 == 0)
                    app.AddMessage(foundation::kSourceProcessing, "worker " + std::to_string(w),
                                   foundation::kMessageInfo);
                if (app.AcquireGlobalLock(12)) {
                    app.ReleaseGlobalLock(12);
                }
            }
        });
    for (long f : fields)
        foundation::App().QueueFieldUpdate(f);

    CDataManager& data = *m_services->DataManager();
    for (int i = 0; i < 3000; ++i) {
        m_dispatcher.Drain();
        if (data.QueuedEntryCount(CDataManager::kUpdateThread) == 0 && !data.HasLiveThreads())
            break;
        std::this_thread::sleep_for(1ms);
    }
    for (auto& t : workers)
        t.join();
    m_dispatcher.DrainAll();

    for (long id : series) {
        CUDBSeriesTable table(m_db, id, 0);
        for (int f = 0; f < kFieldsPerSeries; ++f)
            EXPECT_TRUE(table.HasField("F" + std::to_string(f))) << id;
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(Messages("worker 0") + Messages("worker 1"), 20);
    EXPECT_FALSE(view.m_combo.empty());
    EXPECT_EQ(m_services->m_open, 0) << "every series change announced was withdrawn";
    EXPECT_TRUE(m_services->ShutdownManagers(0).empty());
    EXPECT_TRUE(foundation::App().IsDataManagerStopped());
}

// A change of a group's field that is more than its own (display, name) reaches the same-named
// fields of the group's series too; its own changes reach it alone.
TEST_F(Services, AGroupFieldChangeReachesTheSeriesInstances)
{
    struct Fields : processing::ChangeListener {
        void OnFieldChanged(const foundation::FieldNotice& notice) override
        {
            m_changed.emplace_back(notice.fieldId, static_cast<int>(notice.flags));
        }
        std::vector<std::pair<long long, int>> m_changed;
    } listener;
    testsupport::PortfolioBuilder builder(*m_db);
    const long group = builder.AddGroup("G", 1);
    const long member = AddSeries("A");
    const long other = AddSeries("B");
    builder.AddToGroup(member, group);
    const long groupField = AddPlainField(0, group, "Trend");
    const long instance = AddPlainField(member, 0, "Trend");
    AddPlainField(other, 0, "Trend");
    AddPlainField(member, 0, "Other");
    // Heard from here on: the portfolio's own notices of the new rows are not what is checked.
    m_services->Notifications().AddListener(&listener, processing::NotificationCenter::kOrderMainFrame);

    // An addition reaches the instances; an analysis result is the field's own.
    constexpr int kAdded = database::kChangeFieldAdded;
    constexpr int kAnalysisReady = database::kChangeAnalysisReady;
    m_services->NotifyFieldChanged({.fieldId = groupField, .flags = kAdded});
    m_services->NotifyFieldChanged({.fieldId = groupField, .flags = kAnalysisReady});
    m_services->NotifyFieldChanged({.fieldId = instance, .flags = kAdded});
    m_services->Notifications().RemoveListener(&listener);
    const std::vector<std::pair<long long, int>> expected{{groupField, kAdded},
                                                          {instance, kAdded},
                                                          {groupField, kAnalysisReady},
                                                          {instance, kAdded}};
    EXPECT_EQ(listener.m_changed, expected);
}

} // namespace
