// The trading style page on a committee signal with a style of its own: what it shows of the
// style, what it writes back and when, the labels of optimised items and the control rules.

#include "SignalPageFixture.h"
#include "support/LocaleText.h"

#include "EntryWalk.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/fields/signal/FieldStylePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using dialogs::CFieldStylePage;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Places the trading style page on a new committee signal and checks what passes between its
// controls and the style held by the field edit. Open prepares the edit and the style before it
// adds the page, so the page loads known values. A click on a stop's check box changes the style's
// flags at once, while typed numbers are stored by OnKillActive, and not at all without the
// override. After a test changes the style directly, LoadStyleControls or UpdateStyleControls
// brings the page back in line.
class FieldStylePage : public signaltest::SignalPageTest {
protected:
    // A new committee signal on the series trading with its own copy of the stock style.
    CFieldStylePage& Open(bool custom, short marketType = kMarketStockEtf)
    {
        m_sheet = std::make_unique<HostSheet>(false, Fields(), 0, m_series, 0);
        CFieldEdit& edit = *m_sheet->GetFieldEdit();
        edit.ConvertToCommittee();
        edit.GetCurrentOutput()->m_type = CFieldOutputEdit::kTypeSignal;
        // The base style is chosen before a custom one is asked for, so that the copy starts from
        // it.
        edit.SetTradingStyleID(m_db.GetDefaultTradingStyleId(marketType, false, false));
        if (custom)
            edit.SetCustomTradingStyle(true);
        CUDBTradingStyleData& style = *edit.GetTradingStyle();
        // Negative on purpose: the page shows 0.5, and the tests can see whether the sign
        // survives.
        style.m_limit = -0.5;
        style.m_stop = 1.5;
        // Whatever stops the default style brings are cleared first, so that a trailing stop loss
        // is the only stop left and the control rules start from a known state.
        style.m_flags =
            (style.m_flags & ~(kStopLossMask | kStopLengthMask | kProfitStop)) | kLimitOrders | kTrailingStopLoss;
        style.m_stopLength = 1;
        return m_sheet->Add<CFieldStylePage>(FieldPageId::TradingStyle);
    }
    CUDBTradingStyleData& Style() { return *m_sheet->GetFieldEdit()->GetTradingStyle(); }

    std::unique_ptr<HostSheet> m_sheet;
};

TEST_F(FieldStylePage, ShowsAndStoresTheOverriddenSettings)
{
    CFieldStylePage& page = Open(true);
    // The decimal separator depends on the locale, so 0.5 is compared through InLocale; whole
    // numbers such as "1" need no such step.
    EXPECT_EQ(page.Limit().edit->text(), InLocale("0.5")) << "a limit slippage is shown by its size";
    EXPECT_EQ(page.Limit().check->text().toStdString(), "Limit Slippage:");
    EXPECT_EQ(page.StopLoss().check->text().toStdString(), "Loss Trail:");
    EXPECT_EQ(page.Limit().unit->text().toStdString(), "%");
    EXPECT_TRUE(page.ReenterCombo()->isEnabled()) << "the trailing stop loss counts as a stop";

    // The entry goes from 2 down to 1, and because the style held -0.5 it is stored as -1.
    page.Limit().edit->setText("2");
    page.Limit().down->click();      // 2 - 1
    page.StopLoss().down->click();   // 1.5 - 1 = 0.5, raised to 1
    page.StopLength().down->click(); // stays 1
    EXPECT_EQ(page.StopLoss().edit->text().toStdString(), "1");
    EXPECT_EQ(page.StopLength().edit->text().toStdString(), "1");
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(Style().m_limit, -1.0) << "the sign of a slippage is kept";
    EXPECT_EQ(Style().m_stop, 1.0);
    EXPECT_EQ(Style().m_flags & kStopLossMask, kTrailingStopLoss) << "a trail stays a trail";

    page.StopLoss().check->click(); // unchecked
    // The whole mask must be 0, so neither a plain nor a trailing stop loss is left. The flag
    // changes with the click, before the page is left.
    EXPECT_EQ(Style().m_flags & kStopLossMask, 0);
    EXPECT_FALSE(page.ReenterCombo()->isEnabled()) << "no stop left";
    // Taking profit is enough by itself to make re-entry meaningful, so the combo is enabled
    // again.
    page.TakeProfit().check->click();
    EXPECT_TRUE(page.ReenterCombo()->isEnabled());
    EXPECT_TRUE(Style().m_flags & kProfitStop);

    // Both combos are set by position: index 2 stands for short trades and index 3 for re-entry
    // after an exit. Reordering their items would change what is stored.
    page.TypesCombo()->setCurrentIndex(2);
    page.ReenterCombo()->setCurrentIndex(3);
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(Style().m_flags & kTradeDirectionMask, kTradeShort);
    EXPECT_EQ(Style().m_flags & kReentryMask, kReentryAfterExit);
}

// The overridden trading settings, walked with every offset turned on: what their columns cannot
// hold keeps the sheet open at OK, names the field and writes nothing.
TEST_F(FieldStylePage, EveryOverriddenNumberRefusesWhatItsColumnCannotHold)
{
    CFieldStylePage& page = Open(true);
    m_sheet->show();
    QApplication::setActiveWindow(m_sheet.get());
    ASSERT_TRUE(m_sheet->SetActivePage(&page));
    // Offsets that are off would not have their numbers put to the test, so each enabled box that
    // is still unchecked is clicked before the walk.
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        if (box->isEnabled() && !box->isChecked())
            box->click();
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &page, m_boxes,
        [this] {
            // Either sign counts as acceptance: the press reports success, or the sheet is no
            // longer visible.
            const bool closed = m_sheet->PressOk();
            return closed || !m_sheet->isVisible();
        },
        [this] { return entrywalk::Snapshot(m_db); });
    EXPECT_EQ(walked, (std::vector<std::string>{"Limit Entry", "Stop Loss", "Take Profit", "Stop Length"}));
}

TEST_F(FieldStylePage, WithoutTheOverrideNothingTypedReachesTheStyle)
{
    CFieldStylePage& page = Open(false);
    EXPECT_FALSE(page.OverrideBox()->isChecked());
    EXPECT_FALSE(page.Limit().check->isVisibleTo(&page));
    EXPECT_FALSE(page.IncludeBox()->isVisibleTo(&page));
    EXPECT_TRUE(page.BaseStyleCombo()->isEnabled());
    // The entry can still be filled from code, but leaving the page must keep the -0.5 that Open
    // put into the style.
    page.Limit().edit->setText("7");
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(Style().m_limit, -0.5);

    // Ticking the box gives the edit its custom style right away and locks the base style combo.
    page.OverrideBox()->click();
    EXPECT_TRUE(m_sheet->GetFieldEdit()->HasCustomTradingStyle());
    EXPECT_TRUE(page.Limit().check->isVisibleTo(&page));
    EXPECT_FALSE(page.BaseStyleCombo()->isEnabled());
    EXPECT_FALSE(page.ReoptimizeBox()->isVisibleTo(&page)) << "a new field is not reoptimised on save";
}

TEST_F(FieldStylePage, IncludingAStyleWithNothingToOptimiseOptimisesTheTradeTypes)
{
    CFieldStylePage& page = Open(true);
    Style().m_optimizationFlags = 0;
    // The flags were cleared after the page had loaded, so the controls have to be read from the
    // style again.
    page.LoadStyleControls();
    ASSERT_TRUE(page.IncludeBox()->isVisibleTo(&page));
    // Including a style with nothing to optimise would have no effect, so the page picks the trade
    // direction itself and tells the user.
    page.IncludeBox()->click();
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Optimization Settings Changed"});
    EXPECT_TRUE(Style().m_optimizationFlags & kOptDirection);
    EXPECT_EQ(page.TypesLabel()->text().toStdString(), "Types of Trades:") << "nothing is optimised yet";
    // The "@" mark needs two things: the item's optimisation flag, set above, and post-processing
    // on the edit, which is switched on here.
    m_sheet->GetFieldEdit()->m_postProcessingOn = true;
    page.UpdateStyleControls();
    EXPECT_EQ(page.TypesLabel()->text().toStdString(), "Types of Trades: @");
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_TRUE(m_sheet->GetFieldEdit()->GetCurrentOutput()->m_genetic.m_flags & 0x100);
}

TEST_F(FieldStylePage, OffsetsInPointsNameTheMarketsUnit)
{
    for (const auto& [market, unit] : std::vector<std::pair<short, std::string>>{
             {kMarketForexSpot, "pips"}, {kMarketFutures, "ticks"}, {kMarketStockEtf, "points"}}) {
        // Each round replaces the sheet, so the page has to be taken anew; a reference from the
        // previous market would no longer be valid.
        CFieldStylePage& page = Open(true, market);
        Style().m_flags |= kOffsetsInPoints;
        Style().m_marketType = market;
        // The style was changed after the page loaded, and the unit labels follow only when the
        // controls are updated.
        page.UpdateStyleControls();
        EXPECT_EQ(page.TakeProfit().unit->text().toStdString(), unit);
    }
}

} // namespace
