/*
 * Runs the start-of-day reminders against a fake host and checks what they asked of it. The
 * ReminderDueTest cases call the rules for dates and texts directly with plain values. The
 * StartOfDayTest cases set answers, counts and dates on a FakeReminderHost, run a task and compare
 * the host's log, settings and last text. Comparing the whole log also fixes the order of the
 * calls. The host keeps its state within a test, so later steps build on what earlier ones stored.
 * The last case uses real Qt windows to see which dialog counts as blocking.
 */
#include "app/workspace/StartOfDayTasks.h"
#include "app/workspace/BlockingPopup.h"
#include "app/workspace/ReminderHost.h"
#include "foundation/time/DateTime.h"

#include "foundation/AppServices.h"
#include "support/RecordingFrameShell.h"
#include "support/RecordingPortfolioAccess.h"
#include "support/RecordingProcessingSwitch.h"
#include "support/RecordingWorkDirectoryGate.h"
#include "widgets/QtTestApp.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using reminders::ServiceUpdate;

TEST(ReminderDueTest, SystemFunctionFileIsOfferedOnceADayHasPassed)
{
    // The day must have passed in full: a file dated exactly kDaySeconds after the stored date is
    // not offered, one second more and it is. A file 5 seconds older than the stored date is not
    // offered either.
    constexpr long long kStored = 1'700'000'000;
    const std::string stored = std::to_string(kStored);
    EXPECT_FALSE(reminders::IsSystemFunctionUpdateDue(false, "", kStored));
    EXPECT_TRUE(reminders::IsSystemFunctionUpdateDue(true, "", kStored));
    EXPECT_FALSE(reminders::IsSystemFunctionUpdateDue(true, stored, kStored + foundation::kDaySeconds));
    EXPECT_TRUE(reminders::IsSystemFunctionUpdateDue(true, stored, kStored + foundation::kDaySeconds + 1));
    EXPECT_FALSE(reminders::IsSystemFunctionUpdateDue(true, stored, kStored - 5));
    EXPECT_TRUE(reminders::IsSystemFunctionUpdateDue(true, "12x", kStored));
}

// The rows fit one rule: a weekend day counts as the Friday before it, then calendar days are
// subtracted. Friday to Sunday is 0 days, Friday to Monday 3. Results of 0 and 1 are NotDue, 2 to
// 4 are Due and 7 is SeveralDays.
TEST(ReminderDueTest, ServiceUpdateSkipsTheWeekend)
{
    const QDate friday(2026, 12, 11);
    const QDate monday(2026, 12, 14);
    struct Case {
        QDate last;
        QDate today;
        ServiceUpdate expected;
    };
    const Case cases[] = {
        {friday, friday.addDays(1), ServiceUpdate::NotDue}, // Saturday
        {friday, friday.addDays(2), ServiceUpdate::NotDue}, // Sunday
        {friday, friday.addDays(3), ServiceUpdate::Due},    // Monday
        {monday, monday.addDays(1), ServiceUpdate::NotDue}, // Tuesday
        {monday, monday.addDays(2), ServiceUpdate::Due},
        {monday, monday.addDays(6), ServiceUpdate::Due}, // the next Sunday counts as Friday: 4 days
        {monday, monday.addDays(7), ServiceUpdate::SeveralDays},
        // Across the new year: last data Thursday 31 December, today Monday 4 January.
        {QDate(2026, 12, 31), QDate(2027, 1, 4), ServiceUpdate::Due},
        {QDate(2026, 12, 31), QDate(2027, 1, 1), ServiceUpdate::NotDue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reminders::ServiceUpdateDue(c.last, c.today), c.expected)
            << c.last.toString(Qt::ISODate).toStdString() << " " << c.today.toString(Qt::ISODate).toStdString();
}

// The arguments are the stored answer, the preface and the text. An empty answer means a first
// showing, which leaves the preface out. Later showings need a preface, so passing an empty one
// silences a repeat; nullopt means that nothing is shown.
TEST(ReminderDueTest, ReminderTextAfterTheFirstNeedsAPreface)
{
    EXPECT_EQ(reminders::ReminderText("", "P ", "T"), "T");
    EXPECT_EQ(reminders::ReminderText("True", "P ", "T"), "P T");
    EXPECT_EQ(reminders::ReminderText("True", "", "T"), std::nullopt);
    EXPECT_EQ(reminders::ReminderText("False", "P ", "T"), std::nullopt);
    EXPECT_EQ(reminders::ReminderText("false", "P ", "T"), "P T"); // only the exact word stops it
}

// A frame, databases and managers in memory, recording what the chain asked of them.
// The portfolio it hands out is a token: the members that take it only record.
class FakeReminderHost : public ReminderHost,
                         public testsupport::RecordingFrameShell,
                         public testsupport::RecordingProcessingSwitch,
                         public testsupport::RecordingWorkDirectoryGate,
                         public testsupport::RecordingPortfolioAccess {
public:
    // Bases are built before members, so m_token is not yet initialised when its address is passed
    // on. The base constructor may keep the pointer but must not read through it.
    explicit FakeReminderHost(std::string installFolder)
        : RecordingPortfolioAccess(reinterpret_cast<CUDBDatabase*>(&m_token))
    {
        install = std::move(installFolder);
        answer = false;
    }

    QDate Today() const override { return today; }
    // The ask, info, warn, stop and restart entries reach the log through this method and
    // Switched, which push the string they are given. Each new text overwrites lastText, so a test
    // must check it before the next box or reminder.
    void Told(const std::string& entry, const std::string& text) override
    {
        log.push_back(entry);
        lastText = text;
    }
    bool AcquireFunctionDatabase() override { return true; }
    void ReleaseFunctionDatabase() override {}
    std::string GetFunctionSetting(const std::string& key, const std::string& fallback) override
    {
        // count comes first because operator[] would add the missing key with an empty value, and
        // the next call would return that instead of the fallback.
        return functionSettings.count(key) ? functionSettings[key] : fallback;
    }
    bool ImportSystemFunctions(const std::string& path, std::string& error) override
    {
        (void)path;
        log.push_back("import");
        error = importError;
        return importError.empty();
    }
    void Switched(const std::string& entry) override { log.push_back(entry); }
    std::string GetPortfolioSetting(CUDBDatabase*, const std::string& key, const std::string& fallback) override
    {
        return settings.count(key) ? settings[key] : fallback;
    }
    void SetPortfolioSetting(CUDBDatabase*, const std::string& key, const std::string& value) override
    {
        settings[key] = value;
    }
    void UpdateExchangeTimeZones(CUDBDatabase*) override { log.push_back("zones"); }
    void CheckSizeAndRemindCompact(CUDBDatabase*) override { log.push_back("compact"); }
    bool HasServiceAccount() override { return account; }
    std::optional<QDate> ActiveSolutionsLastDate(CUDBDatabase*) override { return lastData; }
    ReminderAnswer RunServiceReminder(const std::string& caption, const std::string& text) override
    {
        log.push_back("reminder " + caption);
        lastText = text;
        return reminderAnswer;
    }
    void UpdateSolutionService() override { log.push_back("service update"); }
    long CountMessages(CUDBDatabase*, bool checked) override { return checked ? checkedCount : uncheckedCount; }
    void PostRemoveCheckedMessages() override { log.push_back("remove checked"); }
    void HideAllPanes() override { log.push_back("hide panes"); }
    bool ChooseWorkDirectory() override { return chooseSucceeds; }
    void ShowWelcomePage(int page) override { log.push_back("welcome " + std::to_string(page)); }
    void DestroyFrame() override { log.push_back("destroy"); }
    bool ArePanesPending() const override { return panesPending; }
    void ClearPanesPending() override { panesPending = false; }
    void ShowPortfolioView() override { log.push_back("portfolio view"); }

    // today and lastData start on the same Monday, so the data is 0 days old and no update
    // reminder is due until a test moves one of them. The fixed date keeps the weekend rule
    // independent of the day the tests run.
    QDate today{2026, 12, 14};
    std::map<std::string, std::string> functionSettings;
    std::string importError;
    std::map<std::string, std::string> settings;
    bool account = true;
    std::optional<QDate> lastData = QDate(2026, 12, 14);
    // The first flag asks for the service update, the second is the ticked box that ends the
    // reminder: {true, false} stores True, {false, true} stores False.
    ReminderAnswer reminderAnswer;
    long checkedCount = 0;
    long uncheckedCount = 0;
    bool chooseSucceeds = true;
    bool panesPending = true;
    std::vector<std::string> log;

private:
    alignas(8) char m_token[8] = {};
};

// m_tasks is built on *m_host and declared after it, so it is destroyed first. The Qt application
// must exist before a test creates widgets, and a failed ASSERT in SetUp keeps the test body from
// running.
class StartOfDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(apptest::EnsureQtApp(), nullptr);
        m_host = std::make_unique<FakeReminderHost>(m_install.path().toStdString() + "/");
        m_tasks = std::make_unique<reminders::StartOfDayTasks>(*m_host);
    }

    // The system function file, modified at the given time.
    void WriteSeedFile(const QDateTime& modified)
    {
        QFile file(m_install.filePath(reminders::kSystemFunctionFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("functions");
        // The flush must come before setFileTime: bytes still buffered would be written on
        // closing, and that write would set the modification time to now.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_install;
    std::unique_ptr<FakeReminderHost> m_host;
    std::unique_ptr<reminders::StartOfDayTasks> m_tasks;
};

TEST_F(StartOfDayTest, SystemFunctionQuestionStopsProcessingAndSilencesTheReminders)
{
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    m_host->functionSettings[reminders::kFunctionSeedDateKey] = std::to_string(stored.toSecsSinceEpoch());
    m_host->account = false;      // the sign-up reminder would be due
    m_host->uncheckedCount = 500; // and so would the messages box

    // Exactly one day after the stored date, the file is not yet due and the reminders get their
    // turn. The sign-up reminder then ends the round, which is why 500 unchecked messages bring no
    // box.
    WriteSeedFile(stored.addSecs(foundation::kDaySeconds));
    m_tasks->RunStartOfDayTasks(false);
    EXPECT_EQ(m_host->log,
              std::vector<std::string>({"zones", "reminder Register for the Solution Service Reminder", "compact"}));
    EXPECT_EQ(m_host->held, (std::map<std::string, int>{{reminders::kStartOfDayTag, 0}}));

    m_host->log.clear();
    // Without the stored settings the sign-up reminder counts as a first showing again, so its
    // absence from the next log is the work of the system function question.
    m_host->settings.clear();
    WriteSeedFile(stored.addSecs(foundation::kDaySeconds + 60));
    m_host->answer = true;
    m_tasks->RunStartOfDayTasks(false);
    EXPECT_EQ(m_host->log, std::vector<std::string>({"stop", "ask Update System Functions?", "import",
                                                     "info Update Complete", "restart", "zones", "compact"}));
    EXPECT_FALSE(m_host->stopped);

    // A failed import says why; processing that was stopped before stays stopped.
    m_host->log.clear();
    m_host->stopped = true;
    m_host->importError = "The file could not be read.";
    // true means that the question was put, not that the import worked. As processing was already
    // stopped, the log has no stop before the question and no restart after it.
    EXPECT_TRUE(m_tasks->CheckSystemFunctionUpdate());
    EXPECT_EQ(m_host->log, std::vector<std::string>({"ask Update System Functions?", "import", "warn Internal Error"}));
    EXPECT_EQ(m_host->lastText,
              "Internal Error. The system functions could not be updated.\n\nThe file could not be read.");
    EXPECT_TRUE(m_host->stopped);

    // Processing that cannot be stopped: no question.
    m_host->log.clear();
    m_host->stopped = false;
    m_host->canStop = false;
    EXPECT_FALSE(m_tasks->CheckSystemFunctionUpdate());
    EXPECT_EQ(m_host->log, std::vector<std::string>({"stop"}));
}

// The limits differ by one: 100 unchecked messages bring the notice, but it takes 101 checked ones
// to bring the question. Unchecked messages go first, so the row with 100 and 500 shows the notice
// alone. The result is false even when a box appeared.
TEST_F(StartOfDayTest, MessagesRemindersByCount)
{
    struct Case {
        long unchecked;
        long checked;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {99, 0, {}},
        {100, 500, {"info Messages Waiting"}},
        {99, 100, {}},
        {99, 101, {"ask Delete Handled Messages?", "remove checked"}},
    };
    for (const Case& c : cases) {
        m_host->log.clear();
        m_host->answer = true;
        m_host->uncheckedCount = c.unchecked;
        m_host->checkedCount = c.checked;
        EXPECT_FALSE(m_tasks->RemindUncheckedMessages());
        EXPECT_EQ(m_host->log, c.log) << c.unchecked << " " << c.checked;
        // operator[] gives an empty string for a key that was never written, so this also fails if
        // the count was not stored. Rows without a box must store it too.
        EXPECT_EQ(m_host->settings[reminders::kMessagesUncheckedKey], std::to_string(c.unchecked));
    }
    EXPECT_EQ(m_host->settings[reminders::kMessagesCheckedKey], "101");
    EXPECT_NE(m_host->lastText.find("You currently have 101 messages that you have checked"), std::string::npos);
}

TEST_F(StartOfDayTest, ServiceRemindersFollowTheStoredAnswer)
{
    // Update reminder: data from Friday, today Monday.
    m_host->lastData = QDate(2026, 12, 11);
    m_host->reminderAnswer = {true, false};
    EXPECT_TRUE(m_tasks->RemindSolutionService());
    EXPECT_EQ(m_host->settings[reminders::kRemindUpdateKey], "True");
    EXPECT_EQ(m_host->log.back(), "service update");
    // Shown before and only one day late: no preface, so nothing.
    EXPECT_FALSE(m_tasks->RemindSolutionService());
    // Several days late: shown again with the preface.
    m_host->today = QDate(2026, 12, 21);
    EXPECT_TRUE(m_tasks->RemindSolutionService());
    EXPECT_EQ(m_host->lastText.rfind("It appears to have been several days", 0), 0u);

    // The box ticked: never again.
    m_host->reminderAnswer = {false, true};
    EXPECT_TRUE(m_tasks->RemindSolutionService());
    EXPECT_EQ(m_host->settings[reminders::kRemindUpdateKey], "False");
    EXPECT_FALSE(m_tasks->RemindSolutionService());

    // Without the active solutions group nothing is due; without an account the sign-up is.
    m_host->lastData.reset();
    EXPECT_FALSE(m_tasks->RemindSolutionService());
    // The False stored above belongs to the update reminder and does not silence the sign-up. Two
    // calls in a row both show it, whereas the update reminder stayed quiet on its second call.
    m_host->account = false;
    m_host->reminderAnswer = {false, false};
    EXPECT_TRUE(m_tasks->RemindSolutionService());
    EXPECT_TRUE(m_tasks->RemindSolutionService());
    EXPECT_EQ(m_host->lastText.rfind("You have yet to register", 0), 0u);
}

TEST_F(StartOfDayTest, StartWorkingFromTheWelcomeScreen)
{
    m_tasks->OpenWorkDirectoryFromWelcome();
    EXPECT_EQ(m_host->log.front(), "portfolio view");
    EXPECT_FALSE(m_host->panesPending);
    EXPECT_NE(std::find(m_host->log.begin(), m_host->log.end(), "compact"), m_host->log.end());

    m_host->log.clear();
    // open stays false for the next step too, so there the failed choice of a directory is what
    // replaces the welcome page with a warning and the end of the frame.
    m_host->open = false;
    m_tasks->OpenWorkDirectoryFromWelcome();
    EXPECT_EQ(m_host->log, std::vector<std::string>({"hide panes", "welcome 1005"}));

    m_host->log.clear();
    m_host->chooseSucceeds = false;
    m_tasks->OpenWorkDirectoryFromWelcome();
    EXPECT_EQ(m_host->log, std::vector<std::string>({"hide panes", "warn Initialization Error", "destroy"}));
}

// Each dialog is deleted before the next is made, so one window at a time is under test.
TEST_F(StartOfDayTest, BlockingPopups)
{
    QMainWindow frame;
    frame.show();
    std::string title;
    EXPECT_FALSE(reminders::GetBlockingPopupTitle(&frame, title, false));

    auto* detail = new QDialog(&frame);
    detail->setProperty(reminders::kTaskDetailProperty, true);
    detail->setWindowTitle(QStringLiteral("Task Details"));
    detail->show();
    EXPECT_FALSE(reminders::GetBlockingPopupTitle(&frame, title, false));
    delete detail;

    // Only a dialog the user is in blocks: a floating tool window of the frame does not, nor a
    // modeless dialog left for the frame.
    auto* tool = new QWidget(&frame, Qt::Tool);
    tool->setWindowTitle(QStringLiteral("Orvanta"));
    tool->show();
    // Activation reaches Qt as an event; without processEvents the call below could still see the
    // window that was active before.
    tool->activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(reminders::GetBlockingPopupTitle(&frame, title, false)) << title;
    delete tool;
    auto* left = new QDialog(&frame);
    left->setWindowTitle(QStringLiteral("Chart"));
    left->show();
    frame.activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(reminders::GetBlockingPopupTitle(&frame, title, false)) << title;
    delete left;

    auto* options = new QDialog(&frame);
    options->setWindowTitle(QStringLiteral("Options"));
    options->show();
    options->activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(reminders::GetBlockingPopupTitle(&frame, title, false));
    EXPECT_EQ(title, "Options");
    options->setWindowTitle(QString());
    EXPECT_TRUE(reminders::GetBlockingPopupTitle(&frame, title, false));
    EXPECT_EQ(title.rfind("Untitled Window ", 0), 0u);
    delete options;

    auto* busy = new QDialog(&frame);
    busy->setWindowTitle(QStringLiteral("Server Busy"));
    busy->show();
    busy->activateWindow();
    QApplication::processEvents();
    // Emptied so that the size of 1 counts this call alone. title still holds the untitled text
    // from above, so finding it empty shows that the call resets it.
    foundation::App().ClearMessages();
    EXPECT_FALSE(reminders::GetBlockingPopupTitle(&frame, title, true));
    EXPECT_TRUE(title.empty());
    ASSERT_EQ(foundation::App().Messages().size(), 1u);
    EXPECT_EQ(foundation::App().Messages()[0].text, "Closing \"Server Busy\" notification dialog.");
    delete busy;
}

} // namespace
