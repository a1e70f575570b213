// Copy in the spreadsheet, as the user selects and copies: a click on a cell and a Shift+click two
// rows lower and one column to the right select a block; each way of copying it (Ctrl+C, the
// frame's Edit > Copy, the cell menu's Copy Values) puts every cell of the block on the clipboard,
// a tab between the cells of a row and a line a row, each cell as it shows (in the user's locale);
// pasted at another row with Ctrl+V the block writes every one of its values there.

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "automation/AutoResult.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "platform/WriteGate.h"
#include "userpath/BoxesOnTheScreen.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace spreadsheetcopy {
namespace {

using Answer = dialogs::DialogServices::Answer;
using Grid = CSeriesGridView;

constexpr int kBars = 20;

std::string Bars()
{
    std::string text = "Date,Open,Close\n";
    for (int day = 1; day <= kBars; ++day)
        text += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," +
                std::to_string(40.25 + day) + "," + std::to_string(55.5 + day * 1.5) + "\n";
    return text;
}

enum class Way { kKeys, kEditMenu, kCellMenu };

struct Case {
    const char* name;
    Way way;
};

// The spreadsheet of a series as the pane's command opens it, with the view's default fields.
class SheetOfSeries : public userpath::UserPathTest {
protected:
    // Opens the sheet of the series and finds its columns of the two headers, side by side.
    void OpenSheet(long series, const std::string& first, const std::string& second, int& firstColumn,
                   int& secondColumn)
    {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet));
        ASSERT_TRUE(userpath::WaitFor([&] {
            for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
                if (auto* sheet = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                    m_grid = &sheet->View();
            return m_grid != nullptr;
        }));
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_TRUE(userpath::WaitFor([&] { return m_grid->Model().IsFinished(); }));
        for (int column = 1; column <= m_grid->Model().FieldColumns(); ++column) {
            if (m_grid->Model().ColumnAt(column).header == first)
                firstColumn = column;
            if (m_grid->Model().ColumnAt(column).header == second)
                secondColumn = column;
        }
        ASSERT_GT(firstColumn, 0);
        ASSERT_EQ(secondColumn, firstColumn + 1) << "the default sheet shows " << second << " beside " << first;
    }

    void Click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex at = m_grid->Model().index(row, column);
        m_grid->scrollTo(at);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, modifiers, m_grid->visualRect(at).center());
    }

    Grid* m_grid = nullptr;
};

class SpreadsheetCopy : public SheetOfSeries, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        m_series = ImportTextSeries("COPY", Bars());
        ASSERT_NE(m_series, 0);
        OpenSheet(m_series, "Open", "Close", m_open, m_close);
    }

    // The value a cell shows, read back as its user reads it.
    double Shown(const std::string& text) const
    {
        bool ok = false;
        const double value = QLocale().toDouble(QString::fromStdString(text), &ok);
        EXPECT_TRUE(ok) << text;
        return value;
    }

    std::string Stored(double date, const char* column)
    {
        return ReadRow("SELECT printf('%.4f', [" + std::string(column) +
                           "]) FROM [Data Series:" + std::to_string(m_series) + "] WHERE [Date] = CAST(? AS REAL)",
                       QString::number(date, 'g', 17).toStdString());
    }

    long m_series = 0;
    int m_open = 0;
    int m_close = 0;
};

TEST_P(SpreadsheetCopy, ASelectedBlockIsCopiedWholeAndPastesBackAsABlock)
{
    Grid& grid = *m_grid;
    QApplication::clipboard()->clear();
    Click(2, m_open);
    Click(4, m_close, Qt::ShiftModifier);
    ASSERT_EQ(grid.selectionModel()->selectedIndexes().size(), 6) << "three rows of two columns are selected";

    switch (GetParam().way) {
    case Way::kKeys:
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        break;
    case Way::kEditMenu:
        // The frame's command serves the window with the focus, which needs the frame active.
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        grid.setFocus();
        ASSERT_TRUE(userpath::WaitFor([&] { return QApplication::focusWidget() == &grid; }));
        ASSERT_TRUE(Trigger(app::kCmdEditCopy));
        break;
    case Way::kCellMenu: {
        const std::unique_ptr<QMenu> menu = grid.BuildContextMenu(3, m_close);
        QAction* copy = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == Grid::kCmdCopy)
                copy = action;
        ASSERT_NE(copy, nullptr);
        copy->trigger();
        break;
    }
    }

    const std::string copied = QApplication::clipboard()->text().toStdString();
    std::string expected;
    for (int row = 2; row <= 4; ++row)
        expected += grid.Model().CopyText(row, m_open) + "\t" + grid.Model().CopyText(row, m_close) + "\n";
    EXPECT_EQ(copied, expected);
    // The cells as they show: each row's Open and Close of one imported bar (Open 40.25 + day,
    // Close 55.5 + 1.5 day), three different bars.
    std::set<double> days;
    for (int row = 2; row <= 4; ++row) {
        const double day = Shown(grid.Model().CopyText(row, m_open)) - 40.25;
        EXPECT_NEAR(Shown(grid.Model().CopyText(row, m_close)), 55.5 + 1.5 * day, 1e-9) << row;
        days.insert(day);
    }
    EXPECT_EQ(days.size(), 3u);

    // Pasted at row 10 the block lands in rows 10 to 12, both columns.
    Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify"
    Click(10, m_open);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntilIdle());
    for (int offset = 0; offset < 3; ++offset)
        for (const auto& [column, name] : {std::pair{m_open, "Open"}, std::pair{m_close, "Close"}}) {
            const std::string source = grid.Model().CopyText(2 + offset, column);
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", Shown(source));
            EXPECT_EQ(Stored(grid.Model().RowDate(10 + offset), name), text) << name << " of pasted row " << offset;
        }
}

// Prices past a thousand and volumes, under the user's locale of the parameter: copied as the
// cells show them, thousands separators included, and the shown form pasted back (from the grid
// or from outside) stores the number it shows.
class CopiedAsShown : public SheetOfSeries, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        UserPathTest::SetUp();
        std::string text = "Date,Close,Volume\n";
        for (int day = 1; day <= kBars; ++day)
            text += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," +
                    std::to_string(1234 + day) + ".5," + std::to_string(723465 + day * 1000) + "\n";
        m_series = ImportTextSeries("SHOWN", text);
        ASSERT_NE(m_series, 0);
        OpenSheet(m_series, "Close", "Volume", m_close, m_volume);
    }
    void TearDown() override
    {
        UserPathTest::TearDown();
        QLocale::setDefault(m_previous);
    }

    std::string Shows(int row, int column) const
    {
        return m_grid->Model().index(row, column).data(Qt::DisplayRole).toString().toStdString();
    }
    std::string Stored(int row, const char* column)
    {
        return ReadRow("SELECT printf('%.4f', [" + std::string(column) +
                           "]) FROM [Data Series:" + std::to_string(m_series) + "] WHERE [Date] = CAST(? AS REAL)",
                       QString::number(m_grid->Model().RowDate(row), 'g', 17).toStdString());
    }

    QLocale m_previous;
    long m_series = 0;
    int m_close = 0;
    int m_volume = 0;
};

TEST_P(CopiedAsShown, ACopyIsTheShownTextAndPastesBackAsTheSameNumbers)
{
    Grid& grid = *m_grid;
    QApplication::clipboard()->clear();
    Click(2, m_close);
    Click(3, m_volume, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    std::string shown;
    for (int row = 2; row <= 3; ++row)
        shown += Shows(row, m_close) + "\t" + Shows(row, m_volume) + "\n";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), shown);
    // The volume in the locale's own grouped form ("726.465", "726,465").
    const double volume = std::stod(Stored(2, "Volume"));
    EXPECT_EQ(Shows(2, m_volume), QLocale().toString(static_cast<qlonglong>(volume)).toStdString());
    EXPECT_NE(Shows(2, m_volume).find(QLocale().groupSeparator().toStdString()), std::string::npos);

    const size_t boxes = Dialogs().Boxes().size();
    Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify"
    Click(10, m_close);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntilIdle());
    for (int offset = 0; offset < 2; ++offset) {
        EXPECT_EQ(Stored(10 + offset, "Close"), Stored(2 + offset, "Close")) << offset;
        EXPECT_EQ(Stored(10 + offset, "Volume"), Stored(2 + offset, "Volume")) << offset;
    }
    ASSERT_EQ(Dialogs().Boxes().size(), boxes + 1);
    EXPECT_EQ(Dialogs().Boxes().back().title, "Confirm Modify");
}

// A text from outside pasted into a Volume cell: the shown form of the locale is taken, one with
// its separators out of place or the other locale's decimal mark is refused as before.
TEST_P(CopiedAsShown, AVolumeInTheShownFormIsTakenFromOutside)
{
    const QLocale locale;
    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    struct Row {
        QString pasted;
        const char* stored; // "" the cell keeps its value
    };
    const Row rows[] = {
        {"1" + group + "234" + group + "567", "1234567.0000"},
        {"12" + group + "345", "12345.0000"},
        {"98765", "98765.0000"},
        {"2" + group + "500" + point + "5", "2500.5000"},
        {"1" + group + "23" + group + "4567", ""},
        {"12" + group + "34", ""},
    };
    int row = 5;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pasted.toStdString());
        const std::string before = Stored(row, "Volume");
        const size_t boxes = Dialogs().Boxes().size();
        Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify", asked once
        QApplication::clipboard()->setText(r.pasted);
        Click(row, m_volume);
        QTest::keyClick(m_grid, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(Stored(row, "Volume"), *r.stored ? r.stored : before);
        std::vector<std::string> titles;
        for (size_t i = boxes; i < Dialogs().Boxes().size(); ++i)
            if (Dialogs().Boxes()[i].title != "Confirm Modify")
                titles.push_back(Dialogs().Boxes()[i].title);
        EXPECT_EQ(titles.size(), *r.stored ? 0u : 1u) << testing::PrintToString(titles);
        ++row;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CopiedAsShown, testing::Values("de_DE", "en_US"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A paste asks its questions before it writes, and a client's write that arrives while a question
// is up is told busy at once with its reason: served, it would wait for the write lock of the
// paste on its own thread, or delete the series the user is pasting into. Its reads are answered;
// the question then takes its click and the paste is stored.
// The same sheet for the paste: one way of pasting serves every way of copying.
class SpreadsheetPaste : public SpreadsheetCopy {};

TEST_F(SpreadsheetPaste, AClientsWriteDuringThePastesQuestionIsToldBusyAndThePasteIsStored)
{
    const long other = ImportTextSeries("OTHER", Bars());
    ASSERT_NE(other, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString series = client.SeriesPath("COPY");
    const QString otherSeries = client.SeriesPath("OTHER");
    ASSERT_FALSE(series.isEmpty());
    ASSERT_FALSE(otherSeries.isEmpty());
    const std::string otherName = ReadRow("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", std::to_string(other));
    const auto cell = [](double value) { return QLocale().toString(value, 'f', 2).toStdString(); };

    struct Row {
        const char* question; // the box the client's calls meet
        std::string pasted;   // Open, tab, Close
        std::string open;     // stored afterwards ("" for the imported value)
        std::string close;
    };
    const std::vector<Row> rows = {
        {"Confirm Modify", cell(61.25) + "\t" + cell(62.75), "61.2500", "62.7500"},
        {"Numeric Field", "abc\t" + cell(63.5), "", "63.5000"},
    };
    int at = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        at += 2;
        const double date = m_grid->Model().RowDate(at);
        const std::string openBefore = Stored(date, "Open");
        struct Answered {
            long result = -1;
            QString text;
        };
        std::vector<std::pair<QString, Answered>> answers;
        Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& shown) {
            if (shown.title != row.question)
                return;
            for (const auto& [path, member, arguments] :
                 {std::tuple{series, QStringLiteral("Delete"), QVariantList{}},
                  std::tuple{otherSeries, QStringLiteral("SetName"), QVariantList{QStringLiteral("RENAMED")}},
                  std::tuple{series, QStringLiteral("GetName"), QVariantList{}}}) {
                const QDBusMessage reply = client.Call(path, member, arguments);
                answers.push_back({member, {userpath::BusClient::ResultOf(reply), reply.errorMessage()}});
            }
        });
        // The sheet asks its confirmation once; the second paste meets only its number's box.
        if (std::string(row.question) == "Confirm Modify")
            Dialogs().QueueAnswer(Answer::Yes);
        QApplication::clipboard()->setText(QString::fromStdString(row.pasted));
        Click(at, m_open);
        QTest::keyClick(m_grid, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntilIdle());
        Dialogs().WhileShown({});

        ASSERT_EQ(answers.size(), 3u) << "the question was put and the calls came while it was up";
        for (const auto& [member, answer] : answers) {
            if (member == QLatin1String("GetName")) {
                EXPECT_EQ(answer.result, 0) << "a read is answered meanwhile";
                continue;
            }
            EXPECT_EQ(answer.result, static_cast<long>(automation::RPC_E_CALL_REJECTED)) << member.toStdString();
            EXPECT_TRUE(answer.text.contains(QStringLiteral("waits on the user's answer")))
                << answer.text.toStdString();
        }
        EXPECT_EQ(Stored(date, "Open"), row.open.empty() ? openBefore : row.open);
        EXPECT_EQ(Stored(date, "Close"), row.close);
        EXPECT_EQ(ReadRow("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", std::to_string(m_series)), "1");
        EXPECT_EQ(ReadRow("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", std::to_string(other)), otherName)
            << "the refused rename was not made behind the client's back";
    }
    // Told busy, the client makes its calls again once the paste is stored, and they are served.
    EXPECT_EQ(userpath::BusClient::ResultOf(client.Call(otherSeries, "SetName", {QStringLiteral("RENAMED")})), 0);
    EXPECT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadRow("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", std::to_string(other)), "RENAMED");
}

// The client's writes the user's boxes meet: the Delete of the sheet's own series and a rename of
// another, each with its answer.
struct ClientWrites {
    userpath::BusClient& client;
    QString series;
    QString otherSeries;
    std::vector<std::pair<std::string, long>> answers; // box title, the write's result

    void During(const std::string& title)
    {
        for (const auto& [path, member, arguments] :
             {std::tuple{series, QStringLiteral("Delete"), QVariantList{}},
              std::tuple{otherSeries, QStringLiteral("SetName"), QVariantList{QStringLiteral("RENAMED")}}})
            answers.push_back({title + " " + member.toStdString(),
                               userpath::BusClient::ResultOf(client.Call(path, member, arguments))});
    }
};

// The boxes met were two, "Confirm Modify" and then the second: each a modal box of the user's
// that took the keyboard and was closed by its key; and the client's two writes during each were
// told busy.
void ExpectTwoBoxesOfTheUser(const std::vector<userpath::BoxesOnTheScreen::Met>& met, const std::string& second,
                             const ClientWrites& writes)
{
    ASSERT_EQ(met.size(), 2u);
    EXPECT_EQ(met[0].title, "Confirm Modify");
    EXPECT_EQ(met[1].title, second);
    for (const userpath::BoxesOnTheScreen::Met& box : met) {
        SCOPED_TRACE(box.title);
        EXPECT_TRUE(box.modal) << "came as a notice";
        EXPECT_TRUE(box.keyboard);
        EXPECT_TRUE(box.closedByTheKey);
    }
    ASSERT_EQ(writes.answers.size(), 4u);
    for (const auto& [call, result] : writes.answers)
        EXPECT_EQ(result, static_cast<long>(automation::RPC_E_CALL_REJECTED)) << call << " was served";
}

// The paste of "abc" and a number on the line below into the Close column, as the program shows
// its boxes on the screen: "Confirm Modify" and then "Numeric Field" for the text are both modal
// boxes of the user's paste that take the keyboard (Return answers each); nothing of the paste is
// stored while either is up, and a client's writes during each are told busy. Once both are
// answered the number is stored and the series is still there.
TEST_F(SpreadsheetPaste, BothBoxesOfAPasteAreTheUsersAndAClientsWritesAreToldBusyDuringEach)
{
    const long other = ImportTextSeries("OTHER", Bars());
    ASSERT_NE(other, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    ClientWrites writes{client, client.SeriesPath("COPY"), client.SeriesPath("OTHER"), {}};
    ASSERT_FALSE(writes.series.isEmpty());
    ASSERT_FALSE(writes.otherSeries.isEmpty());
    const std::string otherName = ReadRow("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", std::to_string(other));
    const int at = 6;
    const double textDate = m_grid->Model().RowDate(at);
    const double numberDate = m_grid->Model().RowDate(at + 1);
    const std::string textCloseBefore = Stored(textDate, "Close");
    const std::string numberCloseBefore = Stored(numberDate, "Close");
    std::vector<std::string> storedWhileUp;
    std::vector<userpath::BoxesOnTheScreen::Met> met;
    {
        userpath::BoxesOnTheScreen screen(Dialogs(), {}, [&](const std::string& title) {
            storedWhileUp.push_back(Stored(numberDate, "Close"));
            writes.During(title);
        });
        QApplication::clipboard()->setText("abc\n" + QLocale().toString(62.22, 'f', 2));
        Click(at, m_close);
        QTest::keyClick(m_grid, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntilIdle());
        met = screen.Boxes();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTwoBoxesOfTheUser(met, "Numeric Field", writes));
    for (const std::string& stored : storedWhileUp)
        EXPECT_EQ(stored, numberCloseBefore) << "the paste was stored while its box was up";
    EXPECT_EQ(Stored(numberDate, "Close"), "62.2200");
    EXPECT_EQ(Stored(textDate, "Close"), textCloseBefore);
    EXPECT_EQ(ReadRow("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", std::to_string(m_series)), "1");
    EXPECT_EQ(ReadRow("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", std::to_string(other)), otherName);
}

INSTANTIATE_TEST_SUITE_P(Ways, SpreadsheetCopy,
                         testing::Values(Case{"CtrlC", Way::kKeys}, Case{"EditCopy", Way::kEditMenu},
                                         Case{"CellMenuCopy", Way::kCellMenu}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A value typed into a Close cell while another program holds the portfolio's write lock: the box
// says why it was not stored, and the bar keeps its value.
class SpreadsheetTypedValue : public SpreadsheetCopy {};

TEST_F(SpreadsheetTypedValue, AValueRefusedForAnOutsideHoldSaysWhyAndIsNotStored)
{
    // The write gives up after a short patience (the program's own setting).
    const platform::ScopedWritePatience patience(std::chrono::milliseconds(400));
    Grid& grid = *m_grid;
    const double date = grid.Model().RowDate(5);
    const std::string before = Stored(date, "Close");
    std::string told;
    std::string title;
    {
        userpath::OutsideWriteHold hold(PortfolioFile());
        ASSERT_TRUE(hold.Held());
        Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
            if (box.title.rfind("Confirm Modify", 0) == 0)
                return;
            title = box.title;
            told = box.text;
            hold.Release();
        });
        Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify"
        Click(5, m_close);
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        userpath::TypeInto(editor, "99");
        QTest::keyClick(editor, Qt::Key_Return);
        // The hold lasts until the program has answered the write.
        EXPECT_TRUE(userpath::WaitFor([&] { return !title.empty(); }));
        Dialogs().WhileShown({});
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(title, "Value Not Stored");
    EXPECT_EQ(told, "The value of the \"Close\" field could not be updated because the portfolio is in use by "
                    "another program.");
    EXPECT_EQ(Stored(date, "Close"), before);
    // Told once, in the user's words: the failed operation is no message of the list.
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%Operation =%"), 0)
        << ReadRow("SELECT [Text] FROM [Messages] WHERE [Text] LIKE ?", "%Operation =%");
}

// The sheet's Remove Data... while another program holds the write lock: one box says why, one
// message in words (no operation text) records it, and every bar stays.
TEST_F(SpreadsheetTypedValue, RemoveDataRefusedForAnOutsideHoldIsToldOnceWithItsReason)
{
    // The write gives up after a short patience (the program's own setting).
    const platform::ScopedWritePatience patience(std::chrono::milliseconds(400));
    Grid& grid = *m_grid;
    const std::string bars = std::to_string(m_series);
    const long before = ReadNumber("SELECT count(*) FROM [Data Series:" + bars + "] WHERE [Date] > ?", "0");
    const long messages = ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] <> ?", "");
    std::vector<std::string> boxes;
    {
        userpath::OutsideWriteHold hold(PortfolioFile());
        ASSERT_TRUE(hold.Held());
        Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
            boxes.push_back(box.title + ": " + box.text);
            if (box.title == "Remove Failed")
                hold.Release();
        });
        Dialogs().QueueAnswer(Answer::Yes); // "Remove Data From Middle?", when asked
        const userpath::DialogWatch range = WhenOpens<dialogs::CRemoveDateRangeDialog>(
            [](dialogs::CRemoveDateRangeDialog& dialog) { userpath::Click(userpath::ButtonNamed(dialog, "OK")); });
        grid.setCurrentIndex(grid.Model().index(3, m_close));
        grid.BuildContextMenu(3, m_close);
        grid.RunCommand(CSeriesGridView::kCmdRemoveData);
        EXPECT_TRUE(userpath::WaitFor([&] { return !boxes.empty() && boxes.back().rfind("Remove Failed", 0) == 0; }));
        Dialogs().WhileShown({});
    }
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(),
              "Remove Failed: The selected dates could not be removed because the portfolio is in use by another "
              "program.");
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Data Series:" + bars + "] WHERE [Date] > ?", "0"), before);
    // Kept while the portfolio was held, the message is stored once it is free.
    EXPECT_TRUE(userpath::WaitFor(
        [&] { return ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] <> ?", "") > messages; }));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] <> ?", ""), messages + 1)
        << ReadRow("SELECT group_concat([Text], ' | ') FROM [Messages] WHERE [Text] <> ?", "");
    EXPECT_EQ(ReadRow("SELECT [Text] FROM [Messages] ORDER BY rowid DESC LIMIT ?", "1"),
              "The change was not stored because the portfolio is in use by another program.");
}

// An index's prices past a thousand (and past ten thousand): each of the sheet's Open, High, Low
// and Close columns is wide enough for every value it shows, none cut short ("3,...").
class WidePrices : public SheetOfSeries {};

TEST_F(WidePrices, EveryPriceColumnFitsItsValues)
{
    std::string text = "Date,Open,High,Low,Close\n";
    for (int day = 1; day <= kBars; ++day) {
        const double base = day % 2 ? 3456.78 : 34567.89;
        text += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," + std::to_string(base + day) +
                "," + std::to_string(base + day + 11.25) + "," + std::to_string(base + day - 12.5) + "," +
                std::to_string(base + day + 3.75) + "\n";
    }
    const long series = ImportTextSeries("^IDX", text);
    ASSERT_NE(series, 0);
    int open = 0;
    int high = 0;
    OpenSheet(series, "Open", "High", open, high);
    Grid& grid = *m_grid;
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    int checked = 0;
    for (int column = 1; column <= grid.Model().FieldColumns(); ++column) {
        const std::string header = grid.Model().ColumnAt(column).header;
        if (header != "Open" && header != "High" && header != "Low" && header != "Close")
            continue;
        ++checked;
        for (int row = 0; row < std::min(grid.Model().DataRows(), 12); ++row) {
            const QModelIndex at = grid.Model().index(row, column);
            const QString shown = at.data(Qt::DisplayRole).toString();
            ASSERT_FALSE(shown.isEmpty()) << header << " " << row;
            QStyleOptionViewItem option;
            option.initFrom(grid.viewport());
            option.font = grid.font();
            option.text = shown;
            EXPECT_LE(grid.itemDelegate()->sizeHint(option, at).width(), grid.columnWidth(column))
                << header << " of row " << row << " shows " << shown.toStdString() << " in " << grid.columnWidth(column)
                << " pixels";
        }
    }
    EXPECT_EQ(checked, 4) << "the sheet shows the four prices";
}

// A text typed into a Close cell that is no number: "Confirm Modify" and then the box that the
// value is not valid are modal boxes that take the keyboard, a client's writes during each are told
// busy, and the mistyped text stays in its cell's editor to be corrected: the corrected number is
// then stored.
TEST_F(SpreadsheetTypedValue, AMistypedValueKeepsItsTextToBeCorrectedAndAClientsWritesAreToldBusyDuringItsBoxes)
{
    Grid& grid = *m_grid;
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const long other = ImportTextSeries("OTHER", Bars());
    ASSERT_NE(other, 0);
    ClientWrites writes{client, client.SeriesPath("COPY"), client.SeriesPath("OTHER"), {}};
    const double date = grid.Model().RowDate(5);
    const std::string before = Stored(date, "Close");
    std::vector<userpath::BoxesOnTheScreen::Met> met;
    QPointer<QLineEdit> editor;
    {
        userpath::BoxesOnTheScreen screen(Dialogs(), {}, [&](const std::string& title) { writes.During(title); });
        Click(5, m_close);
        QTest::keyClick(&grid, Qt::Key_F2);
        editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        userpath::TypeInto(editor, "abc");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(userpath::WaitFor([&] {
            const auto& boxes = screen.Boxes();
            return boxes.size() == 2 && boxes.back().closedByTheKey;
        }));
        ASSERT_TRUE(WaitUntilIdle());
        met = screen.Boxes();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTwoBoxesOfTheUser(met, "Orvanta", writes));
    EXPECT_EQ(Stored(date, "Close"), before);
    EXPECT_EQ(ReadRow("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", std::to_string(m_series)), "1");

    // The text stays to be corrected.
    ASSERT_TRUE(editor && editor->isVisible()) << "the mistyped value was lost";
    EXPECT_EQ(editor->text().toStdString(), "abc");
    editor->selectAll();
    userpath::TypeInto(editor, "77");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(userpath::WaitFor([&] { return Stored(date, "Close") == "77.0000"; })) << Stored(date, "Close");
}

} // namespace
} // namespace spreadsheetcopy
