// The signal kinds of the new-field wizard, each run through the program's own wizard from its
// introduction to Finish: a committee of three signals, an optimal signal, and a signal analysis
// whose statistics the driver then fills. Each test reads what the save wrote.

#include "SignalPageFixture.h"

#include "EntryWalk.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/FieldCommitteePage.h"
#include "dialogs/fields/signal/FieldOptimalPage.h"
#include "dialogs/fields/signal/FieldSigAnalysisParmsPage.h"
#include "dialogs/fields/signal/FieldStylePage.h"
#include "engine/processing/FieldProcessing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using dialogs::CNewFieldSheet;
using foundation::DbValue;
using signaltest::Answer;

// Each test queues a script with RunWizard, which opens a real wizard sheet on the fixture's
// series. The script works the pages, and the test then checks the database rows by the id
// RunWizard returns. An ASSERT inside a script leaves only that script, so the wizard stays
// unfinished, RunWizard returns 0, and the test's own check on the id stops it.
class SignalKindsWizard : public signaltest::SignalPageTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first: it prepares the portfolio and registers the signal
        // pages in m_pages. The core pages join the same registry, which Fields() hands to each
        // wizard.
        SignalPageTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
        // The series trades as a stock: the signal kinds start without the missing-settings question.
        CUDBDataTradingData settings;
        settings.m_marketType = kMarketStockEtf;
        EXPECT_TRUE(m_db.SetSeriesDataTrading(m_series, settings, true));
    }

    // Runs the wizard of a kind: the script drives its pages from the first one after the
    // introduction (which it passes) and ends with Finish. The created field's id, 0 when none.
    long RunWizard(int kind, const std::function<void(CNewFieldSheet&)>& script)
    {
        // Fields() wires the sheet's modal call to m_runs, so the dialog is driven by the queued
        // function instead of a user.
        CNewFieldSheet wizard(Fields(), nullptr, m_series, 0, kind);
        // The queued function refers to the local wizard and script, so it has to be consumed by
        // Run before this method returns. The fixture takes it off the queue before calling it,
        // which is why an empty queue proves that it ran.
        m_runs.push_back([&](QDialog& dialog) {
            EXPECT_EQ(&dialog, &wizard);
            // The introduction is passed only when it is the active page; a wizard that opens
            // directly on a later page reaches the script in the same way.
            if (dynamic_cast<dialogs::CNewFieldIntroductionPage*>(wizard.ActivePage())) {
                EXPECT_TRUE(wizard.PressNext());
            }
            script(wizard);
            // The result is Accepted only if the script got as far as a successful Finish; an
            // early return leaves it at Rejected.
            return wizard.result();
        });
        const int result = wizard.Run();
        EXPECT_TRUE(m_runs.empty()) << "the wizard did not run";
        return result == QDialog::Accepted ? wizard.GetCreatedFieldID() : 0;
    }

    // Returns the active page as the expected type, or null after recording a failure that names
    // the page actually shown. It cannot stop the caller, so callers check the pointer before
    // using it.
    template <class Page> static Page* Active(CNewFieldSheet& wizard)
    {
        auto* page = dynamic_cast<Page*>(wizard.ActivePage());
        EXPECT_NE(page, nullptr) << "on "
                                 << (wizard.ActivePage() ? wizard.ActivePage()->metaObject()->className() : "");
        return page;
    }

    // The name page closes the committee and optimal-signal kinds.
    static void FinishWithName(CNewFieldSheet& wizard, const char* name)
    {
        auto* page = Active<dialogs::CNewFieldNamePage>(wizard);
        // ASSERT needs a function returning void and leaves only this helper; the caller notices
        // through the id of 0.
        ASSERT_NE(page, nullptr);
        page->NameBox()->setCurrentText(name);
        EXPECT_TRUE(wizard.PressFinish());
    }

    // The column name goes into the SQL as given, so callers pass it with its brackets; only the
    // id is bound as a parameter.
    std::string FieldValue(const std::string& column, long field)
    {
        return Value("SELECT " + column + " FROM [Fields] WHERE [Field ID] = ?",
                     {DbValue(static_cast<std::int32_t>(field))});
    }

    // [Field Inputs] rows of a field in their order: input field and samples (votes).
    std::vector<std::pair<long, long>> InputRows(long field)
    {
        std::vector<std::pair<long, long>> rows;
        CDaoRecordset set(&m_db);
        // The parameter has to be in place before Open runs the query that contains its
        // placeholder.
        set.m_filterParams = {DbValue(static_cast<std::int32_t>(field))};
        set.Open(kScan, "SELECT [Input Field ID], [Samples] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? "
                        "ORDER BY [Order]");
        for (; !set.IsEOF(); set.MoveNext())
            rows.emplace_back(set.GetFieldVariantByIndex(0).AsInt(), set.GetFieldVariantByIndex(1).AsInt());
        return rows;
    }
};

// The votes 1, 2 and 3 all differ, so a swapped order or a vote stored with the wrong signal fails
// the comparison of rows.
TEST_F(SignalKindsWizard, ACommitteeOfThreeSignalsIsSavedWithItsVotes)
{
    const long second = AddSignal("Sig2");
    const long third = AddSignal("Sig3");
    const long created = RunWizard(dialogs::kWizardCommittee, [&](CNewFieldSheet& wizard) {
        auto* page = Active<dialogs::CFieldCommitteePage>(wizard);
        ASSERT_NE(page, nullptr);
        for (const auto& [name, votes] :
             std::vector<std::pair<std::string, const char*>>{{"Sig", "1"}, {"Sig2", "2"}, {"Sig3", "3"}}) {
            // The Select flag below adds to the selection without clearing it, so the signal of
            // the previous round has to be deselected first, or two items would be selected when
            // Add is clicked.
            page->Tree()->clearSelection();
            QTreeWidgetItem* item = page->Tree()->FindItem(name);
            ASSERT_NE(item, nullptr) << name;
            item->setSelected(true);
            page->Tree()->setCurrentItem(item, 0, QItemSelectionModel::Select);
            page->VotesEdit()->setText(votes);
            page->AddButton()->click();
        }
        ASSERT_TRUE(wizard.PressNext());
        // A committee of signals trades: its style follows.
        ASSERT_NE(Active<dialogs::CFieldStylePage>(wizard), nullptr);
        ASSERT_TRUE(wizard.PressNext());
        FinishWithName(wizard, "Vote of Three");
    });
    ASSERT_NE(created, 0) << ::testing::PrintToString(m_boxes.Titles());
    EXPECT_EQ(FieldValue("[Name]", created), "Vote of Three");
    // The flags column is a bit mask, so the test looks for the one bit and leaves room for
    // others.
    EXPECT_TRUE(std::stol(FieldValue("[Origin Flags]", created)) & kOriginCommittee);
    EXPECT_EQ(InputRows(created), (std::vector<std::pair<long, long>>{{m_signal, 1}, {second, 2}, {third, 3}}));
}

TEST_F(SignalKindsWizard, AnOptimalSignalIsSavedWithItsTarget)
{
    const long created = RunWizard(dialogs::kWizardOptimalSignal, [&](CNewFieldSheet& wizard) {
        auto* page = Active<dialogs::CFieldOptimalPage>(wizard);
        ASSERT_NE(page, nullptr);
        page->ProfitEdit()->setText("4");
        page->BarsEdit()->setText("12");
        ASSERT_TRUE(wizard.PressNext());
        FinishWithName(wizard, "Best Trades");
    });
    ASSERT_NE(created, 0) << ::testing::PrintToString(m_boxes.Titles());
    EXPECT_EQ(FieldValue("[Name]", created), "Best Trades");
    EXPECT_TRUE(std::stol(FieldValue("[Origin Flags]", created)) & kOriginOptimalSignal);
    EXPECT_EQ(Value("SELECT [Minimum Profit] FROM [Field Perfect] WHERE [Field ID] = ?",
                    {DbValue(static_cast<std::int32_t>(created))}),
              "4");
    EXPECT_EQ(Value("SELECT [Lead Size] FROM [Field Perfect] WHERE [Field ID] = ?",
                    {DbValue(static_cast<std::int32_t>(created))}),
              "12");
}

// The optimal signal's parameters as the wizard shows them: a minimum profit that is no number or a
// look-ahead beyond its 16-bit column keeps the wizard on the page by name, and nothing is saved.
TEST_F(SignalKindsWizard, AnOptimalSignalsParametersRefuseWhatCannotBeStored)
{
    // The walk gets this snapshot function so that it can compare the stored data around a refused
    // entry.
    const auto snapshot = [this] { return entrywalk::Snapshot(m_db); };
    std::vector<std::string> walked;
    const long created = RunWizard(dialogs::kWizardOptimalSignal, [&](CNewFieldSheet& wizard) {
        auto* page = Active<dialogs::CFieldOptimalPage>(wizard);
        ASSERT_NE(page, nullptr);
        // In Qt a widget has keyboard focus only inside the active window, so the wizard is shown
        // and activated before its entries are walked.
        wizard.show();
        QApplication::setActiveWindow(&wizard);
        // The attempt counts as accepted if Next succeeds or the active page has changed; a
        // refusal needs both a false result and the same page.
        walked = entrywalk::ExpectRefusals(
            page, m_boxes, [&wizard, page] { return wizard.PressNext() || wizard.ActivePage() != page; }, snapshot);
        // A valid look-ahead replaces what the walk left in the box, and the same wizard must then
        // still save: a refusal does not block a later Finish.
        page->BarsEdit()->setText("12");
        ASSERT_TRUE(wizard.PressNext());
        FinishWithName(wizard, "Best Trades");
    });
    // The names prove that all three entries were walked, in this order; a script that stopped
    // early would leave the list empty.
    EXPECT_EQ(walked, (std::vector<std::string>{"Minimum profit per trade", "Maximum drawdown before profit",
                                                "Maximum number of bars to look into the future for profit"}));
    ASSERT_NE(created, 0);
    EXPECT_EQ(Value("SELECT [Lead Size] FROM [Field Perfect] WHERE [Field ID] = ?",
                    {DbValue(static_cast<std::int32_t>(created))}),
              "12");
}

TEST_F(SignalKindsWizard, ASignalAnalysisWithItsOwnStyleGetsItsStatistics)
{
    const long created = RunWizard(dialogs::kWizardSignalAnalysis, [&](CNewFieldSheet& wizard) {
        auto* page = Active<dialogs::CFieldSigAnalysisParmsPage>(wizard);
        ASSERT_NE(page, nullptr);
        // findText gives -1 for a missing entry, which the next check catches before it is used as
        // an index.
        const int signal = page->SignalCombo()->findText("Sig");
        ASSERT_GE(signal, 0);
        page->SignalCombo()->setCurrentIndex(signal);
        // The page's handler is called directly after the index is set, because QComboBox emits
        // its activated signal only for a user's choice.
        page->OnSignalChange();
        const int shared = page->StyleCombo()->findText("Default Stock/ETF Trading Style");
        ASSERT_GE(shared, 0);
        page->StyleCombo()->setCurrentIndex(shared);
        page->OnStyleChange();
        // The shared style is chosen before the override is clicked; the [Trading Styles] row
        // checked below belongs to the field itself.
        page->OverrideBox()->click();
        page->RangeCombo()->setCurrentIndex(0);
        page->OnRangeChange();
        // The order matters: the first statistic added becomes the primary output and the second
        // is the field whose id the wizard reports.
        for (const char* statistic : {"Percent Gain", "Number of Trades"}) {
            const auto items = page->StatisticsList()->findItems(statistic, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << statistic;
            page->StatisticsList()->setCurrentItem(items.front());
            page->OnAddSelection();
        }
        EXPECT_TRUE(wizard.PressFinish());
    });
    ASSERT_NE(created, 0) << ::testing::PrintToString(m_boxes.Titles());
    // The wizard reports its current output, the last statistic; the rows hang on the first.
    CFieldEdit stored;
    ASSERT_TRUE(stored.Load(nullptr, created, 0, 0, 0));
    ASSERT_EQ(stored.GetOutputs().size(), 2u);
    // The stored rows are looked up by this id and not by the created one, which belongs to the
    // second output.
    const long primary = stored.GetPrimaryOutputFieldID(false);
    EXPECT_EQ(stored.GetOutputs()[1]->m_fieldId, created);
    EXPECT_TRUE(std::stol(FieldValue("[Origin Flags]", primary)) & kOriginSignalAnalysis);
    EXPECT_GE(Count("SELECT COUNT(*) FROM [Trading Styles] WHERE [Parent Field ID] = " + std::to_string(primary)), 1)
        << "the field's own style is stored";
    // Each statistic is a row of the analysed signal with its code.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = " + std::to_string(primary) +
                    " AND [Order] < 0 AND [Input Field ID] = " + std::to_string(m_signal)),
              2);

    // Must precede processing: it adds the columns of the new fields to the series table and
    // clears their pending mark.
    ApplyNewColumns();
    std::int32_t wait = 0;
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(primary), 7, wait), engine::kProcessDone);
    const std::string table = kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0));
    for (const auto& output : stored.GetOutputs()) {
        const std::string column = "[" + FieldValue("[Name]", output->m_fieldId) + "]";
        // COUNT of a column skips nulls, so with 300 bars at least 150 must hold a value, for both
        // statistics. The brackets are needed because the names contain spaces.
        EXPECT_GE(Count("SELECT COUNT(" + column + ") FROM " + table), kBars / 2) << column;
    }
}

} // namespace
