// A constant that sizes a window of bars is refused where the field is saved when no bar could be
// computed with it (a window of no bars, a negative period, one longer than a formula holds): the
// message names the input and its range, the sheet stays on the input and nothing is stored. So
// is an input field a client deletes after the user chose it.

#include "app/frame/FrameCommands.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include <QComboBox>
#include <QDBusMessage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace {

using dialogs::CFieldFunctionInputsPage;
using Answer = dialogs::DialogServices::Answer;

// The seed's Simple Moving Average: Series, then Period.
constexpr long kMovingAverage = 200;

struct Refused {
    const char* typed;
    const char* why;
};
const std::vector<Refused> kRefusedPeriods = {
    {"0", "a window of no bars"},
    {"-5", "a negative period"},
    {"100000", "longer than a formula's history"},
};
constexpr const char* kPeriodRefusal = "Period must be a whole number from 1 to 32767.";

class WindowInputs : public userpath::UserPathTest {
protected:
    template <class Page> static Page* PageOf(dialogs::PropertySheet& sheet)
    {
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (auto* page = qobject_cast<Page*>(sheet.Page(i)))
                return page;
        return nullptr;
    }

    // Types each refused period into the constant and presses the button: one box with the
    // input's range each time, and the sheet stays on the inputs page.
    void ExpectPeriodsRefused(dialogs::PropertySheet& sheet, CFieldFunctionInputsPage& inputs, QPushButton* press)
    {
        for (const Refused& period : kRefusedPeriods) {
            SCOPED_TRACE(std::string(period.typed) + ": " + period.why);
            userpath::TypeInto(inputs.ConstantEdit(), period.typed);
            const std::size_t shown = Dialogs().Boxes().size();
            userpath::Click(press);
            ASSERT_EQ(Dialogs().Boxes().size(), shown + 1);
            EXPECT_EQ(Dialogs().Boxes().back().title, "Constant Value Error");
            EXPECT_EQ(Dialogs().Boxes().back().text, kPeriodRefusal);
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(sheet.ActivePage(), &inputs);
            EXPECT_EQ(inputs.ConstantEdit()->text().toStdString(), period.typed) << "the typed text stays";
        }
    }

    std::string StoredPeriod(long fieldId) const
    {
        return ReadRow("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                       std::to_string(fieldId));
    }
};

TEST_F(WindowInputs, AMovingAverageRefusesPeriodsItCannotComputeInTheWizardAndTheFieldSheet)
{
    const long id = ImportTextSeries("ABC", "Date,Close\n01/02/2025,50\n01/03/2025,52\n01/06/2025,55\n"
                                            "01/07/2025,60\n01/08/2025,61\n01/09/2025,59\n");
    ASSERT_GT(id, 0);
    const long close =
        ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(id));
    ASSERT_GT(close, 0);

    // Add Calculation Field on the series: the moving average of Close.
    ASSERT_TRUE(ClickPortfolioRow(id, 1));
    std::string name;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton()); // past the introduction
        auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
        if (!function) {
            ADD_FAILURE() << "no function page";
            return (void)sheet.PressCancel();
        }
        function->Chooser().SelectDefinition(kMovingAverage);
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        inputs->Tree().SetSelectedFieldId(close);
        inputs->Tree().Reload(true);
        userpath::Click(inputs->NextInputButton());
        EXPECT_EQ(inputs->Mode(), CFieldFunctionInputsPage::kModeConstant);
        ExpectPeriodsRefused(sheet, *inputs, sheet.NextButton());
        userpath::TypeInto(inputs->ConstantEdit(), "3");
        userpath::Click(sheet.NextButton());
        auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
        if (!naming) {
            ADD_FAILURE() << "3 bars were not taken";
            return (void)sheet.PressCancel();
        }
        name = naming->NameBox()->currentText().toStdString();
        userpath::Click(sheet.FinishButton());
    });
    ASSERT_TRUE(Trigger(app::kCmdAddCalculationField));
    EXPECT_TRUE(wizard.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_FALSE(name.empty());
    const long field = ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = ? AND [Function Def ID] = 200", name);
    ASSERT_GT(field, 0) << name;
    EXPECT_EQ(StoredPeriod(field), "3.0");

    // Modify Data Series, the field's Modify: the same periods are refused at OK and nothing is
    // stored; Cancel leaves the field as it was.
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    bool walked = false;
    const userpath::DialogWatch data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        dialogs::CDataFieldsPage* fields = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).FieldsPage();
        if (!userpath::ChooseTreeItem(fields ? fields->Tree() : nullptr, QString::fromStdString(name)))
            return dialog.EndWithCancel();
        const userpath::DialogWatch edit = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& sheet) {
            auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
            if (!inputs || !sheet.SetActivePage(inputs)) {
                ADD_FAILURE() << "no inputs page";
                return (void)sheet.PressCancel();
            }
            inputs->InputList()->setCurrentRow(1);
            ExpectPeriodsRefused(sheet, *inputs, sheet.OkButton());
            walked = true;
            Dialogs().QueueAnswer(Answer::Yes); // "Cancel Changes?"
            userpath::Click(sheet.CancelButton());
        });
        userpath::Click(fields->ModifyButton());
        EXPECT_TRUE(edit.Ran());
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    EXPECT_TRUE(data.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(walked);
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
    EXPECT_EQ(StoredPeriod(field), "3.0");
}

// A moving average whose series input is another average, chosen on the inputs page and deleted
// by a client on the bus before the user goes on: Next of the inputs page and Finish of the naming
// page say "Field Deleted" once and stay, and pressed again they still go nowhere; no field is
// made, neither on the deleted input nor on one the wizard chose in its place.
TEST_F(WindowInputs, AnInputAClientDeletedAfterItWasChosenIsRefusedByNextAndFinish)
{
    std::string bars = "Date,Close\n";
    QDate day(2025, 1, 6);
    for (int i = 0; i < 30; ++i, day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1))
        bars += day.toString("MM/dd/yyyy").toStdString() + "," + std::to_string(40 + (i * 7) % 11) + "\n";
    const long series = ImportTextSeries("WAVE", bars);
    ASSERT_GT(series, 0);
    const std::string seriesId = std::to_string(series);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString seriesPath = client.SeriesPath("WAVE");

    struct Row {
        const char* button;
        bool atFinish;
        std::vector<int> told;  // "Field Deleted" boxes of the first press and of the second
        std::vector<bool> went; // whether each press left the page
        bool chosen = false;    // the input named the average before the delete
    };
    Row rows[] = {{"Next of the inputs page", false}, {"Finish of the naming page", true}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.button);
        const std::string input =
            AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {row.atFinish ? "4" : "3"});
        ASSERT_FALSE(input.empty());
        ASSERT_TRUE(WaitUntilIdle());
        // Every row of the input's field (its own and its output's), for what may name it later.
        const std::string inputIds = ReadRow(
            "SELECT group_concat([Field ID]) FROM [Fields] WHERE [Data ID] = " + seriesId + " AND [Name] = ?", input);
        ASSERT_FALSE(inputIds.empty());
        const long inputRows = std::count(inputIds.begin(), inputIds.end(), ',') + 1;
        const long fieldsBefore = ReadNumber("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesId);
        const QString inputPath =
            userpath::BusClient::PathOf(client.Call(seriesPath, "FindField", {QString::fromStdString(input)}));
        ASSERT_FALSE(inputPath.isEmpty());

        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            if (!userpath::ChooseFunction(sheet, kMovingAverage))
                return (void)sheet.PressCancel();
            userpath::Click(sheet.NextButton());
            auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage());
            if (!inputs || !userpath::ChooseTreeItem(&inputs->Tree(), QString::fromStdString(input))) {
                ADD_FAILURE() << "no " << input << " to choose as the input";
                return (void)sheet.PressCancel();
            }
            userpath::Click(inputs->NextInputButton());
            row.chosen = inputs->InputList()->item(0)->text().contains(QString::fromStdString(input));
            userpath::TypeInto(inputs->ConstantEdit(), "10");
            if (row.atFinish) {
                userpath::Click(sheet.NextButton());
                if (!qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage())) {
                    ADD_FAILURE() << "no naming page";
                    return (void)sheet.PressCancel();
                }
            }
            const QDBusMessage reply = client.Call(inputPath, "Delete");
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            QWidget* const page = sheet.ActivePage();
            for (int press = 0; press < 2 && sheet.isVisible(); ++press) {
                const int told = Dialogs().CountTitled("Field Deleted");
                userpath::Click(row.atFinish ? sheet.FinishButton() : sheet.NextButton());
                row.told.push_back(Dialogs().CountTitled("Field Deleted") - told);
                row.went.push_back(!sheet.isVisible() || sheet.ActivePage() != page);
            }
            // Cancel, its question answered Yes where it asks.
            const std::size_t shown = Dialogs().Boxes().size();
            Dialogs().QueueAnswer(Answer::Yes);
            if (sheet.isVisible())
                sheet.PressCancel();
            if (Dialogs().Boxes().size() == shown)
                Dialogs().DropQueuedAnswer();
            EXPECT_FALSE(sheet.isVisible());
        });
        ASSERT_TRUE(Trigger(app::kCmdAddCalculationField));
        ASSERT_TRUE(wizard.Ran());
        ASSERT_TRUE(WaitUntilIdle());

        EXPECT_TRUE(row.chosen) << "the first input named " << input;
        ASSERT_FALSE(row.told.empty());
        EXPECT_EQ(row.told.front(), 1) << "the first press said Field Deleted";
        EXPECT_EQ(row.went, (std::vector<bool>{false, false})) << "the wizard went on without the user's input";
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesId), fieldsBefore - inputRows)
            << "the input deleted and no field made";
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Field Inputs] WHERE [Input Field ID] IN (" + inputIds +
                                 ") OR ? = 'never'",
                             "x"),
                  0)
            << "an input names the deleted field";
    }
}

} // namespace
