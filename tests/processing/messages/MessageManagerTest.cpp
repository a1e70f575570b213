#include "ProcessingPortfolio.h"

#include "foundation/AppServices.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/messages/MessageListView.h"
#include "processing/messages/MessageManager.h"
#include "processing/messages/MessageSoundPlayer.h"
#include "processing/services/GlobalLockSet.h"

#include "foundation/dao/DaoException.h"
#include "support/RecordingMainFrameCheck.h"
#include "support/RecordingMainThreadCheck.h"
#include "support/RecordingWorkDirectoryGate.h"

#include "platform/WriteGate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace processing;
using foundation::DbValue;

class TestHost : public MessageHost,
                 public testsupport::RecordingWorkDirectoryGate,
                 public testsupport::RecordingMainThreadCheck,
                 public testsupport::RecordingMainFrameCheck {
public:
    bool IsMainFrameVisible() const override { return frame; }
    bool HasAuto() const override { return m_auto; }
    void FireMessageEvent(const std::string& text, int, foundation::DateTime, long long, long long) override
    {
        std::function<void(const std::string&)> onEvent;
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(text);
            onEvent = m_onEvent;
        }
        if (onEvent)
            onEvent(text);
    }
    void ShowErrorBox(const std::string& text, const std::string& caption) override
    {
        m_boxes.push_back(caption + "|" + text);
    }
    void ReportDaoException(const CDaoException& e, bool) override { m_failures.push_back(e.GetDescription()); }

    bool m_auto = false;
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_failures;
    // Runs after a message's row is written and announced, on the storing thread.
    std::function<void(const std::string&)> m_onEvent;
};

class TestView : public MessageListView {
public:
    void BeginFill(int rows) override
    {
        ++m_fills;
        m_rows.assign(static_cast<std::size_t>(rows), {});
    }
    void UpdateMessageRow(const MessageRow& row, int index) override
    {
        if (index >= 0)
            m_rows.at(static_cast<std::size_t>(index)) = row;
        else
            m_single.push_back(row.messageId);
    }
    void EndFill() override {}
    void SetComboItems(const std::vector<std::string>& items) override { m_combo = items; }

    int m_fills = 0;
    std::vector<MessageRow> m_rows;
    std::vector<std::int32_t> m_single;
    std::vector<std::string> m_combo;
};

class Messages : public proctest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_manager = std::make_unique<CMessageManager>(m_locks, m_pool.get(), &m_dispatcher, &m_host, &m_sound,
                                                      [this] { return m_now; });
    }
    void TearDown() override
    {
        m_manager.reset();
        PortfolioFixture::TearDown();
    }
    long Count() { return static_cast<long>(Scalar("SELECT COUNT(*) FROM [Messages]")); }
    std::string NewestText()
    {
        CDaoRecordset set(m_db);
        set.Open(kScan, "SELECT [Text] FROM [Messages] ORDER BY [Message ID] DESC");
        return set.IsEOF() ? "" : set.GetFieldVariantByIndex(0).AsText();
    }

    CGlobalLockSet m_locks;
    QueuedMainThreadDispatcher m_dispatcher;
    TestHost m_host;
    RecordingSoundPlayer m_sound;
    double m_now = 1000.0;
    std::unique_ptr<CMessageManager> m_manager;
};

TEST_F(Messages, FiveHundredAndOneRowsAreTrimmedToFourHundredPlusTheInformation)
{
    Exec("BEGIN");
    for (int i = 0; i < CMessageManager::kTrimAbove; ++i)
        Exec("INSERT INTO [Messages] ([Text], [Type], [Group ID], [Flags]) VALUES (?, 2, 0, 0)",
             {DbValue("old " + std::to_string(i))});
    Exec("COMMIT");
    ASSERT_EQ(Count(), 500);

    m_manager->AddGroupMessage(foundation::kSourceImport, "the 501st", foundation::kMessageWarning, 0);
    EXPECT_EQ(Count(), 401);
    // The 101 oldest went; the newest 400 (the 501st among them) stayed.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Messages] WHERE [Text] = 'the 501st'"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Messages] WHERE [Text] = 'old 499'"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Messages] WHERE [Text] = 'old 100'"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Messages] WHERE [Text] = 'old 101'"), 1);
    EXPECT_EQ(NewestText(), "The 101 oldest messages have been removed to keep the number of messages below 500.");
    EXPECT_EQ(Scalar("SELECT [Group ID] FROM [Messages] ORDER BY [Message ID] DESC"), foundation::kSourceProcessing);
    EXPECT_EQ(Scalar("SELECT [Type] FROM [Messages] ORDER BY [Message ID] DESC"), foundation::kMessageInfo);
}

TEST_F(Messages, FieldMessagesCarryTheFieldNameExceptAlerts)
{
    const long series = AddSeries("ABC");
    const long field = AddPlainField(series, 0, "Fast Average");
    m_manager->AddFieldMessage(field, "went wrong", foundation::kMessageError, 0);
    EXPECT_EQ(NewestText(), "Fast Average: went wrong");
    EXPECT_EQ(Scalar("SELECT [Data ID] FROM [Messages] ORDER BY [Message ID] DESC"), series);
    m_manager->AddFieldMessage(field, "crossed", foundation::kMessageAlert, 0);
    EXPECT_EQ(NewestText(), "crossed");
}

TEST_F(Messages, SoundChoiceAndOneSoundPerSecondUnlessMoreImportant)
{
    struct Step {
        double at;
        int type;
        std::int32_t flags;
        int played; // -1: nothing
    };
    const Step steps[] = {
        {1000.1, foundation::kMessageInfo, 0, kSoundInformation},
        {1000.2, foundation::kMessageError, 0, kSoundError},     // more important in the same second
        {1000.3, foundation::kMessageInfo, 0, -1},               // less important in the same second
        {1000.4, foundation::kMessageError, 0, -1},              // as important in the same second
        {1001.0, foundation::kMessageWarning, 0, kSoundWarning}, // a new second
        {1002.0, foundation::kMessageAlert, 0, kSoundNewAlert},
        {1003.0, foundation::kMessageError, kMessageNoSound, -1},
        {1004.0, foundation::kMessageInfo, kMessageCompletionSound, kSoundProcessingComplete},
        {1005.0, foundation::kMessageDiagnostic, 0, kSoundInformation},
        {1006.0, 9, 0, -1},
    };
    for (const Step& s : steps) {
        m_sound.Clear();
        m_now = s.at;
        m_manager->AddGroupMessage(0, "m", s.type, s.flags);
        EXPECT_EQ(m_sound.Played(), s.played < 0 ? std::vector<int>{} : std::vector<int>{s.played}) << s.at;
    }
}

// A worker adding messages while the main thread is busy leaves one request; serving it on the
// main thread refreshes the list and the rows.
TEST_F(Messages, WorkerMessagesLeaveOneRequestThatTheMainThreadServes)
{
    TestView view;
    m_manager->AttachWindow(&view);
    EXPECT_EQ(view.m_fills, 1) << "attaching fills the grid";
    EXPECT_EQ(view.m_combo, std::vector<std::string>{"No messages or alerts require attention."});

    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            m_manager->AddGroupMessage(foundation::kSourceImport, "row " + std::to_string(i), foundation::kMessageInfo,
                                       0);
    });
    worker.join();
    EXPECT_EQ(m_dispatcher.Pending(), 1u);
    EXPECT_EQ(m_host.m_events.size(), 3u) << "every message is an automation event";
    m_dispatcher.DrainAll();
    EXPECT_EQ(view.m_single.size(), 3u) << "three queued rows are refreshed one by one";
    ASSERT_EQ(view.m_combo.size(), 3u);
    EXPECT_EQ(view.m_combo[0], "Info: (Import) - row 2");
    EXPECT_EQ(m_manager->GetPendingMessage(), view.m_single.back());
}

TEST_F(Messages, ComboListsTenUncheckedNewestFirst)
{
    TestView view;
    m_manager->AttachWindow(&view);
    for (int i = 0; i < 12; ++i)
        m_manager->AddGroupMessage(foundation::kSourceService, "n" + std::to_string(i), foundation::kMessageWarning,
                                   i == 11 ? kMessageNoSourceName : 0);
    ASSERT_EQ(view.m_combo.size(), 11u);
    EXPECT_EQ(view.m_combo.front(), "Warning: n11");
    EXPECT_EQ(view.m_combo[1], "Warning: (Service) - n10");
    EXPECT_EQ(view.m_combo.back(), "(additional messages...)");

    Exec("UPDATE [Messages] SET [Flags] = 1");
    m_manager->UpdateMessageList(nullptr, 0, kDisplayCombo);
    EXPECT_EQ(view.m_combo, std::vector<std::string>{"No messages or alerts require attention."});
    EXPECT_EQ(m_manager->CountMessages(true, nullptr), 12);
    EXPECT_EQ(m_manager->CountMessages(false, nullptr), 0);
    EXPECT_FALSE(m_manager->HasPendingMessage());
}

// Served while the main thread holds a global lock, the request is posted again (the displays do
// not freeze); a message that vanished before its refresh counts as done.
TEST_F(Messages, RequestInsideALockIsPostedAgainAndAVanishedMessageIsDone)
{
    TestView view;
    m_manager->AttachWindow(&view);
    std::thread([&] { m_manager->AddGroupMessage(0, "soon gone", foundation::kMessageInfo, 0); }).join();
    const long id = static_cast<long>(Scalar("SELECT MAX([Message ID]) FROM [Messages]"));
    Exec("DELETE FROM [Messages]");

    ASSERT_TRUE(m_locks.AcquireGlobalLock(12));
    EXPECT_EQ(m_dispatcher.Drain(), 1u);
    EXPECT_EQ(m_dispatcher.Pending(), 1u) << "asked again";
    for (int i = 1; i < CMessageManager::kPostLoopReportEvery; ++i)
        m_dispatcher.Drain();
    EXPECT_EQ(NewestText(), "Message Manager in Post Loop (100) - Holding Lock #12");
    m_locks.ReleaseGlobalLock(12);
    Exec("DELETE FROM [Messages]"); // the loop report vanishes before its refresh as well

    view.m_single.clear();
    m_dispatcher.DrainAll();
    EXPECT_EQ(m_dispatcher.Pending(), 0u) << "the vanished message is not asked for again";
    EXPECT_TRUE(view.m_single.empty()) << id;
    EXPECT_EQ(view.m_combo, std::vector<std::string>{"No messages or alerts require attention."});
}

TEST_F(Messages, WithoutTheDatabaseABoxOnTheMainThreadOrASuppressedEvent)
{
    CMessageManager noDatabase(m_locks, nullptr, &m_dispatcher, &m_host, &m_sound);
    noDatabase.AddGroupMessage(0, "lost?", foundation::kMessageError, 0);
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0], "Message Could Not Be Added|Orvanta could not access the Portfolio database to add "
                                 "the following message:\n\nlost?");
    m_host.m_auto = true;
    std::thread([&] { noDatabase.AddGroupMessage(0, "worker text", foundation::kMessageError, 0); }).join();
    EXPECT_EQ(m_host.m_events, std::vector<std::string>{"Suppressed Message: worker text"});
    EXPECT_EQ(m_host.m_boxes.size(), 1u);
}

// While an operation has the portfolio to itself, a message of the main thread or of a worker is
// neither boxed nor lost: it is stored, in the order it came, once the operation has ended.
TEST_F(Messages, WhileThePortfolioIsAnOperationsTheMessagesWaitForItsEnd)
{
    const long before = Count();
    ASSERT_TRUE(m_pool->BeginExclusiveUse());
    m_manager->AddGroupMessage(0, "first", foundation::kMessageError, 0);
    std::thread([&] { m_manager->AddGroupMessage(0, "second", foundation::kMessageInfo, 0); }).join();
    m_manager->StoreKeptMessages();
    EXPECT_EQ(Count(), before) << "nothing reaches the files under the operation";
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 2u);
    EXPECT_TRUE(m_host.m_boxes.empty()) << m_host.m_boxes.front();
    m_pool->EndExclusiveUse();

    m_manager->StoreKeptMessages();
    EXPECT_EQ(Count(), before + 2);
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 0u);
    EXPECT_EQ(NewestText(), "second");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Messages] WHERE [Text] = 'first' AND [Message ID] < (SELECT [Message ID] "
                     "FROM [Messages] WHERE [Text] = 'second')"),
              1)
        << "in the order they came";
    EXPECT_TRUE(m_host.m_boxes.empty());
}

// While another program holds the portfolio's write lock, a message (often the report of a write
// refused for that lock) never waits for it: the adding thread goes on at once, the message is kept
// and nothing is announced yet; once the lock is free the manager stores and announces each
// message, in the order they came, by itself.
TEST_F(Messages, UnderAnotherProgramsWriteLockTheMessagesAreKeptAndStoredOnceItIsFree)
{
    platform::SetWritePatience(std::chrono::seconds(3));
    const long before = Count();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_db->GetName().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto start = std::chrono::steady_clock::now();
    m_manager->AddGroupMessage(0, "Database Exception 3218: database is locked", foundation::kMessageError, 0);
    std::thread([&] { m_manager->AddGroupMessage(0, "second", foundation::kMessageInfo, 0); }).join();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(1)) << "the messages waited for the lock";
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 2u);
    {
        std::lock_guard lock(m_host.m_mutex);
        EXPECT_TRUE(m_host.m_events.empty()) << "announced before it was stored";
    }
    EXPECT_TRUE(m_host.m_failures.empty()) << m_host.m_failures.front();

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    // The manager stores them by itself; the cap only ends a failing test.
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_manager->GetKeptMessageCount() != 0 && std::chrono::steady_clock::now() < cap)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Count(), before + 2);
    EXPECT_EQ(NewestText(), "second") << "in the order they came";
    {
        std::lock_guard lock(m_host.m_mutex);
        EXPECT_EQ(m_host.m_events, (std::vector<std::string>{"Database Exception 3218: database is locked", "second"}));
    }
    platform::SetWritePatience(platform::kDefaultWritePatience);
}

// The moment between a kept message's row and the next one's: the count still counts the messages
// not yet stored, and a message another thread adds then is stored after the kept ones, not
// before them.
TEST_F(Messages, WhileKeptMessagesAreStoredTheyStillCountAndANewOneWaitsBehindThem)
{
    const long before = Count();
    ASSERT_TRUE(m_pool->BeginExclusiveUse());
    m_manager->AddGroupMessage(0, "first", foundation::kMessageInfo, 0);
    m_manager->AddGroupMessage(0, "second", foundation::kMessageInfo, 0);
    m_pool->EndExclusiveUse();
    ASSERT_EQ(m_manager->GetKeptMessageCount(), 2u);

    std::size_t countAfterFirst = 0;
    m_host.m_onEvent = [&](const std::string& text) {
        if (text != "first")
            return;
        countAfterFirst = m_manager->GetKeptMessageCount();
        std::thread([&] { m_manager->AddGroupMessage(0, "third", foundation::kMessageInfo, 0); }).join();
    };
    m_manager->StoreKeptMessages();
    m_host.m_onEvent = nullptr;

    EXPECT_EQ(countAfterFirst, 2u) << "a message counts as kept until its store, announcement included, has ended";
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 0u);
    EXPECT_EQ(Count(), before + 3);
    EXPECT_EQ(NewestText(), "third") << "a new message passed the kept ones";
    std::lock_guard lock(m_host.m_mutex);
    EXPECT_EQ(m_host.m_events, (std::vector<std::string>{"first", "second", "third"}));
}

} // namespace

namespace {

// Kept messages written out beside their portfolio come back whole when it opens again: their
// text (tabs, line ends, backslashes, letters of any script), kind, flags, date and the series or
// group they name, in their order, ahead of any kept since; the file goes once read. A message of
// another work directory is never stored into this portfolio: it goes to that folder's file. A
// file that is not one of the program's is left as it is.
TEST_F(Messages, KeptMessagesWaitBesideTheirPortfolioAndNeverGoIntoAnother)
{
    const std::string folder = foundation::App().GetWorkDirectory();
    const std::filesystem::path other = m_dir / "Other";
    std::filesystem::create_directories(other);
    const std::string otherFolder = other.string() + "/";
    struct Kept {
        std::string text;
        long dataId;
        long groupId;
        int type;
        std::int32_t flags;
        double date;
    };
    const std::vector<Kept> kept = {
        {"plain", 3, 0, foundation::kMessageInfo, 0, 45000.25},
        {"tab\there\nand a new line\r\\n not an escape \\", 0, 7, foundation::kMessageError, 0x100, 45001.5},
        {"Kurs \xc3\xa4nderte sich um 1,5 %", 0, 0, foundation::kMessageWarning, 0x10, 45002.125},
    };
    const long before = Count();
    ASSERT_TRUE(m_pool->BeginExclusiveUse());
    for (const Kept& message : kept) {
        CMessageRecord record;
        record.text = message.text;
        record.dataId = message.dataId;
        record.groupId = message.groupId;
        record.type = message.type;
        record.flags = message.flags;
        record.date = foundation::DateTime(message.date);
        m_manager->AddMessage(record);
    }
    CMessageRecord foreign;
    foreign.text = "of the other portfolio";
    foreign.folder = otherFolder;
    m_manager->AddMessage(foreign);
    EXPECT_EQ(m_manager->WriteOutKept(folder), kept.size());
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 1u) << "the other folder's message stays kept";
    m_pool->EndExclusiveUse();
    m_manager->StoreKeptMessages();
    EXPECT_EQ(Count(), before) << "the other folder's message is not stored here, nor are those written out";
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 0u);
    ASSERT_TRUE(std::filesystem::exists(other / CMessageManager::kKeptFileName));

    // The next open of this portfolio: a message kept since comes after those of the file.
    ASSERT_TRUE(m_pool->BeginExclusiveUse());
    m_manager->AddGroupMessage(0, "kept since", foundation::kMessageInfo, 0);
    m_pool->EndExclusiveUse();
    const auto newest = static_cast<long long>(Scalar("SELECT COALESCE(MAX([Message ID]), 0) FROM [Messages]"));
    EXPECT_EQ(m_manager->ReadInKept(folder), kept.size());
    EXPECT_FALSE(std::filesystem::exists(folder + CMessageManager::kKeptFileName));
    EXPECT_EQ(m_manager->GetKeptMessageCount(), 0u);
    CDaoRecordset set(m_db);
    set.Open(kScan, "SELECT [Text], [Data ID], [Group ID], [Type], [Flags], [DateTime] FROM [Messages] WHERE "
                    "[Message ID] > " +
                        std::to_string(newest) + " ORDER BY [Message ID]");
    for (const Kept& message : kept) {
        ASSERT_FALSE(set.IsEOF()) << message.text;
        EXPECT_EQ(set.GetFieldVariantByIndex(0).AsText(), message.text);
        EXPECT_EQ(set.GetFieldVariantByIndex(1).AsInt(), message.dataId) << message.text;
        EXPECT_EQ(set.GetFieldVariantByIndex(2).AsInt(), message.groupId) << message.text;
        EXPECT_EQ(set.GetFieldVariantByIndex(3).AsInt(), message.type) << message.text;
        EXPECT_EQ(set.GetFieldVariantByIndex(4).AsInt(), message.flags) << message.text;
        EXPECT_DOUBLE_EQ(set.GetFieldVariantByIndex(5).AsDouble(), message.date) << message.text;
        set.MoveNext();
    }
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.GetFieldVariantByIndex(0).AsText(), "kept since");
    set.Close();

    // The other folder's file is its own; one that is not the program's is not read.
    std::ifstream in(other / CMessageManager::kKeptFileName, std::ios::binary);
    const std::string foreignFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(foreignFile.find("of the other portfolio"), std::string::npos);
    std::ofstream(folder + CMessageManager::kKeptFileName) << "Date,Close\n1\t2\t3\t4\t5\t6\tnot a message\n";
    EXPECT_EQ(m_manager->ReadInKept(folder), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder + CMessageManager::kKeptFileName));
}

} // namespace
