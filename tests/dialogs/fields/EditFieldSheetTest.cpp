/*
 * Opens the edit sheet on a moving average field, works its pages as a user would and checks what
 * reaches the database. The fixture creates the field with a constant of 10, and Run plays a
 * test's steps while the sheet is modal. Three traces are then compared: the message boxes shown,
 * the number of saves counted by the locks, and the name or constant stored for the field. A
 * refused or cancelled edit has to leave the last two as they were.
 */
#include "FieldDialogFixture.h"

#include "dialogs/fields/EditFieldNamePage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace fieldstest {
namespace {

using dialogs::CEditFieldSheet;
using Answer = dialogs::DialogServices::Answer;

class EditFieldSheetTest : public FieldDialogTest {
protected:
    // The base fixture comes first, since the pages, locks and database used here belong to it.
    // The save counter is reset last, so that the tests count their own saves and not those of
    // making the field. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
        m_average = UseSeedFunctions();
        m_field = AddMovingAverage(m_average, 10, "Average");
        ASSERT_NE(m_field, 0);
        m_locks->saves = 0;
    }

    // Order 2 is the average's length, which the inputs page lists at row 1, as its rows count
    // from 0. The value comes from the database, not from the open sheet, so it shows what was
    // really saved. std::stod throws if no row is found.
    double StoredConstant()
    {
        return std::stod(Value("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                               "[Order] = 2",
                               {foundation::DbValue(static_cast<std::int32_t>(m_field))}));
    }

    // Runs the sheet with the test's steps as its modal life.
    int Run(CEditFieldSheet& sheet, const std::function<int()>& steps)
    {
        // Any dialog other than the sheet under test is rejected at once. The captures are
        // references, so the handler may be called only while Run is still on the stack.
        m_runModal = [&](QDialog& dialog) { return &dialog == &sheet ? steps() : int(QDialog::Rejected); };
        return sheet.Run();
    }

    long m_average = 0;
    long m_field = 0;
};

TEST_F(EditFieldSheetTest, ShowsTheCalculationPagesUnderTheFieldsTitle)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    std::vector<std::string> tabs;
    for (int i = 0; i < sheet.PageCount(); ++i)
        tabs.push_back(sheet.Page(i)->Title().toStdString());
    // The order counts as well: other tests reach the inputs page as Page(2).
    EXPECT_EQ(tabs, (std::vector<std::string>{"Overview", "Function", "Function Inputs"}));
    EXPECT_EQ(sheet.windowTitle().toStdString(),
              "Modify Field: " + sheet.GetFieldEdit()->GetParentName(true) + ": Average");
    // The sheet hears the field notices, its watches the removal of its series and of its field.
    EXPECT_EQ(std::count(m_host.listeners.begin(), m_host.listeners.end(), &sheet), 1);
    EXPECT_EQ(m_host.listeners.size(), 3u);
}

TEST_F(EditFieldSheetTest, RenamingToAnExistingNameIsRefusedAndNothingIsSaved)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    auto* name = qobject_cast<dialogs::CEditFieldNamePage*>(sheet.ActivePage());
    ASSERT_NE(name, nullptr);
    const int result = Run(sheet, [&] {
        // Trimmed, this is "Close", a name the series already uses.
        name->NameBox()->setCurrentText("  Close ");
        EXPECT_FALSE(sheet.PressOk());
        EXPECT_EQ(sheet.ActivePage(), name);
        EXPECT_EQ(name->NameBox()->currentText(), "Close") << "the name is trimmed";
        // No answer is queued, and the titles checked below hold only the duplicate name: the
        // refused name does not count as a change to ask about.
        EXPECT_TRUE(sheet.PressCancel());
        return sheet.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Duplicate Field Name"}));
    EXPECT_EQ(m_locks->saves, 0);
    EXPECT_EQ(m_db.FindFieldId("Average", m_series, 0), m_field);
}

TEST_F(EditFieldSheetTest, AFractionInAnIntegerInputIsRefused)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.Page(2));
    ASSERT_NE(inputs, nullptr);
    Run(sheet, [&] {
        EXPECT_TRUE(sheet.SetActivePage(inputs));
        inputs->InputList()->setCurrentRow(1);
        EXPECT_EQ(inputs->Mode(), dialogs::CFieldFunctionInputsPage::kModeConstant);
        inputs->ConstantEdit()->setText("2.5");
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
        // is sent by hand for the page to take the text as typed.
        inputs->ConstantEdit()->textEdited("2.5");
        EXPECT_FALSE(sheet.PressOk());
        EXPECT_EQ(sheet.ActivePage(), inputs);
        // Meant for the question Cancel may ask about the changes. As that box would come after
        // the error, the checks below look at the front of the list.
        m_boxes.QueueAnswer(Answer::Yes);
        sheet.PressCancel();
        return sheet.result();
    });
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().front().title, "Constant Value Error");
    EXPECT_EQ(m_boxes.Boxes().front().text, "Please specify a valid integer to insert into the function.");
    EXPECT_EQ(m_locks->saves, 0);
    EXPECT_EQ(StoredConstant(), 10.0);
}

// An integer input's constant: what is no finite number is refused with the input's own message and
// nothing is saved; an exponent that makes a whole number ("1e3") is the number it writes.
TEST_F(EditFieldSheetTest, AnIntegerInputTakesAWholeExponentAndRefusesWhatIsNoFiniteNumber)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.Page(2));
    ASSERT_NE(inputs, nullptr);
    const int result = Run(sheet, [&] {
        EXPECT_TRUE(sheet.SetActivePage(inputs));
        inputs->InputList()->setCurrentRow(1);
        // "nan" and "inf" are numbers to many parsers but not finite, "1e400" lies beyond the
        // largest double (about 1.8e308), "7,5" has a comma, and the last text is empty.
        for (const char* refused : {"ten", "nan", "inf", "1e400", "7,5", ""}) {
            SCOPED_TRACE(refused);
            inputs->ConstantEdit()->setText(refused);
            inputs->ConstantEdit()->textEdited(refused);
            // Counted anew each round, so that every refusal has to show exactly one box of its
            // own.
            const std::size_t shown = m_boxes.Boxes().size();
            EXPECT_FALSE(sheet.PressOk());
            EXPECT_EQ(m_boxes.Boxes().size(), shown + 1);
            EXPECT_EQ(m_boxes.Titles().back(), "Constant Value Error");
        }
        inputs->ConstantEdit()->setText("1e3");
        inputs->ConstantEdit()->textEdited("1e3");
        m_boxes.QueueAnswer(Answer::No); // keep the name "Average"
        EXPECT_TRUE(sheet.PressOk()) << ::testing::PrintToString(m_boxes.Titles());
        return sheet.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // One save in all: the six refused presses of OK before it added none.
    EXPECT_EQ(m_locks->saves, 1);
    EXPECT_EQ(StoredConstant(), 1000.0);
}

TEST_F(EditFieldSheetTest, CancelAfterAChangeAsksAndKeepsTheField)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    auto* name = qobject_cast<dialogs::CEditFieldNamePage*>(sheet.ActivePage());
    ASSERT_NE(name, nullptr);
    const int result = Run(sheet, [&] {
        name->NameBox()->setCurrentText("Renamed");
        EXPECT_TRUE(sheet.SetActivePage(1)); // leaving the page takes the name into the edit
        EXPECT_TRUE(sheet.SetActivePage(2));
        // With no answer queued, the question gets No. The second Cancel has a Yes queued and
        // closes the sheet.
        EXPECT_FALSE(sheet.PressCancel()) << "No keeps the sheet open";
        m_boxes.QueueAnswer(Answer::Yes);
        EXPECT_TRUE(sheet.PressCancel());
        return sheet.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Cancel Changes?", "Cancel Changes?"}));
    EXPECT_EQ(m_locks->saves, 0);
    // FindFieldId gives 0 for an unknown name: the new name reached the sheet's edit but not the
    // database.
    EXPECT_EQ(m_db.FindFieldId("Renamed", m_series, 0), 0);
}

TEST_F(EditFieldSheetTest, CancelWithoutAChangeAsksNothing)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    Run(sheet, [&] {
        // Nothing was touched, so Cancel closes at once; compare the test above, where a new name
        // makes it ask.
        EXPECT_TRUE(sheet.PressCancel());
        return sheet.result();
    });
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_locks->saves, 0);
}

TEST_F(EditFieldSheetTest, OkSavesTheChangeOnce)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.Page(2));
    ASSERT_NE(inputs, nullptr);
    const int result = Run(sheet, [&] {
        EXPECT_TRUE(sheet.SetActivePage(inputs));
        inputs->InputList()->setCurrentRow(1);
        inputs->ConstantEdit()->setText("12");
        inputs->ConstantEdit()->textEdited("12");
        m_boxes.QueueAnswer(Answer::No); // keep the name "Average"
        EXPECT_TRUE(sheet.PressOk()) << ::testing::PrintToString(m_boxes.Titles());
        return sheet.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(sheet.Applied());
    EXPECT_EQ(m_locks->saves, 1) << ::testing::PrintToString(m_boxes.Titles());
    EXPECT_EQ(StoredConstant(), 12.0);
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Calculation Changed"});
    // The same id under the same name: the field was changed in place, not stored as a new one.
    EXPECT_EQ(m_db.FindFieldId("Average", m_series, 0), m_field);
}

TEST_F(EditFieldSheetTest, AFieldOptimisedWhileOpenMakesOkAsk)
{
    CEditFieldSheet sheet(Context(), nullptr, m_field, 0, 0);
    // An id other than the sheet's own field: the notice has to be ignored, though its flag is the
    // right one.
    sheet.OnFieldChanged({.fieldId = m_field + 1000, .flags = database::kChangeFieldOptimized});
    EXPECT_FALSE(sheet.OptimizedWhileOpen()) << "another field's news";
    // Sent before the sheet runs; the sheet has to remember it until OK is pressed.
    sheet.OnFieldChanged({.fieldId = m_field, .flags = database::kChangeFieldOptimized});
    Run(sheet, [&] {
        EXPECT_FALSE(sheet.PressOk()); // the scripted No
        return sheet.result();
    });
    // The optimisation question is the only box: after No, OK stops there and saves nothing.
    EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Field Optimized While Dialog Open"}));
    EXPECT_EQ(m_locks->saves, 0);
}

} // namespace
} // namespace fieldstest
