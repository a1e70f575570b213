/*
 * Drives the program inside the test process as a user would: it starts on a scratch folder, sends
 * mouse and key events, triggers the frame's commands and reads results back from the portfolio
 * database over a separate SQLite connection. A dialog blocks the command that opens it, so its
 * answer is registered first as a polling watch, the command is triggered next, and the returned
 * DialogWatch then tells whether the answer ran. UserProgram calls need a successful Start, and
 * background work needs WaitUntilIdle before its results are read. OutsideWriteHold stands apart
 * from the program: it keeps a write transaction open on a database file from a connection of its
 * own, released by hand, by a timer thread or on destruction.
 */
#include "UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/PortfolioPane.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProgramProcessing.h"
#include "app/welcome/WelcomeDialog.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/data/groups/NewGroupDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/prediction/FieldPredictionInputsPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionEndPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionOutputsPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionTrainingPage.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTypePage.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "import/manager/ImportManager.h"
#include "platform/WriteGate.h"
#include "processing/ProcessingRuntime.h"
#include "processing/data/DataManager.h"
#include "processing/data/SeriesAccess.h"
#include "processing/tasks/TaskManager.h"
#include "views/panes/portfolio/PortfolioTreeTypes.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

namespace userpath {
namespace {

// Serves both as the interval of the watch timers and as the longest time one PumpOnce spends on
// events.
constexpr int kPollMs = 10;
constexpr std::chrono::milliseconds kValueRefreshPace{20};
constexpr std::chrono::milliseconds kRecentSeriesSpan{1000};
// How long a watch lets a window it found take to become the active one before it answers anyway.
constexpr std::chrono::milliseconds kActivationWait = std::chrono::seconds(10);

// The watches still waiting: cancelled when a program stops, so that none answers a window of a
// later test with the closed-over state of an earlier one.
std::vector<QPointer<QTimer>>& PendingWatches()
{
    // A timer that deleted itself after answering leaves a null QPointer here, so stale entries
    // are skipped until CancelWatches clears the list.
    static std::vector<QPointer<QTimer>> watches;
    return watches;
}

void CancelWatches()
{
    for (const QPointer<QTimer>& timer : PendingWatches())
        if (timer) {
            // Stopped as well as deleted, because deleteLater takes effect only in a later event
            // pass and the timer could still fire before that.
            timer->stop();
            timer->deleteLater();
        }
    PendingWatches().clear();
}

// One step of a waiting loop: it runs the events at hand, then sleeps briefly so that the loop
// does not keep a core busy while other threads work.
void PumpOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Reduces a caption to the words a test compares: "&Import Data...\tCtrl+I" loses the ampersand,
// then the shortcut after the tab, then the three dots, and becomes "Import Data".
QString Plain(QString text)
{
    text.remove('&');
    const int tab = text.indexOf('\t');
    if (tab >= 0)
        text.truncate(tab);
    text = text.trimmed();
    if (text.endsWith("..."))
        text.chop(3);
    // Trimmed again because cutting the dots can uncover a space, as in "Open ...".
    return text.trimmed();
}

} // namespace

// Returns at once; the timer does its work later in whichever event loop is running, including the
// one inside a dialog's exec. That is how the answer reaches a dialog while the call that opened
// it is still blocked. So the watch has to exist before the command is triggered, and everything
// the answer captures by reference has to live until it has run.
DialogWatch WatchForWindow(std::function<QWidget*(QWidget*)> match, std::function<void(QWidget&)> answer,
                           std::chrono::milliseconds deadline)
{
    // Shared by the timer's lambda and the returned DialogWatch, so the flag stays valid whichever
    // of the two goes first.
    auto ran = std::make_shared<bool>(false);
    // The application is the parent, so the watch does not depend on the life of any window.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kPollMs);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Left unstarted on purpose: isValid() stays false until a matching but inactive window is
    // first seen, and the activation wait counts from that moment.
    auto shown = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, ran, clock, shown, deadline, match = std::move(match), answer = std::move(answer)] {
                         // The active modal window is offered to the match first, as it is the one
                         // that can take input; the other visible top-level windows follow. The
                         // match may return a different widget from the one it was given.
                         QWidget* found = nullptr;
                         if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
                             found = match(modal);
                         if (!found)
                             for (QWidget* window : QApplication::topLevelWidgets())
                                 if (window->isVisible() && (found = match(window)) != nullptr)
                                     break;
                         // The deadline limits the search only. Once a window matches, the
                         // separate activation wait applies, and when nothing has matched by the
                         // deadline the code below retires the timer with the flag still false.
                         if (!found && clock->elapsed() < deadline.count())
                             return;
                         // A window is shown before the window system activates it: until then no
                         // focus moves inside it, so typed text would never leave its edit.
                         if (found && !found->isActiveWindow()) {
                             if (!shown->isValid())
                                 shown->start();
                             if (shown->elapsed() < kActivationWait.count())
                                 return;
                         }
                         // Once only: the handler may run event loops of its own.
                         timer->stop();
                         // Deferred, because this lambda and its captures belong to the timer's
                         // connection and are still in use here.
                         timer->deleteLater();
                         if (found) {
                             *ran = true;
                             // The flag is set before this call, so Ran() means that the window
                             // was found, not that the answer succeeded. Callers that need the
                             // outcome keep a variable of their own.
                             answer(*found);
                         }
                     });
    PendingWatches().emplace_back(timer);
    timer->start();
    return DialogWatch(ran);
}

// Tests the condition before pumping, so one that already holds costs no event pass, and tests it
// a last time after the deadline. A timeout gives false without recording a test failure; that is
// left to the caller.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadline.count())
            return condition();
        PumpOnce();
    }
    return true;
}

// Replaces the control's content instead of adding to it: the old text is selected first, so the
// first typed key overwrites it.
void TypeInto(QWidget* control, const QString& text)
{
    if (!control) {
        ADD_FAILURE() << "no control to type into";
        return;
    }
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
        // An editable combo box takes its text in the inner line edit, so the keys are sent there.
        control = combo->lineEdit();
    } else {
        // For other controls the selection is made with the keyboard, as there is no common
        // selectAll to call.
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    }
    // Typing nothing would leave the selected old text in place, so an empty text is entered with
    // Delete.
    if (text.isEmpty())
        QTest::keyClick(control, Qt::Key_Delete);
    else
        QTest::keyClicks(control, text);
}

// Refuses a button that a user could not press and records why; a null button is reported as well,
// so a look-up result can be passed in unchecked. True means the click was delivered, not that it
// had the wished effect.
bool Click(QAbstractButton* button)
{
    if (!button || !button->isVisible() || !button->isEnabled()) {
        ADD_FAILURE() << "cannot click " << (button ? button->text().toStdString() : std::string("<no button>"))
                      << (button && !button->isEnabled() ? ": disabled" : ": not shown");
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

// Turns the scripted message boxes into real modal windows for tests that depend on focus and
// activation. The callback returns only when the box has closed.
void ShowBoxesAsWindows(app::ScriptedDialogServices& dialogs)
{
    dialogs.WhileShown([](const app::ScriptedDialogServices::Shown& shown) {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(shown.title), QString::fromStdString(shown.text),
                        QMessageBox::Ok, QApplication::activeWindow());
        // Polls until the box is the active window and accepts it then. Both timers use the box as
        // their context, so neither lambda can run after the box is gone.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &box, [&box] {
            if (QApplication::activeWindow() == &box)
                box.accept();
        });
        answer.start(10);
        // Shown from inside the program's own wait (as a real box), never left waiting.
        QTimer::singleShot(kDialogDeadline, &box, [&box] {
            ADD_FAILURE() << "the box never became the active window";
            box.reject();
        });
        // Runs a nested event loop in which the two timers above fire; one of them ends it, by
        // accept or by reject.
        box.exec();
    });
}

// Sends the keys to the native window instead of a chosen widget, so Qt itself routes them to the
// widget with the focus. The window must have been shown, as windowHandle() is null before that,
// and the characters must fit Latin-1, since toLatin1() turns others into 0.
void KeysThroughWindow(QWidget* window, const QString& text)
{
    for (const QChar ch : text)
        QTest::keyClick(window->windowHandle(), ch.toLatin1());
}

void KeyThroughWindow(QWidget* window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

// The point is mapped to the top-level window, so the click goes to whatever lies at that spot; a
// control covered by another widget does not get it.
void ClickThroughWindow(QWidget* control)
{
    QWidget* window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control->mapTo(window, control->rect().center()));
    // The synthetic click does not pass through the window system, so activation has to be asked
    // for separately.
    window->windowHandle()->requestActivate();
}

// Picks the first item whose text matches exactly. A null list takes the same failure path as a
// missing item.
bool ChooseItem(QComboBox* list, const QString& text)
{
    const int index = list ? list->findText(text) : -1;
    if (index < 0) {
        ADD_FAILURE() << "no item " << text.toStdString() << " to choose";
        return false;
    }
    list->setCurrentIndex(index);
    // Qt emits activated() for a user's choice but not for setCurrentIndex, so it is emitted by
    // hand for handlers that listen to it.
    emit list->activated(index);
    return true;
}

// Searches the items at every depth by the text of their first column and takes the first match,
// so with duplicates the one higher up in the tree wins.
bool ChooseTreeItem(QTreeWidget* tree, const QString& text)
{
    if (tree)
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return true;
            }
    ADD_FAILURE() << "no item " << text.toStdString() << " to choose in the tree";
    return false;
}

// Presses Next at most three times to get past the pages before the function page, and not at all
// if that page is already active. On success the sheet stays on the function page, so the caller
// presses the next Next.
bool ChooseFunction(dialogs::CNewFieldSheet& sheet, long definition)
{
    for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
        Click(sheet.NextButton());
    auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
    if (!function) {
        ADD_FAILURE() << "no function page";
        return false;
    }
    function->Chooser().SelectDefinition(definition);
    return true;
}

// Both captions pass through Plain, so "OK" also finds "&OK". A null result can go straight to
// Click, which reports it.
QPushButton* ButtonNamed(QWidget& window, const QString& text)
{
    const QString wanted = Plain(text);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (Plain(button->text()) == wanted)
            return button;
    return nullptr;
}

UserProgram::UserProgram() = default;

UserProgram::~UserProgram()
{
    // Covers a test that ends early, so that its watches, program and scratch folder do not
    // outlast it.
    Stop();
}

// Each call begins a first start in a fresh folder and leaves the program idle with an empty
// record of boxes. On false the reason has been recorded, and what was already built remains until
// Stop.
bool UserProgram::Start()
{
    // Makes a second Start work as a restart: the earlier program and its folder are gone before
    // the new ones are made.
    Stop();
    m_scratch = apptest::ScratchFolder("orvanta-user-");
    // The program's own folders of the user lie in the scratch folder too (the data folder is set
    // by the test program).
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // Dropping the first four characters turns "XDG_CONFIG_HOME" into the folder name
        // "CONFIG_HOME".
        const fs::path folder = m_scratch / (std::string(variable).substr(4));
        fs::create_directories(folder);
        // Set before the program is built below; the last argument replaces a value that the
        // environment already has.
        setenv(variable, folder.c_str(), 1);
    }
    // The pane's passes over changed rows follow one another closely: a test waits for the pass
    // it reads, not for the half second that gathers a stream's notices (PortfolioPaneUnderNotices
    // runs at the program's pace).
    views::CPortfolioTreeWindow::SetValueRefreshPace(kValueRefreshPace);
    // A field left alone after its series' write runs again a second later, not five.
    processing::SeriesAccess::SetRecentSpan(kRecentSeriesSpan);
    m_program =
        std::make_unique<apptest::TestProgram>(m_scratch, std::vector<std::string>{}, fs::path(), m_installation,
                                               apptest::TestProgram::Managers::Program, m_endOnSignals);
    // The first start asks where the work directory goes: the default folder.
    Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
    // The work directory question comes up inside this call, which is why its answer is queued
    // beforehand.
    if (!App().InitInstance()) {
        ADD_FAILURE() << "the program did not start";
        return false;
    }
    if (!App().IsWorkDirectoryOpen() || !App().Frame() || !Frame().IsInterfaceReady()) {
        ADD_FAILURE() << "the program started without its work directory or interface";
        return false;
    }
    // Exactly one question shows that the start found no settings of an earlier run, which the
    // tests take as their starting point.
    if (Dialogs().CountTitled("Choose a Work Directory") != 1) {
        ADD_FAILURE() << "not a first start";
        return false;
    }
    if (!StartWorking() || !WaitUntilIdle())
        return false;
    // What the test sees is what its own commands showed.
    Dialogs().Clear();
    return true;
}

bool UserProgram::StartWorking()
{
    // The welcome screen holds the frame disabled: its splash runs out (as its timer would end it)
    // and the user chooses "Start Working" on the welcome menu.
    auto* welcome = Frame().findChild<CWelcomeDialog*>();
    // Without a welcome screen there is nothing to click, and an enabled frame is all that is
    // needed.
    if (!welcome)
        return Frame().isEnabled();
    if (welcome->IsSplashRunning())
        welcome->FinishSplash();
    // On any other page nothing is clicked, and the wait at the end decides whether the frame
    // becomes usable.
    if (welcome->CurrentPage() == CWelcomeDialog::kPageWelcome) {
        // The mouse over the entry makes it hot; the click chooses it.
        QRect entry;
        for (const auto& menu : welcome->Menus())
            for (const CFancyDialogMenuEntry& item : menu->entries)
                if (item.text == "Start Working")
                    entry = item.rect;
        // A default QRect is null, so it also serves as the mark for an entry that was not found.
        if (entry.isNull()) {
            ADD_FAILURE() << "the welcome menu has no Start Working";
            return false;
        }
        QMouseEvent move(QEvent::MouseMove, entry.center(), welcome->mapToGlobal(entry.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(welcome, &move);
        QTest::mouseClick(welcome, Qt::LeftButton, Qt::NoModifier, entry.center());
    }
    // Both are needed: the dialog must have been removed from the frame's children and the frame
    // must accept input again.
    if (!WaitFor([&] { return Frame().findChild<CWelcomeDialog*>() == nullptr && Frame().isEnabled(); })) {
        ADD_FAILURE() << "the welcome screen did not give the frame back";
        return false;
    }
    return true;
}

// The order matters. Watches go first, as their answers may refer to a test's variables; the
// program goes next, as it works in the scratch folder; the folder goes last. Calling it again, or
// before any Start, does nothing harmful, as each part checks whether there is something to end.
void UserProgram::Stop()
{
    CancelWatches();
    if (m_program) {
        m_program.reset();
        // Deferred deletions of the closed windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!m_scratch.empty()) {
        // With an error code remove_all reports a failed removal instead of throwing, which
        // matters because the destructor comes through here.
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
        m_scratch.clear();
    }
}

app::ProgramProcessing& UserProgram::Processing()
{
    // A cast to a reference throws std::bad_cast if the application holds another implementation,
    // so callers need no null check.
    return dynamic_cast<app::ProgramProcessing&>(App().Processing());
}

fs::path UserProgram::WorkDirectory() const
{
    // Needs a program that was started, since m_program is used without a check.
    return fs::path(m_program->m_app->GetWorkDirectory());
}

// ---- data ----

std::string WaveBars(int bars, int first, QDate start)
{
    // Writes one "date,close" line per weekday, leaving out the first `first` weekdays. With bars
    // 2, first 1 and a Friday as start, Friday is bar 0 and skipped, Monday is bar 1 with 53.1153
    // and Tuesday is bar 2 with 55.7388. As the value depends on the bar number alone, a later
    // call whose `first` equals the bars already written continues the same wave.
    std::ostringstream text;
    QDate day = start;
    for (int bar = 0; bar < first + bars; day = day.addDays(1)) {
        // Days 6 and 7 are Saturday and Sunday. The continue still moves the day on but not the
        // bar, so weekends do not use up the count.
        if (day.dayOfWeek() > 5)
            continue;
        if (bar >= first)
            text << day.toString("MM/dd/yyyy").toStdString() << ',' << 50.0 + 8.0 * std::sin(bar * 0.4) << '\n';
        ++bar;
    }
    return text.str();
}

// Reads the closes back from the text instead of computing them, so they carry the same rounding
// to six significant digits that the import sees. Lines without a comma are skipped, but a
// "Date,Close" header would make std::stod throw, so only the bare bars may be passed.
std::vector<double> WaveCloses(const std::string& bars)
{
    std::vector<double> closes;
    std::istringstream lines(bars);
    for (std::string line; std::getline(lines, line);)
        if (const auto comma = line.find(','); comma != std::string::npos)
            closes.push_back(std::stod(line.substr(comma + 1)));
    return closes;
}

UserProgram::ImportedWave UserProgram::ImportWaveSeries(const std::string& ticker, int bars, QDate start)
{
    const std::string text = WaveBars(bars, 0, start);
    // The header goes to the import only. The id is 0 when the import failed, while the closes are
    // filled in either case.
    return {ImportTextSeries(ticker, "Date,Close\n" + text), WaveCloses(text)};
}

// Writes the text to a file and takes it through the import wizard, then waits for the import to
// end. On false `stopped` holds the step that failed. The two optional steps replace the usual
// clicks on Next at the file page and on Finish, for tests that expect something else there.
bool UserProgram::ImportTextFile(const std::string& ticker, const std::string& text, long groupId, std::string* stopped,
                                 const ImportWizardSteps& steps)
{
    std::string ignored;
    // Binds to the caller's string or to a local one, so the code below can set a reason without
    // asking whether anyone wants it.
    std::string& why = stopped ? *stopped : ignored;
    why.clear();
    const fs::path folder = m_scratch / "import";
    fs::create_directories(folder);
    const fs::path file = folder / (ticker + ".csv");
    {
        // The inner block closes and flushes the file before the wizard reads it, and binary mode
        // keeps the line endings as the test wrote them.
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    // A group's own row is the one with series id 0. With a group id of 0 the pane's selection is
    // left as it is.
    if (groupId > 0 && !ClickPortfolioRow(0, groupId)) {
        why = "the group was not selected";
        return false;
    }

    // Kept apart from wizard.Ran(), which is already true when the wizard merely opened.
    bool finished = false;
    const DialogWatch wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
        if (!Click(sheet.TypePage()->FilesRadio()) || !Click(sheet.NextButton())) {
            why = "the type page was not left";
            // The cast to void lets the lambda, which returns nothing, cancel and leave in one
            // statement. Each failed step has to cancel, or the modal wizard would keep the
            // triggering command blocked.
            return (void)sheet.PressCancel();
        }
        if (sheet.ActivePage() != sheet.FilePage()) {
            why = "the wizard did not come to its file page";
            return (void)sheet.PressCancel();
        }
        QPushButton* select = nullptr;
        for (QPushButton* button : sheet.FilePage()->findChildren<QPushButton*>())
            if (Plain(button->text()) == "Select New Files")
                select = button;
        // Queued before the click, because the button's handler asks for the file while the click
        // is being processed.
        Dialogs().QueueChoice(file.string());
        if (!Click(select)) {
            why = "the file page took no file";
            return (void)sheet.PressCancel();
        }
        if (!(steps.fileNext ? steps.fileNext(sheet) : Click(sheet.NextButton()))) {
            why = "the file page was not left";
            return (void)sheet.PressCancel();
        }
        // A delivered click on Next does not prove that the page was left, so the active page is
        // compared as well.
        if (sheet.ActivePage() != sheet.StartPage()) {
            why = std::string("the wizard stopped on its ") +
                  (sheet.ActivePage() == sheet.FilePage() ? "file page" : "way") + " before its last page on " +
                  file.filename().string();
            return (void)sheet.PressCancel();
        }
        finished = steps.finish ? steps.finish(sheet) : Click(sheet.FinishButton());
        if (!finished) {
            why = "Finish was not taken";
            // A refused Finish may leave the sheet open, and then it has to be cancelled; one that
            // has already closed is left alone.
            if (sheet.isVisible())
                sheet.PressCancel();
        }
    });
    if (!Trigger(app::kCmdImportData)) {
        why = "the command did not run";
        return false;
    }
    if (!wizard.Ran()) {
        why = "the import wizard did not open";
        return false;
    }
    // The reason was already stored by the wizard's answer.
    if (!finished)
        return false;
    if (!WaitUntilIdle()) {
        why = "the import did not end";
        return false;
    }
    return true;
}

// Wraps ImportTextFile for tests that expect success: a stopped import becomes a test failure that
// quotes the recorded message boxes, and the result is the new series' id, or 0.
long UserProgram::ImportTextSeries(const std::string& ticker, const std::string& text, long groupId)
{
    // A lambda, so that the boxes are collected at the moment of failure and include those the
    // import itself has shown.
    const auto boxes = [&] {
        std::string shown;
        for (const auto& box : Dialogs().Boxes())
            shown += box.title + ": " + box.text + "\n";
        return shown;
    };
    std::string stopped;
    if (!ImportTextFile(ticker, text, groupId, &stopped)) {
        ADD_FAILURE() << "the import of " << ticker << ": " << stopped << "; boxes:\n" << boxes();
        return 0;
    }
    const long id = SeriesId(ticker);
    if (id == 0)
        ADD_FAILURE() << "the import of " << ticker << " made no series; boxes:\n" << boxes();
    return id;
}

namespace {

// Moves the focus on as the Tab key does, so that the control's leave handler runs.
void Leave(QWidget* control)
{
    QTest::keyClick(control, Qt::Key_Tab);
    if (control->hasFocus()) {
        // A window that is not active takes no focus from keys: the leave as the toolkit sends it.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(control, &out);
    }
}

// Types the date as the control shows dates, then leaves it.
void TypeDate(QDateEdit* control, const QDate& date)
{
    control->setFocus();
    // Sent by hand so that the control's handler for entering it runs even if setFocus could not
    // take effect in an inactive window.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(control, &in);
    // The whole date in the box's own form over all its text, as the user types it.
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control, date.toString(control->displayFormat()));
    Leave(control);
    // Compared after the leave, so that a correction made at that point is caught too.
    if (control->date() != date)
        ADD_FAILURE() << "typed " << date.toString(Qt::ISODate).toStdString() << ", the date box shows "
                      << control->date().toString(Qt::ISODate).toStdString();
}

// A number typed into the entry and the entry left.
void TypeNumber(dialogs::NumberEntry* entry, int value)
{
    TypeInto(entry->Edit(), QString::number(value));
    Leave(entry->Edit());
}

// The passes are typed in every case, while the two epoch values are typed only when positive and
// otherwise keep what the dialog shows.
void AnswerTrainingSettings(dialogs::CPredictionSettingsDialog& dialog, const PredictionAnswers& answers)
{
    const auto& c = dialog.GetControls();
    TypeNumber(c.passes, answers.passes);
    if (answers.epochs > 0)
        TypeNumber(c.epochs, answers.epochs);
    if (answers.epochsWithoutImprovement > 0)
        TypeNumber(c.improvementEpochs, answers.epochsWithoutImprovement);
    // Rejecting ends the dialog's event loop when OK cannot be pressed; without it the click that
    // opened the dialog would not return.
    if (!Click(ButtonNamed(dialog, "OK")))
        dialog.reject();
}

// An invalid date means that the dialog's own date stays.
void AnswerRange(dialogs::COptimizationRangeDialog& dialog, const PredictionAnswers::Range& range)
{
    const auto& dates = dialog.GetControls();
    if (range.start.isValid())
        TypeDate(dates.startDate, range.start);
    if (range.end.isValid())
        TypeDate(dates.endDate, range.end);
    const auto& division = dialog.GetWidgets();
    // The same rule for both shares: a positive percentage ticks the box and is typed, zero
    // unticks the box, and a negative one leaves things as shown. So 20 with an empty box gives a
    // click and then "20", 0 with a ticked box gives one click, and -1 does nothing.
    for (auto [check, entry, percent] :
         {std::tuple{division.crossValCheck, division.crossVal, range.crossValidationPercent},
          std::tuple{division.testingCheck, division.testing, range.testingPercent}}) {
        if (percent > 0 && !check->isChecked())
            Click(check);
        else if (percent == 0 && check->isChecked())
            Click(check);
        if (percent > 0)
            TypeNumber(entry, percent);
    }
    // Runs after the standard answers and before Done, so it sees them and can still change them.
    if (range.more)
        range.more(dialog);
    if (!Click(ButtonNamed(dialog, "Done")))
        dialog.reject();
}

// The options page: the training mode, then the settings and the range dialogs as asked.
bool AnswerOptions(dialogs::CNewFieldPredictionTrainingPage& page, const PredictionAnswers& answers)
{
    const auto& c = page.PageControls();
    // The training mode's numeric value is the index into the radio buttons, so the enumeration
    // and that array have to keep the same order.
    if (!Click(c.modes[static_cast<int>(answers.training)]))
        return false;
    // With no passes asked for, the settings dialog is not opened at all and its values stay.
    if (answers.passes > 0) {
        const DialogWatch settings = WatchForWindow(
            [](QWidget* w) -> QWidget* { return dynamic_cast<dialogs::CPredictionSettingsDialog*>(w); },
            [&](QWidget& w) { AnswerTrainingSettings(dynamic_cast<dialogs::CPredictionSettingsDialog&>(w), answers); });
        // The dialog opens and closes within the click, so Ran() can be read straight after it.
        if (!Click(c.trainingSettings) || !settings.Ran()) {
            ADD_FAILURE() << "Training Settings opened no dialog";
            return false;
        }
    }
    if (answers.range) {
        const DialogWatch range = WatchForWindow(
            [](QWidget* w) -> QWidget* { return dynamic_cast<dialogs::COptimizationRangeDialog*>(w); },
            [&](QWidget& w) { AnswerRange(dynamic_cast<dialogs::COptimizationRangeDialog&>(w), *answers.range); });
        if (!Click(c.trainingRange) || !range.Ran()) {
            ADD_FAILURE() << "Training Range opened no dialog";
            return false;
        }
    }
    return true;
}

// Every page of the prediction kind in the order the wizard shows them, until Finish.
bool AnswerPredictionWizard(dialogs::CNewFieldSheet& wizard, const PredictionAnswers& answers)
{
    // Only a bound that ends the loop if the last page is never reached.
    constexpr int kMostPages = 12;
    for (int step = 0; step < kMostPages; ++step) {
        // Each page is recognised by its type, not by its position, so the loop also works when
        // the wizard leaves pages out. The pointer is kept to notice a Next that changed nothing.
        QWidget* page = wizard.ActivePage();
        if (auto* outputs = dynamic_cast<dialogs::CNewFieldPredictionOutputsPage*>(page)) {
            if (!ChooseItem(outputs->GetControls().values, QString::fromStdString(answers.predicted)))
                return false;
        } else if (auto* inputs = dynamic_cast<dialogs::CFieldPredictionInputsPage*>(page)) {
            dialogs::CSelectionTreeCtrl* tree = inputs->GetControls().tree;
            for (const std::string& name : answers.inputs) {
                QTreeWidgetItem* item = tree->FindItem(name);
                if (!item) {
                    ADD_FAILURE() << "the inputs page offers no " << name;
                    return false;
                }
                // visualItemRect is relative to the viewport, so an item out of view has to be
                // scrolled in before its centre can be clicked.
                tree->scrollToItem(item);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  tree->visualItemRect(item).center());
                // Add is pressed after each selected item, so the inputs are added one by one in
                // the order of the answers.
                if (!Click(inputs->GetControls().add))
                    return false;
            }
        } else if (auto* options = dynamic_cast<dialogs::CNewFieldPredictionTrainingPage*>(page)) {
            if (!AnswerOptions(*options, answers))
                return false;
        } else if (auto* end = dynamic_cast<dialogs::CNewFieldPredictionEndPage*>(page)) {
            // The name is the last answer, and Finish is pressed here rather than the Next that
            // follows for the other pages.
            TypeInto(end->GetControls().names, QString::fromStdString(answers.name));
            return Click(wizard.FinishButton());
        }
        // The introduction and the trading style keep what they show.
        if (!Click(wizard.NextButton()))
            return false;
        // Next was clicked but the page stayed, so the wizard refused the answers; trying again
        // would only repeat that.
        if (wizard.ActivePage() == page) {
            ADD_FAILURE() << "Next did not leave the wizard's page " << page->windowTitle().toStdString();
            return false;
        }
    }
    ADD_FAILURE() << "the wizard never came to its last page";
    return false;
}

} // namespace

// Adds a field through the wizard that the given command opens and returns the name the wizard
// proposed, or an empty string on failure. It does not wait for the field's calculation, so the
// caller needs WaitUntilIdle before reading values.
std::string UserProgram::AddFunctionField(long seriesId, int command, long definition,
                                          const std::vector<std::string>& constants, long groupId)
{
    if (!ClickPortfolioRow(seriesId, groupId))
        return {};
    std::string name;
    const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        if (!userpath::ChooseFunction(sheet, definition))
            return (void)sheet.PressCancel();
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        // The button is pressed before each constant is typed, so the first constant does not go
        // into the input shown when the page opens.
        for (const std::string& constant : constants) {
            userpath::Click(inputs->NextInputButton());
            userpath::TypeInto(inputs->ConstantEdit(), QString::fromStdString(constant));
        }
        userpath::Click(sheet.NextButton());
        auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
        if (!naming) {
            ADD_FAILURE() << "the inputs were not taken";
            return (void)sheet.PressCancel();
        }
        // Read before Finish, because the sheet and its name box exist only while the wizard is
        // open; a failed Finish clears the name again.
        name = naming->NameBox()->currentText().toStdString();
        if (!userpath::Click(sheet.FinishButton()))
            name.clear();
    });
    if (!Trigger(command) || !wizard.Ran())
        return {};
    EXPECT_FALSE(name.empty()) << "the wizard saved no field";
    return name;
}

// Builds the system on the series' own Close field and, unlike AddFunctionField, waits until the
// program is idle before it returns the name.
std::string UserProgram::AddEntryExitSystem(long seriesId, long definition, long groupId)
{
    // The lookup includes the series id, since every imported series may have a field of this
    // name; 0 means there is none, and the wizard is then not opened.
    const long close =
        ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(seriesId));
    if (close == 0 || !ClickPortfolioRow(seriesId, groupId))
        return {};
    std::string name;
    const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        if (!userpath::ChooseFunction(sheet, definition))
            return (void)sheet.PressCancel();
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs)
            return (void)sheet.PressCancel();
        inputs->Tree().SetSelectedFieldId(close);
        inputs->Tree().Reload(true);
        userpath::Click(inputs->NextInputButton());
        // Presses Next up to six times and stops at the naming page, so the number of pages in
        // between does not have to be known.
        for (int page = 0; page < 6 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton());
        if (auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()))
            name = naming->NameBox()->currentText().toStdString();
        if (!userpath::Click(sheet.FinishButton()))
            name.clear();
    });
    EXPECT_TRUE(Trigger(app::kCmdAddEntryExitField));
    EXPECT_TRUE(wizard.Ran());
    EXPECT_TRUE(WaitUntilIdle());
    return name;
}

// Returns the id of the saved field, or 0. It does not wait for idle, so the work started by the
// wizard may still be going on.
long UserProgram::MakePrediction(long seriesId, const PredictionAnswers& answers, long groupId)
{
    if (!ClickPortfolioRow(seriesId, groupId))
        return 0;
    bool finished = false;
    const DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        finished = AnswerPredictionWizard(sheet, answers);
        if (!finished)
            sheet.PressCancel();
    });
    // Counted before the command, so that the comparison afterwards shows whether the question
    // came up this time.
    const int trading = Dialogs().CountTitled("Data Missing Trading Settings");
    // Only a series without trading settings is asked about; the answer is taken back otherwise.
    Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
    if (!Trigger(app::kCmdAddPredictionField))
        return 0;
    // An unchanged count means the queued Yes was not used; left in the queue, it would answer
    // some later question.
    if (Dialogs().CountTitled("Data Missing Trading Settings") == trading)
        Dialogs().DropQueuedAnswer();
    if (!wizard.Ran() || !finished) {
        ADD_FAILURE() << "the prediction wizard " << (wizard.Ran() ? "was not finished" : "did not open");
        return 0;
    }
    const long id = FieldId(answers.name);
    if (id == 0)
        ADD_FAILURE() << "the wizard saved no field " << answers.name;
    return id;
}

// Looks through the fields of all series and takes the lowest id, so with a repeated name the
// oldest entry is found.
long UserProgram::FieldId(const std::string& name) const
{
    return ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Name] = ? ORDER BY [Field ID] LIMIT 1", name);
}

// Takes the highest id, so after a ticker is imported twice the newer series is found.
long UserProgram::SeriesId(const std::string& ticker) const
{
    return ReadNumber("SELECT [Data ID] FROM [Data] WHERE [Ticker] = ? ORDER BY [Data ID] DESC LIMIT 1", ticker);
}

long UserProgram::GroupId(const std::string& name) const
{
    return ReadNumber("SELECT [Group ID] FROM [Groups & Portfolios] WHERE [Name] = ? ORDER BY [Group ID] DESC LIMIT 1",
                      name);
}

// Gives the first column as a number, so "12|abc" gives 12. A missing row and a NULL both give 0;
// a first column that is not a number makes std::stol throw.
long UserProgram::ReadNumber(const std::string& select, const std::string& parameter) const
{
    const std::string row = ReadRow(select, parameter);
    return row.empty() || row == "NULL" ? 0 : std::stol(row.substr(0, row.find('|')));
}

// Returns the first row as text with its columns joined by a bar and NULL spelled out, such as
// "7|NULL|abc". An empty result can mean no row or a database that did not open. Each call uses a
// new read-only connection, so it sees what the program has committed and cannot change the file.
std::string UserProgram::ReadRow(const std::string& select, const std::string& parameter) const
{
    sqlite3* db = nullptr;
    std::string row;
    if (sqlite3_open_v2(PortfolioFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Lets a read wait up to five seconds for a lock held by the program instead of failing at
        // once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            // The parameter is bound only when the statement has a place for it, so statements
            // without one can be passed too.
            if (sqlite3_bind_parameter_count(statement) > 0)
                sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row += (c ? "|" : "") + std::string(text ? text : "NULL");
                }
        } else {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << select;
        }
        // Before the close, as SQLite does not close a connection with open statements; a null
        // statement after a failed prepare is accepted.
        sqlite3_finalize(statement);
    }
    // Also needed after a failed open, because SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return row;
}

// Opens a second connection and starts a transaction on it. Nothing is thrown on failure; Held()
// tells whether the hold was obtained.
void OutsideWriteHold::Take(const fs::path& file)
{
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    sqlite3_busy_timeout(m_db, 5000);
    // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first write
    // and hold nothing until then.
    m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Holds until Release or destruction. Meanwhile the program's write patience is replaced, and the
// former value is kept so that Release can restore it.
OutsideWriteHold::OutsideWriteHold(const fs::path& file)
{
    Take(file);
    if (m_held)
        m_patienceBefore = platform::SetWritePatience(kRefusingPatience);
}

// Holds for the given length at most and leaves the write patience alone. A thread ends the hold,
// so it also ends while the test's own thread is blocked in a write.
OutsideWriteHold::OutsideWriteHold(const fs::path& file, std::chrono::milliseconds length)
{
    Take(file);
    m_timer = std::thread([this, length] {
        std::unique_lock lock(m_mutex);
        // True means that the hold ended earlier or was never obtained, so the thread has nothing
        // left to release.
        if (m_released.wait_for(lock, length, [&] { return !m_held; }))
            return;
        // Release locks the same mutex, so keeping it here would block the thread on itself.
        lock.unlock();
        Release();
    });
}

// Release comes before the join because it wakes the timer thread; joined first, the destructor
// would sit out the remaining length. The join itself is required, as destroying a joinable
// std::thread ends the process.
OutsideWriteHold::~OutsideWriteHold()
{
    Release();
    if (m_timer.joinable())
        m_timer.join();
}

bool OutsideWriteHold::Held() const
{
    // Locked because the timer thread may be changing the flag at the same moment.
    std::lock_guard lock(m_mutex);
    return m_held;
}

// May be called more than once and from either thread: under the lock, a later call finds no hold,
// a null connection, which SQLite closes as a no-op, and no patience to restore.
void OutsideWriteHold::Release()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
        sqlite3_close(m_db);
        m_db = nullptr;
        if (m_patienceBefore)
            platform::SetWritePatience(*m_patienceBefore);
        m_patienceBefore.reset();
    }
    // Notified after the lock is given up, so that a woken thread can take the mutex at once.
    m_released.notify_all();
}

// Blocks without running events and returns at once if nothing is held. With the hold that has no
// timer, another thread has to call Release.
void OutsideWriteHold::WaitUntilReleased()
{
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&] { return !m_held; });
}

// ---- commands ----

QAction* UserProgram::Action(int commandId)
{
    // The enabled state is brought up to date first, since the selection may have changed since
    // the frame last computed it.
    Frame().UpdateCommandStates();
    return Frame().Command(commandId);
}

QAction* UserProgram::ActionNamed(const QString& text)
{
    Frame().UpdateCommandStates();
    const QString wanted = Plain(text);
    for (QAction* action : Frame().actions())
        if (Plain(action->text()) == wanted)
            return action;
    return nullptr;
}

namespace {

// A disabled QAction ignores trigger() silently, so that case is reported here. The trigger is
// synchronous: a command with a modal dialog comes back only after the dialog has closed.
bool TriggerAction(QAction* action, const std::string& what)
{
    if (!action) {
        ADD_FAILURE() << "the frame has no command " << what;
        return false;
    }
    if (!action->isEnabled()) {
        ADD_FAILURE() << "the command " << action->text().toStdString() << " is disabled";
        return false;
    }
    action->trigger();
    return true;
}

} // namespace

bool UserProgram::Trigger(int commandId)
{
    return TriggerAction(Action(commandId), std::to_string(commandId));
}

bool UserProgram::Trigger(const QString& text)
{
    return TriggerAction(ActionNamed(text), text.toStdString());
}

// ---- the portfolio pane ----

views::CPortfolioTreeWindow& UserProgram::PortfolioTree()
{
    app::PortfolioPane* pane = Frame().PortfolioPaneWindow();
    // Throws because a reference cannot express a missing pane.
    if (!pane)
        throw std::logic_error("the frame has no portfolio pane");
    return pane->Tree();
}

// Waits for the tree to load, then looks for a row with both ids; group rows are asked for with
// series id 0. The result is -1 when there is no such row, and the number holds only until the
// tree's rows change.
int UserProgram::PortfolioRow(long dataId, long groupId)
{
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    WaitFor([&] { return !tree.IsLoading(); });
    for (int row = views::kRootRow; row < tree.Model().RowCount(); ++row)
        if (tree.GetRowSeriesId(row) == dataId && tree.GetRowGroupId(row) == groupId)
            return row;
    return -1;
}

namespace {

// The centre of the row's name in the tree's viewport, scrolled into view; null when no row.
QPoint NamePoint(views::CPortfolioTreeWindow& tree, int row)
{
    const QModelIndex index = tree.Model().index(row, views::kTreeColumn);
    // Scrolled first, because visualRect depends on the scroll position and the click has to land
    // inside the viewport.
    tree.scrollTo(index);
    return tree.visualRect(index).center();
}

} // namespace

bool UserProgram::ClickPortfolioRow(long dataId, long groupId)
{
    const int row = PortfolioRow(dataId, groupId);
    if (row < 0) {
        ADD_FAILURE() << "the portfolio pane shows no row of series " << dataId << " in group " << groupId;
        return false;
    }
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, NamePoint(tree, row));
    // Checks the effect of the click, so that a later command does not act on another row's
    // selection.
    if (tree.CurrentRow() != row) {
        ADD_FAILURE() << "the click did not select row " << row << " (current " << tree.CurrentRow() << ")";
        return false;
    }
    return true;
}

// Adds a group below the given one through the pane's menu and returns its id, or 0. Two watches
// wait at the same time here, one for the menu and one for the name box; each matches only its own
// kind of window.
long UserProgram::AddGroup(const std::string& name, long parentGroupId)
{
    const DialogWatch ask = WhenOpens<dialogs::CNewGroupDialog>([&](dialogs::CNewGroupDialog& box) {
        TypeInto(box.NameEdit(), QString::fromStdString(name));
        if (auto* buttons = box.findChild<QDialogButtonBox*>())
            Click(buttons->button(QDialogButtonBox::Ok));
        // A refused name leaves the box open with its message: the test learns why.
        if (box.isVisible()) {
            ADD_FAILURE() << "the name " << name << " was refused: "
                          << (Dialogs().Boxes().empty() ? std::string() : Dialogs().Boxes().back().text);
            box.reject();
        }
    });
    if (!ChoosePaneMenuItem(0, parentGroupId, views::CPortfolioTreeWindow::kCmdAddSubgroup) || !ask.Ran() ||
        !WaitUntilIdle())
        return 0;
    const long id = GroupId(name);
    if (id == 0)
        ADD_FAILURE() << "no group " << name << " was made";
    return id;
}

// Selects the row with a left click, then opens its context menu and picks the command by the id
// stored in the action. True means that the item was found enabled and chosen, not that the
// command succeeded.
bool UserProgram::ChoosePaneMenuItem(long dataId, long groupId, int commandId)
{
    if (!ClickPortfolioRow(dataId, groupId))
        return false;
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    bool chosen = false;
    const DialogWatch menu =
        WatchForWindow([](QWidget* candidate) -> QWidget* { return qobject_cast<QMenu*>(candidate); },
                       [&](QWidget& window) {
                           auto& shown = static_cast<QMenu&>(window);
                           QAction* item = nullptr;
                           // An action without data reads as 0, so separators are excluded
                           // explicitly.
                           for (QAction* action : shown.actions())
                               if (action->data().toInt() == commandId && !action->isSeparator())
                                   item = action;
                           if (!item || !item->isEnabled()) {
                               ADD_FAILURE()
                                   << "the pane's menu has " << (item ? "a disabled" : "no") << " item " << commandId;
                               // Closes the menu so that the call that opened it can return.
                               shown.close();
                               return;
                           }
                           // Set before the key press, which may already run the command and its
                           // dialogs.
                           chosen = true;
                           shown.setActiveAction(item);
                           QTest::keyClick(&shown, Qt::Key_Return);
                       });
    // The row is looked up again, as its number may have changed since the click.
    const QPoint point = NamePoint(tree, PortfolioRow(dataId, groupId));
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree.viewport()->mapToGlobal(point));
    // Delivered synchronously: the menu opens and is answered inside this call, so the watch can
    // be asked right after it.
    QCoreApplication::sendEvent(tree.viewport(), &event);
    if (!menu.Ran())
        ADD_FAILURE() << "no context menu opened";
    return chosen;
}

// ---- waiting ----

bool UserProgram::IsIdle()
{
    // An import that has left the queue is still ending (its report, task and last event).
    if (app::ImportSetup* import = App().Import())
        if (CImportManager* manager = import->Existing(); manager && manager->UnendedImportCount() > 0)
            return false;
    // With the managers stopped no work can be left, and the checks below, which ask those
    // managers, are passed over.
    if (App().AreManagersStopped())
        return true;
    processing::CTaskManager& tasks = Processing().TaskManager();
    if (tasks.GetProcessingTaskCount() > 0 || tasks.GetRunningWorkerCount() > 0)
        return false;
    CDataManager& data = Processing().Runtime().DataManager();
    for (int thread = 0; thread < CDataManager::kThreadCount; ++thread)
        if (data.GetThreadState(thread) != CDataManager::kThreadStopped)
            return false;
    // The queues are checked besides the threads, because an entry can be waiting while no thread
    // has started on it yet.
    if (data.QueuedEntryCount(CDataManager::kUpdateThread) > 0 ||
        data.QueuedEntryCount(CDataManager::kSeriesThread) > 0 || data.QueuedSeriesCount() > 0)
        return false;
    // The pane counts as busy too, so that a test does not look up rows that are about to be
    // rebuilt.
    if (app::PortfolioPane* pane = Frame().PortfolioPaneWindow();
        pane && (pane->Tree().IsLoading() || pane->Tree().IsRefreshPending()))
        return false;
    return true;
}

// Idle has to hold twice, with the main thread's posted work run in between. If a finished import
// has posted a refresh, the first check may pass; the refresh then runs before the marker, the
// second check sees the pane busy and the loop goes on. On a timeout the failure lists what was
// still at work.
bool UserProgram::WaitUntilIdle(std::chrono::milliseconds deadline)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() <= deadline.count()) {
        if (!IsIdle()) {
            PumpOnce();
            continue;
        }
        // Everything posted to the main thread before this marker runs before it.
        auto reached = std::make_shared<bool>(false);
        // The flag is shared with the posted call, which may run only after this function has
        // given up and returned.
        app::QtMainThreadDispatcher::Post([reached] { *reached = true; });
        while (!*reached && clock.elapsed() <= deadline.count())
            PumpOnce();
        if (*reached && IsIdle())
            return true;
    }
    std::ostringstream busy;
    if (app::ImportSetup* import = App().Import(); import && import->Existing())
        busy << " imports queued " << import->Existing()->QueueLength() << ", not ended "
             << import->Existing()->UnendedImportCount() << ";";
    // The same condition as in IsIdle: stopped managers are not asked for their counts.
    if (!App().AreManagersStopped()) {
        processing::CTaskManager& tasks = Processing().TaskManager();
        busy << " processing tasks " << tasks.GetProcessingTaskCount() << ", workers " << tasks.GetRunningWorkerCount()
             << ";";
        CDataManager& data = Processing().Runtime().DataManager();
        for (int thread = 0; thread < CDataManager::kThreadCount; ++thread)
            busy << " data thread " << thread << " state " << data.GetThreadState(thread) << ";";
    }
    ADD_FAILURE() << "the program was still busy after " << deadline.count() << " ms:" << busy.str();
    return false;
}

PortfolioSnapshot UserProgram::SnapshotPortfolio(const std::set<std::string>& ignoredTables) const
{
    return PortfolioSnapshot::Take(PortfolioFile(), ignoredTables);
}

// Gives a test program started as a child the environment without GoogleTest's sharding. If the
// parent is shard 2 of 4 and the child is asked for one test, that test belongs to shard 0, so
// with the inherited variables the child would run nothing and still report success.
QProcessEnvironment ChildTestEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("GTEST_TOTAL_SHARDS");
    environment.remove("GTEST_SHARD_INDEX");
    environment.remove("GTEST_SHARD_STATUS_FILE");
    return environment;
}

} // namespace userpath
