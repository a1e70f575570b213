#pragma once

// The user's path through the program, for tests.
//
// Every test of a user-facing behaviour stands on this fixture: a command of the main frame or of
// a pane, a dialog the program opens, what a window shows, what a command leaves in the portfolio.
// It starts the real program (app::COrvantaApp and its CMainFrame, offscreen) the way a first
// start does: a new work directory made from the seed in a scratch folder of its own, with the
// program's own task, data, message and import managers running. Series come in as the user
// brings them in, through the import wizard; commands are the frame's QActions and the pane's
// context menu; dialogs are answered as they open; values are typed into controls. A test that
// writes rows, reloads a tree or adds a field itself instead hides the fault it should catch.
//
// Tests of one class in isolation (a model, a calculation, a parser) keep their own small
// fixtures; anything the user reaches through a window uses this one.
//
//     class RenameSeries : public userpath::UserPathTest {};
//     TEST_F(RenameSeries, ...)
//     {
//         const long abc = ImportTextSeries("ABC", "Date,Close\n01/06/2025,10\n01/07/2025,11\n");
//         const userpath::PortfolioSnapshot before = SnapshotPortfolio();
//         auto dialog = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& d) { ... });
//         ASSERT_TRUE(ChoosePaneMenuItem(abc, 1, views::CPortfolioTreeWindow::kCmdProperties));
//         EXPECT_TRUE(dialog.Ran());
//         ASSERT_TRUE(WaitUntilIdle());
//         EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
//     }

#include "PortfolioSnapshot.h"
#include "app/AppTestFixture.h"

#include <QApplication>
#include <QDate>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
class QComboBox;
class QTreeWidget;
class QAction;
class QWidget;

namespace app {
class ProgramProcessing;
}
namespace views {
class CPortfolioTreeWindow;
}
namespace dialogs {
class CImportSheet;
class CNewFieldSheet;
class COptimizationRangeDialog;
} // namespace dialogs

namespace userpath {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The wait for work the program runs on its own (imports, field processing, posted steps). Far
// above what any of it takes: a slow machine only waits longer, it never fails early.
inline constexpr std::chrono::milliseconds kIdleDeadline = 60s;
// How long a watch waits for its dialog before it gives up.
inline constexpr std::chrono::milliseconds kDialogDeadline = 60s;

// A dialog watch: its handler runs once, on the first visible window of its kind that opens, once
// that window is the active one as it is when a user types into it (from inside the dialog's own
// event loop, so modal dialogs are answered while they run).
class DialogWatch {
public:
    DialogWatch() = default;
    explicit DialogWatch(std::shared_ptr<bool> ran) : m_ran(std::move(ran)) {}
    bool Ran() const { return m_ran && *m_ran; }

private:
    std::shared_ptr<bool> m_ran;
};

// Finds the window on each poll (the active modal widget first, then the visible top-level
// windows) and answers it; stops after the deadline.
DialogWatch WatchForWindow(std::function<QWidget*(QWidget* candidate)> match, std::function<void(QWidget&)> answer,
                           std::chrono::milliseconds deadline = kDialogDeadline);

// Runs the event loop until the condition holds or the deadline passes; whether it holds.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kIdleDeadline);

// Types the text into the control as keys (QTest::keyClicks), replacing what it held.
void TypeInto(QWidget* control, const QString& text);
// A left click on the button, as the mouse gives it; false when it is hidden or disabled.
bool Click(QAbstractButton* button);
// Picks the item of the list with the text, as the user's choice does (current and activated);
// false (with a test failure) when the list has no such item.
bool ChooseItem(QComboBox* list, const QString& text);
// Makes the tree's first item whose first column reads the text the current one, as the user's
// click does; false (with a test failure) when there is no tree or no such item.
bool ChooseTreeItem(QTreeWidget* tree, const QString& text);
// The new-field wizard moved on by Next to its function page, and the definition chosen there;
// false (with a test failure) when no function page came.
bool ChooseFunction(dialogs::CNewFieldSheet& sheet, long definition);

// Each box the program shows stands as a modal window of its own over the active window until it
// is the active one, and is then answered with OK, as the user's Return closes it. The window
// under it is left as a window system leaves it: without its activation unless the program gives
// it back. (The recorded boxes do not open a window.)
void ShowBoxesAsWindows(app::ScriptedDialogServices& dialogs);
// Keys and clicks as the window system delivers them, through the window rather than to a
// control: keys reach the window's focus child, active or not; a click lands on the control under
// the point and asks the window to become active, as a click on an X server alone does.
void KeysThroughWindow(QWidget* window, const QString& text);
void KeyThroughWindow(QWidget* window, Qt::Key key);
void ClickThroughWindow(QWidget* control);

// The buttons of the window whose text (without "&" and "...") is the given one; the first such.
QPushButton* ButtonNamed(QWidget& window, const QString& text);

// What the user answers in the new-prediction wizard (see UserProgram::MakePrediction).
struct PredictionAnswers {
    // The options page's "How should this model be trained?" choice.
    enum class Training { Quick, Brief, Extensive };
    // The range and division typed into "Training Range..." (Modify Optimization Range).
    struct Range {
        QDate start;
        QDate end;
        int crossValidationPercent = 0; // 0: its box left clear
        int testingPercent = 0;         // 0: its box left clear
        // What else the user does in the dialog before Done (the dates of an invalid start or
        // end are not typed).
        std::function<void(dialogs::COptimizationRangeDialog&)> more;
    };
    std::string name = "Forecast";               // typed on the last page
    std::string predicted = "Close";             // chosen on the outputs page
    std::vector<std::string> inputs = {"Close"}; // picked in the inputs page's tree and added, one by one
    Training training = Training::Quick;
    int passes = 0;                   // typed into "Training Settings..." (0: that dialog is not opened)
    int epochs = 0;                   // typed there too (0: left as it shows)
    int epochsWithoutImprovement = 0; // typed there too (0: left as it shows)
    std::optional<Range> range;       // none: "Training Range..." is not opened
};

// The text of a daily file of closes on a wave ("MM/dd/yyyy,close" lines, no header): one bar a
// weekday from the start day on, the bars from `first` to `first + bars`.
std::string WaveBars(int bars, int first = 0, QDate start = QDate(2004, 1, 1));
// The closes of such a text, in its order, as the import reads them.
std::vector<double> WaveCloses(const std::string& bars);

// Another program's hold of a database's write lock: a connection of its own to the file inside
// BEGIN IMMEDIATE until Release (or its end). Readers go on; every writer of the program waits.
// Without a length the program's writes are to be refused under it: while it is held the
// program's write patience (every thread's) is kRefusingPatience, so that the refusal comes
// without the default's seconds of waiting. Given a length, the hold ends by itself after it, from
// a thread of its own: the other program lets go on its own time, whether or not the program's
// main thread is waiting; the test sets the patience the length is measured against.
class OutsideWriteHold {
public:
    static constexpr std::chrono::milliseconds kRefusingPatience{500};

    explicit OutsideWriteHold(const fs::path& file);
    OutsideWriteHold(const fs::path& file, std::chrono::milliseconds length);
    ~OutsideWriteHold();
    OutsideWriteHold(const OutsideWriteHold&) = delete;
    OutsideWriteHold& operator=(const OutsideWriteHold&) = delete;

    bool Held() const;
    void Release();
    // Blocks until the hold has ended (at once for a hold without a length).
    void WaitUntilReleased();

private:
    void Take(const fs::path& file);

    ::sqlite3* m_db = nullptr;
    bool m_held = false;
    std::optional<std::chrono::milliseconds> m_patienceBefore; // set again once the hold ends
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread m_timer;
};

// The started program and the user's means to drive it. Start() makes a new scratch folder with
// its own data, configuration and cache folders (the XDG variables point there) and a profile
// file, and starts the program in it.
class UserProgram {
public:
    UserProgram();
    ~UserProgram();
    UserProgram(const UserProgram&) = delete;
    UserProgram& operator=(const UserProgram&) = delete;

    // The first start: the work directory question is answered Yes (the default folder below the
    // data folder), which the program makes from the seed. False when the start failed.
    bool Start();
    // Closes the program (managers stopped, windows gone) and removes the scratch folder.
    void Stop();
    // The installation folder the next Start uses (empty: the build's data folder).
    void UseInstallation(const fs::path& folder) { m_installation = folder; }
    // The next Start's program takes SIGTERM, SIGINT and SIGHUP as the program does (for a child
    // process of the test; a test binary otherwise keeps them).
    void EndOnSignals() { m_endOnSignals = true; }

    app::COrvantaApp& App() { return m_program->App(); }
    app::CMainFrame& Frame() { return m_program->Frame(); }
    // Every message box and file chooser goes through these: queue answers before the command,
    // read what was shown after it.
    app::ScriptedDialogServices& Dialogs() { return *m_program->m_dialogs; }
    app::ProgramProcessing& Processing();
    apptest::TestProgram& Program() { return *m_program; }
    const fs::path& Scratch() const { return m_scratch; }
    fs::path WorkDirectory() const;
    fs::path PortfolioFile() const { return WorkDirectory() / "BWVQPort.mdb"; }

    // ---- data, brought in as the user brings it ----
    // Writes "<ticker>.csv" with the text and imports it through the import wizard of the frame's
    // Import Data command (Files, Select New Files, Next, Finish) into the group (0: the group the
    // portfolio pane has selected, else the portfolio), and waits until the import is over.
    // The new series' id; 0 (with a test failure) when none came of it.
    long ImportTextSeries(const std::string& ticker, const std::string& text, long groupId = 0);
    // A series of closes on a wave (WaveBars from the start day) imported so; its id (0, with a
    // test failure, when none came of it) and the closes it was given, in date order.
    struct ImportedWave {
        long id = 0;
        std::vector<double> closes;
    };
    ImportedWave ImportWaveSeries(const std::string& ticker, int bars, QDate start = QDate(2004, 1, 1));
    // The same wizard run without a test failure where it stops: whether it was finished (and the
    // import over); else why not, in `stopped`. The steps, when given, take the file page's Next
    // (the file chosen) and the last page's Finish in the user's place: each says whether the wizard
    // went on, and the run goes on from where the step left the wizard.
    struct ImportWizardSteps {
        std::function<bool(dialogs::CImportSheet&)> fileNext;
        std::function<bool(dialogs::CImportSheet&)> finish;
    };
    bool ImportTextFile(const std::string& ticker, const std::string& text, long groupId = 0,
                        std::string* stopped = nullptr, const ImportWizardSteps& steps = {});
    // A prediction of the series made as the user makes it: the series clicked in the pane (in the
    // group), the frame's Add Prediction Field, the wizard's pages answered as given (a question
    // about missing trading settings answered Yes). The new field's id; 0 (with a test failure)
    // when none was saved. Its training is queued; WaitUntilIdle waits for it.
    long MakePrediction(long seriesId, const PredictionAnswers& answers, long groupId = 1);
    // A field of a function made as the user makes it: the series clicked in the pane (in the
    // group), the frame's command (Add Calculation Field, Add Alert Field), the definition chosen on
    // the function page, then on the inputs page the constants typed in their order (the series
    // input left on Close), the name the wizard offers kept. The new field's name; empty (with a
    // test failure) when none was saved.
    std::string AddFunctionField(long seriesId, int command, long definition, const std::vector<std::string>& constants,
                                 long groupId = 1);
    // An entry/exit system made as the user makes it: the series clicked in the pane, Add
    // Entry/Exit System Field, the definition chosen, its first input the series' Close, the
    // proposed name kept. The new field's name; empty when none was saved.
    std::string AddEntryExitSystem(long seriesId, long definition, long groupId = 1);
    // The id of the first field of the name (a prediction's own field before its outputs); 0 when none.
    long FieldId(const std::string& name) const;
    // The id of the newest series with the ticker, read from the portfolio file; 0 when none.
    long SeriesId(const std::string& ticker) const;
    // The id of the newest group of the name; 0 when none.
    long GroupId(const std::string& name) const;
    // The first column of the first row the query (one text parameter bound) reads from the
    // portfolio file; 0 when none.
    long ReadNumber(const std::string& select, const std::string& parameter) const;
    // The first row the query reads, its columns joined by "|" ("NULL" for a null); empty when none.
    std::string ReadRow(const std::string& select, const std::string& parameter) const;

    // ---- commands ----
    // The frame's command (states updated first, as the menu does before it shows); null when
    // the frame has no such command.
    QAction* Action(int commandId);
    // The frame's command whose text (without "&" and "...") is the given one.
    QAction* ActionNamed(const QString& text);
    // Triggers the command as a menu click does; false (with a test failure) when it is missing
    // or disabled.
    bool Trigger(int commandId);
    bool Trigger(const QString& text);

    // ---- the portfolio pane ----
    views::CPortfolioTreeWindow& PortfolioTree();
    // The pane's row of the series in the group (dataId 0: the group's own row); -1 when none.
    // Waits for the pane to finish loading what it was told to load.
    int PortfolioRow(long dataId, long groupId);
    // A left click on the row's name, which selects it as the user's click does.
    bool ClickPortfolioRow(long dataId, long groupId);
    // A subgroup made from the pane's menu (Add Subgroup on the parent's row, the name typed into
    // the box that asks for it); its id, 0 (with a test failure) when none was made.
    long AddGroup(const std::string& name, long parentGroupId = 1);
    // Right-clicks the row's name and chooses the command from the context menu that opens; false
    // (with a test failure) when the row, the menu or an enabled item of the command is missing.
    bool ChoosePaneMenuItem(long dataId, long groupId, int commandId);

    // ---- dialogs ----
    // Answers the first window of the class that opens (see DialogWatch).
    template <class Dialog>
    DialogWatch WhenOpens(std::function<void(Dialog&)> answer, std::chrono::milliseconds deadline = kDialogDeadline)
    {
        return WatchForWindow([](QWidget* candidate) -> QWidget* { return dynamic_cast<Dialog*>(candidate); },
                              [answer = std::move(answer)](QWidget& window) { answer(dynamic_cast<Dialog&>(window)); },
                              deadline);
    }

    // ---- waiting ----
    // Whether the program has nothing pending: no import queued, no processing task and no
    // worker, no data-manager thread or queued update, the portfolio pane loaded.
    bool IsIdle();
    // Runs the event loop until the program is idle and what was posted to the main thread before
    // has run; false (with a test failure) at the deadline.
    bool WaitUntilIdle(std::chrono::milliseconds deadline = kIdleDeadline);

    // ---- the portfolio file ----
    PortfolioSnapshot SnapshotPortfolio(const std::set<std::string>& ignoredTables = {}) const;

private:
    // Closes the welcome screen of the start as the user does (Start Working).
    bool StartWorking();

    fs::path m_scratch;
    fs::path m_installation;
    bool m_endOnSignals = false;
    std::unique_ptr<apptest::TestProgram> m_program;
};

// The gtest fixture: the program started before each test and closed after it.
class UserPathTest : public testing::Test, public UserProgram {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    void TearDown() override { Stop(); }
};

// The environment for a child run of this test binary (a program killed or signalled by its
// test): the caller's, without the share of the binary's tests the caller runs, so that the
// child runs the one test it is started for whichever shard started it.
QProcessEnvironment ChildTestEnvironment();

} // namespace userpath
