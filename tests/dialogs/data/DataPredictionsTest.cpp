// The predictions page of the data-series sheet: groups and sort orders of the grid, the buttons a
// selection enables, the remembered choices and the retrain questions.

#include "DataDialogFixture.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataPredictionsGrid.h"
#include "dialogs/data/series/DataPredictionsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "support/LocaleText.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using dialogs::CDataDialog;
using dialogs::CDataPredictionsGrid;
using dialogs::CDataSheet;
using foundation::DbValue;

// A program that offers the field sheets (the recording host keeps the user settings in memory).
class PredictionsHost : public datatest::RecordingHost {
public:
    using RecordingHost::RecordingHost;
    bool CanOpenFieldSheets() const override { return true; }
    void RunEditFieldSheet(QWidget*, long fieldId, long, long, int pageCode) override
    {
        m_edited.emplace_back(fieldId, pageCode);
    }

    std::vector<std::pair<long, int>> m_edited;
};

class DataPredictionsTest : public datatest::DataDialogFixture {
protected:
    void SetUp() override
    {
        DataDialogFixture::SetUp();
        m_series = addCloseSeries("ABC", foundation::kPeriodDaily);
    }
    long field(const std::string& name, short type = 30)
    {
        return testsupport::PortfolioBuilder(m_db).AddField({.name = name, .dataId = m_series, .type = type});
    }
    // A prediction of the desired field (0: none).
    long prediction(const std::string& name, long desired, short processing = 0, std::uint32_t origin = 0)
    {
        const long id = portfoliorows::AddField(m_db, {.dataId = m_series,
                                                       .name = name,
                                                       .origin = kOriginPrediction | kOriginHasInputs | origin,
                                                       .processing = processing,
                                                       .outputOrder = 1});
        if (desired)
            portfoliorows::AddInput(m_db, id, desired, 0, -1);
        return id;
    }
    void analysis(long fieldId, short subset, long samples, double error, double correlation, double direction,
                  short passes = 0)
    {
        portfoliorows::Insert(m_db, "Field Analysis",
                              {{"Field ID", DbValue(fieldId)},
                               {"Subset", DbValue(static_cast<long>(subset))},
                               {"Passes Completed", DbValue(static_cast<long>(passes))},
                               {"Samples:0", DbValue(samples)},
                               {"Error:0", DbValue(error)},
                               {"Correlation:0", DbValue(correlation)},
                               {"Correct Direction:0", DbValue(direction)}});
    }
    // "name|samples|error|correl|accuracy" per row; group headers in brackets.
    static std::vector<std::string> shown(const CDataPredictionsGrid& grid)
    {
        std::vector<std::string> out;
        for (int row = 0; row < static_cast<int>(grid.Rows().size()); ++row) {
            const bool header = grid.Rows()[static_cast<std::size_t>(row)].header;
            std::string line = grid.CellText(row, CDataPredictionsGrid::kNameColumn).toStdString();
            if (header) {
                out.push_back("[" + line + "]");
                continue;
            }
            for (int column = CDataPredictionsGrid::kSamplesColumn; column <= CDataPredictionsGrid::kAccuracyColumn;
                 ++column)
                line += "|" + grid.CellText(row, column).toStdString();
            out.push_back(line);
        }
        return out;
    }
    int rowOf(const CDataPredictionsGrid& grid, const std::string& name, bool header)
    {
        for (int row = 0; row < static_cast<int>(grid.Rows().size()); ++row)
            if (grid.Rows()[static_cast<std::size_t>(row)].header == header &&
                grid.CellText(row, CDataPredictionsGrid::kNameColumn).toStdString() == name)
                return row;
        return -1;
    }

    PredictionsHost m_programHost{m_db};
    long m_series = 0;
};

TEST_F(DataPredictionsTest, SeriesWithoutPredictionsShowsOneSpanningRow)
{
    field("Price"); // a raw field beside the series' own "Close", and no prediction
    CDataDialog dialog(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
    dialogs::CDataPredictionsPage* page = dialog.Sheet().PredictionsPage();
    ASSERT_EQ(dialog.Sheet().ActivePage(), page) << "start page 3 is the predictions page";
    const CDataPredictionsGrid& grid = page->Grid();
    ASSERT_EQ(grid.Rows().size(), 1u);
    EXPECT_EQ(grid.CellText(0, CDataPredictionsGrid::kNameColumn), "No predictions have been created.");
    EXPECT_EQ(grid.CellText(0, CDataPredictionsGrid::kKeyColumn), "0");
    EXPECT_EQ(grid.columnSpan(0, CDataPredictionsGrid::kNameColumn), 5);
    EXPECT_FALSE(page->ModifyButton()->isEnabled());
    EXPECT_EQ(page->AnalyzeList()->currentText(), "Accuracy Testing Set");
    EXPECT_EQ(page->GroupByList()->currentText(), "Desired Field");
}

TEST_F(DataPredictionsTest, GroupsByDesiredFieldAndSortsEachGroupByTheChosenColumn)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    const long zeta = field("Zeta");
    const long alpha = field("Alpha");
    const long a1 = prediction("A1", alpha);
    const long a2 = prediction("A2", alpha);
    prediction("A3", alpha); // never analysed
    prediction("A0", alpha); // never analysed either: after A3? no, by name
    const long z1 = prediction("Z1", zeta);
    const long lone = prediction("Lone", 0); // no desired field
    prediction("Busy", zeta, 2);             // waiting for processing
    prediction("Failed", zeta, 2, 0x10000000);
    analysis(a1, 2, 100, 0.5, 0.2, 0.60);
    analysis(a2, 2, 120, 0.3, 0.4, 0.70);
    analysis(z1, 2, 90, 0.1, 0.9, 0.55);
    analysis(lone, 2, 80, 0.2, 0.1, 0.50);
    analysis(a1, 0, 10, 0.05, 0.95, 0.99); // training set: not the testing set shown

    CDataDialog dialog(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
    CDataPredictionsGrid& grid = dialog.Sheet().PredictionsPage()->Grid();
    // Testing set, accuracy descending; rows without figures last, by name.
    EXPECT_EQ(shown(grid), (std::vector<std::string>{
                               "[Alpha]",
                               "A2|120|0.3000|0.4000|70.0%",
                               "A1|100|0.5000|0.2000|60.0%",
                               "A0|0|n/a|n/a|n/a",
                               "A3|0|n/a|n/a|n/a",
                               "[Predictions]",
                               "Lone|80|0.2000|0.1000|50.0%",
                               "[Zeta]",
                               "Z1|90|0.1000|0.9000|55.0%",
                               "* Busy <pending>|0|n/a|n/a|n/a",
                               "* Failed <error>|0|n/a|n/a|n/a",
                           }));
    EXPECT_EQ(grid.CellText(0, CDataPredictionsGrid::kErrorColumn), "Error");
    EXPECT_EQ(grid.CellText(0, CDataPredictionsGrid::kKeyColumn).toLong(), -alpha);

    // Double-clicking any group's "Error" header sorts every group ascending by error.
    grid.OnDoubleClick(rowOf(grid, "Zeta", true), CDataPredictionsGrid::kErrorColumn);
    EXPECT_EQ(grid.SortByCode(), CDataPredictionsGrid::kSortError);
    EXPECT_EQ(shown(grid)[1], "A2|120|0.3000|0.4000|70.0%");
    EXPECT_EQ(shown(grid)[2], "A1|100|0.5000|0.2000|60.0%") << "ascending error";

    // The training set's figures.
    dialog.Sheet().PredictionsPage()->Grid().SetAnalysisSubset(0);
    EXPECT_EQ(shown(grid)[1], "A1|10|0.0500|0.9500|99.0%");

    // No grouping: one group "Predictions" without its tooltip.
    grid.SetGroupBy(CDataPredictionsGrid::kNoGrouping);
    const auto rows = shown(grid);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.front() == '['; }), 1);
    EXPECT_EQ(rows.front(), "[Predictions]");
    EXPECT_TRUE(grid.Rows().front().toolTip.isEmpty());
}

TEST_F(DataPredictionsTest, DesiredTypeGroupsPutSignalsFirst)
{
    const long price = field("Price");
    const long signal = field("Entry", 40);
    prediction("Of Price", price); // read first
    prediction("Of Signal", signal);
    CDataDialog dialog(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
    CDataPredictionsGrid& grid = dialog.Sheet().PredictionsPage()->Grid();
    grid.SetGroupBy(CDataPredictionsGrid::kByDesiredType);
    EXPECT_EQ(shown(grid), (std::vector<std::string>{"[Signals]", "Of Signal|0|n/a|n/a|n/a", "[Non-Signals]",
                                                     "Of Price|0|n/a|n/a|n/a"}));
    EXPECT_EQ(grid.Rows().front().toolTip, "Desired Output: Signals");
}

TEST_F(DataPredictionsTest, SelectionEnablesButtonsAndAHeaderOpensItsDesiredField)
{
    const long price = field("Price");
    const long p = prediction("P", price);
    const long q = prediction("Q", price);
    CDataDialog dialog(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
    dialogs::CDataPredictionsPage& page = *dialog.Sheet().PredictionsPage();
    CDataPredictionsGrid& grid = page.Grid();

    grid.SelectRows({rowOf(grid, "Price", true)});
    EXPECT_TRUE(page.ModifyButton()->isEnabled());
    EXPECT_FALSE(page.AnalyzeButton()->isEnabled());
    EXPECT_FALSE(page.RetrainButton()->isEnabled());
    page.ModifyButton()->click();
    EXPECT_EQ(m_programHost.m_edited, (std::vector<std::pair<long, int>>{{price, 4}}));

    grid.SelectRows({rowOf(grid, "P", false), rowOf(grid, "Q", false)});
    EXPECT_FALSE(page.ModifyButton()->isEnabled());
    EXPECT_FALSE(page.AnalyzeButton()->isEnabled());
    EXPECT_TRUE(page.RetrainButton()->isEnabled());

    grid.SelectRows({rowOf(grid, "Q", false)});
    EXPECT_TRUE(page.AnalyzeButton()->isEnabled());
    page.AnalyzeButton()->click();
    // A double click on a prediction opens it on its analysis page too.
    grid.OnDoubleClick(rowOf(grid, "P", false), CDataPredictionsGrid::kNameColumn);
    EXPECT_EQ(m_programHost.m_edited, (std::vector<std::pair<long, int>>{{price, 4}, {q, 4}, {p, 4}}));

    // A refill keeps the selection.
    grid.LoadPredictions(0);
    bool header = true;
    EXPECT_EQ(grid.GetSelectedFieldIds(true, header), std::vector<long>{q});
    EXPECT_FALSE(header);
}

TEST_F(DataPredictionsTest, OnlyStoredSubsetsAreRememberedAndACustomRangeIsCaptioned)
{
    m_programHost.settings["Prediction Sort By"] = "2";
    m_programHost.settings["Prediction Group By"] = "2";
    {
        CDataDialog dialog(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
        dialogs::CDataPredictionsPage& page = *dialog.Sheet().PredictionsPage();
        EXPECT_EQ(page.GroupByList()->currentText(), "No Grouping");
        EXPECT_EQ(page.Grid().SortByCode(), 2);
        page.Grid().SetAnalysisSubset(6);
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(m_programHost.settings["Prediction Analysis"], "2");

        int asked = 0;
        page.SetRangeChooser([&](foundation::DateTime& start, foundation::DateTime& end) {
            ++asked;
            start = foundation::DateTime(0.0);
            end = foundation::DateTime(0.0);
            return true;
        });
        page.OnCustomRange();
        page.OnCustomRange(); // the caption item is replaced, not added twice
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(page.AnalyzeList()->count(), 6);
        EXPECT_EQ(page.AnalyzeList()->currentText(), "All Data");
        EXPECT_EQ(page.Grid().AnalysisSubset(), -2);

        page.Grid().SetAnalysisSubset(1);
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(m_programHost.settings["Prediction Analysis"], "1");
    }
    CDataDialog again(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
    EXPECT_EQ(again.Sheet().PredictionsPage()->AnalyzeList()->currentText(), "Cross Validation Set");
}

TEST_F(DataPredictionsTest, RetrainAsksWhetherAnythingChangedAndMarksTheFields)
{
    const long price = field("Price");
    const long fixed = prediction("Fixed", price);
    const long random = prediction("Random", price);
    auto training = [&](long id, long seed) {
        portfoliorows::Insert(m_db, "Field Training",
                              {{"Field ID", DbValue(id)}, {"Passes", DbValue(3L)}, {"Seed Training", DbValue(seed)}});
    };
    training(fixed, 42);
    training(random, 2147483647L);
    analysis(fixed, 0, 10, 0.1, 0.1, 0.5, 3);
    analysis(random, 0, 10, 0.1, 0.1, 0.5, 3);
    CDataDialog dialog(m_programHost, m_series, 0, CDataSheet::kPredictionsPage, nullptr);
    dialogs::CDataPredictionsPage& page = *dialog.Sheet().PredictionsPage();
    CDataPredictionsGrid& grid = page.Grid();

    m_programHost.boxes.QueueAnswer(dialogs::DialogServices::Answer::No);
    grid.SelectRows({rowOf(grid, "Fixed", false)});
    page.OnRetrain();
    m_programHost.boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    grid.SelectRows({rowOf(grid, "Random", false)});
    page.OnRetrain();
    EXPECT_EQ(m_programHost.boxes.Titles(), (std::vector<std::string>{"Retrain Unchanged?", "Retrain Fields?"}));
    EXPECT_NE(m_programHost.boxes.Boxes().front().text.find("Retrain \"Fixed\" now?"), std::string::npos);
    auto processing = [&](long id) {
        return portfoliorows::ScalarLong(m_db, "SELECT [Processing Type] FROM [Fields]", "[Field ID] = ?",
                                         {DbValue(id)});
    };
    EXPECT_EQ(processing(fixed), 0) << "No: nothing marked";
    EXPECT_EQ(processing(random), 2688);
    EXPECT_EQ(m_programHost.taskDetailsShown, 1);
}

} // namespace
