// The windows of a series that is deleted, in the real program: each window kind that shows the
// series (a chart and a spreadsheet of its default views, which hold the series' primary signal
// beside its fields) closes, whether the pane's Remove Data or an automation client deletes it,
// and no saved view row is written for the series afterwards; the windows of another series stay
// and keep their views.

#include "ModalBoxesFail.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/services/DialogServices.h"
#include "app/setup/AutomationSetup.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDBusMessage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace deletedwindows {
namespace {

// The first visible box of the title, once one stands (null when none came).
QPointer<QMessageBox> WaitForBoxTitled(const QString& title)
{
    QPointer<QMessageBox> found;
    userpath::WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->windowTitle() == title)
                found = box;
        return found != nullptr;
    });
    return found;
}

using Answer = dialogs::DialogServices::Answer;
using Tree = views::CPortfolioTreeWindow;

std::string Bars(double base)
{
    std::string text = "Date,Close,Volume\n";
    for (int day = 1; day <= 20; ++day)
        text += "01/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," + std::to_string(base + day) +
                "," + std::to_string(1000 + day) + "\n";
    return text;
}

enum class Kind { kChart, kSpreadsheet };
enum class Deleter { kPane, kClient };

struct Case {
    const char* name;
    Kind kind;
    Deleter deleter;
};

class DeletedSeriesWindows : public userpath::UserPathTest, public testing::WithParamInterface<Case> {
protected:
    // A series whose primary signal is one of its fields, so that its default views show
    // "<Primary Signal>" beside the fields the deletion takes away.
    long SeriesWithSignal(const std::string& ticker, double base)
    {
        const long id = ImportTextSeries(ticker, Bars(base));
        EXPECT_NE(id, 0);
        CDatabaseManager& pool = *App().Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        EXPECT_NE(db, nullptr);
        if (db) {
            db->SetSeriesSignalField(
                kBuiltInPrimarySignal, id,
                ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Name] = 'Close' AND [Data ID] = ?",
                           std::to_string(id)));
            pool.ReleaseDatabase("TEST", db);
        }
        return id;
    }

    // The window of the series the pane opens with its default view, or null.
    QWidget* Open(long series, Kind kind)
    {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        EXPECT_TRUE(ChoosePaneMenuItem(
            series, 1, kind == Kind::kChart ? Tree::kCmdDisplayChartDialog : Tree::kCmdDisplaySpreadsheet));
        EXPECT_TRUE(WaitUntilIdle());
        return WindowOf(series, kind);
    }

    QWidget* WindowOf(long series, Kind kind)
    {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList()) {
            if (auto* chart = qobject_cast<app::ChartWindow*>(sub->widget());
                chart && kind == Kind::kChart && chart->View().GetDoc().GetDataId() == series)
                return chart;
            if (auto* sheet = qobject_cast<app::SpreadsheetWindow*>(sub->widget());
                sheet && kind == Kind::kSpreadsheet && sheet->View().Document().GetDataId() == series)
                return sheet;
        }
        return nullptr;
    }

    long Views(long series) const
    {
        return ReadNumber("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", std::to_string(series));
    }
};

TEST_P(DeletedSeriesWindows, EveryWindowOfTheSeriesClosesAndNoViewIsWrittenForIt)
{
    const Case c = GetParam();
    const long doomed = SeriesWithSignal("GONE", 50.0);
    const long kept = SeriesWithSignal("KEPT", 80.0);
    ASSERT_NE(doomed, 0);
    ASSERT_NE(kept, 0);
    QWidget* window = Open(doomed, c.kind);
    ASSERT_NE(window, nullptr);
    if (c.kind == Kind::kChart) {
        const std::vector<std::string> legend = static_cast<app::ChartWindow*>(window)->View().GetLegendNames();
        ASSERT_NE(std::find(legend.begin(), legend.end(), "<Primary Signal>"), legend.end())
            << "the chart shows the series' signal";
    }
    ASSERT_NE(Open(kept, c.kind), nullptr);

    std::unique_ptr<app::AutomationSetup> automation;
    if (c.deleter == Deleter::kPane) {
        Dialogs().QueueAnswer(Answer::Yes);
        ASSERT_TRUE(ChoosePaneMenuItem(doomed, 1, Tree::kCmdRemoveData));
    } else {
        automation = std::make_unique<app::AutomationSetup>(App());
        automation::CAutoVQDataSeries client(automation->Host());
        ASSERT_EQ(client.SetID(doomed), automation::S_OK);
        ASSERT_EQ(client.Delete(), automation::S_OK);
    }
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(SeriesId("GONE"), 0) << "the series was deleted";
    EXPECT_TRUE(userpath::WaitFor([&] { return WindowOf(doomed, c.kind) == nullptr; }))
        << "the window of the deleted series stays open";
    EXPECT_NE(WindowOf(kept, c.kind), nullptr) << "the other series' window stays";
    EXPECT_EQ(Views(doomed), 0) << "the deletion leaves no view of the series";

    // Closing every window, as the end of the program does, writes the views of what is open.
    ASSERT_TRUE(Trigger(app::kCmdCloseAllWindows));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Views(doomed), 0) << "a view was written for a series that is gone";
    EXPECT_GT(Views(kept), 0) << "the living series' window keeps its last view";
}

INSTANTIATE_TEST_SUITE_P(WindowsAndDeleters, DeletedSeriesWindows,
                         testing::Values(Case{"ChartByThePane", Kind::kChart, Deleter::kPane},
                                         Case{"ChartByAClient", Kind::kChart, Deleter::kClient},
                                         Case{"SpreadsheetByThePane", Kind::kSpreadsheet, Deleter::kPane},
                                         Case{"SpreadsheetByAClient", Kind::kSpreadsheet, Deleter::kClient}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The modal windows bound to a series (its own sheet, the sheet of one of its fields, the new-field
// wizard on it), each opened from the user's command with something typed that a save would store,
// while a client on the bus deletes the series: the window closes as its Cancel with the user
// told, and nothing is written for the series that is gone.
enum class Sheet { kSeriesSheet, kFieldSheetInTheSeriesSheet, kNewFieldWizard };

// What the client deletes: the window's series, or the field the window was given.
enum class Gone { kSeries, kField };

struct SheetCase {
    const char* name;
    Sheet sheet;
    Gone gone = Gone::kSeries;
};

constexpr long kMovingAverage = 200;

class DeletedSeriesSheets : public userpath::UserPathTest, public testing::WithParamInterface<SheetCase> {
protected:
    // Add Calculation Field on the series: a moving average of Close over the period typed.
    std::string AddAverage(long series, const std::string& period)
    {
        const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {period});
        EXPECT_TRUE(WaitUntilIdle());
        return name;
    }

    // The wizard moved to the inputs page of a moving average; false (with a failure) when not.
    static bool ToInputs(dialogs::CNewFieldSheet& sheet)
    {
        if (!userpath::ChooseFunction(sheet, kMovingAverage))
            return false;
        userpath::Click(sheet.NextButton());
        if (!qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.ActivePage())) {
            ADD_FAILURE() << "no inputs page";
            return false;
        }
        return true;
    }

    // A period typed over the average's first constant: what OK would store.
    static void TypePeriod(dialogs::PropertySheet& sheet)
    {
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.Page(i))) {
                sheet.SetActivePage(inputs);
                inputs->InputList()->setCurrentRow(1);
                userpath::TypeInto(inputs->ConstantEdit(), "7");
                return;
            }
        ADD_FAILURE() << "no inputs page on the sheet";
    }

    long Rows(const char* query, long series) const { return ReadNumber(query, std::to_string(series)); }
};

TEST_P(DeletedSeriesSheets, TheWindowClosesAsItsCancelAndNothingIsWrittenForTheSeries)
{
    const SheetCase c = GetParam();
    const long series = ImportTextSeries("GONE", Bars(50.0));
    ASSERT_NE(series, 0);
    // The fields there before the average (the client's delete takes the average's own parts).
    const std::string others =
        ReadRow("SELECT GROUP_CONCAT(id) FROM (SELECT [Field ID] AS id FROM [Fields] ORDER BY 1)", "");
    ASSERT_FALSE(others.empty());
    const std::string average = AddAverage(series, "3");
    ASSERT_FALSE(average.empty());
    const long fieldsBefore = Rows("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] > ?", 0);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("GONE");
    ASSERT_FALSE(seriesPath.isEmpty());
    const QString fieldPath =
        userpath::BusClient::PathOf(bus.Call(seriesPath, "FindField", {QString::fromStdString(average)}));
    ASSERT_FALSE(fieldPath.isEmpty());
    const long averageId = FieldId(average);
    ASSERT_NE(averageId, 0);
    const bool fieldGoes = c.gone == Gone::kField;
    const char* title = fieldGoes ? "Field Deleted" : "Data Series Deleted";
    const char* otherTitle = fieldGoes ? "Data Series Deleted" : "Field Deleted";
    const int otherTold = Dialogs().CountTitled(otherTitle);
    const auto deleteByTheClient = [&] {
        const QDBusMessage reply = bus.Call(fieldGoes ? fieldPath : seriesPath, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };
    // The window open when the client deletes; waits for it to close, closing it by hand (and
    // failing) when it stays.
    const auto deleteAndWait = [&](QDialog& window, std::function<void()> byHand) {
        bool closed = false;
        QObject::connect(&window, &QDialog::finished, [&] { closed = true; });
        deleteByTheClient();
        if (!userpath::WaitFor([&] { return closed; })) {
            ADD_FAILURE() << "the window stayed open on what was deleted";
            Dialogs().QueueAnswer(Answer::Yes); // leave without saving, should the window ask
            byHand();
        }
    };
    const int seriesTold = Dialogs().CountTitled(title);
    bool opened = false;
    bool fieldSheetOpened = false;
    switch (c.sheet) {
    case Sheet::kSeriesSheet: {
        const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            opened = true;
            deleteAndWait(dialog, [&] { dialog.EndWithCancel(); });
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdProperties));
        EXPECT_TRUE(data.Ran());
        break;
    }
    case Sheet::kFieldSheetInTheSeriesSheet: {
        // Properties, Data Fields, the average's Modify...: the field's sheet over the series'.
        bool seriesSheetClosed = false;
        const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            QObject::connect(&dialog, &QDialog::finished, [&] { seriesSheetClosed = true; });
            auto& sheet = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
            sheet.SetActivePage(sheet.FieldsPage());
            dialogs::CDataFieldsPage* fields = sheet.FieldsPage();
            if (!userpath::ChooseTreeItem(fields->Tree(), QString::fromStdString(average)))
                return dialog.EndWithCancel();
            const auto edit = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
                opened = true;
                TypePeriod(edit);
                deleteAndWait(edit, [&] { edit.PressCancel(); });
            });
            userpath::Click(fields->ModifyButton());
            fieldSheetOpened = edit.Ran();
            // The series' own sheet stays when only the field went; the user leaves it.
            if (fieldGoes) {
                EXPECT_FALSE(seriesSheetClosed) << "the series' sheet ended with a field of it";
                if (!seriesSheetClosed)
                    dialog.EndWithCancel();
            } else if (!userpath::WaitFor([&] { return seriesSheetClosed; })) {
                ADD_FAILURE() << "the series' sheet stayed open under the closed field sheet";
                dialog.EndWithCancel();
            }
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdProperties));
        EXPECT_TRUE(data.Ran());
        EXPECT_TRUE(fieldSheetOpened);
        break;
    }
    case Sheet::kNewFieldWizard: {
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            if (!ToInputs(sheet))
                return (void)sheet.PressCancel();
            opened = true;
            TypePeriod(sheet);
            deleteAndWait(sheet, [&] { sheet.PressCancel(); });
        });
        ASSERT_TRUE(Trigger(app::kCmdAddCalculationField));
        EXPECT_TRUE(wizard.Ran());
        break;
    }
    }
    ASSERT_TRUE(opened) << "the window did not open";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed"), 0) << "no failed save was reported";
    EXPECT_EQ(Dialogs().CountTitled(otherTitle), otherTold) << "told of no other deletion";
    if (fieldGoes) {
        EXPECT_EQ(Dialogs().CountTitled(title), seriesTold + 1) << "the user was told once";
        EXPECT_EQ(FieldId(average), 0) << "the field was deleted";
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] = ?", averageId), 0)
            << "the typed period was stored for the deleted field";
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", averageId), 0);
        EXPECT_EQ(ReadRow("SELECT GROUP_CONCAT(id) FROM (SELECT [Field ID] AS id FROM [Fields] WHERE [Field ID] IN (" +
                              others + ") ORDER BY 1)",
                          ""),
                  others)
            << "nothing else was removed";
        EXPECT_LT(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] > ?", 0), fieldsBefore) << "nothing added";
        EXPECT_NE(SeriesId("GONE"), 0) << "the series stays";
        return;
    }
    EXPECT_EQ(SeriesId("GONE"), 0) << "the series was deleted";
    EXPECT_GE(Dialogs().CountTitled(title), seriesTold + 1) << "the user was told";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series), 0)
        << "a field row was written for the deleted series";
    EXPECT_LT(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] > ?", 0), fieldsBefore)
        << "the series' fields went with it";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", series), 0);
}

// A client deletes the field of a field sheet opened from the series sheet (Properties, Data
// Fields, Modify...): the field sheet ends, and "Field Deleted" stands as a notice over the series
// sheet, which stays modal. The user closes it by a click on its OK, and another time by Escape:
// each reaches the notice (the sheet under it does not block it), and the series sheet stays.
class NoticeOverTheSeriesSheet : public DeletedSeriesSheets {};

TEST_F(NoticeOverTheSeriesSheet, TakesTheUsersClickAndEscapeAndTheSheetStays)
{
    const long series = ImportTextSeries("NOTE", Bars(50.0));
    ASSERT_NE(series, 0);
    enum class Close { kClick, kEscape };
    struct Row {
        Close close;
        std::string field;
        QString path;
        bool notice = false;      // the box stood, not modal, once the field sheet had ended
        bool sheetModal = false;  // the series sheet stayed modal under it
        bool closed = false;      // the user's click or key closed it
        bool sheetStayed = false; // the series sheet was still up afterwards
    };
    std::vector<Row> rows{{Close::kClick, AddAverage(series, "3")}, {Close::kEscape, AddAverage(series, "4")}};
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("NOTE");
    for (Row& row : rows) {
        ASSERT_FALSE(row.field.empty());
        row.path = userpath::BusClient::PathOf(bus.Call(seriesPath, "FindField", {QString::fromStdString(row.field)}));
        ASSERT_FALSE(row.path.isEmpty());
    }
    app::QtDialogServices boxes;
    Dialogs().ShowThrough(&boxes);
    // A box of the deletion that comes modal in the notice's place is closed, and the test fails.
    const apptest::ModalBoxesFail modalInstead;
    const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        auto& sheet = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
        sheet.SetActivePage(sheet.FieldsPage());
        dialogs::CDataFieldsPage* fields = sheet.FieldsPage();
        for (Row& row : rows) {
            SCOPED_TRACE(row.field);
            if (!userpath::ChooseTreeItem(fields->Tree(), QString::fromStdString(row.field)))
                break;
            const auto edit = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
                bool ended = false;
                QObject::connect(&edit, &QDialog::finished, [&] { ended = true; });
                const QDBusMessage reply = bus.Call(row.path, "Delete");
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
                if (!userpath::WaitFor([&] { return ended; })) {
                    ADD_FAILURE() << "the field sheet stayed";
                    edit.PressCancel();
                }
            });
            userpath::Click(fields->ModifyButton());
            EXPECT_TRUE(edit.Ran());
            const QPointer<QMessageBox> notice = WaitForBoxTitled("Field Deleted");
            if (!notice) {
                ADD_FAILURE() << "no box told of the deletion";
                continue;
            }
            row.notice = !notice->isModal();
            row.sheetModal = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
            if (row.close == Close::kClick) {
                QAbstractButton* ok = notice->button(QMessageBox::Ok);
                // As the window system gives it: through the window, which a modal sheet would block.
                QTest::mouseClick(notice->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  ok->mapTo(notice, ok->rect().center()));
            } else if (userpath::WaitFor([&] { return QGuiApplication::focusWindow() == notice->windowHandle(); })) {
                QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
            } else {
                ADD_FAILURE() << "the notice never had the keyboard";
            }
            row.closed = userpath::WaitFor([&] { return !notice || !notice->isVisible(); }, std::chrono::seconds(2));
            row.sheetStayed = dialog.isVisible();
            if (notice && notice->isVisible())
                notice->button(QMessageBox::Ok)->click();
        }
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdProperties));
    EXPECT_TRUE(data.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    Dialogs().ShowThrough(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.close == Close::kClick ? "a click on OK" : "Escape");
        EXPECT_TRUE(row.notice) << "the box of the client's delete held the program in a loop of its own";
        EXPECT_TRUE(row.sheetModal);
        EXPECT_TRUE(row.closed) << "the notice did not take it";
        EXPECT_TRUE(row.sheetStayed) << "it went to the series sheet";
        EXPECT_EQ(FieldId(row.field), 0) << "the field was deleted";
    }
    EXPECT_EQ(Dialogs().CountTitled("Field Deleted"), 2) << "told once each";
    EXPECT_TRUE(std::all_of(Dialogs().Boxes().begin(), Dialogs().Boxes().end(),
                            [](const auto& box) { return box.title != "Field Deleted" || box.notice; }));
}

// A name typed on the series sheet, then its Close: "Changes Pending" asks, and while it asks a
// client deletes the series. The question ends, the sheet ends, and "Data Series Deleted" stands
// as a notice that the user closes by a click on its OK, by Return and by Escape (Return and
// Escape did not reach it). The typed name is not stored, and the user is told once.
class NoticeAfterTheSeriesSheetsQuestion : public userpath::UserPathTest {};

TEST_F(NoticeAfterTheSeriesSheetsQuestion, TakesTheUsersClickReturnAndEscape)
{
    enum class Close { kClick, kReturn, kEscape };
    struct Row {
        const char* name;
        Close close;
        const char* ticker;
        bool asked = false;  // "Changes Pending" came, modal
        bool notice = false; // "Data Series Deleted" stood, not modal, once the question ended
        bool closed = false; // the user's click or key closed it
    };
    Row rows[] = {{"a click on OK", Close::kClick, "CLICKED"},
                  {"Return", Close::kReturn, "RETURNED"},
                  {"Escape", Close::kEscape, "ESCAPED"}};
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    app::QtDialogServices boxes;
    Dialogs().ShowThrough(&boxes);
    const int toldBefore = Dialogs().CountTitled("Data Series Deleted");
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const long series = ImportTextSeries(row.ticker, Bars(40.0));
        ASSERT_NE(series, 0);
        ASSERT_TRUE(WaitUntilIdle());
        const QString path = bus.SeriesPath(row.ticker);
        ASSERT_FALSE(path.isEmpty());
        // The client deletes the series while the question is up.
        bool deleting = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (deleting || !question || question->windowTitle() != "Changes Pending")
                return;
            deleting = row.asked = true;
            look.stop();
            const QDBusMessage reply = bus.Call(path, "Delete");
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        });
        look.start(10);
        const auto sheet = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Typed");
            userpath::Click(dialog.CloseButton());
            if (!userpath::WaitFor([&] { return !dialog.isVisible(); }, std::chrono::seconds(20))) {
                ADD_FAILURE() << "the sheet of the deleted series stays";
                dialog.EndWithCancel();
            }
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdProperties));
        EXPECT_TRUE(sheet.Ran());
        look.stop();
        const QPointer<QMessageBox> notice = WaitForBoxTitled("Data Series Deleted");
        if (!notice) {
            ADD_FAILURE() << "no box told of the deletion";
            continue;
        }
        row.notice = !notice->isModal();
        if (row.close == Close::kClick) {
            QAbstractButton* ok = notice->button(QMessageBox::Ok);
            // As the window system gives it: through the window.
            QTest::mouseClick(notice->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              ok->mapTo(notice, ok->rect().center()));
        } else if (userpath::WaitFor([&] { return QGuiApplication::focusWindow() == notice->windowHandle(); })) {
            QTest::keyClick(QGuiApplication::focusWindow(), row.close == Close::kReturn ? Qt::Key_Return
                                                                                        : Qt::Key_Escape);
        } else {
            ADD_FAILURE() << "the notice never had the keyboard";
        }
        row.closed = userpath::WaitFor([&] { return !notice || !notice->isVisible(); }, std::chrono::seconds(2));
        if (notice && notice->isVisible())
            notice->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(SeriesId(row.ticker), 0) << "the series was deleted";
    }
    Dialogs().ShowThrough(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.asked) << "the question did not come";
        EXPECT_TRUE(row.notice) << "the box of the client's delete held the program in a loop of its own";
        EXPECT_TRUE(row.closed) << "the notice did not take it";
    }
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), toldBefore + 3) << "told once each";
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Data] WHERE [Name] = CAST(? AS TEXT)", "Typed"), 0)
        << "the typed name was stored";
}

INSTANTIATE_TEST_SUITE_P(SheetsOfTheSeries, DeletedSeriesSheets,
                         testing::Values(SheetCase{"SeriesSheet", Sheet::kSeriesSheet},
                                         SheetCase{"FieldSheetInTheSeriesSheet", Sheet::kFieldSheetInTheSeriesSheet},
                                         SheetCase{"FieldSheetInTheSeriesSheetItsFieldDeleted",
                                                   Sheet::kFieldSheetInTheSeriesSheet, Gone::kField},
                                         SheetCase{"NewFieldWizard", Sheet::kNewFieldWizard}),
                         [](const testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace deletedwindows
