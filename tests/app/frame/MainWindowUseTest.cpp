// The main window as a user meets it: series brought in through the import, the frame's commands
// triggered with the portfolio pane's selection, their dialogs answered as the user would, and the
// result read from the windows and the stored rows.

#include "BuildDir.h"
#include "userpath/UserPath.h"

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/PortfolioPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/help/HelpMenuDialog.h"
#include "app/setup/ImportSetup.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/formats/FormatDialogs.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataSignalsPage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "foundation/time/Period.h"
#include "import/manager/ImportManager.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <qcustomplot.h>

#include <cstdlib>
#include <functional>
#include <set>

namespace apptest {
namespace {

std::vector<std::string> ItemTexts(const QTreeWidget& tree)
{
    std::vector<std::string> texts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
        texts.push_back((*it)->text(0).toStdString());
    return texts;
}

QTreeWidgetItem* FindItem(QTreeWidget& tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// The item's descendant of that text, its containers opened on the way (they load as they open).
QTreeWidgetItem* FindUnder(QTreeWidgetItem* item, const QString& text)
{
    if (!item)
        return nullptr;
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->text(0) == text)
            return child;
        if (QTreeWidgetItem* found = FindUnder(child, text))
            return found;
    }
    return nullptr;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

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

class MainWindowUse : public userpath::UserPathTest {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        Frame().resize(kFrameWidth, kFrameHeight);
        m_acme = ImportTextSeries("ACME", DailyBars(10.0));
        m_beta = ImportTextSeries("BETA", DailyBars(50.0));
        ASSERT_GT(m_acme, 0);
        ASSERT_GT(m_beta, 0);
        ASSERT_TRUE(WaitUntilIdle());
    }
    // The pane's selection as the user's click sets it (the series in the portfolio's own group).
    void Select(long dataId, long groupId = kPortfolioGroup)
    {
        QApplication::setActiveWindow(&Frame());
        ASSERT_TRUE(ClickPortfolioRow(dataId, groupId));
        ASSERT_EQ(Frame().GetCurrentSelection(false).viewKind, app::CCurrentSelection::kPane)
            << "the pane has the focus";
        const app::CCurrentSelection selection = Frame().GetCurrentSelection(true);
        ASSERT_EQ(selection.dataId, dataId);
        ASSERT_EQ(selection.groupId, groupId);
    }
    std::vector<QMdiSubWindow*> Windows()
    {
        const QList<QMdiSubWindow*> list = Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
        return {list.begin(), list.end()};
    }
    std::vector<app::ChartWindow*> Charts()
    {
        std::vector<app::ChartWindow*> charts;
        for (QMdiSubWindow* sub : Windows())
            if (auto* chart = qobject_cast<app::ChartWindow*>(sub->widget()))
                charts.push_back(chart);
        return charts;
    }
    // The active chart's menu command of that text, as the Chart menu shows it.
    QAction* ChartMenuCommand(const QString& text)
    {
        auto* menu = Frame().findChild<QMenu*>("ChartMenu");
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    static constexpr long kPortfolioGroup = 1;
    static constexpr int kPaintMs = 2000;
    static constexpr int kFrameWidth = 1280;
    static constexpr int kFrameHeight = 800;
    long m_acme = 0;
    long m_beta = 0;
};

// Display New Chart on a series, then Add/Change Fields: the dialog lists the series' fields and,
// with "Entire Portfolio", the other series; the chosen field joins the chart.
TEST_F(MainWindowUse, AddChangeFieldsListsTheSeriesAndThePortfolioAndAddsTheChosenField)
{
    Select(m_acme);
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    ASSERT_EQ(Charts().size(), 1u);
    CSeriesChartView& chart = Charts()[0]->View();
    EXPECT_EQ(chart.GetDoc().GetDataId(), m_acme);
    Frame().MdiArea()->setActiveSubWindow(Windows().front());

    QAction* addChange = ChartMenuCommand("&Add/Change Fields in Chart...");
    ASSERT_NE(addChange, nullptr);
    std::vector<std::string> seriesItems, portfolioItems;
    WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
        dialog.NewRadio()->click();
        seriesItems = ItemTexts(*dialog.Tree());
        QRadioButton* portfolio = nullptr;
        for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
            if (radio->text() == "Entire Portfolio")
                portfolio = radio;
        if (portfolio)
            portfolio->click();
        // The other series' fields load when its item opens.
        QTreeWidgetItem* beta = FindItem(*dialog.Tree(), "BETA");
        QTreeWidgetItem* close = FindUnder(beta, "Close");
        portfolioItems = ItemTexts(*dialog.Tree());
        if (close) {
            dialog.Tree()->setCurrentItem(close);
            dialog.AddSelectedTreeFields();
        }
        dialog.OkButton()->click();
    });
    addChange->trigger();
    EXPECT_TRUE(Contains(seriesItems, "Close")) << testing::PrintToString(seriesItems);
    EXPECT_TRUE(Contains(seriesItems, "Volume")) << testing::PrintToString(seriesItems);
    EXPECT_TRUE(Contains(portfolioItems, "ACME")) << testing::PrintToString(portfolioItems);
    EXPECT_TRUE(Contains(portfolioItems, "BETA")) << testing::PrintToString(portfolioItems);
    ASSERT_TRUE(userpath::WaitFor([&] { return chart.GetLegendNames().size() >= 2; }));
    const std::vector<std::string> legend = chart.GetLegendNames();
    EXPECT_NE(std::find_if(legend.begin(), legend.end(),
                           [](const std::string& name) {
                               return name.find("BETA") != std::string::npos && name.find("Close") != std::string::npos;
                           }),
              legend.end())
        << testing::PrintToString(legend);
}

// The legend's names in each pane of the chart as drawn, top to bottom.
std::vector<std::vector<std::string>> NamesByPane(const CSeriesChartView& chart)
{
    QCustomPlot* plot = chart.GetPlot();
    const QList<QCPAxisRect*> rects = plot->axisRects();
    std::vector<std::vector<std::string>> panes(static_cast<std::size_t>(rects.size()));
    for (int i = 0; plot->legend && i < plot->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(i))) {
            const auto pane = rects.indexOf(item->plottable()->keyAxis()->axisRect());
            if (pane >= 0)
                panes[static_cast<std::size_t>(pane)].push_back(item->plottable()->name().toStdString());
        }
    return panes;
}

// Add/Change Fields on a new chart (Close over a volume sub-chart): fields added with no line of
// the list marked join the main chart, one after another; with a line marked, that line's pane.
TEST_F(MainWindowUse, AddChangeFieldsPutsTheAddedFieldInThePaneOfTheMarkedLine)
{
    using Panes = std::vector<std::vector<std::string>>;
    struct Case {
        const char* marked; // the list's line marked before adding ("" none)
        std::vector<QString> added;
        Panes after;
    } cases[] = {
        {"", {"High", "Low"}, {{"Close", "High", "Low"}, {"Volume"}}},
        {"Close", {"High"}, {{"Close", "High"}, {"Volume"}}},
        {"Volume", {"High"}, {{"Close"}, {"Volume", "High"}}},
    };
    for (const Case& c : cases) {
        Select(m_acme);
        ASSERT_TRUE(Trigger(app::kCmdNewChart));
        CSeriesChartView& chart = Charts().back()->View();
        Frame().MdiArea()->setActiveSubWindow(Windows().back());
        ASSERT_EQ(NamesByPane(chart), (Panes{{"Close"}, {"Volume"}}));

        QAction* addChange = ChartMenuCommand("&Add/Change Fields in Chart...");
        ASSERT_NE(addChange, nullptr);
        bool marked = false;
        const userpath::DialogWatch watch = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
            dialog.NewRadio()->click();
            QTreeWidget* list = dialog.OrderList();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == c.marked)
                    list->setCurrentItem(list->topLevelItem(i));
            marked = !list->selectedItems().isEmpty();
            for (const QString& name : c.added) {
                if (QTreeWidgetItem* item = FindItem(*dialog.Tree(), name))
                    dialog.Tree()->setCurrentItem(item);
                userpath::Click(userpath::ButtonNamed(dialog, "Add Selected Fields"));
            }
            userpath::Click(dialog.OkButton());
        });
        addChange->trigger();
        ASSERT_TRUE(watch.Ran()) << c.marked;
        EXPECT_EQ(marked, *c.marked != 0) << c.marked;
        ASSERT_TRUE(userpath::WaitFor([&] { return chart.GetLegendNames().size() >= 2 + c.added.size(); })) << c.marked;
        EXPECT_EQ(NamesByPane(chart), c.after) << "marked: " << c.marked;
    }
}

// Two charts and a spreadsheet opened one after another each lie wholly inside the window area,
// each one cascaded from the one before.
TEST_F(MainWindowUse, WindowsOpenedOneAfterAnotherLieInsideTheWindowArea)
{
    Select(m_acme);
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    Select(m_beta);
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    Select(m_acme);
    const userpath::DialogWatch sheet = WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) {
        EXPECT_TRUE(dialog.OkButton()->isEnabled()) << dialog.windowTitle().toStdString();
        dialog.OkButton()->click();
    });
    ASSERT_TRUE(Trigger(app::kCmdNewSpreadsheet));
    EXPECT_TRUE(sheet.Ran());
    ASSERT_EQ(Windows().size(), 3u);
    const QRect area = Frame().MdiArea()->viewport()->rect();
    ASSERT_GT(area.width(), 600);
    QRect previous;
    for (QMdiSubWindow* window : Windows()) {
        const QRect at = window->geometry();
        EXPECT_TRUE(area.contains(at)) << window->windowTitle().toStdString() << " at " << at.x() << "," << at.y()
                                       << " " << at.width() << "x" << at.height() << " in " << area.width() << "x"
                                       << area.height();
        if (previous.isValid()) {
            EXPECT_GT(at.left(), previous.left()) << "cascaded";
            EXPECT_GT(at.top(), previous.top()) << "cascaded";
        }
        previous = at;
    }
    // Under Xvfb the picture of the screen shows the three windows.
    if (const char* picture = std::getenv("ORVANTA_TEST_PICTURE")) {
        Frame().showNormal();
        Frame().move(0, 0);
        QElapsedTimer painted;
        painted.start();
        userpath::WaitFor([&] { return painted.elapsed() > kPaintMs; });
        QPixmap screen = Frame().screen() ? Frame().screen()->grabWindow(0) : QPixmap();
        if (screen.isNull())
            screen = Frame().grab();
        EXPECT_TRUE(screen.save(QString::fromLocal8Bit(picture), "PNG")) << picture;
    }
}

// Modify Field Properties on a series opens Modify Data Series on its fields page, on a group
// Modify Group; Analyze Field without a field asks for one of the series' fields first.
TEST_F(MainWindowUse, ModifyAndAnalyzeServeSeriesAndGroups)
{
    Select(m_acme);
    std::string title;
    int page = -1;
    WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        page = dialog.GetSheet().ActiveIndex();
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    EXPECT_EQ(title.rfind("Modify Data Series: ACME", 0), 0u) << title;
    EXPECT_EQ(page, dialogs::CDataSheet::kFieldsPage);

    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    Select(0, tech);
    title.clear();
    WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        page = dialog.GetSheet().ActiveIndex();
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    EXPECT_EQ(title, "Modify Group: Tech");
    EXPECT_EQ(page, 1);

    Select(m_acme);
    std::vector<std::string> offered;
    std::string chooser, sheet;
    WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
        chooser = dialog.windowTitle().toStdString();
        offered = ItemTexts(*dialog.Tree());
        QTreeWidgetItem* close = FindItem(*dialog.Tree(), "Close");
        if (!close) {
            dialog.reject();
            return;
        }
        dialog.Tree()->setCurrentItem(close);
        // A plain field's analysis is its correlation analysis, inside the field's sheet.
        WhenOpens<dialogs::CCorrAnalysisSheet>([&](dialogs::CCorrAnalysisSheet& analysis) {
            sheet = analysis.windowTitle().toStdString();
            static_cast<QDialog&>(analysis).reject();
        });
        WhenOpens<dialogs::CEditFieldSheet>(
            [&](dialogs::CEditFieldSheet& edit) { static_cast<QDialog&>(edit).reject(); });
        dialog.OkButton()->click();
    });
    ASSERT_TRUE(Trigger(app::kCmdAnalyzeField));
    EXPECT_EQ(chooser, "Select a Field to Analyze");
    EXPECT_TRUE(Contains(offered, "Close")) << testing::PrintToString(offered);
    EXPECT_FALSE(Contains(offered, "BETA")) << "only the selected series' items";
    EXPECT_FALSE(sheet.empty()) << "the field's analysis opened";
}

// With a chart active and nothing chosen in the pane, Display New Chart changes that chart's
// fields instead of opening a second chart.
TEST_F(MainWindowUse, DisplayNewChartFromAChartChangesItsFields)
{
    Select(m_acme);
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    ASSERT_EQ(Charts().size(), 1u);
    Frame().SelectInPortfolioPane(0, 0);
    Frame().MdiArea()->setActiveSubWindow(Windows().front());
    ASSERT_EQ(Frame().GetCurrentSelection(false).viewKind, app::CCurrentSelection::kChart);
    bool asked = false;
    WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
        asked = true;
        dialog.reject();
    });
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    EXPECT_TRUE(userpath::WaitFor([&] { return asked; }));
    EXPECT_EQ(Charts().size(), 1u);
}

// A field sheet opened from Modify Data Series that shows its field in a chart closes itself and
// the data-series dialog it came from.
TEST_F(MainWindowUse, AFieldShownInAChartFromTheDataSeriesDialogClosesThatDialog)
{
    Select(m_acme);
    bool sheetShown = false, dataClosed = false, closedByRequest = false;
    WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        QObject::connect(&dialog, &QDialog::finished, [&] { dataClosed = true; });
        auto& sheet = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
        dialogs::CDataFieldsPage* fields = sheet.FieldsPage();
        QTreeWidgetItem* close = fields ? FindItem(*fields->Tree(), "Close") : nullptr;
        if (!close) {
            ADD_FAILURE() << "no Close on the fields page";
            dialog.EndWithCancel();
            return;
        }
        fields->Tree()->setCurrentItem(close);
        WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
            sheetShown = true;
            WhenOpens<CViewSelectDialog>([](CViewSelectDialog& select) { select.OkButton()->click(); });
            edit.findChild<QPushButton*>("chart")->click();
        });
        fields->ModifyButton()->click();
        closedByRequest = dataClosed;
        // Without the close request the dialog would still be open here.
        if (!dataClosed)
            dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    EXPECT_TRUE(sheetShown);
    EXPECT_EQ(Charts().size(), 1u) << "the field's chart opened";
    EXPECT_TRUE(closedByRequest) << "the data-series dialog ended once the field sheet returned";
}

// "Define Field Formats" opens the formats list from the Tools menu.
TEST_F(MainWindowUse, DefineFieldFormatsListsThePortfoliosFormats)
{
    std::vector<std::string> formats;
    WhenOpens<dialogs::CFormatSelectionDialog>([&](dialogs::CFormatSelectionDialog& dialog) {
        for (int i = 0; i < dialog.List()->count(); ++i)
            formats.push_back(dialog.List()->item(i)->text().toStdString());
        dialog.accept();
    });
    ASSERT_TRUE(Trigger(app::kCmdDefineFieldFormats));
    EXPECT_TRUE(Contains(formats, "Price")) << testing::PrintToString(formats);
    EXPECT_TRUE(Contains(formats, "Signal")) << testing::PrintToString(formats);
}

// Alt+D reaches Modify Display Fields: no menu of the bar takes a letter that a command's Alt
// shortcut uses. Portfolio View Help, with no help file installed, stands disabled.
TEST_F(MainWindowUse, AltShortcutsAreUnambiguousAndPortfolioHelpWaitsForItsHelpFile)
{
    std::set<QKeySequence> shortcuts;
    for (const app::CommandInfo& info : app::FrameCommands())
        if (info.shortcut)
            shortcuts.insert(QKeySequence(QString::fromLatin1(info.shortcut)));
    ASSERT_TRUE(shortcuts.count(QKeySequence("Alt+D")));
    for (QAction* menu : Frame().menuBar()->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
        EXPECT_TRUE(mnemonic.isEmpty() || !shortcuts.count(mnemonic))
            << menu->text().toStdString() << " takes " << mnemonic.toString().toStdString();
    }

    Select(0, kPortfolioGroup);
    Frame().activateWindow();
    int shown = 0;
    WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
        ++shown;
        dialog.EndWithCancel();
    });
    Frame().UpdateCommandStates();
    QTest::keyClick(&Frame(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(userpath::WaitFor([&] { return shown == 1; })) << "Alt+D opened Modify Display Fields";

    Dialogs().Clear();
    EXPECT_FALSE(Frame().PortfolioPaneWindow()->Tree().IsCommandEnabled(views::CPortfolioTreeWindow::kCmdHelp));
    EXPECT_FALSE(Frame().PortfolioPaneWindow()->Tree().RunCommand(views::CPortfolioTreeWindow::kCmdHelp));
    EXPECT_TRUE(Dialogs().Boxes().empty()) << "no box that the topic is missing";
}

// The video button of the series' Entry/Exit Signals page: the program ships no help videos, so it
// stands disabled (HelpOfferedWhereInstalledTest opens the video topics where they are installed).
TEST_F(MainWindowUse, TheSignalsPageVideoButtonWaitsForItsVideos)
{
    Select(m_acme);
    bool offered = true;
    WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        auto& sheet = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
        sheet.TabBar()->setCurrentIndex(dialogs::CDataSheet::kSignalsPage);
        QPushButton* video = sheet.SignalsPage() ? sheet.SignalsPage()->findChild<QPushButton*>("video") : nullptr;
        if (!video) {
            ADD_FAILURE() << "no video button on the signals page";
            dialog.EndWithCancel();
            return;
        }
        offered = video->isEnabled();
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    EXPECT_FALSE(offered);
}

} // namespace
} // namespace apptest
