// The portfolio pane's Analyze commands that need more than the current cell: Analyze Signals on a
// signal analysis opens the analysed signal with the analysis field's trading style for the run of
// its sheet; Analyze Correlations without a field cell asks for the field.

#include "PortfolioTreeFixture.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include <QMenu>

namespace {

using portfoliotest::Call;
using portfoliotest::CPortfolioTreeWindow;
using portfoliotest::DbValue;
using Answer = dialogs::DialogServices::Answer;

// Checks how the pane's analyze commands pick the field and the trading style they open with. The
// fixture gives AAA a signal field and an analysis field fed by it, each with a different trading
// style, so Analyze Signals has a mismatch to ask about. A test queues the answer, runs the
// command on a cell, then compares what the host recorded (boxes, choosers, field calls) and the
// style stored for the signal. The answer, and any hook on the modify call, must be in place
// before the command runs.
class PortfolioAnalyze : public portfoliotest::PortfolioTree {
protected:
    void SetUp() override
    {
        PortfolioTree::SetUp();
        m_db.CreateDefaultTradingStyles();
        m_db.Execute("ALTER TABLE [" + CUDBSeriesTable::TableNameFor(m_aaa, 0) + "] ADD COLUMN [Equity] DOUBLE");
        m_signal = AddField(m_aaa, 0, "Sig", kOriginRawData | kOriginPrimaryOutput, kFieldTypeSignal);
        m_analysis = AddField(m_aaa, 0, "Equity", kOriginSignalAnalysis | kOriginPrimaryOutput | kOriginHasInputs);
        AddInput(m_analysis, m_signal, 0, CUDBDatabase::kTradingInputOrder);
        // AnalyzeSignals aims at the last column, so this Equity entry has to stay the last one
        // displayed.
        Insert("Field Display", {{"Group ID", DbValue(1L)},
                                 {"Order", DbValue(3L)},
                                 {"Field ID", DbValue(AddField(0, 1, "Equity", 0))},
                                 {"Width", DbValue(-1L)}});
        // The analysis trades with a style of its own choice; the signal analyses with the default.
        m_swing = SharedStyle("Swing");
        CUDBTradingStyleData swing = Style(m_swing);
        ASSERT_TRUE(m_db.SetFieldTradingStyle(m_analysis, CUDBTradingUsageSet::kUsageTrading, swing, true, false));
        m_default = AnalysisStyleOf(m_signal);
        // With equal styles the command asks nothing, and the tests that expect the question would
        // have nothing to answer.
        ASSERT_NE(m_default, m_swing);
        // The tree is built only after the fields, the input and the display entry are stored, so
        // that it shows them.
        Tree().RebuildTree(&m_db, false);
        Load();
        m_host->m_fieldDialogs = true;
    }

    std::int32_t SharedStyle(const std::string& name)
    {
        CUDBTradingStyleData style;
        style.m_name = name;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(m_db.SaveTradingStyle(style, false));
        return style.m_tradingStyleId;
    }
    CUDBTradingStyleData Style(std::int32_t id)
    {
        CUDBTradingStyleData style;
        style.m_tradingStyleId = id;
        EXPECT_TRUE(m_db.LoadTradingStyle(style, 0, 0, false));
        return style;
    }
    std::int32_t AnalysisStyleOf(long field)
    {
        CUDBTradingStyleData style;
        m_db.GetFieldTradingStyle(field, CUDBTradingUsageSet::kUsageAnalysis, style, 0, true);
        return style.m_tradingStyleId;
    }
    // Analyze Signals on AAA's Equity cell.
    void AnalyzeSignals()
    {
        const int row = RowOf(m_aaa, m_tech);
        const int column = Tree().Model().LastColumn();
        // RunCommand takes no row or column, so the menu is built for the cell first.
        auto menu = Tree().BuildContextMenu(row, column);
        for (QAction* action : menu->actions())
            if (action->data().toInt() == CPortfolioTreeWindow::kCmdAnalyzeSignals) {
                EXPECT_TRUE(action->isEnabled());
            }
        EXPECT_TRUE(Tree().RunCommand(CPortfolioTreeWindow::kCmdAnalyzeSignals));
    }

    long m_signal = 0, m_analysis = 0;
    std::int32_t m_swing = 0, m_default = 0;
};

// The five runs share one database and one host, so their order counts: each starts from the
// styles and the recorded calls the previous one left.
TEST_F(PortfolioAnalyze, AnalyzeSignalsOpensTheAnalysedSignalWithTheAnalysisStyleWhileItsSheetRuns)
{
    const std::string question = "The trading style used in \"Equity\"\ndoes not match the current signal analysis "
                                 "settings for the signal.\n\nThe analysis will be temporarily adjusted to match the "
                                 "selected signal analysis.";
    // Cancel: nothing opens, nothing changes.
    m_host->boxes.QueueAnswer(Answer::Cancel);
    AnalyzeSignals();
    EXPECT_TRUE(m_host->m_fieldCalls.empty());
    ASSERT_EQ(m_host->boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_host->boxes.Boxes()[0].title, "Trading Style Adjustment");
    EXPECT_EQ(m_host->boxes.Boxes()[0].text, question);
    EXPECT_EQ(AnalysisStyleOf(m_signal), m_default);

    // OK: the signal's sheet on its analysis page, analysing with Swing; afterwards its own again.
    std::int32_t during = 0;
    // The swap is visible only while the modify call is under way, so the hook reads the style
    // there: default before, Swing during, default again after.
    m_host->m_onModify = [&](long) { during = AnalysisStyleOf(m_signal); };
    m_host->boxes.QueueAnswer(Answer::Ok);
    AnalyzeSignals();
    ASSERT_EQ(m_host->m_fieldCalls.size(), 1u);
    EXPECT_EQ(m_host->m_fieldCalls[0], (Call{"modify", m_signal, m_aaa, m_tech, 5}));
    EXPECT_EQ(during, m_swing);
    EXPECT_EQ(AnalysisStyleOf(m_signal), m_default);

    // A style the user chose in the sheet stays.
    const std::int32_t chosen = SharedStyle("Chosen");
    // The hook plays the user: the signal goes from its default to Swing, then to Chosen while the
    // sheet is open. Putting the default back afterwards would lose that choice.
    m_host->m_onModify = [&](long) {
        CUDBTradingStyleData style = Style(chosen);
        style.m_inherited = false;
        EXPECT_TRUE(m_db.SetFieldTradingStyle(m_signal, CUDBTradingUsageSet::kUsageAnalysis, style, true, false));
    };
    m_host->boxes.QueueAnswer(Answer::Ok);
    AnalyzeSignals();
    EXPECT_EQ(AnalysisStyleOf(m_signal), chosen);

    // Styles alike: no question. Without its signal the analysis opens itself.
    CUDBTradingStyleData same = Style(chosen);
    // The signal kept Chosen from the run before, so giving the analysis the same style makes the
    // two match.
    ASSERT_TRUE(m_db.SetFieldTradingStyle(m_analysis, CUDBTradingUsageSet::kUsageTrading, same, true, false));
    // The hook would otherwise store Chosen again on each later modify call.
    m_host->m_onModify = nullptr;
    // Counted once before both runs, because neither may ask. No answer is queued for them either.
    const std::size_t boxes = m_host->boxes.Boxes().size();
    AnalyzeSignals();
    // Removes the link from the analysis to its signal, which leaves the command only the analysis
    // field to open.
    m_db.Execute("DELETE FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", {DbValue(m_analysis)});
    AnalyzeSignals();
    EXPECT_EQ(m_host->boxes.Boxes().size(), boxes);
    // The cancelled run recorded no call, the two confirmed runs are calls 0 and 1, and the last
    // two runs are 2 and 3.
    ASSERT_EQ(m_host->m_fieldCalls.size(), 4u);
    EXPECT_EQ(m_host->m_fieldCalls[2], (Call{"modify", m_signal, m_aaa, m_tech, 5}));
    EXPECT_EQ(m_host->m_fieldCalls[3], (Call{"modify", m_analysis, m_aaa, m_tech, 5}));
}

// Storing another style in place of a private one deletes the private one: it comes back whole.
TEST_F(PortfolioAnalyze, ThePrivateAnalysisStyleOfTheSignalComesBackWithItsSettings)
{
    CUDBTradingStyleData own = Style(m_default);
    own.MakePrivateToField(static_cast<std::int32_t>(m_signal), true, "Sig", false);
    // A recognisable setting: a restored style that kept only its owner would fail the check on
    // 7.5, which floating point holds exactly.
    own.m_stop = 7.5;
    own.m_inherited = false;
    ASSERT_TRUE(m_db.SetFieldTradingStyle(m_signal, CUDBTradingUsageSet::kUsageAnalysis, own, true, false));
    m_host->boxes.QueueAnswer(Answer::Ok);
    AnalyzeSignals();
    // Shows that the sheet really opened. Had the command stopped at the question, the private
    // style would never have been replaced and the checks below would prove nothing.
    ASSERT_EQ(m_host->m_fieldCalls.size(), 1u);
    CUDBTradingStyleData after;
    // Looked up through the field, not by the earlier id, since a style that was deleted and
    // stored again need not keep its id.
    m_db.GetFieldTradingStyle(m_signal, CUDBTradingUsageSet::kUsageAnalysis, after, 0, true);
    EXPECT_EQ(after.m_parentFieldId, m_signal);
    EXPECT_EQ(after.m_stop, 7.5);
}

TEST_F(PortfolioAnalyze, AnalyzeCorrelationsWithoutAFieldCellAsksForTheField)
{
    using Chooser = std::tuple<std::string, long, long, int>;
    const int aaa = RowOf(m_aaa, m_tech);
    auto menu = Tree().BuildContextMenu(aaa, 3);
    for (QAction* action : menu->actions())
        if (action->data().toInt() == CPortfolioTreeWindow::kCmdAnalyzeCorrelations) {
            EXPECT_TRUE(action->isEnabled()) << "the chooser gives the field";
        }
    // No field has been chosen yet, so the chooser is shown but the command ends without a modify
    // call.
    Tree().RunCommand(CPortfolioTreeWindow::kCmdAnalyzeCorrelations);
    EXPECT_TRUE(m_host->m_fieldCalls.empty()) << "cancelled";
    m_host->m_chosenField = m_signal;
    Tree().RunCommand(CPortfolioTreeWindow::kCmdAnalyzeCorrelations);
    const Chooser asked{"Select a Field to Analyze / Select the primary field to analyze for correlations.", m_aaa,
                        m_tech, 4};
    // Both runs ask the same question for the same series and group, but only the second, with a
    // field chosen, leads to a modify call.
    EXPECT_EQ(m_host->m_fieldChoosers, (std::vector<Chooser>{asked, asked}));
    EXPECT_EQ(m_host->m_fieldCalls, (std::vector<Call>{{"modify", m_signal, m_aaa, m_tech, 3}}));
}

} // namespace
