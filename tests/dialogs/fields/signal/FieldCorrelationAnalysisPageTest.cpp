// The correlation analysis page on the stored signal: the one-line description, the rows sorted by
// absolute correlation with confidence rows in bold, the note on long analyses, a stale analysis
// offering a rerun, and deleting the analysis.

#include "SignalPageFixture.h"
#include "support/ModelContract.h"

#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/prediction/NewFieldPredictionEndPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionTrainingPage.h"
#include "dialogs/fields/prediction/PredictionFieldPages.h"
#include "dialogs/fields/signal/FieldCorrelationAnalysisPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

using dialogs::CFieldCorrelationAnalysisPage;
using signaltest::Answer;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Puts correlation rows straight into the database and checks what the page makes of them: a
// sorted grid, a new prediction, or an empty table after deletion. SetUp opens the stored signal
// outside the wizard and fills the correlation settings on its output, from which the page takes
// its description and its stale state. Tests call AddRow before Page, so the rows are there when
// the page loads. A setting changed after that reaches the controls through RefreshIfVisited.
class FieldCorrelationPage : public signaltest::SignalPageTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the sheet below opens m_signal on the database it
        // prepares.
        SignalPageTest::SetUp();
        m_sheet = std::make_unique<HostSheet>(false, Fields(), m_signal, 0, 0);
        // A reference into the sheet's own edit: the page sees these values without a save.
        FieldCorrelationSettings& s = m_sheet->GetFieldEdit()->GetCurrentOutput()->m_correlation;
        s.startDate = foundation::DateTime(2010, 1, 4);
        s.endDate = foundation::DateTime(2010, 6, 30);
        s.flags = 0x0002;
        // The value appears in the description, where 1 reads as "1 sample in advance", and the
        // two dates above read as 01/04/2010 and 06/30/2010.
        s.samplesInAdvance = 1;
        s.percentOfRange = 100;
    }
    // Stores one result of the analysis of m_signal. Passing 0 for both field ids makes a
    // confidence row, and lead then carries the percentage: 0, 0, 95, 0.6 is shown as "Value
    // needed for 95% confidence".
    void AddRow(long field, long compared, int lead, double correlation, int flags = 0)
    {
        m_db.Execute("INSERT INTO [Field Correlation Data] ([Def Field ID], [Field ID], [Corr Field ID], [Lead], "
                     "[Count], [Correlation], [Flags]) VALUES (?, ?, ?, ?, 250, ?, ?)",
                     {foundation::DbValue(static_cast<std::int32_t>(m_signal)),
                      foundation::DbValue(static_cast<std::int32_t>(field)),
                      foundation::DbValue(static_cast<std::int32_t>(compared)), foundation::DbValue(lead),
                      foundation::DbValue(correlation), foundation::DbValue(flags)});
    }
    // Tests get the page from here rather than from the sheet, so that its grid model is under the
    // model contract check before they touch it.
    CFieldCorrelationAnalysisPage& Page()
    {
        auto& page = m_sheet->Add<CFieldCorrelationAnalysisPage>(FieldPageId::Correlation);
        testsupport::HoldToModelContract(page.Grid());
        return page;
    }
    long Id(const std::string& name) { return m_db.FindSeriesFieldId(m_series, name, true); }

    std::unique_ptr<HostSheet> m_sheet;
};

TEST_F(FieldCorrelationPage, ShowsTheAnalysisSortedByAbsoluteCorrelation)
{
    // The rows go in unsorted as 0.25, -0.75, 0.5 and 0.6, and must come out as High 0.75,
    // confidence 0.6, Low 0.5, Open 0.25. The last argument picks the wording: 1 gives "Change
    // in", 2 gives "%Change in" and 0 the bare field name.
    AddRow(m_signal, Id("Open"), 2, 0.25, 1);
    AddRow(m_signal, Id("High"), 1, -0.75, 2);
    AddRow(m_signal, Id("Low"), 0, 0.5);
    AddRow(0, 0, 95, 0.6);
    auto& page = Page();
    EXPECT_EQ(page.Description()->text().toStdString(),
              "Correlation to %change in this field 1 sample in advance over 01/04/2010 to 06/30/2010.");
    const auto& grid = page.Grid();
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.Text(0, 4), "%Change in AAA:High");
    EXPECT_EQ(grid.Text(1, 4), "Value needed for 95% confidence");
    EXPECT_EQ(grid.Text(1, 5), "") << "a confidence row has no lag";
    EXPECT_TRUE(grid.data(grid.index(1, 7), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(grid.Text(2, 4), "AAA:Low");
    EXPECT_EQ(grid.Text(3, 4), "Change in AAA:Open");
    EXPECT_EQ(grid.Text(3, 5), "2");
    EXPECT_EQ(page.Frame()->title().toStdString(), "Analyze correlations between this field and other fields.");
    EXPECT_EQ(page.CreateButton()->text().toStdString(), "Create a New Prediction from the Selected Fields...");
}

TEST_F(FieldCorrelationPage, ANewPredictionFromTheSelectedRowsIsMadeInTheWizard)
{
    // The create button opens a complete new-field wizard, so the core and prediction pages have
    // to be registered before it is pressed.
    dialogs::RegisterCoreFieldPages(m_pages);
    dialogs::RegisterPredictionFieldPages(m_pages);
    const long open = Id("Open"), low = Id("Low");
    AddRow(m_signal, open, 2, 0.25, 1);
    AddRow(m_signal, Id("High"), 1, -0.75, 2);
    AddRow(m_signal, low, 0, 0.5);
    AddRow(m_signal, 999999, 0, 0.1); // a compared field that no longer exists
    AddRow(0, 0, 95, 0.6);
    auto& page = Page();
    // Rows sorted by absolute value: High, confidence, Low, Open, the lost field.
    ASSERT_EQ(page.Grid().Text(2, 4), "AAA:Low");
    // Checking both names first ties the row numbers selected below to the fields they are meant
    // to pick.
    ASSERT_EQ(page.Grid().Text(3, 4), "Change in AAA:Open");
    QItemSelectionModel* selection = page.GridView()->selectionModel();
    // Select without Clear lets the three rows add up, and Rows extends each pick from one cell to
    // its whole row.
    for (int row : {2, 3, 4})
        selection->select(page.Grid().index(row, 3), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // The callback copies what it sees into these locals, because they are checked after the click
    // has returned and the wizard is finished.
    std::vector<std::pair<long, std::uint32_t>> prepared;
    std::vector<short> leads;
    std::uint32_t processing = 0;
    long predicted = 0;
    // Queued before the click, which shows the wizard and does not return until this callback has
    // dealt with it.
    m_runs.push_back([&](QDialog& shown) {
        auto* wizard = qobject_cast<dialogs::CNewFieldSheet*>(&shown);
        // A non-fatal check with a return of its own, since a fatal assertion returns nothing and
        // this lambda must return an int.
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(QDialog::Rejected);
        EXPECT_EQ(wizard->KindPreset(), dialogs::kWizardPrediction);
        CFieldEdit& edit = *wizard->GetFieldEdit();
        predicted = edit.GetCurrentOutput()->m_definitionFieldId;
        processing = edit.GetCurrentOutput()->m_definitionProcessingFlags;
        for (const auto& input : edit.GetInputs()) {
            prepared.emplace_back(input->m_sourceFieldId, input->m_processingFlags);
            leads.push_back(input->m_lead);
        }
        // Through the wizard's pages to its end.
        for (int step = 0; step < 6 && !dynamic_cast<dialogs::CNewFieldPredictionEndPage*>(wizard->ActivePage());
             ++step) {
            // The training page may turn up at any step, so each pass looks for it and clears its
            // view-model box before moving on.
            if (auto* training = dynamic_cast<dialogs::CNewFieldPredictionTrainingPage*>(wizard->ActivePage()))
                training->PageControls().viewModel->setChecked(false);
            // A refused Next leaves the same page active. The limit of six steps then ends the
            // loop, and the check for the end page fails instead of the test hanging.
            EXPECT_TRUE(wizard->PressNext()) << ::testing::PrintToString(m_boxes.Titles());
        }
        auto* end = dynamic_cast<dialogs::CNewFieldPredictionEndPage*>(wizard->ActivePage());
        EXPECT_NE(end, nullptr);
        if (!end)
            return int(QDialog::Rejected);
        end->GetControls().names->setCurrentText("Sig Forecast");
        EXPECT_TRUE(wizard->PressFinish());
        return wizard->result();
    });
    m_boxes.QueueAnswer(Answer::Yes); // a series without trading settings: go on
    page.CreateButton()->click();

    EXPECT_EQ(predicted, m_signal) << "this field is predicted";
    // Only the low 16 bits are compared; whatever the upper bits hold is left open.
    EXPECT_EQ(processing & 0xFFFF, 0x1104u) << "percent change of a signal";
    // Both inputs carry 0x2000000. Low's row has flags 0 and adds nothing, while Open's row has
    // flag 1 and its input gains 2.
    EXPECT_EQ(prepared, (std::vector<std::pair<long, std::uint32_t>>{{low, 0x2000000u}, {open, 0x2000002u}}))
        << "one input per selected row, the lost field skipped";
    // A lag turns into a negative lead: Open's row with 2 becomes -2, and Low's 0 stays 0.
    EXPECT_EQ(leads, (std::vector<short>{0, -2}));
    const long created = m_db.FindFieldId("Sig Forecast", m_series, 0);
    ASSERT_NE(created, 0) << ::testing::PrintToString(m_boxes.Titles());
    EXPECT_EQ(m_boxes.Titles().back(), "Prediction Created");
    EXPECT_EQ(m_boxes.Boxes().back().text, "\"Sig Forecast\" has been created\nand is currently being trained.");
    CFieldEdit stored;
    // Loaded by the id found under the typed name, so this checks the saved prediction and not the
    // wizard's edit.
    ASSERT_TRUE(stored.Load(&m_db, created, 0, 0, 0));
    EXPECT_TRUE(stored.IsPrediction());
    EXPECT_EQ(stored.GetCurrentOutput()->m_definitionFieldId, m_signal);
    ASSERT_EQ(stored.GetInputs().size(), 2u);
    EXPECT_EQ(stored.GetInputs()[0]->m_sourceFieldId, low);
    EXPECT_EQ(stored.GetInputs()[1]->m_sourceFieldId, open);
}

TEST_F(FieldCorrelationPage, LongAnalysesShowOnlyTheirEnds)
{
    // 200 rows are exactly the 100 highest plus the 100 lowest, and the note is already shown at
    // that size. Dividing by 400.0 keeps the correlations distinct, from 0 to 0.4975; with whole
    // numbers each of them would be 0.
    for (int i = 0; i < 200; ++i)
        AddRow(m_signal, Id("Close"), i % 5, i / 400.0);
    auto& page = Page();
    EXPECT_NE(page.Frame()->title().toStdString().find("(Display of highest 100 and lowest 100 correlations.)"),
              std::string::npos);
}

TEST_F(FieldCorrelationPage, AStaleAnalysisOffersARerunAndADeletedOneLeavesTheSheet)
{
    // Set before the page is added, so its first load already meets a stale analysis.
    m_sheet->GetFieldEdit()->GetCurrentOutput()->m_correlation.flags |= CFieldCorrelationAnalysisPage::kStale;
    AddRow(m_signal, Id("Close"), 0, 0.5);
    auto& page = Page();
    EXPECT_EQ(page.DeleteButton()->text().toStdString(), "Rerun Analysis");
    // One correlation is stored but the grid has four rows, so for a stale analysis the row count
    // says nothing about the table.
    ASSERT_EQ(page.Grid().rowCount(), 4);
    EXPECT_EQ(page.Grid().Text(1, 3),
              "One or more of the correlation fields have changed or the previous analysis was cancelled.");

    m_sheet->GetFieldEdit()->GetCurrentOutput()->m_correlation.flags &= ~CFieldCorrelationAnalysisPage::kStale;
    // The flag was cleared on the edit behind the page's back; the refresh makes the shared button
    // change from rerun to delete.
    page.RefreshIfVisited();
    EXPECT_EQ(page.DeleteButton()->text().toStdString(), "Delete Analysis");
    m_boxes.QueueAnswer(Answer::No);
    page.DeleteButton()->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Correlation Data]"), 1) << "No keeps the analysis";
    // Each press asks again, so the second one needs an answer of its own.
    m_boxes.QueueAnswer(Answer::Yes);
    page.DeleteButton()->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Correlation Data]"), 0);
}

} // namespace
