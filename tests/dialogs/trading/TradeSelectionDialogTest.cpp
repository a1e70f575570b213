// The "Define Trading Styles" list on a fixture portfolio: new styles per market type with their
// proposed names, copy, delete with the protected defaults refused, the market default, and the
// rows of the style tables after each change.

#include "dialogs/trading/TradeSelectionDialog.h"
#include "TradingTestFixture.h"
#include "database/common/MarketType.h"
#include "dialogs/trading/TradeSettingsPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using dialogs::CTradeSelectionDialog;
using namespace tradingtest;

class TradeSelection : public TradingFixture {
protected:
    static std::vector<std::string> Items(const CTradeSelectionDialog& dialog)
    {
        std::vector<std::string> items;
        for (int row = 0; row < dialog.List()->count(); ++row)
            items.push_back(dialog.List()->item(row)->text().toStdString());
        return items;
    }
    static void Select(CTradeSelectionDialog& dialog, const std::vector<std::string>& names)
    {
        dialog.List()->clearSelection();
        for (int row = 0; row < dialog.List()->count(); ++row) {
            QListWidgetItem* item = dialog.List()->item(row);
            const std::string text = item->text().toStdString();
            for (const std::string& name : names)
                if (text == name || text == name + "   <Default>") {
                    item->setSelected(true);
                    dialog.List()->setCurrentItem(item, QItemSelectionModel::Select);
                }
        }
    }
};

TEST_F(TradeSelection, AddNewProposesTheMarketTypesNamesAndStoresEveryTable)
{
    const std::vector<std::string> expectedFields = {"0:Open:1", "1:Close:0", "2:Close:0", "3:Close:0",
                                                     "4:High:0", "5:Low:0",   "6:Open:0"};
    for (short market = kMarketStockEtf; market <= kHighestMarketType; ++market) {
        SCOPED_TRACE(MarketTypeName(market));
        CTradeSelectionDialog dialog(Context(), nullptr, market, 0);
        const std::string m = MarketTypeName(market);
        for (const std::string& name : {"My " + m + " Trading Style", "My Next " + m + " Trading Style"}) {
            QueueSheetOk();
            dialog.AddButton()->click();
            const long id = StyleId(name);
            ASSERT_GT(id, 0) << name << "; boxes: " << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().text);
            EXPECT_EQ(
                ScalarLong("SELECT [Market Type] FROM [Trading Styles] WHERE [Trading Style ID] = ?", {DbValue(id)}),
                market);
            EXPECT_EQ(ScalarLong("SELECT [Parent Field ID] FROM [Trading Styles] WHERE [Trading Style ID] = ?",
                                 {DbValue(id)}),
                      0);
            EXPECT_EQ(StyleFlags(id) & kBookkeepingMask, 0) << "a new style is neither protected nor a default";
            if (market != kMarketMutualFund) {
                EXPECT_EQ(FieldEntries(id), expectedFields);
            }
            EXPECT_EQ(dialog.List()->currentItem()->text().toStdString(), name) << "the new style is selected";
        }
    }
    EXPECT_EQ(FieldEntries(StyleId("My Mutual Fund Trading Style")).front(), "0:Close:1")
        << "mutual funds trade at the next bar's close";
    EXPECT_EQ(ScalarLong("SELECT [Flags] FROM [Trading Styles] WHERE [Name] = ?",
                         {DbValue(std::string("My Mutual Fund Trading Style"))}) &
                  kTradeDirectionMask,
              kTradeLong);
}

} // namespace
