// An automation client working on the portfolio while the user works in the program: what the
// user sees selected, and what the program promises about alerts.

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/MainFrame.h"
#include "app/setup/AutomationSetup.h"
#include "automation/AutoResult.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/groups/GroupSubgroupPage.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTypePage.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

namespace {

// Three bars of a series, as the tests bring them in.
const std::string kBars = "Date,Close\n01/05/2004,10\n01/06/2004,11\n01/07/2004,12\n";

// The bus path of the group.
QString GroupPath(long group)
{
    return "/com/brelwick/Orvanta/Group/" + QString::number(group);
}

void ExpectReply(const QDBusMessage& reply)
{
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

class ClientsBesideTheUser : public userpath::UserPathTest {
public:
    // The series is the current one wherever that shows: the pane's highlight and selection, the
    // frame's selection, the status bar, the Information View and Modify Field Properties.
    void ExpectCurrentEverywhere(long series, const std::string& ticker)
    {
        views::CPortfolioTreeWindow& tree = PortfolioTree();
        EXPECT_EQ(tree.GetRowSeriesId(tree.currentIndex().row()), series) << "the highlight";
        views::PortfolioSelection pane;
        tree.GetSelectionInfo(pane);
        EXPECT_EQ(pane.dataId, series) << "the pane's selection";
        EXPECT_EQ(Frame().GetCurrentSelection(false).dataId, series) << "the frame's selection";
        EXPECT_TRUE(userpath::WaitFor([&] { return Frame().StatusPaneText(2) == ticker; }))
            << "the status bar shows " << Frame().StatusPaneText(2);
        auto* info = dynamic_cast<app::InfoPane*>(Frame().PaneContent(app::kPaneInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(userpath::WaitFor([&] { return !info->Grid().IsLoading() && info->Grid().Name() == ticker; }))
            << "the Information View shows " << info->Grid().Name();
        EXPECT_EQ(SeriesModifyFieldPropertiesOpens(), series) << "Modify Field Properties";
    }

    // The series whose sheet the frame's Modify Field Properties opens (0: none opened).
    long SeriesModifyFieldPropertiesOpens()
    {
        long opened = 0;
        const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            opened = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).DataId();
            dialog.EndWithCancel();
        });
        EXPECT_TRUE(Trigger(app::kCmdModifyField));
        EXPECT_TRUE(data.Ran());
        return opened;
    }

    // The user clicks the series in the pane and opens a window of it with the frame's command
    // (New Chart, New Spreadsheet), taking the fields a spreadsheet offers first: the new window
    // is up and active, and the work it started done.
    void OpenWindowOf(long series, long group, int command)
    {
        ASSERT_TRUE(ClickPortfolioRow(series, group));
        const auto fields = WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { dialog.OkButton()->click(); });
        const auto before = Frame().MdiArea()->subWindowList().size();
        ASSERT_TRUE(Trigger(command));
        ASSERT_TRUE(userpath::WaitFor([&] {
            return Frame().MdiArea()->subWindowList().size() > before && Frame().MdiArea()->activeSubWindow();
        }));
        ASSERT_TRUE(WaitUntilIdle());
    }

    // The client asks for the import of file k of a queue into the top group and goes on without
    // waiting for it: QQA.csv of the scratch folder's client-k, holding what `bars` writes.
    void QueueImport(userpath::BusClient& client, int k, bool overwrite, const std::function<void(std::ostream&)>& bars)
    {
        const std::filesystem::path file = Scratch() / ("client-" + std::to_string(k)) / "QQA.csv";
        std::filesystem::create_directories(file.parent_path());
        {
            std::ofstream out(file);
            out << "Date,Close\n";
            bars(out);
        }
        ExpectReply(
            client.Call(GroupPath(1), "ImportDataFromFile", {QString::fromStdString(file.string()), overwrite}));
    }
};

// The user works on one series while a client imports a new one that sorts before it: the pane
// keeps the user's series highlighted, the highlighted row is the current selection, and Modify
// Field Properties opens that series.
TEST_F(ClientsBesideTheUser, TheSeriesAClientImportedIsTheCurrentSelectionWhereItIsHighlighted)
{
    const long first = ImportTextSeries("ZZZ", kBars);
    ASSERT_NE(first, 0);
    ASSERT_TRUE(ClickPortfolioRow(first, 1));

    const std::filesystem::path file = Scratch() / "AAB.csv";
    std::ofstream(file) << "Date,Close\n01/05/2004,20\n01/06/2004,21\n01/07/2004,22\n";
    app::AutomationSetup automation(App());
    automation::CAutoVQGroup portfolio(automation.Host());
    ASSERT_EQ(portfolio.SetID(1), automation::S_OK);
    ASSERT_EQ(portfolio.ImportDataFromFile(file.string(), false), automation::S_OK);
    ASSERT_TRUE(userpath::WaitFor([&] { return SeriesId("AAB") != 0; }));
    ASSERT_TRUE(WaitUntilIdle());
    const long second = SeriesId("AAB");

    views::CPortfolioTreeWindow& tree = PortfolioTree();
    const long highlighted = tree.GetRowSeriesId(tree.currentIndex().row());
    EXPECT_EQ(highlighted, first) << "the user's series stays highlighted (the client's is " << second << ")";
    views::PortfolioSelection selection;
    tree.GetSelectionInfo(selection);
    EXPECT_EQ(selection.dataId, highlighted)
        << "the highlighted row is the current selection (new series " << second << ", the user's " << first << ")";
    EXPECT_EQ(SeriesModifyFieldPropertiesOpens(), highlighted)
        << "Modify Field Properties opens the highlighted series";
}

// Where the client works: the test's scratch folder for its files, the path of the user's group.
struct Scene {
    std::filesystem::path scratch;
    QString group;
};

// What a client does beside the user, and whether it happens while the user has the Analyze
// Field sheet of the series open.
struct ClientAside {
    const char* what;
    bool duringAnalysis;
    // The client's calls (the test's scratch folder for its files); the pane has taken them in
    // when `done` holds.
    std::function<void(userpath::BusClient&, const Scene&)> act;
    std::function<bool(ClientsBesideTheUser&)> done;
};

class TheUsersSeriesStaysCurrent : public ClientsBesideTheUser, public testing::WithParamInterface<ClientAside> {};

QString FindSeries(userpath::BusClient& client, const char* ticker)
{
    return client.SeriesPath(ticker);
}

// Whether the pane shows a row of the series (of the ticker).
bool PaneShows(ClientsBesideTheUser& test, const char* ticker)
{
    views::CPortfolioTreeWindow& tree = test.PortfolioTree();
    const long id = test.SeriesId(ticker);
    for (int r = views::kRootRow; id != 0 && r < tree.Model().RowCount(); ++r)
        if (tree.GetRowSeriesId(r) == id)
            return true;
    return false;
}

// The user clicked the last series of a group of their own; a client changes the rows around it
// over the bus.
// The series stays the current one wherever its row now stands: the highlight, the pane's
// selection, the frame's selection, the status bar, the Information View and Modify Field
// Properties all name it.
TEST_P(TheUsersSeriesStaysCurrent, WhateverAClientChangesAroundIt)
{
    const long group = AddGroup("Tech");
    ASSERT_NE(group, 0);
    ASSERT_NE(ImportTextSeries("BBB", kBars, group), 0);
    const long users = ImportTextSeries("ZZZ", kBars, group);
    ASSERT_NE(users, 0);
    ASSERT_TRUE(ClickPortfolioRow(users, group));
    ASSERT_TRUE(WaitUntilIdle());
    std::ofstream(Scratch() / "AAA.csv") << kBars;
    const Scene scene{Scratch(), GroupPath(group)};

    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    if (GetParam().duringAnalysis) {
        // Analyze Field on the series, its Close chosen: the client works while the sheet is open.
        bool acted = false;
        const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
            QTreeWidgetItem* close = nullptr;
            for (QTreeWidgetItemIterator it(dialog.Tree()); *it && !close; ++it)
                if ((*it)->text(0) == "Close")
                    close = *it;
            if (!close) {
                ADD_FAILURE() << "no Close to analyze";
                return dialog.reject();
            }
            dialog.Tree()->setCurrentItem(close);
            // A plain field's analysis: its correlation analysis inside the field's sheet.
            WhenOpens<dialogs::CCorrAnalysisSheet>([&](dialogs::CCorrAnalysisSheet& analysis) {
                GetParam().act(client, scene);
                acted = userpath::WaitFor([&] { return GetParam().done(*this); });
                static_cast<QDialog&>(analysis).reject();
            });
            WhenOpens<dialogs::CEditFieldSheet>(
                [&](dialogs::CEditFieldSheet& edit) { static_cast<QDialog&>(edit).reject(); });
            dialog.OkButton()->click();
        });
        ASSERT_TRUE(Trigger(app::kCmdAnalyzeField));
        ASSERT_TRUE(chooser.Ran());
        ASSERT_TRUE(acted) << "the pane took the client's change in";
    } else {
        GetParam().act(client, scene);
        ASSERT_TRUE(userpath::WaitFor([&] { return GetParam().done(*this); }));
    }
    ASSERT_TRUE(WaitUntilIdle());

    EXPECT_EQ(Frame().StatusPaneText(2), "ZZZ") << "the status bar, once the work is done";
    ExpectCurrentEverywhere(users, "ZZZ");
}

const ClientAside kClientsAside[] = {
    {"ImportsASeriesThatSortsFirst", false,
     [](userpath::BusClient& client, const Scene& scene) {
         ExpectReply(client.Call(scene.group, "ImportDataFromFile",
                                 {QString::fromStdString((scene.scratch / "AAA.csv").string()), false}));
     },
     [](ClientsBesideTheUser& test) { return PaneShows(test, "AAA"); }},
    {"ImportsASeriesWhileTheAnalysisIsOpen", true,
     [](userpath::BusClient& client, const Scene& scene) {
         ExpectReply(client.Call(scene.group, "ImportDataFromFile",
                                 {QString::fromStdString((scene.scratch / "AAA.csv").string()), false}));
     },
     [](ClientsBesideTheUser& test) { return PaneShows(test, "AAA"); }},
    {"DeletesTheSeriesAbove", false,
     [](userpath::BusClient& client, const Scene&) { ExpectReply(client.Call(FindSeries(client, "BBB"), "Delete")); },
     [](ClientsBesideTheUser& test) { return !PaneShows(test, "BBB") && test.SeriesId("BBB") == 0; }},
    {"AddsASubgroup", false,
     [](userpath::BusClient& client, const Scene& scene) {
         ExpectReply(client.Call(scene.group, "CreateSubgroup", {QString("Alpha")}));
     },
     [](ClientsBesideTheUser& test) {
         views::CPortfolioTreeWindow& tree = test.PortfolioTree();
         const long group = test.GroupId("Alpha");
         for (int r = views::kRootRow; group != 0 && r < tree.Model().RowCount(); ++r)
             if (tree.GetRowGroupId(r) == group)
                 return true;
         return false;
     }},
    {"RenamesTheSeriesAboveSoThatItSortsLast", false,
     [](userpath::BusClient& client, const Scene&) {
         ExpectReply(client.Call(FindSeries(client, "BBB"), "SetName", {QString("ZZZZ")}));
     },
     [](ClientsBesideTheUser& test) {
         views::CPortfolioTreeWindow& tree = test.PortfolioTree();
         const long renamed = test.SeriesId("BBB");
         for (int r = views::kRootRow; r < tree.Model().RowCount(); ++r)
             if (tree.GetRowSeriesId(r) == renamed)
                 return tree.Model().Row(r).tree.text == "ZZZZ";
         return false;
     }},
};

INSTANTIATE_TEST_SUITE_P(Clients, TheUsersSeriesStaysCurrent, testing::ValuesIn(kClientsAside),
                         [](const testing::TestParamInfo<ClientAside>& info) { return std::string(info.param.what); });

// A series comes in beside the user's current one while a window of a third series is open.
enum class OpenWindow { Chart, Spreadsheet, None };
enum class NewSeriesSorts { First, Last, InAnotherGroup };
enum class Importer { Client, UsersImportData };
using ImportBeside = std::tuple<OpenWindow, NewSeriesSorts, Importer>;

class TheSeriesTheUserClickedStaysCurrent : public ClientsBesideTheUser,
                                            public testing::WithParamInterface<ImportBeside> {
protected:
    // File > Import Data of the file as the user runs it, into the group chosen on its first page;
    // the pane's selection stays as it is.
    bool ImportThroughTheWizard(const std::filesystem::path& file, const std::string& groupName)
    {
        bool finished = false;
        const auto wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
            const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
                for (QTreeWidgetItemIterator it(dialog.Tree()); *it; ++it)
                    if ((*it)->text(0).toStdString() == groupName)
                        dialog.Tree()->setCurrentItem(*it);
                dialog.OkButton()->click();
            });
            if (!userpath::Click(sheet.TypePage()->SelectButton()) || !chooser.Ran())
                return (void)sheet.PressCancel();
            if (!userpath::Click(sheet.TypePage()->FilesRadio()) || !userpath::Click(sheet.NextButton()))
                return (void)sheet.PressCancel();
            QPushButton* select = userpath::ButtonNamed(*sheet.FilePage(), "Select New Files");
            Dialogs().QueueChoice(file.string());
            if (!userpath::Click(select) || !userpath::Click(sheet.NextButton()) ||
                sheet.ActivePage() != static_cast<dialogs::PropertyPage*>(sheet.StartPage()))
                return (void)sheet.PressCancel();
            finished = userpath::Click(sheet.FinishButton());
        });
        return Trigger(app::kCmdImportData) && wizard.Ran() && finished;
    }
};

// The user opened a chart or a spreadsheet of one series (or none), then clicked another series in
// the Portfolio View; a client, or the user's own File > Import Data, brings a new series in that
// sorts above the user's, below it or into another group. The clicked series stays highlighted,
// and what follows the selection names it: the Information View, the status bar and the target
// of Modify Field Properties.
TEST_P(TheSeriesTheUserClickedStaysCurrent, WhenASeriesIsImported)
{
    const auto [window, sorts, importer] = GetParam();
    const long tech = AddGroup("Tech");
    const long other = AddGroup("Other");
    ASSERT_NE(tech, 0);
    ASSERT_NE(other, 0);
    const long shown = ImportTextSeries("NQXZ", kBars, tech);
    const long users = ImportTextSeries("MQXZ", kBars, tech);
    ASSERT_NE(shown, 0);
    ASSERT_NE(users, 0);
    ASSERT_TRUE(WaitUntilIdle());
    if (window != OpenWindow::None) {
        ASSERT_NO_FATAL_FAILURE(
            OpenWindowOf(shown, tech, window == OpenWindow::Chart ? app::kCmdNewChart : app::kCmdNewSpreadsheet));
    }
    // Tickers the symbol database does not know: the Information View names each by its ticker.
    // The frame is the active window, as it is where the user clicks.
    QApplication::setActiveWindow(&Frame());
    ASSERT_TRUE(ClickPortfolioRow(users, tech));
    ASSERT_EQ(Frame().GetCurrentSelection(false).dataId, users) << "the click made the series current";

    const char* ticker = sorts == NewSeriesSorts::Last ? "ZQXZ" : "AQXZ";
    const long into = sorts == NewSeriesSorts::InAnotherGroup ? other : tech;
    const std::filesystem::path file = Scratch() / (std::string(ticker) + ".csv");
    std::ofstream(file) << kBars;
    if (importer == Importer::Client) {
        userpath::BusClient client(App());
        ASSERT_TRUE(client.Ready());
        ExpectReply(client.Call(GroupPath(into), "ImportDataFromFile", {QString::fromStdString(file.string()), false}));
        ASSERT_TRUE(userpath::WaitFor([&] { return PaneShows(*this, ticker); }));
    } else {
        ASSERT_TRUE(ImportThroughTheWizard(file, into == tech ? "Tech" : "Other"));
        ASSERT_TRUE(userpath::WaitFor([&] { return PaneShows(*this, ticker); }));
    }
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(ReadNumber("SELECT count(*) FROM [Data Groups] WHERE [Group ID] = " + std::to_string(into) +
                             " AND [Data ID] = ?",
                         std::to_string(SeriesId(ticker))),
              1)
        << "the new series went into its group";

    ExpectCurrentEverywhere(users, "MQXZ");

    // A click into the window afterwards is the user's move to it: its series is the current one.
    if (window != OpenWindow::None) {
        QMdiSubWindow* sub = Frame().MdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        // On the window's frame above its view, where a click brings nothing up.
        QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, QPoint(sub->width() / 2, 4));
        EXPECT_TRUE(userpath::WaitFor([&] { return Frame().GetCurrentSelection(false).dataId == shown; }))
            << "the window's series after a click into it";
    }
}

std::string ImportBesideName(const testing::TestParamInfo<ImportBeside>& info)
{
    static const char* const windows[] = {"Chart", "Spreadsheet", "NoWindow"};
    static const char* const places[] = {"SortsFirst", "SortsLast", "InAnotherGroup"};
    static const char* const who[] = {"Client", "UsersImportData"};
    return std::string(windows[static_cast<int>(std::get<0>(info.param))]) + "_" +
           places[static_cast<int>(std::get<1>(info.param))] + "_" + who[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Imports, TheSeriesTheUserClickedStaysCurrent,
                         testing::Combine(testing::Values(OpenWindow::Chart, OpenWindow::Spreadsheet, OpenWindow::None),
                                          testing::Values(NewSeriesSorts::First, NewSeriesSorts::Last,
                                                          NewSeriesSorts::InAnotherGroup),
                                          testing::Values(Importer::Client, Importer::UsersImportData)),
                         ImportBesideName);

// The group's dialog open (the pane's Properties) with a new name typed while a client deletes the
// group: Apply Changes says the group was deleted and closes the dialog; no group is made again.
TEST_F(ClientsBesideTheUser, ApplyOnTheDialogOfAGroupAClientDeletedSavesNothing)
{
    const long group = AddGroup("Tech");
    ASSERT_NE(group, 0);
    app::AutomationSetup automation(App());
    bool closed = false;
    const int told = Dialogs().CountTitled("Group Deleted");
    const auto dialog = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& opened) {
        QObject::connect(&opened, &QDialog::finished, [&] { closed = true; });
        auto* page = qobject_cast<dialogs::CGroupNamePage*>(opened.GetSheet().ActivePage());
        if (!page) {
            ADD_FAILURE() << "no name page";
            return opened.EndWithCancel();
        }
        userpath::TypeInto(page->NameEdit(), "Renamed");
        automation::CAutoVQGroup client(automation.Host());
        ASSERT_EQ(client.SetID(group), automation::S_OK);
        ASSERT_EQ(client.Delete(), automation::S_OK);
        userpath::Click(page->ApplyButton());
        if (!closed) {
            ADD_FAILURE() << "the dialog stayed open on a deleted group";
            opened.EndWithCancel();
        }
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, group, views::CPortfolioTreeWindow::kCmdProperties));
    ASSERT_TRUE(dialog.Ran());
    EXPECT_TRUE(closed);
    EXPECT_EQ(Dialogs().CountTitled("Group Deleted"), told + 1) << "the user was told";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(GroupId("Renamed"), 0) << "no group was made again";
    EXPECT_EQ(GroupId("Tech"), 0) << "the group stays deleted";
}

// The group's dialog open on its Subgroups page while a client adds a subgroup to the group over
// the bus and deletes it again: the list follows both, as the pane does.
TEST_F(ClientsBesideTheUser, TheGroupDialogsSubgroupListFollowsAClient)
{
    const long group = AddGroup("Tech");
    ASSERT_NE(group, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    bool added = false;
    bool removed = false;
    const auto dialog = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& opened) {
        dialogs::CGroupSheet& sheet = opened.Sheet();
        sheet.SetActivePage(sheet.SubgroupPage());
        QListWidget* list = sheet.SubgroupPage()->List();
        const auto listed = [&] { return !list->findItems("Chips", Qt::MatchExactly).isEmpty(); };
        const QDBusMessage made = client.Call(GroupPath(group), "CreateSubgroup", {QString("Chips")});
        ExpectReply(made);
        added = userpath::WaitFor(listed);
        ExpectReply(client.Call(userpath::BusClient::PathOf(made), "Delete"));
        removed = userpath::WaitFor([&] { return !listed(); });
        opened.EndWithCancel();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, group, views::CPortfolioTreeWindow::kCmdProperties));
    ASSERT_TRUE(dialog.Ran());
    EXPECT_TRUE(added) << "the list shows the client's subgroup";
    EXPECT_TRUE(removed) << "the list still shows the subgroup the client deleted";
}

// The Add Alert Field wizard's introduction, as the frame's command opens it, promises alerts only
// for the bars that the program does check: bars that come in, not values typed over held bars.
TEST_F(ClientsBesideTheUser, TheAlertWizardPromisesAlertsForTheBarsThatComeIn)
{
    const long series = ImportTextSeries("AAA", kBars);
    ASSERT_NE(series, 0);
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    QStringList texts;
    const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        if (QWidget* page = qobject_cast<dialogs::CNewFieldIntroductionPage*>(sheet.ActivePage()))
            for (const QLabel* label : page->findChildren<QLabel*>())
                texts << label->text();
        sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAddAlertField));
    ASSERT_TRUE(wizard.Ran());
    const QString all = texts.join('\n');
    EXPECT_FALSE(all.contains("while data is being streamed or updated")) << all.toStdString();
    EXPECT_TRUE(all.contains("new bars brought in by an import, a data update, streaming or an automation client"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("values typed or changed on bars already held raise no alert")) << all.toStdString();
}

// A chart of one series and a spreadsheet of another are open, and the user clicked a third in the
// Portfolio View; a client then changes the portfolio around them (a window's series or its group
// deleted, which closes its window and hands the activation to the other one). The clicked series
// stays the current one: the highlight, the frame's selection, the status bar, the Information
// View and Modify Field Properties all name it.
struct ClientBesideWindows {
    const char* what;
    std::function<void(userpath::BusClient&, ClientsBesideTheUser&, long charted, long group)> act;
    std::function<bool(ClientsBesideTheUser&)> done;
};

class TheClickedSeriesStaysCurrentBesideWindows : public ClientsBesideTheUser,
                                                  public testing::WithParamInterface<ClientBesideWindows> {};

TEST_P(TheClickedSeriesStaysCurrentBesideWindows, WhateverAClientDoes)
{
    const long tech = AddGroup("Tech");
    const long other = AddGroup("Other");
    ASSERT_NE(tech, 0);
    ASSERT_NE(other, 0);
    const long charted = ImportTextSeries("WALKS", kBars, tech);
    const long sheeted = ImportTextSeries("WALKE", kBars, other);
    const long users = ImportTextSeries("WALKF", kBars, other);
    ASSERT_NE(charted, 0);
    ASSERT_NE(sheeted, 0);
    ASSERT_NE(users, 0);
    std::ofstream(Scratch() / "AAWALK.csv") << kBars;
    ASSERT_TRUE(WaitUntilIdle());
    // The chart opened last is the active window: closing, it hands the activation on.
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(sheeted, other, app::kCmdNewSpreadsheet));
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(charted, tech, app::kCmdNewChart));
    QApplication::setActiveWindow(&Frame());
    ASSERT_TRUE(ClickPortfolioRow(users, other));
    ASSERT_EQ(Frame().GetCurrentSelection(false).dataId, users) << "the click made the series current";

    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    GetParam().act(client, *this, charted, tech);
    ASSERT_TRUE(userpath::WaitFor([&] { return GetParam().done(*this); }));
    ASSERT_TRUE(WaitUntilIdle());

    ExpectCurrentEverywhere(users, "WALKF");
}

const ClientBesideWindows kClientsBesideWindows[] = {
    {"ImportsASeries",
     [](userpath::BusClient& client, ClientsBesideTheUser& test, long, long group) {
         ExpectReply(client.Call(GroupPath(group), "ImportDataFromFile",
                                 {QString::fromStdString((test.Scratch() / "AAWALK.csv").string()), false}));
     },
     [](ClientsBesideTheUser& test) { return PaneShows(test, "AAWALK"); }},
    {"CreatesASubgroup",
     [](userpath::BusClient& client, ClientsBesideTheUser&, long, long group) {
         ExpectReply(client.Call(GroupPath(group), "CreateSubgroup", {QString("Alpha")}));
     },
     [](ClientsBesideTheUser& test) { return test.GroupId("Alpha") != 0; }},
    {"DeletesTheChartedSeries",
     [](userpath::BusClient& client, ClientsBesideTheUser&, long, long) {
         ExpectReply(client.Call(client.SeriesPath("WALKS"), "Delete"));
     },
     [](ClientsBesideTheUser& test) {
         return test.SeriesId("WALKS") == 0 && !PaneShows(test, "WALKS") &&
                test.Frame().MdiArea()->subWindowList().size() == 1;
     }},
    {"RenamesTheChartedSeries",
     [](userpath::BusClient& client, ClientsBesideTheUser&, long, long) {
         ExpectReply(client.Call(client.SeriesPath("WALKS"), "SetName", {QString("Walks Renamed")}));
     },
     [](ClientsBesideTheUser& test) {
         views::CPortfolioTreeWindow& tree = test.PortfolioTree();
         for (int r = views::kRootRow; r < tree.Model().RowCount(); ++r)
             if (tree.Model().Row(r).tree.text == "Walks Renamed")
                 return true;
         return false;
     }},
    {"DeletesTheGroupOfTheChartedSeries",
     [](userpath::BusClient& client, ClientsBesideTheUser&, long, long group) {
         ExpectReply(client.Call(GroupPath(group), "Delete"));
     },
     [](ClientsBesideTheUser& test) { return test.GroupId("Tech") == 0; }},
};

INSTANTIATE_TEST_SUITE_P(Clients, TheClickedSeriesStaysCurrentBesideWindows, testing::ValuesIn(kClientsBesideWindows),
                         [](const testing::TestParamInfo<ClientBesideWindows>& info) {
                             return std::string(info.param.what);
                         });

// A client queues a run of imports of one series' file without waiting between them (each call is
// answered at once, the imports are carried out one after another): every import lands, in the
// order queued. File k holds the first k dates, all with close k; an import adds only the bars
// after the series' last date, so only the order queued leaves close k on the k-th date.
TEST_F(ClientsBesideTheUser, AClientsQueueOfImportsLandsWholeAndInOrder)
{
    const char* dates[] = {"01/06/2004", "01/07/2004", "01/08/2004", "01/09/2004",
                           "01/12/2004", "01/13/2004", "01/14/2004", "01/15/2004"};
    // The series is there before the run (the client's first import), as the run's files update it.
    const std::filesystem::path first = Scratch() / "QQA.csv";
    std::ofstream(first) << "Date,Close\n01/05/2004,5\n";
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    ExpectReply(client.Call(GroupPath(1), "ImportDataFromFile", {QString::fromStdString(first.string()), false}));
    ASSERT_TRUE(userpath::WaitFor([&] { return SeriesId("QQA") != 0; }));
    ASSERT_TRUE(WaitUntilIdle());
    for (int k = 1; k <= 8; ++k)
        QueueImport(client, k, false, [&](std::ostream& file) {
            for (int d = 0; d < k; ++d)
                file << dates[d] << "," << k << "\n";
        });
    ASSERT_TRUE(WaitUntilIdle());
    const long series = SeriesId("QQA");
    EXPECT_EQ(ReadRow("SELECT group_concat(c, ',') FROM (SELECT CAST(\"Close\" AS INTEGER) AS c FROM \"" +
                          CUDBSeriesTable::TableNameFor(series, 0) + "\" ORDER BY \"Date\")",
                      ""),
              "5,1,2,3,4,5,6,7,8");
    EXPECT_EQ(ReadRow("SELECT group_concat([Data ID], ',') FROM [Data] WHERE [Ticker] = ?", "QQA"),
              std::to_string(series))
        << "one series";
}

} // namespace

// A client queues imports of one ticker that has no series yet, without waiting between them:
// the first makes the series and every later one lands in it, in the queued order, overwriting
// or appending as asked.
class AClientsQueueOfImportsOfANewTicker : public ClientsBesideTheUser, public testing::WithParamInterface<bool> {};

TEST_P(AClientsQueueOfImportsOfANewTicker, MakesOneSeries)
{
    const bool overwrite = GetParam();
    const char* dates[] = {"01/05/2004", "01/06/2004", "01/07/2004", "01/08/2004",
                           "01/09/2004", "01/12/2004", "01/13/2004", "01/14/2004"};
    // Years of earlier bars in every file: each import takes long enough for the next to be
    // queued while it runs.
    constexpr int kFirstYear = 1930;
    constexpr int kEarlierBars = (2004 - kFirstYear) * 12 * 28;
    ASSERT_EQ(SeriesId("QQA"), 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    for (int k = 1; k <= 8; ++k)
        QueueImport(client, k, overwrite, [&](std::ostream& file) {
            for (int y = kFirstYear; y < 2004; ++y)
                for (int m = 1; m <= 12; ++m)
                    for (int d = 1; d <= 28; ++d)
                        file << m << "/" << d << "/" << y << "," << k << "\n";
            for (int d = 0; d < k; ++d)
                file << dates[d] << "," << k << "\n";
        });
    ASSERT_TRUE(WaitUntilIdle());
    const long series = SeriesId("QQA");
    ASSERT_NE(series, 0);
    EXPECT_EQ(ReadRow("SELECT group_concat([Data ID], ',') FROM [Data] WHERE [Ticker] = ?", "QQA"),
              std::to_string(series))
        << "one series";
    // Overwriting, the last file's bars stand; appending, each file adds only its newest date.
    const std::string values = "\"" + CUDBSeriesTable::TableNameFor(series, 0) + "\"";
    EXPECT_EQ(ReadRow("SELECT count(*) || ':' || sum(CAST(\"Close\" AS INTEGER) = CAST(? AS INTEGER)) FROM " + values,
                      overwrite ? "8" : "1"),
              std::to_string(kEarlierBars + 8) + ":" + std::to_string(kEarlierBars + (overwrite ? 8 : 1)));
    EXPECT_EQ(ReadRow("SELECT group_concat(c, ',') FROM (SELECT c FROM (SELECT \"Date\" AS d, CAST(\"Close\" AS "
                      "INTEGER) AS c FROM " +
                          values + " ORDER BY d DESC LIMIT 8) ORDER BY d)",
                      ""),
              overwrite ? "8,8,8,8,8,8,8,8" : "1,2,3,4,5,6,7,8");
}

INSTANTIATE_TEST_SUITE_P(Imports, AClientsQueueOfImportsOfANewTicker, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Overwriting" : "Appending");
                         });
