// Compact Portfolio Files and the change of work directory with a chart and a spreadsheet open, run
// from the frame's File menu as the user runs them: what the files hold afterwards, which windows
// the frame shows again, the recent list and the progress shown meanwhile.

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/services/ShellServices.h"
#include "automation/AutoResult.h"
#include "automation/dbus/DBusPaths.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "foundation/AppServices.h"
#include "views/charts/SeriesChartView.h"
#include "views/grid/GridTableModel.h"
#include "views/panes/info/InfoGridWindow.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <utility>

namespace apptest {
namespace {

using app::DialogServices;

constexpr long kPortfolioGroup = 1;
constexpr int kCompactSource = -3;

// Four weeks of daily bars from the base price.
std::string DailyBars(double base)
{
    std::string text = "Date,Open,High,Low,Close,Volume\n";
    for (int day = 6; day <= 31; ++day)
        text += "01/" + std::to_string(day) + "/2025," + std::to_string(base) + "," + std::to_string(base + 1) + "," +
                std::to_string(base - 1) + "," + std::to_string(base + day * 0.1) + "," + std::to_string(1000 + day) +
                "\n";
    return text;
}

// A bar for each of the first 28 days of every month of 2025: more rows than a window shows.
std::string YearOfBars(double base)
{
    std::string text = "Date,Open,High,Low,Close,Volume\n";
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 28; ++day) {
            const double close = base + month + day * 0.01;
            text += std::to_string(month) + "/" + std::to_string(day) + "/2025," + std::to_string(base) + "," +
                    std::to_string(close + 1) + "," + std::to_string(base - 1) + "," + std::to_string(close) + "," +
                    std::to_string(1000 + day) + "\n";
        }
    return text;
}

// The texts of the status bar's progress each time it comes into view; an action may run at the
// moment a given text shows (on the main thread, before the operation goes on).
class ProgressSeen : public QObject {
public:
    explicit ProgressSeen(app::CMainFrame& frame) : m_label(frame.findChild<QLabel*>("StatusProgressLabel"))
    {
        if (m_label)
            m_label->installEventFilter(this);
        else
            ADD_FAILURE() << "the status bar has no progress label";
    }
    ~ProgressSeen() override
    {
        if (m_label)
            m_label->removeEventFilter(this);
    }
    const std::set<std::string>& Labels() const { return m_labels; }
    // Runs the action the first time the text shows.
    void WhenShown(const std::string& text, std::function<void()> action)
    {
        m_when = text;
        m_action = std::move(action);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Show) {
            const std::string text = m_label->text().toStdString();
            m_labels.insert(text);
            if (m_action && text == m_when)
                std::exchange(m_action, nullptr)();
        }
        return false;
    }

private:
    QPointer<QLabel> m_label;
    std::set<std::string> m_labels;
    std::string m_when;
    std::function<void()> m_action;
};

class WindowsAroundPortfolioClose : public userpath::UserPathTest {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        m_acme = ImportTextSeries("ACME", DailyBars(10.0));
        m_beta = ImportTextSeries("BETA", DailyBars(50.0));
        ASSERT_GT(m_acme, 0);
        ASSERT_GT(m_beta, 0);
        OpenChart(m_acme);
        OpenSpreadsheet(m_beta);
        ASSERT_TRUE(WaitUntilIdle());
        m_windows = Windows();
        ASSERT_EQ(m_windows.size(), 2u) << testing::PrintToString(m_windows);
    }
    void Select(long dataId)
    {
        QApplication::setActiveWindow(&Frame());
        ASSERT_TRUE(ClickPortfolioRow(dataId, kPortfolioGroup));
    }
    void OpenChart(long dataId)
    {
        Select(dataId);
        ASSERT_TRUE(Trigger(app::kCmdNewChart));
    }
    void OpenSpreadsheet(long dataId)
    {
        Select(dataId);
        const userpath::DialogWatch sheet =
            WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { dialog.OkButton()->click(); });
        ASSERT_TRUE(Trigger(app::kCmdNewSpreadsheet));
        ASSERT_TRUE(sheet.Ran());
    }
    // The open views by kind and title, in a stable order.
    std::vector<std::string> Windows()
    {
        std::vector<std::string> shown;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList()) {
            const QRect at = sub->geometry();
            const std::string place = " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " " +
                                      std::to_string(at.width()) + "x" + std::to_string(at.height());
            if (qobject_cast<app::ChartWindow*>(sub->widget()))
                shown.push_back("chart " + sub->windowTitle().toStdString() + place);
            else if (qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                shown.push_back("spreadsheet " + sub->windowTitle().toStdString() + place);
        }
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    // The newest message of the program area, as the Messages table holds it.
    std::string NewestMessage(int source)
    {
        return ReadRow("SELECT [Text] FROM [Messages] WHERE [Group ID] = CAST(? AS INTEGER) ORDER BY rowid DESC",
                       std::to_string(source));
    }
    // File > Recent Work Directories > the entry of the folder, as the menu shows it.
    bool ChooseRecent(const std::string& folder)
    {
        auto* menu = Frame().findChild<QMenu*>("RecentWorkDirectories");
        if (!menu) {
            ADD_FAILURE() << "no Recent Work Directories menu";
            return false;
        }
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text().endsWith(" " + QString::fromStdString(folder)) && action->isEnabled()) {
                action->trigger();
                return true;
            }
        ADD_FAILURE() << "no recent entry " << folder;
        return false;
    }
    // Every text the Information View shows (its visible rows), once it has loaded.
    std::string InformationTexts()
    {
        auto* info = dynamic_cast<app::InfoPane*>(Frame().PaneContent(app::kPaneInformation));
        if (!info) {
            ADD_FAILURE() << "no Information View";
            return {};
        }
        CInfoGridWindow& grid = info->Grid();
        userpath::WaitFor([&] { return !grid.IsLoading(); });
        std::string texts;
        QAbstractItemModel& model = grid.Model();
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount() && !grid.isRowHidden(row); ++column)
                texts += model.data(model.index(row, column)).toString().toStdString() + "|";
        return texts;
    }
    // The lock files left in the folder.
    static std::vector<std::string> LockFiles(const fs::path& folder)
    {
        std::vector<std::string> locks;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".lock")
                locks.push_back(entry.path().filename().string());
        std::sort(locks.begin(), locks.end());
        return locks;
    }
    std::string Boxes()
    {
        std::string shown;
        for (const auto& box : Dialogs().Boxes())
            shown += box.title + ": " + box.text + "\n";
        return shown;
    }

    long m_acme = 0;
    long m_beta = 0;
    std::vector<std::string> m_windows;
};

// Compacting closes what holds the portfolio, compacts it, and opens the same windows again; the
// status bar shows the work meanwhile.
TEST_F(WindowsAroundPortfolioClose, CompactWithAChartAndASpreadsheetOpenCompactsAndPutsThemBack)
{
    const auto before = fs::last_write_time(PortfolioFile());
    ProgressSeen progress(Frame());
    Dialogs().QueueAnswer(DialogServices::Answer::Yes);
    ASSERT_TRUE(Trigger(app::kCmdCompactPortfolio));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return !NewestMessage(kCompactSource).empty(); })) << Boxes();
    EXPECT_EQ(NewestMessage(kCompactSource).rfind("The compact operation completed successfully.", 0), 0u)
        << NewestMessage(kCompactSource);
    EXPECT_NE(fs::last_write_time(PortfolioFile()), before) << "the file was rewritten";
    EXPECT_EQ(Windows(), m_windows) << "the same windows are open again";
    EXPECT_TRUE(progress.Labels().count("Closing:") && progress.Labels().count("Compacting:"))
        << testing::PrintToString(progress.Labels());
    EXPECT_EQ(Dialogs().Boxes().size(), 1u) << "only the question: " << Boxes();
    // Under Xvfb the picture of the frame with the windows back.
    if (const char* picture = std::getenv("ORVANTA_COMPACT_PICTURE")) {
        Frame().showNormal();
        Frame().resize(1280, 800);
        Frame().MdiArea()->tileSubWindows();
        QElapsedTimer painted;
        painted.start();
        userpath::WaitFor([&] { return painted.elapsed() > 2000; });
        EXPECT_TRUE(Frame().grab().save(QString::fromLocal8Bit(picture), "PNG")) << picture;
    }
    // The portfolio works on after it: a new import lands in the compacted file.
    EXPECT_GT(ImportTextSeries("GAMMA", DailyBars(20.0)), 0);
}

// Work the event loop runs as the compaction begins (a pane's refresh, the Information View) and
// that takes the portfolio cannot slip in between the wait for the windows' databases and the
// rewriting of the files: it gets its in-use answer and the compaction goes through. The pool's
// lock, taken when "Compacting:" shows and given back by that work once it has asked for the
// portfolio, stands for a compaction thread that a loaded machine starts late.
TEST_F(WindowsAroundPortfolioClose, WorkPostedAsTheCompactionBeginsDoesNotKeepItFromTheFiles)
{
    CDatabaseManager& pool = *App().Pool();
    bool ran = false;
    ProgressSeen progress(Frame());
    progress.WhenShown("Compacting:", [&] {
        pool.Lock();
        QTimer::singleShot(0, &Frame(), [&] {
            ran = true;
            CUDBDatabase* portfolio = pool.AcquirePortfolioDatabase("Test:Refresh", 0x1000);
            pool.Unlock();
            if (portfolio) {
                // A slow refresh: it keeps the portfolio a while without going back to the event loop.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                pool.ReleaseDatabase("Test:Refresh", portfolio);
            }
        });
    });
    Dialogs().QueueAnswer(DialogServices::Answer::Yes);
    ASSERT_TRUE(Trigger(app::kCmdCompactPortfolio));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return !NewestMessage(kCompactSource).empty(); })) << Boxes();
    EXPECT_TRUE(ran);
    EXPECT_EQ(NewestMessage(kCompactSource).rfind("The compact operation completed successfully.", 0), 0u)
        << NewestMessage(kCompactSource);
    EXPECT_EQ(Windows(), m_windows) << "the same windows are open again";
}

// While the files are compacted, the commands that would close or change the portfolio are
// refused with a word: the compaction ends in the folder the user chose to compact, its message
// lands there, and nothing else was opened or rewritten meanwhile.
TEST_F(WindowsAroundPortfolioClose, CommandsThatChangeThePortfolioAreRefusedWhileItIsCompacted)
{
    const std::string first = App().GetWorkDirectory();
    const fs::path second = Scratch() / "Second Work";
    struct Case {
        const char* name;
        std::function<void()> choose;
        const char* title;
    };
    const Case cases[] = {
        {"Browse for a Work Directory",
         [&] {
             Dialogs().QueueChoice(second.string());
             Trigger(app::kCmdBrowseWorkDirectory);
         },
         "Change Work Directory Failed"},
        {"a recent work directory", [&] { ChooseRecent(second.string() + "/"); }, "Change Work Directory Failed"},
        {"Compact Portfolio Files",
         [&] {
             Dialogs().QueueAnswer(DialogServices::Answer::Yes);
             Trigger(app::kCmdCompactPortfolio);
         },
         "Compact Portfolio Files"},
        {"Repair Portfolio Files",
         [&] {
             Dialogs().QueueAnswer(DialogServices::Answer::Yes);
             Trigger(app::kCmdRepairPortfolio);
         },
         "Repair Portfolio Files"},
    };
    // The second folder as an entry of File > Recent Work Directories.
    App().AddRecentWorkDirectory(second.string() + "/");
    Frame().RefreshRecentDirectories();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        const auto before = fs::last_write_time(PortfolioFile());
        ProgressSeen progress(Frame());
        bool chosen = false;
        progress.WhenShown("Compacting:", [&] {
            QTimer::singleShot(0, &Frame(), [&] {
                chosen = true;
                c.choose();
            });
        });
        Dialogs().QueueAnswer(DialogServices::Answer::Yes);
        ASSERT_TRUE(Trigger(app::kCmdCompactPortfolio));
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_TRUE(chosen);
        EXPECT_EQ(App().GetWorkDirectory(), first);
        EXPECT_FALSE(fs::exists(second / "BWVQPort.mdb")) << "no other portfolio was opened";
        EXPECT_EQ(NewestMessage(kCompactSource).rfind("The compact operation completed successfully.", 0), 0u)
            << NewestMessage(kCompactSource);
        EXPECT_NE(fs::last_write_time(PortfolioFile()), before) << "the chosen folder's file was compacted";
        const auto& boxes = Dialogs().Boxes();
        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                                [&](const auto& box) {
                                    return box.title == c.title &&
                                           box.text.rfind("The portfolio files are being compacted at this time.", 0) ==
                                               0;
                                }),
                  1)
            << Boxes();
        EXPECT_EQ(Windows(), m_windows) << "the same windows are open again";
    }
    const std::vector<std::string> recent = App().RecentWorkDirectories();
    EXPECT_NE(std::find(recent.begin(), recent.end(), second.string() + "/"), recent.end())
        << "a refused entry stays listed: " << testing::PrintToString(recent);
}

// Exit chosen while the files are compacted waits for the end: the compaction finishes and puts
// its message into the portfolio, then the program closes with its managers stopped.
TEST_F(WindowsAroundPortfolioClose, ExitChosenWhileTheFilesAreCompactedClosesOnceTheyAre)
{
    ProgressSeen progress(Frame());
    bool chosen = false;
    progress.WhenShown("Compacting:", [&] {
        QTimer::singleShot(0, &Frame(), [&] {
            chosen = true;
            Trigger(app::kCmdExit);
        });
    });
    bool closed = false;
    QPointer<QLabel> label = Frame().findChild<QLabel*>("StatusProgressLabel");
    QObject::connect(&Frame(), &app::CMainFrame::applicationClosed, &Frame(), [&] {
        closed = true;
        EXPECT_FALSE(label && label->isVisible() && label->text() == "Compacting:")
            << "closed before the compaction ended";
    });
    Dialogs().QueueAnswer(DialogServices::Answer::Yes);
    ASSERT_TRUE(Trigger(app::kCmdCompactPortfolio));
    ASSERT_TRUE(userpath::WaitFor([&] { return closed; })) << Boxes();
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(App().AreManagersStopped()) << "nothing was started again after the close";
    EXPECT_EQ(NewestMessage(kCompactSource).rfind("The compact operation completed successfully.", 0), 0u)
        << NewestMessage(kCompactSource);
}

// A chart whose value range the user fixed ("Maintain constant value range") comes back after
// Compact with that range, not fitted to its values again.
TEST_F(WindowsAroundPortfolioClose, CompactPutsAChartBackWithItsConstantValueRange)
{
    const auto chart = [&]() -> CSeriesChartView* {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::ChartWindow*>(sub->widget()))
                return &window->View();
        return nullptr;
    };
    ASSERT_NE(chart(), nullptr);
    CSeriesChartView& view = *chart();
    const userpath::DialogWatch range = WhenOpens<CSeriesChartYAxisDialog>([&](CSeriesChartYAxisDialog& dialog) {
        userpath::Click(dialog.ConstantRadio());
        userpath::TypeInto(dialog.FromEdit(), "5");
        QTest::keyClick(dialog.FromEdit(), Qt::Key_Tab);
        userpath::TypeInto(dialog.ToEdit(), "40");
        QTest::keyClick(dialog.ToEdit(), Qt::Key_Tab);
        userpath::Click(userpath::ButtonNamed(dialog, "OK"));
    });
    {
        // "Select Value Range..." from the menu of the value axis, as a right click there opens it.
        QCPAxisRect* rect = view.GetPlot()->axisRect(0);
        const QPoint axis(view.IsAxisRight() ? rect->rect().right() + 5 : rect->rect().left() - 5,
                          rect->rect().center().y());
        const std::unique_ptr<QMenu> menu = view.BuildContextMenu(axis);
        QAction* command = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == CSeriesChartView::kCmdSelectValueRange)
                command = action;
        ASSERT_NE(command, nullptr);
        command->trigger();
    }
    ASSERT_TRUE(range.Ran());
    ASSERT_EQ(view.GetValueRange(0), std::make_pair(5.0, 40.0));

    Dialogs().QueueAnswer(DialogServices::Answer::Yes);
    ASSERT_TRUE(Trigger(app::kCmdCompactPortfolio));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(Windows(), m_windows) << "the same windows are open again";
    CSeriesChartView* back = chart();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetValueAxisState(0).fixed) << "Auto-adjust came back in place of the constant range";
    EXPECT_EQ(back->GetValueRange(0), std::make_pair(5.0, 40.0));
}

// A spreadsheet the user scrolled up and moved the marked line in comes back after Compact and
// after Repair with the same top row and the same current cell, not at the last row.
TEST_F(WindowsAroundPortfolioClose, CompactAndRepairPutASpreadsheetBackAtItsTopRowAndMarkedCell)
{
    const long gamma = ImportTextSeries("GAMMA", YearOfBars(20.0));
    ASSERT_GT(gamma, 0);
    OpenSpreadsheet(gamma);
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<std::string> windows = Windows();
    const auto sheet = [&]() -> CSeriesGridView* {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                if (window->View().Document().GetDataId() == gamma)
                    return &window->View();
        return nullptr;
    };
    ASSERT_NE(sheet(), nullptr);
    CSeriesGridView& view = *sheet();
    ASSERT_TRUE(userpath::WaitFor([&] { return !view.IsLoading(); }));
    const int rows = view.model()->rowCount();
    ASSERT_EQ(rows, 12 * 28);
    ASSERT_GT(view.rowAt(0), 0) << "a first load shows the last rows";

    // A click on a value, then up three pages and down two rows with the keys.
    const QModelIndex clicked = view.model()->index(view.rowAt(view.viewport()->height() / 2), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(clicked).center());
    ASSERT_EQ(view.currentIndex(), clicked);
    for (int page = 0; page < 3; ++page)
        QTest::keyClick(&view, Qt::Key_PageUp);
    for (int row = 0; row < 2; ++row)
        QTest::keyClick(&view, Qt::Key_Down);
    const int top = view.rowAt(0);
    const int marked = view.currentIndex().row();
    ASSERT_GT(top, 0);
    ASSERT_LT(view.rowAt(view.viewport()->height() - 1), rows - 1) << "scrolled away from the end";
    ASSERT_NE(marked, top);
    ASSERT_EQ(view.currentIndex().column(), 2);
    const auto dateOf = [&](CSeriesGridView& grid, int row) {
        return grid.model()->index(row, 0).data().toString().toStdString();
    };
    const std::string topDate = dateOf(view, top);
    const std::string markedDate = dateOf(view, marked);

    for (const int command : {app::kCmdCompactPortfolio, app::kCmdRepairPortfolio}) {
        SCOPED_TRACE(command == app::kCmdCompactPortfolio ? "Compact" : "Repair");
        Dialogs().QueueAnswer(DialogServices::Answer::Yes);
        ASSERT_TRUE(Trigger(command));
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_EQ(Windows(), windows) << "the same windows are open again";
        CSeriesGridView* back = sheet();
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(userpath::WaitFor([&] { return !back->IsLoading(); }));
        EXPECT_EQ(dateOf(*back, back->rowAt(0)), topDate) << "the top row shown";
        EXPECT_EQ(dateOf(*back, back->currentIndex().row()), markedDate) << "the marked line";
        EXPECT_EQ(back->currentIndex().column(), 2);
    }
}

// A spreadsheet at its end, its last row marked, comes back from Compact (and from Repair) with
// that row whole in view, and so it stays after the user types a new value into it.
TEST_F(WindowsAroundPortfolioClose, ASpreadsheetAtItsEndComesBackFromCompactWithItsMarkedLastRowWholeInView)
{
    const long gamma = ImportTextSeries("GAMMA", YearOfBars(20.0));
    ASSERT_GT(gamma, 0);
    OpenSpreadsheet(gamma);
    ASSERT_TRUE(WaitUntilIdle());
    const auto sheet = [&]() -> CSeriesGridView* {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                if (window->View().Document().GetDataId() == gamma)
                    return &window->View();
        return nullptr;
    };
    ASSERT_NE(sheet(), nullptr);
    const auto markedRowWhole = [](CSeriesGridView& grid) {
        const QRect cell = grid.visualRect(grid.currentIndex());
        return cell.height() > 0 && grid.viewport()->rect().contains(cell);
    };
    {
        CSeriesGridView& view = *sheet();
        ASSERT_TRUE(userpath::WaitFor([&] { return !view.IsLoading(); }));
        // Ctrl+End marks the last row.
        QApplication::setActiveWindow(view.window());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(view.currentIndex().row(), view.model()->rowCount() - 1);
        ASSERT_TRUE(markedRowWhole(view));
    }
    CSeriesGridView* back = nullptr;
    for (const int command : {app::kCmdCompactPortfolio, app::kCmdRepairPortfolio}) {
        SCOPED_TRACE(command == app::kCmdCompactPortfolio ? "Compact" : "Repair");
        Dialogs().QueueAnswer(DialogServices::Answer::Yes);
        ASSERT_TRUE(Trigger(command));
        ASSERT_TRUE(WaitUntilIdle());
        back = sheet();
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(userpath::WaitFor([&] { return !back->IsLoading(); }));
        ASSERT_EQ(back->currentIndex().row(), back->model()->rowCount() - 1) << "the marked line";
        EXPECT_TRUE(markedRowWhole(*back))
            << "row at " << back->visualRect(back->currentIndex()).y() << "+"
            << back->visualRect(back->currentIndex()).height() << " in " << back->viewport()->height();
    }
    const int last = back->model()->rowCount() - 1;

    // A new close typed into the last row: the table is filled again around the marked row.
    int close = -1;
    for (int column = 1; column < back->model()->columnCount(); ++column)
        if (back->model()->headerData(column, Qt::Horizontal).toString() == "Close")
            close = column;
    ASSERT_GT(close, 0);
    Dialogs().QueueAnswer(DialogServices::Answer::Yes);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(userpath::WaitFor([&] {
        QApplication::setActiveWindow(back->window());
        back->setFocus();
        back->setCurrentIndex(back->model()->index(last, close));
        QTest::keyClick(back, Qt::Key_F2);
        editor = back->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    }));
    editor->selectAll();
    userpath::TypeInto(editor, "33");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return !back->IsLoading(); }));
    EXPECT_EQ(back->Model().Value(last, close), 33.0);
    EXPECT_EQ(back->currentIndex().row(), last);
    EXPECT_TRUE(markedRowWhole(*back)) << "after the edit";
}

// Repair Portfolio Files the same way: the windows go while the portfolio is verified and come
// back after it.
TEST_F(WindowsAroundPortfolioClose, RepairWithAChartAndASpreadsheetOpenRepairsAndPutsThemBack)
{
    ProgressSeen progress(Frame());
    Dialogs().QueueAnswer(DialogServices::Answer::Yes);
    ASSERT_TRUE(Trigger(app::kCmdRepairPortfolio));
    ASSERT_TRUE(WaitUntilIdle());
    constexpr int kProcessingSource = -6;
    ASSERT_TRUE(userpath::WaitFor([&] { return !NewestMessage(kProcessingSource).empty(); })) << Boxes();
    EXPECT_EQ(NewestMessage(kProcessingSource).find("could not be started"), std::string::npos)
        << NewestMessage(kProcessingSource);
    EXPECT_EQ(Windows(), m_windows) << "the same windows are open again";
    EXPECT_TRUE(progress.Labels().count("Verifying:")) << testing::PrintToString(progress.Labels());
}

// Browse for a Work Directory with the windows open switches to the new folder, whose portfolio
// the Information View then shows; the recent entry of the first brings that one back.
TEST_F(WindowsAroundPortfolioClose, ChangingTheWorkDirectoryWithWindowsOpenClosesThemAndBringsThemBack)
{
    const std::string first = App().GetWorkDirectory();
    const fs::path second = Scratch() / "Second Work";
    // The portfolio's own group selected: the Information View shows its dates.
    Select(0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return InformationTexts().find("2025") != std::string::npos; }))
        << InformationTexts();
    ProgressSeen progress(Frame());
    Dialogs().QueueChoice(second.string());
    // The new folder's offer of the sample portfolio is declined.
    Dialogs().QueueAnswer(DialogServices::Answer::No);
    ASSERT_TRUE(Trigger(app::kCmdBrowseWorkDirectory));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(App().GetWorkDirectory(), second.string() + "/") << Boxes();
    EXPECT_TRUE(App().IsWorkDirectoryOpen());
    EXPECT_TRUE(Windows().empty()) << "the new folder has no views of its own: " << testing::PrintToString(Windows());
    EXPECT_EQ(SeriesId("ACME"), 0) << "the portfolio of the new folder";
    EXPECT_EQ(InformationTexts().find("2025"), std::string::npos)
        << "the Information View shows the new portfolio, not the dates of the old: " << InformationTexts();
    const std::vector<std::string> recent = App().RecentWorkDirectories();
    ASSERT_EQ(recent.size(), 2u) << testing::PrintToString(recent);
    EXPECT_EQ(recent[0], second.string() + "/");
    EXPECT_EQ(recent[1], first);
    EXPECT_TRUE(progress.Labels().count("Closing:") && progress.Labels().count("Opening:"))
        << testing::PrintToString(progress.Labels());
    EXPECT_EQ(LockFiles(first), std::vector<std::string>{}) << "the folder let go of keeps no lock file";

    ASSERT_TRUE(ChooseRecent(first));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(App().GetWorkDirectory(), first) << Boxes();
    EXPECT_EQ(LockFiles(second), std::vector<std::string>{});
    EXPECT_EQ(SeriesId("ACME"), m_acme) << "the first folder's portfolio again";
    EXPECT_EQ(App().RecentWorkDirectories().front(), first);
    EXPECT_EQ(Dialogs().CountTitled("Change Work Directory Failed"), 0) << Boxes();
}

// A switch that cannot happen (the other folder is another copy's) leaves the program where it
// was and keeps the folder in the recent list.
TEST_F(WindowsAroundPortfolioClose, AFailedSwitchKeepsTheFolderInTheRecentList)
{
    const std::string first = App().GetWorkDirectory();
    const fs::path second = Scratch() / "Second Work";
    Dialogs().QueueChoice(second.string());
    Dialogs().QueueAnswer(DialogServices::Answer::No);
    ASSERT_TRUE(Trigger(app::kCmdBrowseWorkDirectory));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(ChooseRecent(first));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(App().GetWorkDirectory(), first) << Boxes();

    // Another copy opens the second folder meanwhile.
    app::WorkDirectoryLock other;
    ASSERT_TRUE(other.Claim(second.string() + "/"));
    Dialogs().Clear();
    // "Work Directory in Use": Cancel returns to the previous folder.
    Dialogs().QueueAnswer(DialogServices::Answer::Cancel);
    ASSERT_TRUE(ChooseRecent(second.string() + "/"));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(App().GetWorkDirectory(), first);
    EXPECT_TRUE(App().IsWorkDirectoryOpen());
    EXPECT_EQ(Dialogs().CountTitled("Work Directory in Use"), 1) << Boxes();
    EXPECT_EQ(SeriesId("ACME"), m_acme);
    const std::vector<std::string> recent = App().RecentWorkDirectories();
    EXPECT_NE(std::find(recent.begin(), recent.end(), second.string() + "/"), recent.end())
        << testing::PrintToString(recent);
}

// While the user's Compact, Repair or change of work directory has the portfolio, a client's call
// gets the busy answer at once (or is done: an AddMessage answered OK is stored), nothing opens a
// box the user did not ask for, and a message of the program's own raised meanwhile is stored
// once the operation is over. The pool's lock, taken as the compaction or repair begins and given
// back once the calls were answered, keeps its worker from the files until then.
TEST_F(WindowsAroundPortfolioClose, ClientCallsDuringTheUsersPortfolioOperationsAreAnsweredAtOnceWithoutABox)
{
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const std::string first = App().GetWorkDirectory();
    const fs::path second = Scratch() / "Second Work";
    const QString busy = automation::dbus::ErrorName(automation::RPC_E_CALL_REJECTED);
    CDatabaseManager& pool = *App().Pool();
    struct Case {
        const char* name;
        int command;
        // The progress shown as the operation begins: its pool lock is taken then; none: the
        // calls are made while the operation's question box is up.
        const char* progress;
    };
    const Case cases[] = {
        {"Compact", app::kCmdCompactPortfolio, "Compacting:"},
        {"Repair", app::kCmdRepairPortfolio, "Verifying:"},
        {"Browse for a Work Directory", app::kCmdBrowseWorkDirectory, nullptr},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const std::string clientText = "client note " + std::to_string(round);
        const std::string ownText = "own note " + std::to_string(round);
        std::vector<std::pair<std::string, QDBusMessage>> replies;
        std::size_t boxesDuring = 0;
        bool ran = false;
        const auto calls = [&] {
            ran = true;
            const std::size_t shown = Dialogs().Boxes().size();
            const QVariantList none;
            for (const auto& [member, arguments] : std::vector<std::pair<QString, QVariantList>>{
                     {"AddMessage", {QString::fromStdString(clientText), 0}},
                     {"CompactPortfolio", none},
                     {"RepairPortfolio", none},
                     {"OpenWorkDirectory", {QString::fromStdString((Scratch() / "Third Work").string()), 0}},
                     {"FindDataSeries", {QString("ACME")}}})
                replies.emplace_back(member.toStdString(),
                                     bus.Call("/com/brelwick/Orvanta/Application", member, arguments));
            App().Services().AddMessage(foundation::kSourceProcessing, ownText, foundation::kMessageInfo);
            boxesDuring = Dialogs().Boxes().size() - shown;
        };
        ProgressSeen progress(Frame());
        if (c.progress)
            progress.WhenShown(c.progress, [&] {
                pool.Lock();
                QTimer::singleShot(0, &Frame(), [&] {
                    calls();
                    pool.Unlock();
                });
            });
        else
            Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown&) {
                if (!ran)
                    calls();
            });
        // The hook holds this round's locals: it goes with them, also when an assertion ends the test.
        const auto unhook = qScopeGuard([&] { Dialogs().WhileShown(nullptr); });
        if (c.command == app::kCmdBrowseWorkDirectory) {
            Dialogs().QueueChoice(second.string());
            Dialogs().QueueAnswer(DialogServices::Answer::No);
        } else {
            Dialogs().QueueAnswer(DialogServices::Answer::Yes);
        }
        ASSERT_TRUE(Trigger(c.command));
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_TRUE(ran);
        EXPECT_EQ(boxesDuring, 0u) << Boxes();
        for (const auto& [member, reply] : replies) {
            SCOPED_TRACE(member);
            if (reply.type() == QDBusMessage::ErrorMessage)
                EXPECT_EQ(reply.errorName().toStdString(), busy.toStdString()) << reply.errorMessage().toStdString();
            else if (member == "AddMessage")
                EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] = ?", clientText), 1)
                    << "answered OK and stored";
            else
                ADD_FAILURE() << "answered OK in the middle of the operation";
        }
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] = ?", ownText), 1)
            << "the program's own message is stored once";
        EXPECT_EQ(Dialogs().CountTitled("Message Could Not Be Added"), 0) << Boxes();
        if (c.command == app::kCmdBrowseWorkDirectory) {
            ASSERT_EQ(App().GetWorkDirectory(), second.string() + "/") << Boxes();
            EXPECT_FALSE(fs::exists(Scratch() / "Third Work")) << "the client's switch did not happen";
        } else {
            EXPECT_EQ(App().GetWorkDirectory(), first);
        }
    }
}

// A chart and a spreadsheet showing a calculated field each mark it as shown ("[Priority Flags]"
// 0x400000 with one user); Compact, Repair and a change of work directory and back put the windows
// back with the same marks, as windows opened anew have them.
TEST_F(WindowsAroundPortfolioClose, WindowsPutBackMarkTheirFieldsAsShown)
{
    // Add Calculation Field on the series: a moving average of its Close over the period typed.
    const auto addAverage = [&](long series, const char* period) {
        std::string name;
        Select(series);
        const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            constexpr long kMovingAverage = 200;
            if (!userpath::ChooseFunction(sheet, kMovingAverage))
                return (void)sheet.PressCancel();
            userpath::Click(sheet.NextButton());
            auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.ActivePage());
            if (!inputs)
                return (void)sheet.PressCancel();
            userpath::Click(inputs->NextInputButton());
            userpath::TypeInto(inputs->ConstantEdit(), period);
            userpath::Click(sheet.NextButton());
            auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
            if (!naming)
                return (void)sheet.PressCancel();
            name = naming->NameBox()->currentText().toStdString();
            if (!userpath::Click(sheet.FinishButton()))
                name.clear();
        });
        EXPECT_TRUE(Trigger(app::kCmdAddCalculationField) && wizard.Ran());
        return name;
    };
    // The pane's Chart... or Spreadsheet on the series, a new view of Close and the field.
    const auto display = [&](long series, int command, const std::string& field) {
        const auto select = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
            dialog.NewRadio()->click();
            for (const std::string& name : {std::string("Close"), field}) {
                const QList<QTreeWidgetItem*> items =
                    dialog.Tree()->findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
                if (items.isEmpty()) {
                    ADD_FAILURE() << "no " << name << " in the tree";
                    continue;
                }
                dialog.Tree()->setCurrentItem(items.front());
                dialog.AddSelectedTreeFields();
            }
            userpath::Click(dialog.OkButton());
        });
        EXPECT_TRUE(ChoosePaneMenuItem(series, kPortfolioGroup, command));
        EXPECT_TRUE(select.Ran());
    };
    const std::string charted = addAverage(m_beta, "3");
    const std::string tabled = addAverage(m_acme, "4");
    ASSERT_FALSE(charted.empty());
    ASSERT_FALSE(tabled.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long chartField = FieldId(charted);
    const long sheetField = FieldId(tabled);
    ASSERT_NE(chartField, 0);
    ASSERT_NE(sheetField, 0);
    display(m_beta, views::CPortfolioTreeWindow::kCmdDisplayChartDialog, charted);
    display(m_acme, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet, tabled);
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<std::string> windows = Windows();
    ASSERT_EQ(windows.size(), m_windows.size() + 2) << testing::PrintToString(windows);

    constexpr long kShownByOne = 0x410000;
    // The shown marks of both fields once the queue of their changes is applied.
    const auto marks = [&] {
        userpath::WaitFor([&] { return ReadNumber("SELECT count(*) FROM [Field Updates] WHERE ? <> ''", "x") == 0; });
        std::vector<long> read;
        for (long field : {chartField, sheetField})
            read.push_back(
                ReadNumber("SELECT [Priority Flags] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field)) &
                0xFF0000);
        return read;
    };
    ASSERT_EQ(marks(), (std::vector<long>{kShownByOne, kShownByOne})) << "opened by the user";

    // The user's choice that a work directory's windows come back when it is opened again.
    App().Pool()->SetSetting("Restore Option", "Always");
    const std::string first = App().GetWorkDirectory();
    const fs::path second = Scratch() / "Second Work";
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Compact",
         [&] {
             Dialogs().QueueAnswer(DialogServices::Answer::Yes);
             Trigger(app::kCmdCompactPortfolio);
         }},
        {"Repair",
         [&] {
             Dialogs().QueueAnswer(DialogServices::Answer::Yes);
             Trigger(app::kCmdRepairPortfolio);
         }},
        {"a change of work directory and back",
         [&] {
             Dialogs().QueueChoice(second.string());
             Dialogs().QueueAnswer(DialogServices::Answer::No);
             Trigger(app::kCmdBrowseWorkDirectory);
             WaitUntilIdle();
             EXPECT_EQ(App().GetWorkDirectory(), second.string() + "/") << Boxes();
             ChooseRecent(first);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_EQ(App().GetWorkDirectory(), first) << Boxes();
        ASSERT_EQ(Windows(), windows) << "the same windows are open again";
        EXPECT_EQ(marks(), (std::vector<long>{kShownByOne, kShownByOne}));
    }
}

// A switch of work directory while a database is still held waits for the holder, as its refusal
// says: a hold let go while the switch waits lets it go on; one that is never let go is refused
// once the wait has run its course, and the program goes on in its folder.
TEST_F(WindowsAroundPortfolioClose, ASwitchWaitsForAHoldToEndAndIsRefusedOnlyWhenItDoesNot)
{
    const std::string first = App().GetWorkDirectory();
    const std::string second = (Scratch() / "Second Work").string() + "/";
    CDatabaseManager& pool = *App().Pool();
    const DatabaseOwnerTag tag("Test:Hold");
    const std::string refusal = "The current work directory could not be closed.\n\nOne or more processes using the "
                                "database did not\nstop in a reasonable period of time.\n\nTry changing the work "
                                "directory again in a few\nmoments or stop and restart the program.";

    // Let go of as soon as the switch waits for it.
    CKDBDatabase* held = pool.AcquireDatabase(tag, kPortfolioDatabase);
    ASSERT_NE(held, nullptr);
    QTimer letGo;
    letGo.setInterval(1);
    QObject::connect(&letGo, &QTimer::timeout, [&] {
        if (held && pool.IsRefusing())
            pool.ReleaseDatabase(tag, std::exchange(held, nullptr));
    });
    letGo.start();
    Dialogs().QueueChoice(second);
    Dialogs().QueueAnswer(DialogServices::Answer::No);
    ASSERT_TRUE(Trigger(app::kCmdBrowseWorkDirectory));
    ASSERT_TRUE(WaitUntilIdle());
    letGo.stop();
    EXPECT_EQ(held, nullptr) << "the hold lasted into the switch";
    EXPECT_EQ(App().GetWorkDirectory(), second) << Boxes();
    EXPECT_EQ(Dialogs().CountTitled("Change Work Directory Failed"), 0) << Boxes();
    if (held)
        pool.ReleaseDatabase(tag, std::exchange(held, nullptr));

    // Never let go of: the wait runs its whole course (its pauses counted, not slept), then the
    // refusal.
    auto waits = std::make_shared<int>(0);
    pool.SetWaitFunction([waits](int) { ++*waits; });
    held = pool.AcquireDatabase(tag, kPortfolioDatabase);
    ASSERT_NE(held, nullptr);
    Dialogs().Clear();
    ASSERT_TRUE(ChooseRecent(first));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(*waits, 22) << "the pool's 22 pauses, 23.1 s in all";
    ASSERT_EQ(Dialogs().CountTitled("Change Work Directory Failed"), 1) << Boxes();
    for (const auto& box : Dialogs().Boxes()) {
        if (box.title == "Change Work Directory Failed") {
            EXPECT_EQ(box.text, refusal);
        }
    }
    EXPECT_EQ(App().GetWorkDirectory(), second);
    EXPECT_TRUE(App().IsWorkDirectoryOpen());
    pool.ReleaseDatabase(tag, held);
    EXPECT_GT(ImportTextSeries("GAMMA", DailyBars(30.0)), 0) << "the folder kept open still takes an import";

    ASSERT_TRUE(ChooseRecent(first));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(App().GetWorkDirectory(), first) << Boxes();
    EXPECT_EQ(SeriesId("ACME"), m_acme);
}

} // namespace
} // namespace apptest
