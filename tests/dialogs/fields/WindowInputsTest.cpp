// A constant that sizes a window of bars is refused where the field is saved when no bar could be
// computed with it (a window of no bars, a negative period, one longer than a formula holds): the
// message names the input and its range, the sheet stays on the input and nothing is stored.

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
#include "userpath/UserPath.h"

#include <QComboBox>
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

} // namespace
