// An open spreadsheet shows what the program computes from the values a user types: the fields
// that depend on the typed value are recomputed in the background, and the grid that shows them
// follows, without being closed and opened again.

#include "BuildDir.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/ViewField.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

using Answer = dialogs::DialogServices::Answer;

// The seed's Simple Moving Average: Series, then Period.
constexpr long kMovingAverage = 200;

class FreshValues : public userpath::UserPathTest {
protected:
    app::SpreadsheetWindow* Sheet()
    {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                return window;
        return nullptr;
    }
    // The grid column that shows the field; -1 when none does.
    static int ColumnOf(CSeriesGridView& grid, long fieldId)
    {
        const auto& fields = grid.Document().GetViewFields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->FindValueIndex(fieldId) == 0)
                return static_cast<int>(i) + 1;
        return -1;
    }
    // The series table's column that holds the field shown in the grid column.
    static std::string StoredColumn(CSeriesGridView& grid, int column)
    {
        return grid.Document().GetViewFields()[static_cast<std::size_t>(column - 1)]->GetValue(0).column;
    }
    // A moving average of the series' close over the bars, made with Add Calculation Field as the
    // user makes it; its name.
    std::string AddMovingAverage(long series, int bars)
    {
        const long close =
            ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(series));
        EXPECT_GT(close, 0);
        EXPECT_TRUE(ClickPortfolioRow(series, 1));
        std::string name;
        const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
                userpath::Click(sheet.NextButton());
            auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
            if (!function)
                return (void)sheet.PressCancel();
            function->Chooser().SelectDefinition(kMovingAverage);
            userpath::Click(sheet.NextButton());
            auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.ActivePage());
            if (!inputs)
                return (void)sheet.PressCancel();
            inputs->Tree().SetSelectedFieldId(close);
            inputs->Tree().Reload(true);
            userpath::Click(inputs->NextInputButton());
            userpath::TypeInto(inputs->ConstantEdit(), QString::number(bars));
            userpath::Click(sheet.NextButton());
            auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
            if (!naming)
                return (void)sheet.PressCancel();
            name = naming->NameBox()->currentText().toStdString();
            userpath::Click(sheet.FinishButton());
        });
        EXPECT_TRUE(Trigger(app::kCmdAddCalculationField));
        EXPECT_TRUE(wizard.Ran());
        EXPECT_TRUE(WaitUntilIdle());
        return name;
    }
    // The stored value of the column on the date, as its text ("NULL" when missing).
    std::string Stored(long series, const std::string& column, const foundation::DateTime& date) const
    {
        return ReadRow("SELECT [" + column + "] FROM [Data Series:" + std::to_string(series) +
                           "] WHERE [Date] = CAST(? AS REAL)",
                       std::to_string(date.Value()));
    }
};

TEST_F(FreshValues, AnOpenSpreadsheetShowsTheFieldsRecomputedFromATypedValue)
{
    const long id = ImportTextSeries("ABC", "Date,Close\n01/02/2025,50\n01/03/2025,52\n01/06/2025,55\n"
                                            "01/07/2025,60\n01/08/2025,61\n");
    ASSERT_GT(id, 0);
    const std::string average = AddMovingAverage(id, 2);
    ASSERT_FALSE(average.empty());

    const auto fieldOf = [&](const std::string& name) {
        return ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = ? AND [Data ID] = " + std::to_string(id), name);
    };
    // The spreadsheet of the series, its fields as the view selection offers them.
    const userpath::DialogWatch opened =
        WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); });
    ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet));
    ASSERT_TRUE(userpath::WaitFor([&] { return Sheet() != nullptr; }));
    CSeriesGridView& grid = Sheet()->View();
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    // Add/Change Fields from the grid's menu: a new selection of the close and the average, each
    // picked in the tree and added.
    const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
        userpath::Click(dialog.NewRadio());
        for (const long field : {fieldOf("Close"), fieldOf(average)}) {
            dialog.Tree()->SetSelectedFieldId(field);
            dialog.Tree()->Reload(true);
            if (dialog.Tree()->GetSelectedFieldId() != field) {
                ADD_FAILURE() << "no field " << field << " to choose";
                continue;
            }
            userpath::Click(userpath::ButtonNamed(dialog, "Add Selected Fields"));
        }
        userpath::Click(dialog.OkButton());
    });
    const std::unique_ptr<QMenu> menu = grid.BuildContextMenu(-1, 1);
    QAction* command = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == CSeriesGridView::kCmdSelectFields)
            command = action;
    ASSERT_NE(command, nullptr);
    command->trigger();
    ASSERT_TRUE(fields.Ran());
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    const int close = ColumnOf(grid, fieldOf("Close"));
    const int sma = ColumnOf(grid, fieldOf(average));
    ASSERT_GT(close, 0);
    ASSERT_GT(sma, 0) << average << " is not shown";
    const int last = grid.Model().DataRows() - 1;
    ASSERT_EQ(last, 4);
    const auto shown = [&](int column) {
        return grid.Model().index(last, column).data(Qt::DisplayRole).toString().toStdString();
    };
    // The grid's cells read as numbers ("60.5000" under the field's format).
    const auto number = [&](int column) { return QString::fromStdString(shown(column)).toDouble(); };
    ASSERT_TRUE(userpath::WaitFor([&] { return number(sma) == 60.5; })) << shown(sma);

    // The user types 70 over the last close and answers Yes; then 61 back again.
    for (const auto& [typed, mean] : {std::pair{"70", 65.0}, std::pair{"61", 60.5}}) {
        SCOPED_TRACE(typed);
        Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify", the first time
        grid.setFocus();
        grid.setCurrentIndex(grid.Model().index(last, close));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        userpath::TypeInto(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(std::stod(Stored(id, StoredColumn(grid, close), foundation::DateTime(2025, 1, 8))), std::stod(typed));
        EXPECT_EQ(std::stod(Stored(id, StoredColumn(grid, sma), foundation::DateTime(2025, 1, 8))), mean) << "stored";
        EXPECT_TRUE(userpath::WaitFor([&] { return number(sma) == mean; })) << "shown: " << shown(sma);
        EXPECT_EQ(number(close), std::stod(typed));
        if (std::string(typed) == "70") {
            // A picture of the grid after the first edit, for a look by eye.
            const auto pictures = testsupport::BuildDir() / "test-artifacts";
            std::filesystem::create_directories(pictures);
            Frame().resize(900, 600);
            Frame().grab().save(QString::fromStdString((pictures / "spreadsheet-after-edit.png").string()));
        }
    }
}

} // namespace
