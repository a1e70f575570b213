// Applying a quantiset through the program's own new-field wizard: the quantiset is chosen on the
// function page and Finish on the last page creates its fields on the series.

#include "../FieldDialogFixture.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/NewFieldSolutionEndPage.h"
#include "dialogs/fields/signal/QuantisetSummaryBox.h"
#include "dialogs/fields/signal/SignalContexts.h"

#include <QLabel>

#include <algorithm>
#include <fstream>

namespace fieldstest {
namespace {

using foundation::DbValue;

// Takes a quantiset of two chained averages through the new-field wizard and checks the fields it
// leaves in the database. The definition, its input and its text file must be in place before the
// wizard is built. Run hands control to the m_runModal handler, which presses through the pages in
// place of a user. After it returns, the created fields are looked up by name on the series and
// compared with the quantiset's text.
class QuantisetWizard : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        // Base set-up comes first; the wizard then finds its pages in this registry, so both sets
        // must be registered before a sheet is built.
        dialogs::RegisterCoreFieldPages(m_pages);
        dialogs::RegisterSignalFieldPages(m_pages);
    }
};

TEST_F(QuantisetWizard, AnAppliedQuantisetCreatesItsFieldsOnTheSeries)
{
    const long average = UseSeedFunctions();
    // The quantiset's text lives in the work directory of the services the seed installed.
    foundation::App().SetWorkDirectory(m_dir.string());
    // The same number goes into the definition, its input and the name of the text file; the three
    // have to agree for the quantiset to be found.
    constexpr int kQuantiset = 10001;
    m_poolFunctions->Execute("INSERT INTO [Function Defs] ([Function Def ID], [Function Group ID], [Type], "
                             "[Primary Function Def ID], [Order], [Name In Selection], [Name In Formula], "
                             "[Description], [Number Of Inputs], [Flags]) "
                             "VALUES (" +
                             std::to_string(kQuantiset) +
                             ", 0, 5, 0, 1, 'Two Averages', 'TwoAvg', 'A fast & a slow mean.', 1, 0)");
    // Its one input: the series' Close.
    m_poolFunctions->Execute("INSERT INTO [Function Def Inputs] ([Function Def ID], [Order], [Default Name], "
                             "[Default Value], [Type], [Flags], [Default OptMin], [Default OptMax]) VALUES (" +
                             std::to_string(kQuantiset) + ", 1, 'Close', 0, 1, 0, 0, 0)");
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before the wizard opens. Slow names Fast as its first input, which chains the two
    // averages.
    std::ofstream(m_dir / ("VQ Solution " + std::to_string(kQuantiset) + ".vqx"))
        << "FIELD: Fast\n ORIGIN: 50\n TYPE: 30\n FUNCTION: Moving Average\n FORMAT: Price\n\n"
           " INPUT: 1\n I_FIELD: Close\n\n INPUT: 2\n I_VALUE: 5\n\n END OF FIELD\n\n"
           "FIELD: Slow\n ORIGIN: 50\n TYPE: 30\n FUNCTION: Moving Average\n FORMAT: Price\n\n"
           " INPUT: 1\n I_FIELD: Fast\n\n INPUT: 2\n I_VALUE: 20\n\n END OF FIELD\n\nEND OF SOLUTION\n";

    dialogs::CNewFieldSheet wizard(Context(), nullptr, m_series, 0, dialogs::kWizardQuantiset);
    m_runModal = [&](QDialog& dialog) {
        EXPECT_EQ(&dialog, &wizard);
        // The introduction is passed when it is shown; the handler works just as well if the
        // wizard starts on the function page.
        if (dynamic_cast<dialogs::CNewFieldIntroductionPage*>(wizard.ActivePage())) {
            EXPECT_TRUE(wizard.PressNext());
        }
        auto* function = dynamic_cast<dialogs::CFieldFunctionPage*>(wizard.ActivePage());
        EXPECT_NE(function, nullptr);
        // The handler returns an int, so a wrong page ends the run with Rejected, which the
        // assertion on Run then reports.
        if (!function)
            return int(QDialog::Rejected);
        function->Chooser().SelectDefinition(kQuantiset);
        // Reading the selection back shows that the chooser really lists the new definition.
        EXPECT_EQ(function->Chooser().SelectedDefinitionId(), kQuantiset);
        EXPECT_TRUE(wizard.PressNext());
        auto* end = dynamic_cast<dialogs::CNewFieldSolutionEndPage*>(wizard.ActivePage());
        EXPECT_NE(end, nullptr);
        if (!end)
            return int(QDialog::Rejected);
        // Only the field that comes along is named here; Slow, the result, is not part of the
        // text.
        EXPECT_EQ(end->Summary(), "Fast");
        // The quantiset's description, as the page shows it: an ampersand once.
        std::vector<std::string> shown;
        // If the box is missing, the list stays empty and the search below fails, so no separate
        // null check is needed.
        if (auto* box = end->findChild<dialogs::QuantisetSummaryBox*>())
            for (const QLabel* label : box->findChildren<QLabel*>())
                shown.push_back(label->text().toStdString());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "A fast & a slow mean."), shown.end())
            << ::testing::PrintToString(shown);
        // Finish closes the wizard, so result() then holds what Run returns.
        EXPECT_TRUE(wizard.PressFinish());
        return wizard.result();
    };
    // The titles of the message boxes are printed on failure, as they often tell why the wizard
    // stopped.
    ASSERT_EQ(wizard.Run(), QDialog::Accepted) << ::testing::PrintToString(m_boxes.Titles());
    const long created = wizard.GetCreatedFieldID();
    EXPECT_EQ(created, m_db.FindSeriesFieldId(m_series, "Slow", true)) << "the quantiset's last field";
    // The last field is the quantiset's result; the fields it uses come with it.
    const long fast = m_db.FindSeriesFieldId(m_series, "Fast", true);
    ASSERT_GT(fast, 0);
    ASSERT_GT(created, 0);
    struct Expected {
        long field;
        long input;
        const char* periods;
    };
    // The first row expects Fast to average the Close over 5 bars, the second expects Slow to
    // average Fast over 20.
    for (const Expected& e : {Expected{fast, m_close, "5"}, Expected{created, fast, "20"}}) {
        const DbValue id(static_cast<std::int32_t>(e.field));
        EXPECT_EQ(Value("SELECT [Function Def ID] FROM [Fields] WHERE [Field ID] = ?", {id}), std::to_string(average));
        // Input 1 is the field that is averaged, stored by its id; input 2, read below, is the
        // number of periods and is stored as a numeric value.
        EXPECT_EQ(Value("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                        "[Order] = 1",
                        {id}),
                  std::to_string(e.input));
        EXPECT_EQ(Value("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                        "[Order] = 2",
                        {id}),
                  e.periods);
    }
}

} // namespace
} // namespace fieldstest
