// The signals page of the data-series sheet: rows by return with the buy-and-hold row, statuses,
// the primary and secondary buttons, the figure cache and the notices that reload it.

#include "DataDialogFixture.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataSignalsGrid.h"
#include "dialogs/data/series/DataSignalsPage.h"
#include "foundation/time/Period.h"
#include "support/LocaleText.h"
#include "support/ModelContract.h"

#include <QLabel>
#include <QPushButton>


namespace {

using dialogs::CDataDialog;
using dialogs::CDataSheet;
using dialogs::CDataSignalsModel;
using Notice = datatest::RecordingHost::Notice;
using foundation::DbValue;

// Opens the data dialog on its signals page over a test database and compares the grid's cell
// texts, the button states and the stored rows. Set-up imports a daily series and gives its "Date"
// field fixed figures, and the tests add signal fields and analysis rows before they build the
// dialog, because the page reads them as it opens. Later changes to the database reach the grid
// through a button, a reload or a field notice followed by ApplyPendingUpdates. Message boxes and
// option calls are recorded by the shared host, m_host.
constexpr short kSignalType = 40;

class DataSignalsTest : public datatest::DataDialogFixture {
protected:
    void SetUp() override
    {
        DataDialogFixture::SetUp();
        // The series comes in as the program brings it in: the import gives it its "Date" field,
        // whose stored analysis the buy-and-hold row reads.
        m_series = importSeries("abc.csv", "Date,Open,High,Low,Close,Volume\n01/02/2003,10,11,9,10.5,1200\n"
                                           "01/03/2003,10.5,11,10,10.75,1500\n01/06/2003,10.75,12,10.5,11.125,900\n");
        // A fatal failure in SetUp keeps the test body from running, so the tests may take
        // m_series and m_date as valid ids.
        ASSERT_GT(m_series, 0) << ::testing::PrintToString(messages());
        m_date = m_db.FindSeriesFieldId(m_series, "Date", true);
        ASSERT_GT(m_date, 0);
        // These figures make the buy-and-hold row read "Buy/Hold|5.0%|1.0|100.0%", a fixed mark
        // between the better and the worse signals of the tests.
        analysis(m_date, 0.05, 1, 1.0);
    }
    // The series of the file, imported as the program imports it.
    long importSeries(const std::string& name, const std::string& text)
    {
        return testsupport::PortfolioBuilder(m_db).ImportFile(writeFile(name, text));
    }
    // Adds a signal field and returns its id. A dataId of 0 stands for the series of the fixture;
    // another id puts the signal on a different series. No analysis row is written, so the signal
    // has no figures until analysis() is called for it.
    long signal(const std::string& name, short processing = 0, std::uint32_t origin = 0, long dataId = 0)
    {
        return portfoliorows::AddField(m_db, {.dataId = dataId ? dataId : m_series,
                                              .name = name,
                                              .origin = origin,
                                              .type = kSignalType,
                                              .processing = processing});
    }
    // Replaces the stored figures of a field. The overall figures are derived from the annual ones
    // so that a test can tell which were read: an annual gain of 0.05 is stored with a percent
    // gain of 0.15, and 10.26 annual trades with 41 trades, the cast cutting off 41.04.
    void analysis(long field, double annualGain, double annualTrades, double wins)
    {
        // The old row goes first, so a second call for the same field leaves one row and not two.
        m_db.Execute("DELETE FROM [Field Signal Analysis] WHERE [Field ID] = ?", {DbValue(field)});
        portfoliorows::Insert(m_db, "Field Signal Analysis",
                              {{"Field ID", DbValue(field)},
                               {"Annual Gain", DbValue(annualGain)},
                               {"Percent Gain", DbValue(annualGain * 3)},
                               {"Annual Trades", DbValue(annualTrades)},
                               {"Number Of Trades", DbValue(static_cast<long>(annualTrades * 4))},
                               {"Percent Wins", DbValue(wins)}});
    }
    // "name|return|trades|wins" per row, top to bottom.
    static std::vector<std::string> shown(dialogs::CDataSignalsGrid& grid)
    {
        std::vector<std::string> out;
        const CDataSignalsModel& model = grid.Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            std::string line = model.CellText(row, CDataSignalsModel::kNameColumn).toStdString();
            // Walks from the return column through the wins column, so it counts on the trades
            // column lying between them.
            for (int column = CDataSignalsModel::kReturnColumn; column <= CDataSignalsModel::kWinsColumn; ++column)
                line += "|" + model.CellText(row, column).toStdString();
            out.push_back(line);
        }
        return out;
    }
    dialogs::CDataSignalsPage& open(CDataDialog& dialog)
    {
        testsupport::HoldToModelContract(dialog.Sheet().SignalsPage()->Grid().Model());
        EXPECT_TRUE(dialog.Sheet().SetActivePage(dialog.Sheet().SignalsPage()));
        return *dialog.Sheet().SignalsPage();
    }
    // Finds a row by field id, which holds when a signal is renamed or the order changes. The
    // buy-and-hold row carries field id 0. The result is -1 when the field has no row, so callers
    // that index with it need the row to exist.
    int rowOf(dialogs::CDataSignalsGrid& grid, long field)
    {
        for (int row = 0; row < grid.Model().rowCount(); ++row)
            if (grid.Model().Rows()[static_cast<std::size_t>(row)].fieldId == field)
                return row;
        return -1;
    }

    // The imported series; signal() falls back to it when no series is given.
    long m_series = 0;
    // The "Date" field of that series, whose analysis row feeds the buy-and-hold row.
    long m_date = 0;
};

TEST_F(DataSignalsTest, RowsComeBestReturnFirstWithBuyHoldAndStatuses)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    const long slow = signal("Slow Cross");
    const long fast = signal("Fast Cross");
    signal("Fresh", 2);              // waiting for processing
    signal("Broken", 2, 0x10000000); // processing failed
    signal("Fixed Output", 0, 0x80); // never listed
    // A signal of another series, which must not appear among the rows of this one.
    signal("Elsewhere", 0, 0, addCloseSeries("XYZ", foundation::kPeriodDaily));
    signal("Never Analysed");
    // The two analysed signals lie on either side of the 5% of buy and hold: 12% must come above
    // it and -2% at the bottom. The 10.26 trades check the rounding to one decimal, 10.3.
    analysis(slow, 0.12, 4, 0.5);
    analysis(fast, -0.02, 10.26, 0.25);

    CDataDialog dialog(m_host, m_series, 0, CDataSheet::kSignalsPage, nullptr);
    dialogs::CDataSignalsPage& page = *dialog.Sheet().SignalsPage();
    ASSERT_EQ(dialog.Sheet().ActivePage(), &page) << "opened on its start page";
    // Rows without figures stand between the gains and the loss, as a return of zero would. Among
    // themselves they go by name: "Broken" precedes "Fresh" although it was added later. A failed
    // or waiting signal gets a star and its state after the name, while one never analysed shows
    // pending figures under its plain name.
    EXPECT_EQ(shown(page.Grid()), (std::vector<std::string>{
                                      "Slow Cross|12.0%|4.0|50.0%",
                                      "Buy/Hold|5.0%|1.0|100.0%",
                                      "* Broken <error>|<error>|<error>|<error>",
                                      "* Fresh <pending>|<pending>|<pending>|<pending>",
                                      "Never Analysed|<pending>|<pending>|<pending>",
                                      "Fast Cross|-2.0%|10.3|25.0%",
                                  }));
    // Row 1 is the buy-and-hold row, second after "Slow Cross".
    EXPECT_TRUE(page.Grid().Model().Rows()[1].bold);
    EXPECT_TRUE(page.Overview()->text().startsWith("Analysis for ")) << page.Overview()->text().toStdString();
    EXPECT_EQ(page.Grid().Model().headerData(CDataSignalsModel::kReturnColumn, Qt::Horizontal, Qt::DisplayRole),
              "Annualized\nReturn");
    // Nothing selected: nothing to open or set.
    EXPECT_FALSE(page.PrimaryButton()->isEnabled());
    EXPECT_FALSE(page.ModifyButton()->isEnabled());
    // Opening the page must not raise a message, even with a failed signal in the list.
    EXPECT_TRUE(titles().empty());
}

TEST_F(DataSignalsTest, IntradaySeriesShowOverallFiguresAndSeriesWithoutSignalsBuyHoldOnly)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    // Bars five minutes apart make the series intraday, which changes the headings and the gain
    // the page shows.
    const long intraday = importSeries("min.csv", "Date,Time,Close\n01/02/2003,09:30,10\n01/02/2003,09:35,11\n"
                                                  "01/02/2003,09:40,12\n01/02/2003,09:45,13\n");
    const long date = m_db.FindSeriesFieldId(intraday, "Date", true);
    ASSERT_GT(date, 0);
    // Stores a percent gain of 0.15 beside the annual 0.05, so the 15.0% expected below can come
    // only from the overall figure.
    analysis(date, 0.05, 1, 1.0);
    CDataDialog dialog(m_host, intraday, 0, CDataSheet::kSignalsPage, nullptr);
    dialogs::CDataSignalsGrid& grid = dialog.Sheet().SignalsPage()->Grid();
    EXPECT_EQ(grid.Model().headerData(CDataSignalsModel::kReturnColumn, Qt::Horizontal, Qt::DisplayRole),
              "Overall\nReturn");
    EXPECT_EQ(grid.Model().headerData(CDataSignalsModel::kTradesColumn, Qt::Horizontal, Qt::DisplayRole),
              "Overall\nTrades");
    // Percent gain instead of the annual one; one trade.
    EXPECT_EQ(shown(grid), (std::vector<std::string>{"Buy/Hold|15.0%|1.0|100.0%"}));
}

TEST_F(DataSignalsTest, AnImportedSeriesWithoutAnyAnalysisShowsTheBuyHoldItsBarsGive)
{
    // Nothing analysed yet: the page runs the buy-and-hold analysis on the series' "Date" field.
    const long fresh = importSeries("new.csv", "Date,Close\n01/02/2003,10\n01/03/2003,11\n01/06/2003,12\n"
                                               "01/07/2003,13\n01/08/2003,14\n");
    ASSERT_GT(fresh, 0);
    CDataDialog dialog(m_host, fresh, 0, CDataSheet::kSignalsPage, nullptr);
    const std::vector<std::string> rows = shown(dialog.Sheet().SignalsPage()->Grid());
    ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(rows);
    // A search limited to position 0 tests the prefix, so the row's name is fixed here but not the
    // figures worked out from the bars.
    EXPECT_EQ(rows[0].rfind("Buy/Hold|", 0), 0u) << rows[0];
    // The analysis is also stored: opening the page leaves one row for the "Date" field, which had
    // none.
    EXPECT_EQ(portfoliorows::ScalarLong(m_db, "SELECT COUNT(*) FROM [Field Signal Analysis]", "[Field ID] = ?",
                                        {DbValue(m_db.FindSeriesFieldId(fresh, "Date", true))}),
              1);
}

TEST_F(DataSignalsTest, ChangeRunsTheProgramsAnalysisOptionsAndReloadsOnlyAfterAChange)
{
    using Options = datatest::RecordingHost::SignalOptions;
    const long alpha = signal("Alpha");
    analysis(alpha, 0.12, 4, 0.5);
    // One pass for each outcome: no options to run, options run without a change, and options run
    // with a change.
    for (Options options : {Options::None, Options::Unchanged, Options::Changed}) {
        // The pass before left the field named "Beta". The name is put back before the dialog is
        // built, so that the page loads "Alpha" each time.
        m_db.Execute("UPDATE [Fields] SET [Name] = 'Alpha' WHERE [Field ID] = ?", {DbValue(alpha)});
        m_host.m_signalOptions = options;
        // The host outlives the passes; without clearing, the calls of an earlier pass would be
        // counted again.
        m_host.m_signalOptionCalls.clear();
        CDataDialog dialog(m_host, m_series, 0, CDataSheet::kSignalsPage, nullptr);
        dialogs::CDataSignalsPage& page = *dialog.Sheet().SignalsPage();
        EXPECT_EQ(page.ChangeButton()->isEnabled(), options != Options::None);
        // Renamed behind the page's back: only a reload shows it.
        m_db.Execute("UPDATE [Fields] SET [Name] = 'Beta' WHERE [Field ID] = ?", {DbValue(alpha)});
        // With Options::None the button is disabled, and click() on a disabled Qt button does
        // nothing, hence the empty call list expected below.
        page.ChangeButton()->click();
        const std::string name =
            page.Grid().Model().CellText(rowOf(page.Grid(), alpha), CDataSignalsModel::kNameColumn).toStdString();
        // "Alpha" after Unchanged shows that running the options is not enough to reload the grid.
        EXPECT_EQ(name, options == Options::Changed ? "Beta" : "Alpha");
        const std::vector<Notice> calls =
            options == Options::None ? std::vector<Notice>{} : std::vector<Notice>{{m_series, 0, 0}};
        EXPECT_EQ(m_host.m_signalOptionCalls, calls);
    }
}

TEST_F(DataSignalsTest, PrimaryAndSecondaryAreSetAndClearedButNeverOnOptimalSignals)
{
    const long a = signal("A");
    // The origin 0x100 is what sets this signal apart; it has figures like the other, so missing
    // figures cannot explain its disabled buttons.
    const long optimal = signal("Optimal", 0, 0x100);
    analysis(a, 0.3, 1, 1);
    analysis(optimal, 0.2, 1, 1);
    CDataDialog dialog(m_host, m_series, 0, CDataSheet::kSignalsPage, nullptr);
    dialogs::CDataSignalsPage& page = *dialog.Sheet().SignalsPage();
    dialogs::CDataSignalsGrid& grid = page.Grid();
    // Reads the stored value from the database, so the checks do not rest on what the page shows.
    // A value of 0 means that no primary is set.
    auto primaryOf = [&] {
        return portfoliorows::ScalarLong(m_db, "SELECT [Signal Primary] FROM [Data]", "[Data ID] = ?",
                                         {DbValue(m_series)});
    };

    grid.SelectRow(rowOf(grid, a));
    EXPECT_TRUE(page.PrimaryButton()->isEnabled());
    EXPECT_EQ(page.PrimaryButton()->text(), "Make Primary");
    page.PrimaryButton()->click();
    EXPECT_EQ(primaryOf(), a);
    // The row is looked up again after the click, because the grid has been refilled.
    EXPECT_EQ(grid.Model().Rows()[static_cast<std::size_t>(rowOf(grid, a))].icon, CDataSignalsModel::kPrimaryIcon);
    // The next click acts on the current row, so the test stops here if the refill lost it.
    ASSERT_EQ(grid.CurrentRow(), rowOf(grid, a)) << "the refill keeps the row selected";
    EXPECT_EQ(page.PrimaryButton()->text(), "Clear Primary");
    page.PrimaryButton()->click();
    EXPECT_EQ(primaryOf(), 0);

    grid.SelectRow(rowOf(grid, optimal));
    EXPECT_FALSE(page.PrimaryButton()->isEnabled());
    EXPECT_FALSE(page.SecondaryButton()->isEnabled());
    // Buy/Hold current with a secondary set: the button clears it.
    grid.SelectRow(rowOf(grid, a));
    page.SecondaryButton()->click();
    // Field id 0 selects the buy-and-hold row. It is no signal that could be made secondary, yet
    // the button stays enabled because there is one to clear.
    grid.SelectRow(rowOf(grid, 0));
    EXPECT_EQ(page.SecondaryButton()->text(), "Clear Secondary");
    EXPECT_TRUE(page.SecondaryButton()->isEnabled());
    page.SecondaryButton()->click();
    EXPECT_EQ(
        portfoliorows::ScalarLong(m_db, "SELECT [Signal Secondary] FROM [Data]", "[Data ID] = ?", {DbValue(m_series)}),
        0);
}

TEST_F(DataSignalsTest, FiguresStayCachedUntilANoticeAndDeletedFieldsLeaveAtTheNextUpdate)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    // A starts above B, at 30% against 20%, and drops to 1% later, so the first row tells which
    // figures the grid used.
    const long a = signal("A");
    const long b = signal("B");
    analysis(a, 0.3, 1, 1);
    analysis(b, 0.2, 1, 1);
    const long other = signal("Other", 0, 0, addCloseSeries("XYZ", foundation::kPeriodDaily));
    CDataDialog dialog(m_host, m_series, 0, CDataSheet::kSignalsPage, nullptr);
    dialogs::CDataSheet& sheet = dialog.Sheet();
    dialogs::CDataSignalsGrid& grid = sheet.SignalsPage()->Grid();
    ASSERT_EQ(shown(grid)[0], "A|30.0%|1.0|100.0%");

    // New figures are not read without a notice; 0x400 reads them again.
    analysis(a, 0.01, 1, 1);
    // The field of the notice belongs to another series, so the update must leave no reload
    // pending here.
    sheet.OnFieldChanged({.fieldId = other, .flags = database::kChangeAnalysisReady});
    sheet.ApplyPendingUpdates();
    EXPECT_FALSE(grid.IsReloadPending());
    // Refills the rows without a notice for A; its figures still come from the cache, so 30.0%
    // stays although 1% is stored.
    grid.LoadSignals(0, false);
    EXPECT_EQ(shown(grid)[0], "A|30.0%|1.0|100.0%");
    sheet.OnFieldChanged({.fieldId = a, .flags = database::kChangeAnalysisReady});
    sheet.ApplyPendingUpdates();
    // A has now been read again at 1% and falls behind B, which takes the first row.
    EXPECT_EQ(shown(grid)[0], "B|20.0%|1.0|100.0%");

    // A field deleted in the background: its row is gone after the update.
    m_db.Execute("DELETE FROM [Fields] WHERE [Field ID] = ?", {DbValue(b)});
    sheet.OnFieldChanged({.fieldId = b, .flags = database::kChangeFieldDeleted});
    // B is still the first row: the notice only queues the work, and ApplyPendingUpdates carries
    // it out.
    EXPECT_EQ(rowOf(grid, b), 0) << "nothing reloads before the update";
    sheet.ApplyPendingUpdates();
    EXPECT_EQ(rowOf(grid, b), -1);
    // The cached figures must go together with the row.
    EXPECT_FALSE(grid.IsCached(b));
}

} // namespace
