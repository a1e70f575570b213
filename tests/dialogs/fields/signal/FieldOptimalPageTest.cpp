// The optimal-signal page: an optimal signal made through the wizard page is saved with its
// look-ahead, profit and drawdown; bad values keep the page; futures in ticks take whole units;
// switching the target units starts from that unit's defaults.

#include "SignalPageFixture.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "dialogs/fields/signal/FieldOptimalPage.h"
#include "foundation/numeric/MissingValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

using dialogs::CFieldOptimalPage;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Opens the optimal-signal page in a wizard on a new field and checks how typed numbers reach the
// field's output. OnKillActive is the gate: it returns false when a value is refused and true once
// the output holds the values. The unit, points or ticks, follows the trading settings of the
// series, so a test that changes them does so before Open.
class FieldOptimalPage : public signaltest::SignalPageTest {
protected:
    CFieldOptimalPage& Open()
    {
        m_sheet = std::make_unique<HostSheet>(true, Fields(), 0, m_series, 0);
        return m_sheet->Add<CFieldOptimalPage>(FieldPageId::Optimal);
    }
    CFieldEdit& Edit() { return *m_sheet->GetFieldEdit(); }

    std::unique_ptr<HostSheet> m_sheet;
};

TEST_F(FieldOptimalPage, AnOptimalSignalIsMadeWithItsParameters)
{
    CFieldOptimalPage& page = Open();
    EXPECT_EQ(page.Title().toStdString(), "Generate an Optimal Signal for AAA: Signal Parameters");
    ASSERT_TRUE(Edit().GetCurrentOutput()->IsOptimalSignal());
    EXPECT_EQ(page.ProfitEdit()->text().toStdString(), "5");
    EXPECT_EQ(page.Step(), 1.0) << "daily data step by whole percents";
    EXPECT_EQ(page.UnitName(), "points");

    page.ProfitEdit()->setText("3");
    page.BarsEdit()->setText("15");
    page.DrawdownBox()->click(); // off: no drawdown limit
    ASSERT_TRUE(page.OnKillActive());
    const CFieldOutputEdit& output = *Edit().GetCurrentOutput();
    EXPECT_EQ(output.m_optimalMinimumProfit, 3.0);
    EXPECT_EQ(output.m_optimalLeadSize, 15);
    // No limit is stored as the missing value and not as 0, because 0 is a drawdown the entry
    // itself can hold.
    EXPECT_TRUE(foundation::IsMissing(output.m_optimalMaximumDrawdown));
    // New signal parameters make existing results out of date, so the edit has to ask for
    // reprocessing.
    EXPECT_EQ(Edit().m_changeLevel, kChangeReprocess);

    Edit().m_saveRequested = true;
    ASSERT_TRUE(Edit().Save(0, 3, nullptr)) << Edit().m_errorText;
    CFieldEdit stored;
    ASSERT_TRUE(stored.Load(nullptr, Edit().GetPrimaryOutputFieldID(false), 0, 0, 0));
    ASSERT_TRUE(stored.GetCurrentOutput()->IsOptimalSignal());
    EXPECT_EQ(stored.GetCurrentOutput()->m_optimalMinimumProfit, 3.0);
    EXPECT_EQ(stored.GetCurrentOutput()->m_optimalLeadSize, 15);

    // Shown again, an unset drawdown leaves the box unchecked.
    HostSheet sheet(false, Fields(), Edit().GetPrimaryOutputFieldID(false), 0, 0);
    // A second sheet on the saved field fills the page from storage, so what it shows cannot be
    // left over from the typing above.
    auto& again = sheet.Add<CFieldOptimalPage>(FieldPageId::Optimal);
    EXPECT_FALSE(again.DrawdownBox()->isChecked());
    EXPECT_EQ(again.BarsEdit()->text().toStdString(), "15");
}

TEST_F(FieldOptimalPage, BadValuesKeepThePage)
{
    CFieldOptimalPage& page = Open();
    // Each pair has one bad value beside a good one: profit -1 with 10 bars, then profit 5 with 0
    // bars. Either refusal therefore has a single cause.
    for (const auto& [profit, bars] : std::vector<std::pair<const char*, const char*>>{{"-1", "10"}, {"5", "0"}}) {
        page.ProfitEdit()->setText(profit);
        page.BarsEdit()->setText(bars);
        EXPECT_FALSE(page.OnKillActive()) << profit << " " << bars;
    }
    EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Incorrect Values", "Incorrect Values"}));

    page.DrawdownEdit()->setText("0");
    // A full step down from 0 would give a negative drawdown, so the button has to stop at the
    // floor.
    page.DrawdownDown()->click();
    EXPECT_EQ(page.DrawdownEdit()->text().toStdString(), "0") << "the drawdown does not go below 0";
}

TEST_F(FieldOptimalPage, FuturesInTicksTakeWholeUnitsAndUnitsResetTheDefaults)
{
    CUDBDataTradingData settings;
    settings.m_marketType = kMarketFutures;
    settings.m_minPriceMovement = 0.25;
    settings.m_bidAskSpread = 1.0;
    // Stored before the page opens; the futures market is what makes it count in ticks.
    EXPECT_TRUE(m_db.SetSeriesDataTrading(m_series, settings, true));
    CFieldOptimalPage& page = Open();
    EXPECT_EQ(page.UnitName(), "ticks");
    // A marker value: if the switch of units kept the typed number, 9 would still be there.
    page.ProfitEdit()->setText("9");
    page.UnitsCombo()->setCurrentIndex(1);
    // The test runs the handler itself after moving the combo and does not count on the index
    // change to trigger it.
    page.OnTargetUnitsChange();
    EXPECT_EQ(page.ProfitUnit()->text().toStdString(), "ticks");
    // The futures style charges commission per unit: the default target covers both commissions.
    const double movement = Edit().GetMinimumProfitableMove();
    // Also makes sure that the 3 typed further down is less than the smallest profitable move.
    ASSERT_GT(movement, 5.0);
    EXPECT_EQ(page.ProfitEdit()->text().toDouble(), movement + 5.0) << "the defaults of the new unit";
    EXPECT_TRUE(Edit().GetCurrentOutput()->m_optimalType & 0x100);

    page.ProfitEdit()->setText("2.5");
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(m_boxes.Boxes().back().text, "Futures and FOREX trading do not support partial units.");
    page.ProfitEdit()->setText("3");
    // A whole number passes the unit rule and meets the next one, profitability. No answer was
    // queued for this question, and it counts as declined.
    EXPECT_FALSE(page.OnKillActive()) << "declined: 3 ticks do not cover the commissions";
    EXPECT_EQ(m_boxes.Titles().back(), "Minimum Units May Not Produce Profit");
    // One unit above the smallest profitable move passes both rules, so the page can be left
    // without a question.
    page.ProfitEdit()->setText(QString::number(movement + 1.0));
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(Edit().GetCurrentOutput()->m_optimalMinimumProfit, movement + 1.0);
}

} // namespace
