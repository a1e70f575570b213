// The correlation-analysis sheet on a fixture portfolio: the wizard of a new analysis, the field
// list and its preprocessing, the number rules of the options, and what OK writes into the field's
// output (the recalculation mark only after a change).

#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "EntryWalk.h"
#include "ScriptedDialogs.h"
#include "database/UDBGroupsTestFixture.h"
#include "database/portfolio/CorrelationByLag.h"
#include "dialogs/correlation/CorrFieldsPage.h"
#include "dialogs/correlation/CorrNewTypePage.h"
#include "dialogs/correlation/CorrOptionsPage.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using dialogs::CCorrAnalysisSheet;
using dialogs::CCorrFieldsPage;
using dialogs::PropertySheet;
using dialogs::test::ScriptedDialogs;
using foundation::DateTime;
using foundation::DbValue;

// Sets up two series, AAA and BBB, and an edit whose one output belongs to the field "Sig" of AAA.
// Each test prepares that output, opens a sheet on the edit, changes the sheet's Working() copy
// directly or through its pages, and compares the output before and after the sheet is accepted or
// refused.
class CorrSheet : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        // The series and fields below are added to the portfolio of the base fixture, so its
        // set-up runs first.
        PortfolioFixture::SetUp();
        m_a = AddSeries("AAA");
        m_b = AddSeries("BBB");
        // The range of BBB lies inside that of AAA. An end date between 40800 and 41000 is
        // therefore covered by AAA but not by BBB, which the refused date range below relies on.
        SetDates(m_a, 40000, 41000);
        SetDates(m_b, 40200, 40800);
        m_analysed = AddField(m_a, 0, "Sig", 0, 40);
        m_aClose = FieldOf(m_a);
        m_bClose = FieldOf(m_b);
        m_edit.SetDataIDAndGroupID(m_a, 0, &m_db);
        // Output() reaches this same output later through GetCurrentOutput.
        CFieldOutputEdit* output = m_edit.AddOutput();
        output->m_fieldId = static_cast<std::int32_t>(m_analysed);
        output->m_name = "Sig";
    }
    void SetDates(long dataId, double first, double last)
    {
        // The values are bound to the question marks by position, so their order must follow the
        // statement: start, end, then the series.
        m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                     {DbValue(DateTime(first)), DbValue(DateTime(last)), DbValue(dataId)});
    }
    long FieldOf(long dataId)
    {
        return ScalarLong("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ?", {DbValue(dataId)});
    }
    dialogs::TradingContext Context()
    {
        // Only the portfolio and the dialog recorder are set; the other members keep their
        // defaults. Both are pointers to fixture members, so a context must not outlive the test.
        dialogs::TradingContext context;
        context.given = &m_db;
        context.dialogs = &m_boxes;
        return context;
    }
    CFieldOutputEdit& Output() { return *m_edit.GetCurrentOutput(); }
    static std::vector<std::string> ListTexts(const QListWidget* list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }

    long m_a = 0, m_b = 0, m_analysed = 0, m_aClose = 0, m_bClose = 0;
    CFieldEdit m_edit;
    ScriptedDialogs m_boxes;
};

TEST_F(CorrSheet, ANewAnalysisIsAWizardThatNeedsAFieldBeforeNext)
{
    // The output is still as SetUp left it, without correlation fields, and the sheet opens as a
    // three-page wizard. The later tests fill in fields and flags first and get the two-page
    // sheet.
    CCorrAnalysisSheet sheet(Context(), nullptr, m_edit);
    ASSERT_TRUE(sheet.IsNewAnalysis());
    EXPECT_EQ(sheet.GetMode(), PropertySheet::Mode::Wizard);
    ASSERT_EQ(sheet.PageCount(), 3);
    // The parent's name comes from the field model's own portfolio, which this fixture leaves out.
    EXPECT_TRUE(sheet.Page(2)->Title().startsWith("Correlation Analysis: "));
    EXPECT_TRUE(sheet.Page(2)->Title().endsWith(": Sig: Analysis Options")) << sheet.Page(2)->Title().toStdString();
    // Zeroed so that the 4 found after PressNext must have been put there by leaving the first
    // page.
    sheet.Working().lead = 0;
    sheet.NewTypePage()->ThisFieldAsInput()->setChecked(true);
    ASSERT_TRUE(sheet.PressNext());
    EXPECT_EQ(sheet.Working().lead, 4);
    EXPECT_NE(sheet.Working().flags & CCorrAnalysisSheet::kDirectionOtherFields, 0);
    EXPECT_EQ(sheet.WizardButtons(), static_cast<unsigned>(PropertySheet::WizardBack)) << "no field yet";
    // An empty selection still shows one row of text, so the number of rows is not the number of
    // fields; Working().fields is what counts.
    EXPECT_EQ(ListTexts(sheet.FieldsPage()->List()), std::vector<std::string>{"No fields selected."});
    EXPECT_FALSE(sheet.FieldsPage()->List()->isEnabled());

    CCorrFieldsPage& page = *sheet.FieldsPage();
    // AddFieldIds takes the preprocessing from this box at the moment of the call, so the box is
    // set before each group of calls. The first call adds the field with Change, the second adds
    // neither the repeat nor the id 0, and the third adds the same field again with %Change: two
    // entries in all.
    page.Preprocessing()->setCurrentIndex(CCorrFieldsPage::kChangeItem);
    page.AddFieldIds({m_bClose}, nullptr);
    page.AddFieldIds({m_bClose, 0}, nullptr);
    page.Preprocessing()->setCurrentIndex(CCorrFieldsPage::kPercentChangeItem);
    page.AddFieldIds({m_bClose}, nullptr);
    ASSERT_EQ(sheet.Working().fields.size(), 2u) << "the same field with the same preprocessing once";
    const auto texts = ListTexts(page.List());
    // rfind with position 0 matches only at the start of the text, so these checks are for a
    // prefix, and they also fix the order as the order of adding.
    EXPECT_EQ(texts[0].rfind("Change in ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("%Change in ", 0), 0u) << texts[1];
    EXPECT_NE(sheet.WizardButtons() & PropertySheet::WizardNext, 0u);

    const std::string other = "Volume";
    // The second argument limits the ids to fields of that name. With no match the call returns
    // false and the list stays as it was.
    EXPECT_FALSE(page.AddFieldIds({m_bClose}, &other)) << "a name search that matches nothing";
    EXPECT_EQ(sheet.Working().fields.size(), 2u);

    ASSERT_TRUE(sheet.PressNext());
    // On the last page Finish takes the place of Next.
    EXPECT_EQ(sheet.WizardButtons(), static_cast<unsigned>(PropertySheet::WizardBack | PropertySheet::WizardFinish));
    EXPECT_TRUE(sheet.PressFinish());
    // The fields were only in the working copy until now; PressFinish carries them to the output
    // and sets the recalculation mark.
    EXPECT_EQ(Output().m_correlationFields.size(), 2u);
    EXPECT_NE(Output().m_correlation.flags & CCorrAnalysisSheet::kRecalculate, 0);
}

TEST_F(CorrSheet, OkMarksARecalculationOnlyAfterAChange)
{
    Output().m_correlationFields = {{static_cast<std::int32_t>(m_bClose), 1}};
    Output().m_correlation.flags = 0x0002;
    // One edit of the working copy and what OK must make of it: whether it is accepted, whether
    // the output is marked, and the title of the box shown. An empty title means that no box may
    // appear.
    struct Case {
        const char* name;
        std::function<void(CCorrAnalysisSheet&)> change;
        bool accepted;
        bool marked;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"nothing", [](CCorrAnalysisSheet&) {}, true, false, ""},
        {"the lead", [](CCorrAnalysisSheet& s) { s.Working().lead = 9; }, true, true, ""},
        {"every field removed", [](CCorrAnalysisSheet& s) { s.Working().fields.clear(); }, false, false,
         "Field List Empty"},
        {"a field without data to the end",
         [this](CCorrAnalysisSheet& s) {
             // 40900 is past the last date of BBB, 40800, but within AAA, which runs to 41000. So
             // the BBB field already on the list lacks the data, not the AAA field added next;
             // that one makes the refused list two long, which the size check at the end would
             // notice.
             s.Working().end = DateTime(40900.0);
             s.Working().fields.push_back({static_cast<std::int32_t>(m_aClose), 0});
         },
         false, false, "Data Range Invalid"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one output. Without this reset the mark set by the lead case would still
        // be there in the refused cases, which expect none.
        Output().m_correlation.flags = 0x0002;
        // The recorder keeps the boxes of all cases, so a case without a box is checked against
        // the count at its start.
        const size_t boxes = m_boxes.Boxes().size();
        CCorrAnalysisSheet sheet(Context(), nullptr, m_edit);
        ASSERT_FALSE(sheet.IsNewAnalysis());
        ASSERT_EQ(sheet.PageCount(), 2);
        EXPECT_TRUE(sheet.ApplyButton()->isHidden());
        k.change(sheet);
        EXPECT_EQ(sheet.PressOk(), k.accepted);
        EXPECT_EQ((Output().m_correlation.flags & CCorrAnalysisSheet::kRecalculate) != 0, k.marked);
        if (k.box.empty()) {
            EXPECT_EQ(m_boxes.Boxes().size(), boxes);
        } else {
            EXPECT_EQ(m_boxes.Titles().back(), k.box);
        }
    }
    // The 9 comes from the second case and outlasts the two refusals after it.
    EXPECT_EQ(Output().m_correlation.lead, 9);
    EXPECT_EQ(Output().m_correlationFields.size(), 1u) << "refused lists never reach the output";
}

TEST_F(CorrSheet, OptionNumbersStayWithinTheirBounds)
{
    Output().m_correlationFields = {{static_cast<std::int32_t>(m_bClose), 1}};
    Output().m_correlation.flags = 0x0002; // other fields as inputs, percent change
    Output().m_correlation.samplesInAdvance = 0;
    CCorrAnalysisSheet sheet(Context(), nullptr, m_edit);
    auto& page = *sheet.OptionsPage();
    ASSERT_TRUE(sheet.SetActivePage(sheet.PageIndex(&page)));
    EXPECT_FALSE(page.FieldPreprocessing()->isEnabled()) << "no samples in advance";
    EXPECT_TRUE(page.FieldName()->text().endsWith(": Sig"));

    // A field to type in, the handler for leaving it, and the texts expected afterwards. An empty
    // portion means that the portion is not checked in that row.
    struct Case {
        dialogs::NumberEntry* edit;
        void (dialogs::CCorrOptionsPage::*left)();
        QString typed;
        QString from, to, portion;
    };
    // The rows build on each other, so their order matters. With 3 here, typing 5 as the lower lag
    // pulls the upper one up to 5; typing 2 as the upper lag pulls the lower one down to 2; -3
    // becomes 0 and leaves the upper lag at 2. The portion is held between 1 and 100, so 0 gives 1
    // and 250 gives 100.
    page.LagTo()->Edit()->setText("3");
    for (const Case& k : {Case{page.LagFrom(), &dialogs::CCorrOptionsPage::OnLagFromLeft, "5", "5", "5", ""},
                          Case{page.LagTo(), &dialogs::CCorrOptionsPage::OnLagToLeft, "2", "2", "2", ""},
                          Case{page.LagFrom(), &dialogs::CCorrOptionsPage::OnLagFromLeft, "-3", "0", "2", ""},
                          Case{page.Portion(), &dialogs::CCorrOptionsPage::OnPortionLeft, "0", "0", "2", "1"},
                          Case{page.Portion(), &dialogs::CCorrOptionsPage::OnPortionLeft, "250", "0", "2", "100"}}) {
        SCOPED_TRACE(k.typed.toStdString());
        // Setting the text does not move the focus, so the handler is called by hand on the next
        // line.
        k.edit->Edit()->setText(k.typed);
        (page.*k.left)();
        EXPECT_EQ(page.LagFrom()->Edit()->text(), k.from);
        EXPECT_EQ(page.LagTo()->Edit()->text(), k.to);
        if (!k.portion.isEmpty()) {
            EXPECT_EQ(page.Portion()->Edit()->text(), k.portion);
        }
    }
    // The lower lag is kept as minimumLead and the upper one as lead.
    EXPECT_EQ(sheet.Working().minimumLead, 0);
    EXPECT_EQ(sheet.Working().lead, 2);
    EXPECT_EQ(sheet.Working().percentOfRange, 100);

    page.Samples()->Edit()->setText("1");
    page.OnSamplesLeft();
    EXPECT_TRUE(page.FieldPreprocessing()->isEnabled());
    page.FieldPreprocessing()->setCurrentIndex(dialogs::CCorrOptionsPage::kChangeItem);
    EXPECT_EQ(sheet.Working().flags & database::kCorrelationModeMask, 1);
    // Going back to 0 samples must also undo the choice made above: the box returns to None and
    // the mode bits are cleared, so no preprocessing stays behind in a disabled box.
    page.Samples()->Edit()->setText("0");
    page.OnSamplesLeft();
    EXPECT_EQ(page.FieldPreprocessing()->currentIndex(), dialogs::CCorrOptionsPage::kNoneItem);
    EXPECT_EQ(sheet.Working().flags & database::kCorrelationModeMask, 0);
    EXPECT_FALSE(page.FieldPreprocessing()->isEnabled());
}

// The analysis options' numbers, found by walking the page: lags, portion and samples beyond their
// 16-bit columns, text, NaN and infinity keep the sheet open by name, and neither the output's
// settings nor the portfolio change.
TEST_F(CorrSheet, EveryOptionNumberRefusesWhatCannotBeStored)
{
    Output().m_correlationFields = {{static_cast<std::int32_t>(m_bClose), 1}};
    Output().m_correlation.flags = 0x0002;
    Output().m_correlation.samplesInAdvance = 1;
    CCorrAnalysisSheet sheet(Context(), nullptr, m_edit);
    sheet.show();
    // Qt gives the keyboard focus only to widgets of the active window, so the sheet is shown and
    // activated before its fields are walked.
    QApplication::setActiveWindow(&sheet);
    auto& page = *sheet.OptionsPage();
    ASSERT_TRUE(sheet.SetActivePage(sheet.PageIndex(&page)));
    // Joins the portfolio's content with the four numbers of the working copy, so a refused entry
    // that reached either one makes the text differ.
    const auto snapshot = [this, &sheet] {
        const auto& w = sheet.Working();
        return entrywalk::Snapshot(m_db) + std::to_string(w.minimumLead) + "," + std::to_string(w.lead) + "," +
               std::to_string(w.percentOfRange) + "," + std::to_string(w.samplesInAdvance);
    };
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &page, m_boxes, [&sheet] { return sheet.PressOk(); }, snapshot);
    // Pins both the names and the order of the fields walked; another number field found on the
    // page would fail this check until it is listed here.
    EXPECT_EQ(walked, (std::vector<std::string>{"Portion to Analyze", "Prediction Samples in Advance",
                                                "Input lags from", "Input lags to"}));
}

} // namespace
