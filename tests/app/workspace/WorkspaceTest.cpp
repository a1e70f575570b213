/*
 * Checks how the workspace controller saves, loads and replaces the layout of a frame, and how it
 * closes and reopens views. A FakeFrameHost owns a real QMainWindow, so panes and buttons change
 * for real, while view calls, warnings and questions are just recorded. The load tests share one
 * pattern: save a layout, change the frame so that it differs, load, and see which of the two
 * layouts won. Each test has its own temporary work and installation folders, so the file on disk
 * is part of its state. The last three tests leave the layout aside and follow views through
 * restoring and closing.
 */
#include "app/workspace/WorkspaceController.h"
#include "app/workspace/WorkspaceHost.h"
#include "app/workspace/WorkspaceManager.h"

#include "foundation/AppServices.h"
#include "support/RecordingFrameShell.h"
#include "support/RecordingPortfolioAccess.h"
#include "widgets/QtTestApp.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

// The order matters: the saved file numbers the panes from 0 in the order they were added, so
// CurrentTasks, the fourth, is expected under Bar-3.
const QStringList kPanes = {"PortfolioView", "InformationView", "MessagesAndAlerts", "CurrentTasks"};

// A frame with four panes, a toolbar of three named buttons and a status bar, and the host
// around it that records what the workspace asked of the frame.
class FakeFrameHost : public WorkspaceHost,
                      public testsupport::RecordingFrameShell,
                      public testsupport::RecordingPortfolioAccess {
public:
    // Panes, toolbar and buttons all get object names. QMainWindow matches docks and toolbars by
    // object name when it saves and restores its state, Pane and Buttons look them up by it, and
    // the file lists the buttons by it.
    FakeFrameHost(const std::string& work, const std::string& installFolder) : m_work(work)
    {
        install = installFolder;
        m_frame.setCentralWidget(new QLabel(QStringLiteral("views")));
        for (const QString& name : kPanes) {
            auto* dock = new QDockWidget(name, &m_frame);
            dock->setObjectName(name);
            dock->setWidget(new QLabel(name));
            m_frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
        }
        auto* toolbar = m_frame.addToolBar(QStringLiteral("Standard"));
        toolbar->setObjectName(QStringLiteral("StandardBar"));
        for (const char* name : {"NewChart", "NewSheet", "Print"}) {
            QAction* action = toolbar->addAction(QString::fromLatin1(name));
            action->setObjectName(QString::fromLatin1(name));
        }
        m_frame.statusBar()->showMessage(QStringLiteral("Ready"));
        m_frame.resize(900, 700);
    }

    QMainWindow& Frame() override { return m_frame; }
    bool IsVideoMode() const override { return false; }
    std::string WorkDirectory() const override { return m_work; }
    std::string RestoreOption() const override { return restoreOption; }
    void CompletePortfolioFirstLoad() override { ++firstLoads; }
    void AfterWorkspaceLoaded() override { ++afterLoads; }
    // Besides counting, this really shows the docks, so a test can tell a fallback to the defaults
    // from a loaded layout by looking at a pane it had hidden.
    void ShowDefaultPanes() override
    {
        ++defaultPanes;
        for (auto* dock : m_frame.findChildren<QDockWidget*>())
            dock->show();
    }
    void EnsureStatusBarShown() override { m_frame.statusBar()->show(); }
    // The current restoring flag is stored with the view, which lets a test prove that it was set
    // during the opening and not just before or after.
    void OpenChartView(long dataId, long viewId) override { opened.push_back({viewId, dataId, true, restoring}); }
    void OpenSpreadsheetView(long dataId, long viewId) override
    {
        opened.push_back({viewId, dataId, false, restoring});
    }
    void SetRestoringViews(bool on) override { restoring = on; }
    std::vector<QWidget*> ChildWindowsFromActive() override { return children; }
    // A widget without the property yields an invalid QVariant, which converts to false, so a
    // window counts as a view only if the test marked it.
    bool IsViewWindow(QWidget* child) const override { return child->property("view").toBool(); }
    void RecordViewForRestore(QWidget* child, int order) override { recorded.emplace_back(child, order); }
    // Records without deleting, since the tests keep these widgets on the stack. children is left
    // as it is too, so a second close meets the same windows again.
    void DestroyChildWindow(QWidget* child) override { destroyed.push_back(child); }
    bool QueryClosePortfolio(bool quiet, std::string& reason) override
    {
        (void)quiet;
        // An empty refuseReason means consent; any text refuses the closing and is handed back as
        // the reason.
        reason = refuseReason;
        return refuseReason.empty();
    }
    bool HasPortfolioPane() const override { return true; }

    QDockWidget* Pane(const QString& name) { return m_frame.findChild<QDockWidget*>(name); }
    QStringList Buttons()
    {
        QStringList names;
        for (QAction* action : m_frame.findChild<QToolBar*>(QStringLiteral("StandardBar"))->actions())
            names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return names;
    }

    // (view id, data id, chart, opened while the restoring flag was set)
    struct Opened {
        long viewId;
        long dataId;
        bool chart;
        bool whileRestoring;
        bool operator==(const Opened&) const = default;
    };

    std::string restoreOption = "Always";
    std::string refuseReason;
    bool restoring = false;
    int firstLoads = 0;
    int afterLoads = 0;
    int defaultPanes = 0;
    std::vector<Opened> opened;
    std::vector<QWidget*> children;
    std::vector<std::pair<QWidget*, int>> recorded;
    std::vector<QWidget*> destroyed;

private:
    QMainWindow m_frame;
    std::string m_work;
};

class WorkspaceTest : public ::testing::Test {
protected:
    // The messages are cleared last, so that a test which counts them starts from zero whatever
    // ran before it.
    void SetUp() override
    {
        ASSERT_NE(apptest::EnsureQtApp(), nullptr);
        ASSERT_TRUE(m_work.isValid() && m_install.isValid());
        m_host =
            std::make_unique<FakeFrameHost>(m_work.path().toStdString() + "/", m_install.path().toStdString() + "/");
        m_controller = std::make_unique<workspace::WorkspaceController>(*m_host);
        foundation::App().ClearMessages();
    }

    QString WorkspacePath() const { return QString::fromStdString(m_controller->WorkspacePath()); }

    QByteArray ReadWorkspace() const
    {
        QFile file(WorkspacePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The ASSERTs in this helper leave the helper only; the test goes on after a failure here.
    void WriteWorkspace(const QByteArray& bytes) const
    {
        QFile file(WorkspacePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A good workspace (the information pane hidden, the buttons reversed) padded with a node of
    // filler to exactly the size.
    QByteArray GoodWorkspaceOfSize(qint64 size)
    {
        m_host->Pane("InformationView")->hide();
        m_controller->SaveWorkspace();
        QByteArray bytes = ReadWorkspace();
        bytes.replace("Buttons=NewChart,NewSheet,Print", "Buttons=Print,NewSheet,NewChart");
        const QByteArray head = "[Padding]\nFill=";
        const qint64 fill = size - bytes.size() - head.size() - 1;
        EXPECT_GT(fill, 0);
        bytes += head + QByteArray(fill, 'x') + "\n";
        EXPECT_EQ(bytes.size(), size);
        m_host->Pane("InformationView")->show();
        return bytes;
    }

    QTemporaryDir m_work;
    QTemporaryDir m_install;
    std::unique_ptr<FakeFrameHost> m_host;
    std::unique_ptr<workspace::WorkspaceController> m_controller;
};

TEST_F(WorkspaceTest, RoundTripRestoresPanesAndButtons)
{
    m_host->Pane("CurrentTasks")->hide();
    m_controller->SaveWorkspace();
    const QByteArray saved = ReadWorkspace();
    EXPECT_TRUE(saved.startsWith(workspace::kFileHeader));
    EXPECT_TRUE(saved.contains("[DockState]\nBars=4\n"));
    EXPECT_TRUE(saved.contains("[DockState/Bar-3]\nName=CurrentTasks\n"));

    // Both panes are now the opposite of what was saved, so the load has to hide one and show the
    // other. isVisibleTo asks whether a pane would be seen if the frame were, so the frame need
    // not be on the screen.
    m_host->Pane("CurrentTasks")->show();
    m_host->Pane("PortfolioView")->hide();
    m_controller->LoadWorkspace(false);
    EXPECT_TRUE(m_host->warnings.empty());
    EXPECT_FALSE(m_controller->DefaultsUsed());
    EXPECT_FALSE(m_host->Pane("CurrentTasks")->isVisibleTo(&m_host->Frame()));
    EXPECT_TRUE(m_host->Pane("PortfolioView")->isVisibleTo(&m_host->Frame()));
    EXPECT_EQ(m_host->firstLoads, 1);
    EXPECT_EQ(m_host->afterLoads, 1);
    EXPECT_EQ(m_host->Frame().windowTitle(), QStringLiteral("Orvanta"));
}

TEST_F(WorkspaceTest, FileOfTheLimitLessOneByteLoads)
{
    WriteWorkspace(GoodWorkspaceOfSize(workspace::kCorruptSize - 1));
    m_controller->LoadWorkspace(false);
    EXPECT_TRUE(m_host->warnings.empty());
    EXPECT_FALSE(m_controller->DefaultsUsed());
    // The hidden pane and the reversed buttons exist in the file alone. The defaults would show
    // the pane, so these two checks prove that the file was applied.
    EXPECT_FALSE(m_host->Pane("InformationView")->isVisibleTo(&m_host->Frame()));
    EXPECT_EQ(m_host->Buttons(), QStringList({"Print", "NewSheet", "NewChart"}));
    EXPECT_EQ(ReadWorkspace().size(), workspace::kCorruptSize - 1); // not rewritten
}

TEST_F(WorkspaceTest, OversizedFileIsReportedAndReplacedByTheDefaults)
{
    // The content is as good as in the test before and just one byte longer, so the size alone
    // causes the refusal: kCorruptSize itself is already too large.
    WriteWorkspace(GoodWorkspaceOfSize(workspace::kCorruptSize));
    m_controller->LoadWorkspace(false);
    EXPECT_EQ(m_host->warnings, std::vector<std::string>({"Workspace File Corrupted"}));
    EXPECT_TRUE(m_controller->DefaultsUsed());
    EXPECT_EQ(m_host->defaultPanes, 1);
    EXPECT_TRUE(m_host->Pane("InformationView")->isVisibleTo(&m_host->Frame()));
    EXPECT_EQ(m_host->Buttons(), QStringList({"NewChart", "NewSheet", "Print"}));
    // The defaults were saved at once: the next start finds a good file.
    const QByteArray replaced = ReadWorkspace();
    EXPECT_LT(replaced.size(), workspace::kCorruptSize);
    EXPECT_FALSE(replaced.contains("[Padding]"));
    m_host->warnings.clear();
    m_controller->LoadWorkspace(false);
    EXPECT_TRUE(m_host->warnings.empty());
    EXPECT_FALSE(m_controller->DefaultsUsed());
}

TEST_F(WorkspaceTest, UnreadableFileIsReportedAndSeedUsed)
{
    // The seed of the installation holds the layout to fall back to.
    m_host->Pane("MessagesAndAlerts")->hide();
    workspace::SaveFile(m_host->Frame(), m_controller->SeedPath(), false);
    m_host->Pane("MessagesAndAlerts")->show();

    // The three fail in different ways: text without a header, a line outside any section, and a
    // State made of characters that base64 does not have. Each load writes a new file over the bad
    // one, so the next round has to write its own.
    for (const QByteArray& bad : {QByteArray("not a workspace"), QByteArray("Orvanta Workspace 1\nstray line\n"),
                                  QByteArray("Orvanta Workspace 1\n[Frame]\nState=@@@\n")}) {
        m_host->warnings.clear();
        WriteWorkspace(bad);
        m_controller->LoadWorkspace(false);
        EXPECT_EQ(m_host->warnings, std::vector<std::string>({"Problems Restoring Workspace"})) << bad.constData();
        EXPECT_TRUE(m_controller->DefaultsUsed());
        EXPECT_TRUE(ReadWorkspace().startsWith(workspace::kFileHeader));
    }
}

// Qt's restore of a damaged window state can crash or hang the program, at every start: only the
// state that was written, as its checksum says, reaches the frame.
TEST_F(WorkspaceTest, StateThatDoesNotMatchItsChecksumIsNotRestored)
{
    // Returns the State line without its newlines. The search includes the newline before it, so
    // the 1 added skips that character: in "[Frame]\nState=AB\n" the match is at 7, the line
    // starts at 8 and ends before 16, giving "State=AB".
    const auto stateLine = [](const QByteArray& file) {
        const qsizetype start = file.indexOf("\nState=") + 1;
        return file.mid(start, file.indexOf('\n', start) - start);
    };
    m_host->Pane("PortfolioView")->hide();
    m_controller->SaveWorkspace();
    const QByteArray otherState = stateLine(ReadWorkspace());
    m_host->Pane("PortfolioView")->show();
    m_controller->SaveWorkspace();
    const QByteArray good = ReadWorkspace();
    ASSERT_TRUE(good.contains("\nChecksum="));

    QByteArray flipped = good;
    // The searched text is 7 characters long, so 20 lands 13 characters past the start of the
    // value. Swapping in A or B keeps it valid base64, which leaves the checksum to notice the
    // change.
    const qsizetype at = flipped.indexOf("\nState=") + 20;
    flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
    QByteArray noChecksum = good;
    // Renaming the key keeps the line well formed but leaves no Checksum to be found, so a missing
    // checksum has to count as a wrong one.
    noChecksum.replace("\nChecksum=", "\nChecksum0=");
    const std::vector<std::pair<const char*, QByteArray>> damaged = {
        {"another valid state", QByteArray(good).replace(stateLine(good), otherState)},
        {"a changed byte", flipped},
        {"no checksum", noChecksum}};
    for (const auto& [what, bytes] : damaged) {
        m_host->warnings.clear();
        WriteWorkspace(bytes);
        m_controller->LoadWorkspace(false);
        EXPECT_EQ(m_host->warnings, std::vector<std::string>({"Problems Restoring Workspace"})) << what;
        EXPECT_TRUE(m_controller->DefaultsUsed()) << what;
        EXPECT_TRUE(m_host->Pane("PortfolioView")->isVisibleTo(&m_host->Frame())) << what;
        // The defaults were written over it with a checksum that holds.
        m_host->warnings.clear();
        m_controller->LoadWorkspace(false);
        EXPECT_TRUE(m_host->warnings.empty()) << what;
    }
}

// A crafted file whose checksum holds but whose placement Qt refuses: nothing of it is applied,
// not even the button order that comes first.
TEST_F(WorkspaceTest, RefusedLayoutLeavesTheFrameAsItWas)
{
    m_host->Pane("PortfolioView")->hide();
    WorkspaceNode root = workspace::CaptureFrame(m_host->Frame(), false);
    m_host->Pane("PortfolioView")->show();
    WorkspaceNode& frame = root.Ensure("Frame");
    const std::string geometry = QByteArray("not a placement").toBase64().toStdString();
    frame.Set("Geometry", geometry);
    // The checksum is computed again over the bad geometry and the untouched state, so the file
    // passes that check and it is the placement itself that has to be refused.
    frame.Set("Checksum", workspace::StateChecksum(geometry, frame.Get("State")));
    for (const auto& bar : root.Ensure("Toolbars").Children())
        if (bar->Get("Name") == "StandardBar")
            bar->Set("Buttons", "Print,NewSheet,NewChart");
    const QStringList buttons = m_host->Buttons();
    // If the buttons already stood in the crafted order, the comparison after the throw would
    // prove nothing.
    ASSERT_NE(buttons, QStringList({"Print", "NewSheet", "NewChart"}));

    EXPECT_THROW(workspace::ApplyFrame(m_host->Frame(), root), WorkspaceFormatError);
    EXPECT_EQ(m_host->Buttons(), buttons);
    EXPECT_TRUE(m_host->Pane("PortfolioView")->isVisibleTo(&m_host->Frame()));
}

TEST_F(WorkspaceTest, StartThatDidNotGetThroughTheRestoreSkipsTheWorkspaceOnce)
{
    m_host->Pane("CurrentTasks")->hide();
    m_controller->SaveWorkspace();
    const QByteArray saved = ReadWorkspace();
    m_host->Pane("CurrentTasks")->show();
    const QString marker = QString::fromStdString(m_controller->StartMarkerPath());

    // A load that gets through leaves no marker behind.
    m_controller->LoadWorkspace(false);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(m_host->Pane("CurrentTasks")->isVisibleTo(&m_host->Frame()));

    // The marker of a start that ended inside the restore: the workspace is skipped, and said so.
    m_host->Pane("CurrentTasks")->show();
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. It stays empty: that it exists is enough for the load to skip the workspace.
    QFile(marker).open(QIODevice::WriteOnly);
    m_controller->LoadWorkspace(false);
    EXPECT_EQ(m_host->warnings, std::vector<std::string>({"Workspace Not Restored"}));
    EXPECT_TRUE(m_controller->DefaultsUsed());
    EXPECT_TRUE(m_host->Pane("CurrentTasks")->isVisibleTo(&m_host->Frame()));
    // The marker must be gone even though the workspace was skipped, or the next start would skip
    // it again. The saved layout is lost at this point, because the defaults have been written
    // over it.
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_NE(ReadWorkspace(), saved);

    // The start after that reads the workspace again.
    m_host->warnings.clear();
    m_controller->LoadWorkspace(false);
    EXPECT_TRUE(m_host->warnings.empty());
    EXPECT_FALSE(m_controller->DefaultsUsed());
}

TEST_F(WorkspaceTest, FirstStartShowsPanesAndStatusBarAndWritesTheFile)
{
    // Status bar and pane are hidden first so that the load has to show them. A missing file is
    // the normal first start and brings no warning, unlike a damaged one.
    m_host->Frame().statusBar()->hide();
    m_host->Pane("CurrentTasks")->hide();
    ASSERT_FALSE(QFile::exists(WorkspacePath()));
    m_controller->LoadWorkspace(false);
    EXPECT_TRUE(m_host->warnings.empty());
    EXPECT_TRUE(m_host->Frame().statusBar()->isVisibleTo(&m_host->Frame()));
    EXPECT_TRUE(m_host->Pane("CurrentTasks")->isVisibleTo(&m_host->Frame()));
    EXPECT_TRUE(QFile::exists(WorkspacePath()));
}

TEST_F(WorkspaceTest, FailedSaveKeepsTheOldFile)
{
    const QByteArray old = GoodWorkspaceOfSize(4000);
    WriteWorkspace(old);
    // Writes of more than a few bytes fail from here on (as on a full disk).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the save can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Lowering just the soft limit allows it to be raised again afterwards.
    tiny.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    m_controller->SaveWorkspace();
    // The limit holds for the whole process, so it is put back before the checks, which may
    // themselves write output to a file.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(ReadWorkspace(), old);
    // The work directory must hold the workspace file and nothing else, so a failed save may not
    // leave a partly written file beside it.
    EXPECT_EQ(QDir(m_work.path()).entryList(QDir::Files), QStringList({workspace::kWorkspaceFileName}));
    const auto messages = foundation::App().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("Processing of " + m_controller->WorkspacePath() + " failed"), std::string::npos);
}

TEST_F(WorkspaceTest, MinimisedFrameIsStoredAsItWouldBeRestored)
{
    QMainWindow& frame = m_host->Frame();
    // Both flags together describe a maximised window that is minimised at the moment. The file
    // has to keep Maximized=1, and saving must not bring the frame back up.
    frame.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    m_controller->SaveWorkspace();
    EXPECT_TRUE(ReadWorkspace().contains("[Frame]\n"));
    EXPECT_TRUE(ReadWorkspace().contains("\nMaximized=1\n"));
    EXPECT_TRUE(frame.isMinimized());

    frame.setWindowState(Qt::WindowMinimized);
    m_controller->SaveWorkspace();
    EXPECT_TRUE(ReadWorkspace().contains("\nMaximized=0\n"));
    m_controller->LoadWorkspace(false);
    EXPECT_TRUE(frame.isMinimized());
}

TEST_F(WorkspaceTest, RestoreReopensViewsActiveLastAndHonoursTheOption)
{
    alignas(8) static char token[8];
    m_host->portfolio = reinterpret_cast<CUDBDatabase*>(token); // the reader below never touches it
    m_controller->SetViewReader([](CUDBDatabase&) {
        // The fields are view id, data id, chart and order. The active view has order 1 and comes
        // after the higher ones, so it is opened last and ends up in front. Views 41 and 51 have
        // order 0 and are not opened.
        return std::vector<workspace::SavedView>{
            {31, 3, true, 3}, {21, 2, false, 2}, {11, 1, true, 1}, {41, 4, true, 0}, {51, 5, false, 0}};
    });
    m_host->restoreOption = "Never";
    m_controller->RestoreViews(false);
    EXPECT_TRUE(m_host->opened.empty());
    // No entry at all, not even one with count 0: with Never, the restore ends before it takes its
    // hold.
    EXPECT_TRUE(m_host->held.empty());

    // The argument true overrides the stored Never. Afterwards the restoring flag is off and the
    // hold is back at 0, so nothing stays blocked once the views are open.
    m_controller->RestoreViews(true);
    using O = FakeFrameHost::Opened;
    EXPECT_EQ(m_host->opened, std::vector<O>({{31, 3, true, true}, {21, 2, false, true}, {11, 1, true, true}}));
    EXPECT_FALSE(m_host->restoring);
    EXPECT_EQ(m_host->held, (std::map<std::string, int>{{"MF:RCV", 0}}));
    EXPECT_EQ(m_host->strayReleases, 0);
}

TEST_F(WorkspaceTest, CloseAllViewsAsksOnceAndRecordsInActiveOrder)
{
    // other is not marked as a view, so it is neither recorded nor destroyed, and it uses up no
    // number: active gets 1 and second gets 2, although second is third in the list.
    QWidget active, other, second;
    active.setProperty("view", true);
    second.setProperty("view", true);
    m_host->children = {&active, &other, &second};

    m_host->restoreOption = "Sometimes";
    // A no affects the recording alone; both views are still closed.
    m_host->answer = false;
    m_controller->CloseAllViews(true, false, false);
    ASSERT_EQ(m_host->questions.size(), 1u);
    EXPECT_NE(m_host->questions[0].find("the next time that you start Orvanta?"), std::string::npos);
    EXPECT_TRUE(m_host->recorded.empty());
    EXPECT_EQ(m_host->destroyed, std::vector<QWidget*>({&active, &second}));

    m_host->answer = true;
    m_host->destroyed.clear();
    m_controller->CloseAllViews(true, true, false);
    EXPECT_NE(m_host->questions[1].find("open this work directory?"), std::string::npos);
    EXPECT_EQ(m_host->recorded, (std::vector<std::pair<QWidget*, int>>{{&active, 1}, {&second, 2}}));

    // "Never" records nothing and asks nothing; a quiet close records without asking.
    m_host->recorded.clear();
    m_host->restoreOption = "Never";
    m_controller->CloseAllViews(true, false, false);
    EXPECT_TRUE(m_host->recorded.empty());
    m_controller->CloseAllViews(true, false, true);
    EXPECT_EQ(m_host->recorded.size(), 2u);
    EXPECT_EQ(m_host->questions.size(), 2u);
    // The result is second and not active, although both are views and active comes first in the
    // list.
    EXPECT_EQ(m_controller->FindOpenView(), &second);
}

TEST_F(WorkspaceTest, RefusedClosingClosesNothing)
{
    QWidget view;
    view.setProperty("view", true);
    m_host->children = {&view};
    // The refusal has to come before any effect: no view is destroyed and no workspace file is
    // written. With the reason emptied below, the same call does both.
    m_host->refuseReason = "a task is running";
    std::string reason;
    EXPECT_FALSE(m_controller->ClosePortfolioViews(true, true, false, reason));
    EXPECT_EQ(reason, "a task is running");
    EXPECT_TRUE(m_host->destroyed.empty());
    EXPECT_FALSE(QFile::exists(WorkspacePath()));

    m_host->refuseReason.clear();
    EXPECT_TRUE(m_controller->ClosePortfolioViews(true, true, false, reason));
    EXPECT_EQ(m_host->destroyed.size(), 1u);
    EXPECT_TRUE(QFile::exists(WorkspacePath()));
}

} // namespace
