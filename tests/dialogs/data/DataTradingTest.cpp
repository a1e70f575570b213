// The trading page of the data-series sheet: one value for pip and tick size, the spin steps, the
// pip worth text, and saving a new market type with its notice.

#include "DataDialogFixture.h"
#include "EntryWalk.h"
#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataTradingPage.h"
#include "support/LocaleText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using dialogs::CDataDialog;
using dialogs::CDataSheet;
using dialogs::CDataTradingPage;
using Notice = datatest::RecordingHost::Notice;

class DataTradingTest : public datatest::DataDialogFixture {
protected:
    CDataTradingPage& open(CDataDialog& dialog)
    {
        auto* page = static_cast<CDataTradingPage*>(dialog.Sheet().PageAt(CDataSheet::kTradingPage));
        EXPECT_EQ(dialog.Sheet().ActivePage(), page) << "opened on its start page";
        return *page;
    }
    static void choose(CDataTradingPage& page, int marketType)
    {
        const int index = page.MarketTypeList()->findData(marketType);
        ASSERT_GE(index, 0);
        page.MarketTypeList()->setCurrentIndex(index);
    }
    static void type(CDataTradingPage& page, CDataTradingPage::Value value, const char* text)
    {
        page.Edit(value)->setText(text);
        page.ReadControls();
    }
};

TEST_F(DataTradingTest, ForexPipSizeIsTheTickSizeAndSpinsStayInBounds)
{
    const long id = addCloseSeries("EURUSD", 0x20001);
    testsupport::PortfolioBuilder(m_db).AddField({.name = "Avg", .dataId = id, .origin = kOriginFunction});
    CDataDialog dialog(m_host, id, 0, CDataSheet::kTradingPage, nullptr);
    CDataTradingPage& page = open(dialog);
    EXPECT_EQ(page.MarketTypeList()->itemText(0), "Unknown") << "offered while no type is stored";
    choose(page, kMarketForexSpot);
    EXPECT_TRUE(page.ForexBox()->isEnabled());
    EXPECT_FALSE(page.FuturesBox()->isEnabled());

    // A pip size of 0 spun up counts as 1; the spread never goes below 0.
    type(page, CDataTradingPage::kPipSize, "0");
    page.StepValue(CDataTradingPage::kPipSize, true);
    EXPECT_EQ(page.Edit(CDataTradingPage::kPipSize)->text(), "10");
    type(page, CDataTradingPage::kPipSize, "0.0001");
    type(page, CDataTradingPage::kSpread, "0.5");
    page.StepValue(CDataTradingPage::kSpread, false);
    EXPECT_EQ(page.Edit(CDataTradingPage::kSpread)->text(), "0");
    EXPECT_DOUBLE_EQ(page.Working().m_minPriceMovement, 0.0001);
    type(page, CDataTradingPage::kSpread, "2");

    // My currency second: the worth of a pip without a rate, in the counter currency.
    page.LocalizationList()->setCurrentIndex(1);
    EXPECT_EQ(page.PipText()->text(), "= $10 Counter for 100000 Base lot");
    EXPECT_TRUE(page.ApplyButton()->isEnabled());
    EXPECT_FALSE(page.RecalculateButton()->isEnabled()) << "never while edits are pending";

    // Saved exactly as entered, then shown in the tick edit too.
    // The series' calculated field had no settings: the trading check offers to recalculate it, and
    // not the imported Close, which no trading setting computes.
    m_host.boxes.QueueAnswer(dialogs::DialogServices::Answer::No);
    page.ApplyButton()->click();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Recalculate Fields That Used Invalid Settings?"}));
    EXPECT_NE(m_host.boxes.Boxes()[0].text.find("Avg"), std::string::npos);
    EXPECT_EQ(m_host.boxes.Boxes()[0].text.find("Close"), std::string::npos) << m_host.boxes.Boxes()[0].text;
    CUDBDataTradingData stored;
    ASSERT_TRUE(m_db.GetDataTrading(stored, id, 0));
    EXPECT_EQ(stored.m_marketType, kMarketForexSpot);
    EXPECT_DOUBLE_EQ(stored.m_minPriceMovement, 0.0001);
    EXPECT_EQ(stored.m_flags & 1, 1);
    EXPECT_EQ(m_host.m_notices, (std::vector<Notice>{{id, 0, 0x200000}}));
    EXPECT_FALSE(page.ApplyButton()->isEnabled());
    ASSERT_TRUE(page.OnSetActive());
    EXPECT_EQ(page.Edit(CDataTradingPage::kTickSize)->text(), InLocale("0.0001"));
    EXPECT_EQ(page.MarketTypeList()->itemText(0), "Stock/ETF") << "no longer Unknown once a type is stored";
}

TEST_F(DataTradingTest, IncompleteSettingsAskBeforeSavingAndNoKeepsTheEdits)
{
    const long id = addCloseSeries("ES", 0x20001);
    CDataDialog dialog(m_host, id, 0, CDataSheet::kTradingPage, nullptr);
    CDataTradingPage& page = open(dialog);
    choose(page, kMarketFutures);
    type(page, CDataTradingPage::kTickSize, "0.25");
    m_host.boxes.QueueAnswer(dialogs::DialogServices::Answer::No);
    EXPECT_FALSE(page.SaveChanges());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Trading Settings Not Valid"}));
    EXPECT_TRUE(page.ApplyButton()->isEnabled());
    CUDBDataTradingData stored;
    (void)m_db.GetDataTrading(stored, id, 0);
    EXPECT_NE(stored.m_marketType, kMarketFutures);
    EXPECT_TRUE(m_host.m_notices.empty());
}

// The trading numbers of a series, found by walking the page for each market that takes them: what
// a double cannot hold, text, NaN and infinity are refused by name, and nothing is saved.
TEST_F(DataTradingTest, EveryTradingNumberRefusesWhatCannotBeStored)
{
    const long id = addCloseSeries("EURUSD", 0x20001);
    CDataDialog dialog(m_host, id, 0, CDataSheet::kTradingPage, nullptr);
    CDataTradingPage& page = open(dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    const auto snapshot = [this] { return entrywalk::Snapshot(m_db); };
    std::vector<std::string> walked;
    for (const int market : {kMarketForexSpot, kMarketFutures}) {
        choose(page, market);
        const std::vector<std::string> fields = entrywalk::ExpectRefusals(
            &page, m_host.boxes, [&page] { return page.SaveChanges(); }, snapshot);
        walked.insert(walked.end(), fields.begin(), fields.end());
    }
    dialog.hide(); // the focus leaves the page while it is whole
    EXPECT_EQ(walked, (std::vector<std::string>{"Pip Size", "Bid/Ask Spread", "Minimum Price Movement (Tick)",
                                                "Tick Value", "Initial Margin", "Maintenance Margin"}));
}

} // namespace
