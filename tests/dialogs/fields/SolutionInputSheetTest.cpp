// The input-assignment sheet of a quantiset application: it works on a copy of the wizard's edit
// and opens its inputs page on the input the user double-clicked.

#include "FieldDialogFixture.h"

#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/SolutionInputSheet.h"

#include <QListWidget>

namespace fieldstest {
namespace {

class SolutionInputSheetTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
        const long average = UseSeedFunctions();
        ASSERT_TRUE(m_source.Load(&m_db, 0, m_series, 0, 0)) << m_source.m_errorText;
        m_source.ConvertToCalculation();
        m_source.SetFunctionDefID(average, false);
        ASSERT_EQ(m_source.GetInputs().size(), 2u);
    }

    CFieldEdit m_source;
};

TEST_F(SolutionInputSheetTest, TheInputsPageStartsOnTheChosenInputOfACopy)
{
    struct Case {
        int start;
        int shown; // the row the inputs page shows
    };
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{5, 0}}) {
        SCOPED_TRACE(c.start);
        dialogs::CSolutionInputSheet sheet(Context(), nullptr, m_source);
        auto* inputs = qobject_cast<dialogs::CFieldFunctionInputsPage*>(sheet.ActivePage());
        ASSERT_NE(inputs, nullptr) << "without external data the inputs page is the first";
        EXPECT_EQ(inputs->Title().toStdString(), "Solution Inputs");
        sheet.StartAtInput(c.start);
        EXPECT_EQ(inputs->InputList()->currentRow(), c.shown);
        EXPECT_EQ(sheet.GetFieldEdit()->GetCurrentInputIndex(), c.shown);
        EXPECT_NE(sheet.GetFieldEdit(), &m_source) << "the sheet works on a copy";
        EXPECT_EQ(m_source.GetCurrentInputIndex(), 0) << "the wizard's edit stays where it was";
    }
}

} // namespace
} // namespace fieldstest
