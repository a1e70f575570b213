// The base of the prediction-analysis pages: lazy building through the visited flag, the page text
// rule, and the analysis grid cells in their display formats.

#include "dialogs/optimisation/prediction/PreAnalysisPage.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "dialogs/sheet/PropertySheet.h"
#include "foundation/numeric/MissingValue.h"
#include "support/LocaleText.h"

#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace dialogs;

// Stands in for the owner of the analysis pages: it holds three records, the input that points at
// them and the flag for a missing prediction, and the pages read all of these through the attached
// source. Tests change the records or the flag directly and then ask the page again, so what they
// see is the current state. The input keeps raw pointers into this object's own array, so a copy
// would still point at the records of the original.
class Source : public PreAnalysisSource {
public:
    Source()
    {
        input.hasOutput = true;
        for (int p = 0; p < 3; ++p)
            input.records[static_cast<size_t>(p)] = &records[static_cast<size_t>(p)];
    }
    PredictionAnalysisInput Input() const override { return input; }
    bool& NeedsPrediction() override { return needsPrediction; }

    std::array<CUDBFieldAnalysisData, 3> records;
    PredictionAnalysisInput input;
    bool needsPrediction = false;
};

// A page that builds itself on its first activation, as every analysis page does.
class CountingPage : public CPreAnalysisPage {
public:
    explicit CountingPage(const QString& title) : CPreAnalysisPage(title) {}
    bool OnSetActive() override
    {
        // The flag is read before the base class runs, so the count does not depend on what that
        // call does to it.
        if (!IsVisited())
            ++builds;
        return CPreAnalysisPage::OnSetActive();
    }
    int builds = 0;
};

TEST(PreAnalysisPage, PagesBuildOnFirstActivationAndAfterAReset)
{
    Source source;
    CountingPage first("Overview");
    CountingPage second("Error Analysis");
    // Both pages get their source before they join the sheet, because the first one is activated
    // as the sheet is filled.
    first.Attach(&source);
    second.Attach(&source);
    PropertySheet sheet(PropertySheet::Mode::Tabbed);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    EXPECT_EQ(first.builds, 1);
    EXPECT_EQ(second.builds, 0);
    ASSERT_TRUE(sheet.SetActivePage(1));
    ASSERT_TRUE(sheet.SetActivePage(0));
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(first.builds, 1);
    EXPECT_EQ(second.builds, 1);
    // The page is active when its flag is reset, and that alone builds nothing. It has to be left
    // and entered again before the count reaches 2.
    second.ResetVisited();
    ASSERT_TRUE(sheet.SetActivePage(0));
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(second.builds, 2);
}

TEST(PreAnalysisPage, AFailedTrainingRunSpeaksBeforeThePagesOwnText)
{
    Source source;
    CountingPage page("Overview");
    page.Attach(&source);
    QPlainTextEdit text;
    page.ShowPageText(&text, "Own text.");
    EXPECT_EQ(text.toPlainText(), "Own text.");
    // Changes the record behind the attached input; the next call picks it up without attaching
    // again.
    source.records[0].m_stateFlags = 0x800;
    page.ShowPageText(&text, "Own text.");
    EXPECT_EQ(text.toPlainText(), "This prediction needs to be trained before it can be analyzed.");
    // The failure flag is still set here, so the return to the page's own text comes from the
    // missing output alone.
    source.input.hasOutput = false;
    EXPECT_EQ(page.PageText("Own text."), "Own text.") << "no current output, no failure";

    // The judgements read the sheet's flag.
    Source empty;
    page.Attach(&empty);
    // Compares the page with the free function for the same input, first with the flag false and
    // then true, which shows that the page passes on the source's flag.
    EXPECT_EQ(page.GetModelText(AnalysisKind::Predictive, {}).text,
              GetModelText(empty.input, AnalysisKind::Predictive, false, {}).text);
    empty.needsPrediction = true;
    EXPECT_EQ(page.GetModelText(AnalysisKind::Predictive, {}).text,
              GetModelText(empty.input, AnalysisKind::Predictive, true, {}).text);
    EXPECT_TRUE(foundation::IsMissing(page.ComputeAnalysisScore(AnalysisKind::Directional).score));
}

TEST(PreAnalysisPage, AnalysisCellsShowNumbersInTheirFormat)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    QTableWidget grid(2, 2);
    CPreAnalysisPage::SetCellFormat(&grid, 0, 0, 0xCB2);  // percent, two fixed decimals, red, "-"
    CPreAnalysisPage::SetCellFormat(&grid, 0, 1, 0x10B0); // percent, no decimals, ">" for rounded-away shares
    // As a percentage this is -12.34, and the negative sign brings in the red of the cell's
    // format.
    CPreAnalysisPage::SetAnalysisCell(&grid, 0, 0, -0.1234);
    // 0.1 percent rounds to 0 without decimals, so the cell shows ">0%" to tell a small share from
    // a real zero.
    CPreAnalysisPage::SetAnalysisCell(&grid, 0, 1, 0.001);
    CPreAnalysisPage::SetAnalysisCell(&grid, 1, 0, foundation::kMissingValue);
    EXPECT_EQ(grid.item(0, 0)->text(), "-12.34%");
    EXPECT_EQ(grid.item(0, 0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(grid.item(0, 1)->text(), ">0%");
    EXPECT_EQ(grid.item(1, 0)->text(), "n/a");
    // Reuses the cell that was red, so the check below proves that the colour is removed again and
    // not merely left unset.
    CPreAnalysisPage::SetAnalysisCell(&grid, 0, 0, 0.5);
    EXPECT_EQ(grid.item(0, 0)->text(), "50.00%");
    EXPECT_FALSE(grid.item(0, 0)->data(Qt::ForegroundRole).isValid()) << "a positive value keeps the cell's colour";
}

} // namespace
