// "Create Empty Data Series": what a new series is made of, the periodicities a source offers,
// the bar size, the streaming option and the refusals that keep the dialog open.

#include "DataDialogFixture.h"

#include "EntryWalk.h"

#include "database/common/MarketType.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/data/series/DataCreateDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using dialogs::CDataCreateDialog;
using foundation::DbValue;

// Returns the visible texts in list order, so comparing the result with a literal vector checks
// which entries exist and how they are ordered.
std::vector<std::string> Entries(const QComboBox* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->itemText(i).toStdString());
    return texts;
}

// Selects by visible text, as a user would. It has to return void because ASSERT_GE leaves the
// function with a plain return. That ends only this helper: after a missing entry the calling test
// goes on with the list's selection unchanged.
void Choose(QComboBox* list, const char* text)
{
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text;
    list->setCurrentIndex(index);
}

// Adds one group to the fresh portfolio and opens the dialog on it. GoogleTest builds a new
// fixture object for each test, so neither m_group nor the rows of one test reach the next.
class DataCreate : public datatest::DataDialogFixture {
protected:
    void SetUp() override
    {
        DataDialogFixture::SetUp();
        m_group = m_db.AddGroup("Manual", 1);
        // A fatal failure here makes GoogleTest skip the test body, so no dialog is opened on
        // group 0.
        ASSERT_NE(m_group, 0);
    }
    // The dialog gets no parent widget, so the returned pointer is its sole owner. The host is the
    // fixture's own, and every dialog a test opens therefore shares one record of boxes and
    // notices.
    std::unique_ptr<CDataCreateDialog> open() { return std::make_unique<CDataCreateDialog>(m_host, m_group, nullptr); }
    // The query result is text with a closing newline, such as "2\n". std::stol stops at the
    // newline and gives 2. The count covers the whole portfolio, not just m_group.
    long seriesCount() { return std::stol(rows("SELECT count(*) FROM [Data]")); }

    long m_group = 0;
};

TEST_F(DataCreate, CreatesTheSeriesWithItsSixRawFieldsTradingRowAndTableInTheGroup)
{
    auto dialog = open();
    dialog->TickerEdit()->setText("ACME");
    dialog->NameEdit()->setText("Acme Corp");
    Choose(dialog->MarketTypeList(), "Futures");
    Choose(dialog->ExchangeList(), "<none or not listed>");
    // Called directly, without exec(), so the test needs no event loop and can read the outcome
    // from result() and CreatedDataId().
    dialog->accept();

    const long id = dialog->CreatedDataId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(
        rows("SELECT [Ticker], [Name], [Period Flags], [Data Source ID], [Exchange ID], [Flags] & 255 FROM [Data] "
             "WHERE [Data ID] = " +
             std::to_string(id)),
        "ACME|Acme Corp|131073|0|0|0\n");
    // "Futures" is stored as market type 5. In the field query that follows, the left join keeps
    // the Date row although it has no format, and ifnull turns its missing format name into an
    // empty string. That is why its expected line ends in a bare separator.
    EXPECT_EQ(rows("SELECT [Market Type], [Field ID] FROM [Data Trading] WHERE [Data ID] = " + std::to_string(id)),
              "5|0\n");
    // Exactly the raw fields, in their order, prices and volume in their formats.
    EXPECT_EQ(rows("SELECT f.[Name], f.[Type], f.[Origin Flags], ifnull(d.[Name], '') FROM [Fields] f "
                   "LEFT JOIN [Formats] d ON d.[Format ID] = f.[Format ID] WHERE f.[Data ID] = " +
                   std::to_string(id) + " ORDER BY f.[Field ID]"),
              "Date|10|1|\nClose|30|1|Price\nHigh|30|1|Price\nLow|30|1|Price\nOpen|30|1|Price\nVolume|30|1|Integer\n");
    // The rows in [Fields] only describe the fields. The value table is opened separately to prove
    // that it has a column for each priced field and for the volume.
    CUDBSeriesTable table(&m_db, id, 0);
    for (const char* column : {"Close", "High", "Low", "Open", "Volume"})
        EXPECT_TRUE(table.HasField(column)) << column;
    // Expecting exactly 1 catches a missing membership row as well as a doubled one.
    EXPECT_EQ(rows("SELECT count(*) FROM [Data Groups] WHERE [Data ID] = " + std::to_string(id) +
                   " AND [Group ID] = " + std::to_string(m_group)),
              "1\n");
    // back() on an empty vector is undefined, so this check has to be fatal. Only the last notice
    // is compared, because opening the dialog may already have caused others.
    ASSERT_FALSE(m_host.m_notices.empty());
    EXPECT_EQ(m_host.m_notices.back(), (datatest::RecordingHost::Notice{id, 0, 1}));
    EXPECT_EQ(titles(), std::vector<std::string>{"Data Series Created"});
}

TEST_F(DataCreate, RefusalsKeepTheDialogOpenAndCreateNothing)
{
    // Both tickers exist beforehand but with different periods. A new series defaults to 0x20001,
    // so MSFT collides on ticker and period, while IBM, stored with 0x20007, shares only the
    // ticker and is accepted.
    addCloseSeries("MSFT", 0x20001);
    addCloseSeries("IBM", 0x20007);
    struct Case {
        const char* ticker;
        // When only one of ticker and name is filled in, it serves for both: ticker "IBM" gives
        // "IBM|IBM", and name "Acme" gives "Acme|Acme".
        const char* name;
        const char* title;  // the box shown, empty: created
        const char* stored; // ticker|name of the new row
    } cases[] = {
        {"MSFT", "", "Duplicate Ticker Name And Periodicity", ""},
        {"A,B", "", "Ticker Name Error", ""},
        {"ABC", "Quote \" Inc", "Data Name Error", ""},
        {"IBM", "", "Data Series Created", "IBM|IBM"}, // weekly IBM exists, daily is new
        {"", "Acme", "Data Series Created", "Acme|Acme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ticker) + "/" + c.name);
        // Counted anew for each case, since the accepted cases leave their series in the portfolio
        // for the ones after them.
        const long before = seriesCount();
        auto dialog = open();
        dialog->TickerEdit()->setText(c.ticker);
        dialog->NameEdit()->setText(c.name);
        // Cleared after the dialog is open and filled, so the titles compared below come from
        // accept() alone.
        m_host.boxes = {};
        dialog->accept();
        EXPECT_EQ(titles(), std::vector<std::string>{c.title});
        const bool created = std::string(c.stored) != "";
        // Rejected is also the result a QDialog starts with, so for a refusal this shows that
        // accept() did not finish the dialog.
        EXPECT_EQ(dialog->result(), created ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(seriesCount(), before + (created ? 1 : 0));
        if (created)
            EXPECT_EQ(rows("SELECT [Ticker], [Name] FROM [Data] WHERE [Data ID] = " +
                           std::to_string(dialog->CreatedDataId())),
                      std::string(c.stored) + "\n");
        else
            EXPECT_EQ(dialog->CreatedDataId(), 0);
    }
}

TEST_F(DataCreate, BothNamesEmptyDoesNothing)
{
    auto dialog = open();
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // Blanks alone count as empty, so the button must stay disabled.
    dialog->TickerEdit()->setText("   ");
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // Calling accept() directly goes past the disabled button. The method itself must therefore
    // turn empty names away, and do so without a box.
    dialog->accept();
    EXPECT_TRUE(titles().empty());
    EXPECT_EQ(dialog->CreatedDataId(), 0);
}

TEST_F(DataCreate, SourcesOfferTheirPeriodicitiesAndStreaming)
{
    auto dialog = open();
    // Source 1 never; the diagnostic-only sources not outside the diagnostic mode.
    EXPECT_EQ(Entries(dialog->SourceList()),
              (std::vector<std::string>{"Manual Entry or Files", "eSignal", "Interactive Brokers", "IQFeed", "Prophet",
                                        "Quotes Plus", "Yahoo Finance"}));
    EXPECT_EQ(Entries(dialog->PeriodicityList()), (std::vector<std::string>{"Intraday", "End-of-day"}));
    EXPECT_EQ(dialog->PeriodicityList()->currentText().toStdString(), "End-of-day");
    // The high part tells the kind of period and the low part its length: 0x20001 is 0x20000 plus
    // 1.
    EXPECT_EQ(dialog->Periodicity(), 0x20001);
    // The dialog is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the edit would appear if the dialog did.
    EXPECT_FALSE(dialog->BarSizeEdit()->isVisibleTo(dialog.get()));

    Choose(dialog->PeriodicityList(), "Intraday");
    EXPECT_TRUE(dialog->BarSizeEdit()->isVisibleTo(dialog.get()));
    // Intraday uses 0x10000 plus the bar size in minutes, which starts at 1.
    EXPECT_EQ(dialog->Periodicity(), 0x10001);
    EXPECT_TRUE(dialog->StreamingBox()->isHidden()) << "files do not stream";

    // Intraday stays chosen where the source offers it; it streams.
    Choose(dialog->SourceList(), "Interactive Brokers");
    EXPECT_EQ(Entries(dialog->PeriodicityList()), (std::vector<std::string>{"Intraday", "End-of-day"}));
    EXPECT_EQ(dialog->PeriodicityList()->currentText().toStdString(), "Intraday");
    EXPECT_FALSE(dialog->StreamingBox()->isHidden());

    // A source without intraday data falls back to its first periodicity.
    Choose(dialog->SourceList(), "Yahoo Finance");
    EXPECT_EQ(Entries(dialog->PeriodicityList()), (std::vector<std::string>{"End-of-day", "Weekly", "Monthly"}));
    EXPECT_EQ(dialog->Periodicity(), 0x20001);
    EXPECT_TRUE(dialog->StreamingBox()->isHidden());
    Choose(dialog->PeriodicityList(), "Monthly");
    // 0x2001E is 0x20000 plus 30, the length used for "Monthly".
    EXPECT_EQ(dialog->Periodicity(), 0x2001E);

    m_host.diagnostic = true;
    // A second dialog is opened once the flag is set. It gains "TC 2000", while "Solution Service"
    // stays out of the list even in this mode.
    auto diagnostic = open();
    EXPECT_GE(diagnostic->SourceList()->findText("TC 2000"), 0);
    EXPECT_LT(diagnostic->SourceList()->findText("Solution Service"), 0);
}

TEST_F(DataCreate, BarSizeIsKeptBetweenOneAndTwoHundredFortyMinutes)
{
    auto dialog = open();
    Choose(dialog->PeriodicityList(), "Intraday");
    // The steps run on one dialog and build on each other: the second row spins from the "500"
    // that the first row typed. Typing alone never rewrites the text, only the period is limited,
    // so "500" stays on show while Periodicity() gives 0x10000 + 240 = 0x100F0. Spinning up then
    // shows the limit, 240, and spinning down shows 239. Text that is no number counts as 1, and
    // spinning down from "0" shows 1.
    struct Step {
        const char* typed; // null: keep the edit's text
        int spin;          // +1 up, -1 down, 0 none
        const char* shown;
        int period;
    } steps[] = {
        {"500", 0, "500", 0x100F0}, {nullptr, +1, "240", 0x100F0}, {nullptr, -1, "239", 0x100EF},
        {"x", 0, "x", 0x10001},     {"0", -1, "1", 0x10001},       {"5", +1, "6", 0x10006},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shown);
        if (s.typed)
            dialog->BarSizeEdit()->setText(s.typed);
        if (s.spin)
            dialog->OnBarSizeSpin(s.spin > 0);
        EXPECT_EQ(dialog->BarSizeEdit()->text().toStdString(), s.shown);
        EXPECT_EQ(dialog->Periodicity(), s.period);
    }
}

// The bar size of an intraday series, walked as the user meets it: what its column cannot hold is
// refused by name at OK and no series is made.
TEST_F(DataCreate, TheBarSizeRefusesWhatItsColumnCannotHold)
{
    auto dialog = open();
    // The dialog must really be shown here, because the callback below takes a dialog that is no
    // longer visible as one that accepted its entries.
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    // Fills one of the two names, since accept() does nothing while both are empty and the bar
    // size would never be judged.
    dialog->NameEdit()->setText("Ticks");
    Choose(dialog->PeriodicityList(), "Intraday");
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        dialog.get(), m_host.boxes,
        [&dialog] {
            dialog->accept();
            return !dialog->isVisible();
        },
        [this] { return entrywalk::Snapshot(m_db); });
    EXPECT_EQ(walked, std::vector<std::string>{"Bar Size"});
}

TEST_F(DataCreate, AnIntradaySeriesOfAStreamingSourceIsIncludedInStreamingWhenTicked)
{
    for (bool ticked : {true, false}) {
        auto dialog = open();
        // The source comes before the periodicity, as in use: it decides which periodicities are
        // listed and whether streaming is offered.
        Choose(dialog->SourceList(), "Interactive Brokers");
        Choose(dialog->PeriodicityList(), "Intraday");
        dialog->BarSizeEdit()->setText("5");
        dialog->StreamingBox()->setChecked(ticked);
        // The two rounds share one portfolio and one period, so a repeated ticker would be refused
        // as a duplicate.
        dialog->TickerEdit()->setText(ticked ? "EURUSD" : "GBPUSD");
        dialog->accept();
        ASSERT_NE(dialog->CreatedDataId(), 0);
        // 65541 is 0x10005, intraday with 5-minute bars. The tick shows up as the value 1 in the
        // low byte of the flags.
        EXPECT_EQ(rows("SELECT [Period Flags], [Data Source ID], [Flags] & 255 FROM [Data] WHERE [Data ID] = " +
                       std::to_string(dialog->CreatedDataId())),
                  "65541|9|" + std::string(ticked ? "1" : "0") + "\n");
    }
}

TEST_F(DataCreate, TheSymbolLookUpNamesTheSeriesAndMayTellItsMarketType)
{
    m_host.symbols["ES"] = {"E-mini S&P 500", short(kMarketFutures)};
    m_host.symbols["XYZ"] = {"Xyz Holdings", short(kMarketUnknown)};
    auto dialog = open();
    dialog->TickerEdit()->setText("ES");
    // setText() moves no focus, so the handler for leaving the ticker edit is called by hand.
    dialog->OnTickerKillFocus();
    EXPECT_EQ(dialog->NameEdit()->text().toStdString(), "E-mini S&P 500");
    EXPECT_EQ(dialog->MarketTypeList()->currentText().toStdString(), "Futures");
    EXPECT_EQ(dialog->MarketType(), kMarketFutures);
    ASSERT_EQ(m_host.lookups.size(), 1u);
    EXPECT_EQ(m_host.lookups[0].second, kMarketUnknown) << "Stock/ETF lets the look-up decide";

    // A name already typed is kept; a type the list does not offer is not taken.
    dialog->TickerEdit()->setText("XYZ");
    dialog->OnTickerKillFocus();
    // The first look-up filled the name, which now counts as typed. The count staying at 1 shows
    // that no second look-up was made at all.
    EXPECT_EQ(m_host.lookups.size(), 1u);
    // A fresh dialog has an empty name again, so the look-up for XYZ does run. Its name is taken,
    // while its unknown market type leaves the list on "Stock/ETF".
    auto other = open();
    other->TickerEdit()->setText("XYZ");
    other->OnTickerKillFocus();
    EXPECT_EQ(other->NameEdit()->text().toStdString(), "Xyz Holdings");
    EXPECT_EQ(other->MarketType(), kMarketStockEtf);
    EXPECT_EQ(other->MarketTypeList()->currentText().toStdString(), "Stock/ETF");
}

TEST_F(DataCreate, AFailureHalfWayLeavesNothingBehindAndKeepsTheEntries)
{
    // Lets the creation run until the group membership is inserted and then aborts that statement.
    // Whatever was written for the series before that point has to be undone.
    m_db.Connection()->Exec("CREATE TRIGGER refuse_member BEFORE INSERT ON [Data Groups] "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The baselines are taken with the trigger already in place. The table count looks only at
    // type 'table', so creating or dropping the trigger does not change it.
    const long before = seriesCount();
    const std::string fields = rows("SELECT count(*) FROM [Fields]");
    const std::string tables = rows("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    auto dialog = open();
    m_host.m_notices.clear(); // the top group the dialog may add on opening
    dialog->TickerEdit()->setText("FAIL");
    dialog->accept();
    EXPECT_EQ(titles(), std::vector<std::string>{"Internal Error"});
    EXPECT_EQ(dialog->result(), QDialog::Rejected) << "stays open for another try";
    EXPECT_EQ(dialog->TickerEdit()->text().toStdString(), "FAIL");
    EXPECT_EQ(dialog->CreatedDataId(), 0);
    EXPECT_EQ(seriesCount(), before);
    EXPECT_EQ(rows("SELECT count(*) FROM [Fields]"), fields);
    EXPECT_EQ(rows("SELECT count(*) FROM [Data Trading]"), "0\n");
    // A value table left over from the failed attempt would raise this count even with all the
    // catalogue rows gone.
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), tables);
    EXPECT_TRUE(m_host.m_notices.empty());

    // Once the cause is gone the same entries create the series.
    m_db.Connection()->Exec("DROP TRIGGER refuse_member");
    // Drops the error box of the first attempt, so that the titles below belong to the retry,
    // which runs on the same dialog without retyping.
    m_host.boxes = {};
    dialog->accept();
    EXPECT_NE(dialog->CreatedDataId(), 0);
    EXPECT_EQ(titles(), std::vector<std::string>{"Data Series Created"});
}

} // namespace
