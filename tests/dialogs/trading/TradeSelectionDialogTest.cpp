// The "Define Trading Styles" list on a fixture portfolio: new styles per market type with their
// proposed names, copy, delete with the protected defaults refused, the market default, and the
// rows of the style tables after each change.

#include "dialogs/trading/TradeSelectionDialog.h"
#include "TradingTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "dialogs/trading/TradeSettingsPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dialogs::CTradeSelectionDialog;
using namespace tradingtest;

// Tests here find styles by the text shown in the list, so the "   <Default>" suffix and the
// placeholder row count as item text. The database is checked separately through the fixture's
// readers.
class TradeSelection : public TradingFixture {
protected:
    static std::vector<std::string> Items(const CTradeSelectionDialog& dialog)
    {
        std::vector<std::string> items;
        for (int row = 0; row < dialog.List()->count(); ++row)
            items.push_back(dialog.List()->item(row)->text().toStdString());
        return items;
    }
    // Names are given without the default marker. A name with no matching row is skipped silently,
    // so a misspelt one shows up only in the later expectations.
    static void Select(CTradeSelectionDialog& dialog, const std::vector<std::string>& names)
    {
        dialog.List()->clearSelection();
        for (int row = 0; row < dialog.List()->count(); ++row) {
            QListWidgetItem* item = dialog.List()->item(row);
            const std::string text = item->text().toStdString();
            for (const std::string& name : names)
                if (text == name || text == name + "   <Default>") {
                    item->setSelected(true);
                    // The explicit Select command adds this row to the selection. Without it,
                    // making a row current could drop the rows already selected, and a test of
                    // several styles would act on the last one alone.
                    dialog.List()->setCurrentItem(item, QItemSelectionModel::Select);
                }
        }
    }
};

TEST_F(TradeSelection, AddNewProposesTheMarketTypesNamesAndStoresEveryTable)
{
    // Each entry reads type:field name:offset as FieldEntries builds it, sorted by type and then
    // order, so "0:Open:1" is a type 0 row on Open with offset 1.
    const std::vector<std::string> expectedFields = {"0:Open:1", "1:Close:0", "2:Close:0", "3:Close:0",
                                                     "4:High:0", "5:Low:0",   "6:Open:0"};
    for (short market = kMarketStockEtf; market <= kHighestMarketType; ++market) {
        SCOPED_TRACE(MarketTypeName(market));
        CTradeSelectionDialog dialog(Context(), nullptr, market, 0);
        const std::string m = MarketTypeName(market);
        // Both names are added in one dialog and the order matters: the "My Next" name is expected
        // only once the plain "My" name is stored.
        for (const std::string& name : {"My " + m + " Trading Style", "My Next " + m + " Trading Style"}) {
            // The script has to be queued before the click, because the click runs the nested
            // sheet at once. With an empty queue the fixture's runModal returns Rejected and no
            // style would be stored.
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
    // Only the first row is compared here, since the loop leaves mutual funds out of the full
    // comparison. It differs from the other markets in using Close instead of Open, with the same
    // offset of 1.
    EXPECT_EQ(FieldEntries(StyleId("My Mutual Fund Trading Style")).front(), "0:Close:1")
        << "mutual funds trade at the next bar's close";
    EXPECT_EQ(ScalarLong("SELECT [Flags] FROM [Trading Styles] WHERE [Name] = ?",
                         {DbValue(std::string("My Mutual Fund Trading Style"))}) &
                  kTradeDirectionMask,
              kTradeLong);
}

TEST_F(TradeSelection, AMarketWithoutStylesOffersOnlyAddNew)
{
    CTradeSelectionDialog dialog(Context(), nullptr, kMarketIndexData, 0);
    // The placeholder is a real list row, so the result is one item rather than an empty list.
    EXPECT_EQ(Items(dialog), std::vector<std::string>{"No trading styles defined for market type."});
    EXPECT_FALSE(dialog.List()->isEnabled());
    for (QPushButton* button :
         {dialog.EditButton(), dialog.CopyButton(), dialog.DeleteButton(), dialog.DefaultButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(dialog.AddButton()->isEnabled());
    // A click on a disabled button does nothing, so the handlers are called directly. They must
    // cope by themselves with having no style to act on, without even opening a box.
    dialog.OnDelete();
    dialog.OnCopy();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TradeSelection, TheMarketTypeShownIsRememberedByDoneAndEscape)
{
    // The second pass depends on the first: Done stores Futures, the next dialog opens on Futures,
    // and Escape then stores Index Data. Swapping the passes would break the expected values.
    for (const bool escape : {false, true}) {
        // A market type of 0 leaves the choice to the dialog, which takes the remembered type, or
        // Stock/ETF while none has been stored.
        CTradeSelectionDialog dialog(Context(), nullptr, 0, 0);
        EXPECT_EQ(dialog.MarketType(), escape ? kMarketFutures : kMarketStockEtf) << "the last one shown";
        // The combo index is one below the stored market type: index 4 is saved as "5" and index 2
        // as "3".
        dialog.MarketCombo()->setCurrentIndex(escape ? 2 : 4); // Index Data, Futures
        EXPECT_EQ(Items(dialog), escape ? std::vector<std::string>{"No trading styles defined for market type."}
                                        : std::vector<std::string>{"Default Futures Trading Style   <Default>"});
        if (escape)
            dialog.reject();
        else
            dialog.OnOK();
        // Escape also ends in Accepted, so a caller can't tell it from Done by the result.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(m_db.GetSetting("Last Style Market Type", ""), escape ? "3" : "5");
    }
}

TEST_F(TradeSelection, CopyTakesTheFirstFreeNumberedNameAndNeverTheProtection)
{
    // Taking "Swing" and "Swing #3" leaves a gap at #2, which the first copy has to fill.
    AddStyle("Swing", kMarketStockEtf);
    const long swing3 = AddStyle("Swing #3", kMarketStockEtf);
    // The stored style is loaded, given one fitness entry and saved again, so that copying it
    // involves a row in the fitness table too.
    CUDBTradingStyleData withFitness;
    withFitness.m_tradingStyleId = static_cast<std::int32_t>(swing3);
    ASSERT_TRUE(m_db.LoadTradingStyle(withFitness, 0, 0, true));
    withFitness.AddFitnessEntry(5, 0.55, 2);
    ASSERT_TRUE(m_db.SaveTradingStyle(withFitness, false));
    // Five digits after the # are not treated as a copy number, so the copy gets its own suffix,
    // "Long #12345 #2", instead of a changed number.
    AddStyle("Long #12345", kMarketStockEtf);

    struct Case {
        std::string source;
        std::string copy;
    };
    // The cases build on each other. The first copy of "Swing #3" takes #2; the second finds #2
    // and #3 in use and takes #4.
    for (const Case& c :
         {Case{"Swing #3", "Swing #2"}, Case{"Swing #3", "Swing #4"}, Case{"Long #12345", "Long #12345 #2"},
          Case{"Default Stock/ETF Trading Style", "Default Stock/ETF Trading Style #2"}}) {
        SCOPED_TRACE(c.source);
        CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, StyleId(c.source));
        dialog.CopyButton()->click();
        const long copy = StyleId(c.copy);
        ASSERT_GT(copy, 0);
        // The exact match also shows that the copy carries no default marker, even when its source
        // is the market default.
        EXPECT_EQ(dialog.List()->currentItem()->text().toStdString(), c.copy);
        EXPECT_EQ(StyleFlags(copy) & kBookkeepingMask, 0);
        // Outside the bookkeeping bits the flags must equal the source's; the line above requires
        // the bookkeeping bits themselves to be clear.
        EXPECT_EQ(StyleFlags(copy) & ~kBookkeepingMask, StyleFlags(StyleId(c.source)) & ~kBookkeepingMask);
        EXPECT_EQ(FieldEntries(copy), FieldEntries(StyleId(c.source)));
        EXPECT_EQ(FitnessRows(copy), FitnessRows(StyleId(c.source)));
    }
    // The loop compares only copy with source, which would also pass at 0 and 0. This pins the
    // count to the one entry added above.
    EXPECT_EQ(FitnessRows(StyleId("Swing #2")), 1);
    EXPECT_NE(StyleFlags(StyleId("Default Stock/ETF Trading Style")) & kBuiltInDefaultStyle, 0)
        << "the original keeps its protection";
}

TEST_F(TradeSelection, DeleteRefusesProtectedAndUsedStylesAndAsksAboutTheRest)
{
    const long a = AddStyle("Alpha", kMarketStockEtf);
    const long b = AddStyle("Beta", kMarketStockEtf);
    const long used = AddStyle("Gamma", kMarketStockEtf);
    // This adds a usage row that points at Gamma, which is what makes the dialog count the style
    // as in use.
    UseForSignalOf("AAA", used);
    const long builtIn = StyleId("Default Stock/ETF Trading Style");
    const long builtInFields = FieldRows(builtIn);

    CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, 0);
    Select(dialog, {"Alpha", "Beta", "Gamma", "Default Stock/ETF Trading Style"});
    // Answers are consumed in the order the boxes appear: OK for each of the two refusals, then
    // Yes for the single question about Alpha and Beta.
    m_boxes.QueueAnswer(Answer::Ok);
    m_boxes.QueueAnswer(Answer::Ok);
    m_boxes.QueueAnswer(Answer::Yes);
    dialog.DeleteButton()->click();

    // This must be an ASSERT, because the checks below index boxes 0 to 2.
    ASSERT_EQ(m_boxes.Titles(),
              (std::vector<std::string>{"Trading Style Protected", "Trading Style in Use", "Delete Trading Style"}));
    EXPECT_NE(
        m_boxes.Boxes()[1].text.find("The \"Gamma\" trading style cannot be deleted.\n\nIt is currently being used by"),
        std::string::npos)
        << m_boxes.Boxes()[1].text;
    EXPECT_NE(m_boxes.Boxes()[1].text.find("AAA"), std::string::npos);
    // The message quotes the list text as shown, so the default marker appears inside the quoted
    // name.
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The \"Default Stock/ETF Trading Style   <Default>\" trading style cannot be "
                                       "deleted.\n\nIt is internally protected from deletion.");
    EXPECT_EQ(m_boxes.Boxes()[2].text, "Are you sure that you want to delete the remaining trading styles?");
    for (const long gone : {a, b}) {
        // The reader gives -1 when no row has the id, which sets a deleted style apart from one
        // whose flags are 0.
        EXPECT_EQ(StyleFlags(gone), -1);
        EXPECT_EQ(FieldRows(gone), 0);
        EXPECT_EQ(FitnessRows(gone), 0);
    }
    EXPECT_GT(StyleFlags(used), 0);
    EXPECT_EQ(FieldRows(builtIn), builtInFields);
    const auto items = Items(dialog);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Alpha") + std::count(items.begin(), items.end(), "Beta"), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Gamma"), 1);
}

TEST_F(TradeSelection, DeleteOfOneStyleNamesItAndNoKeepsIt)
{
    const long a = AddStyle("Alpha", kMarketStockEtf);
    CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, a);
    // No answer is queued, so the scripted box replies No and the style must survive with its
    // seven trading-field rows.
    dialog.DeleteButton()->click();
    ASSERT_EQ(m_boxes.Titles(), std::vector<std::string>{"Delete Trading Style"});
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Are you sure that you want to delete the \"Alpha\" trading style?");
    EXPECT_GT(StyleFlags(a), 0) << "answered No";
    EXPECT_EQ(FieldRows(a), 7);
}

TEST_F(TradeSelection, MakeDefaultMovesTheOneMarkOfTheMarket)
{
    const long a = AddStyle("Alpha", kMarketStockEtf);
    const long builtIn = StyleId("Default Stock/ETF Trading Style");
    CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, a);
    dialog.DefaultButton()->click();
    EXPECT_EQ(dialog.DefaultStyleId(), a);
    EXPECT_NE(StyleFlags(a) & kMarketDefaultStyle, 0);
    EXPECT_EQ(StyleFlags(builtIn) & kMarketDefaultStyle, 0);
    const auto items = Items(dialog);
    // Counting the suffix over the whole list catches an old default row whose text was not
    // refreshed, which the flag checks above would miss.
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const std::string& item) { return item.ends_with("   <Default>"); }),
              1);
    EXPECT_EQ(items.front(), "Alpha   <Default>");

    dialog.DefaultButton()->click(); // already the default: nothing changes
    EXPECT_NE(StyleFlags(a) & kMarketDefaultStyle, 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A new market default makes the signal analysis of a series that follows it analyse again: its
// primary output is given the work, which computes every output; no other output is left with
// work that no task will ever take (the task manager hands over primary outputs only).
TEST_F(TradeSelection, MakeDefaultGivesASignalAnalysisItsWorkOnItsPrimaryOutput)
{
    const long series = AddSeries("SIGA");
    const long primary = AddField(series, 0, "Analysis",
                                  kOriginSignalAnalysis | kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long second = AddField(series, 0, "Analysis Trades", kOriginSignalAnalysis | kOriginFunction);
    const long a = AddStyle("Alpha", kMarketStockEtf);
    CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, a);
    dialog.DefaultButton()->click();
    // If the default had not moved, the pending values below would say nothing about the change,
    // so the test stops here.
    ASSERT_EQ(dialog.DefaultStyleId(), a);
    const auto pending = [&](long field) {
        return ScalarLong("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(field)});
    };
    EXPECT_EQ(pending(primary), kProcessRecalculate) << "the analysis runs again";
    EXPECT_EQ(pending(second), 0) << "its second output waits for nothing of its own";
}

TEST_F(TradeSelection, AFailedCopyWritesNothingAndSaysSo)
{
    AddStyle("Swing", kMarketStockEtf);
    const long before = Count("Trading Styles");
    // Removing the fitness table makes the copy fail partway, so the style count shows whether the
    // rows already written were undone.
    m_db.Execute("DROP TABLE [Trading Fitness]");
    CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, StyleId("Swing"));
    dialog.CopyButton()->click();
    EXPECT_EQ(Count("Trading Styles"), before) << "the style row of the failed copy is given back";
    EXPECT_EQ(StylesNamed("Swing #2"), 0);
    ASSERT_FALSE(m_boxes.Titles().empty());
    // Only the last box is checked, which leaves room for other boxes before it.
    EXPECT_EQ(m_boxes.Titles().back(), "Trading Style Not Copied");
}

TEST_F(TradeSelection, TheVideoButtonOpensItsTopic)
{
    CTradeSelectionDialog dialog(Context(), nullptr, kMarketStockEtf, 0);
    // The button is looked up by its Qt object name, so renaming the object makes findChild return
    // null here.
    dialog.findChild<QPushButton*>("video")->click();
    EXPECT_EQ(m_help, std::vector<std::string>{"DefineStyles"});
}

} // namespace
