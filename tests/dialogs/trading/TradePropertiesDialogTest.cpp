// The "Modify Trading Style" sheet: what OK stores (or refuses, keeping the edits), the caller's
// record mode, and the rules of its five pages.

#include "BuildDir.h"
#include "EntryWalk.h"
#include "TradingTestFixture.h"
#include "database/common/MarketType.h"
#include "dialogs/trading/TradeFieldsDialog.h"
#include "dialogs/trading/TradeFieldsPage.h"
#include "dialogs/trading/TradeFitnessGrid.h"
#include "dialogs/trading/TradeFitnessGridDialog.h"
#include "dialogs/trading/TradeFitnessModel.h"
#include "dialogs/trading/TradeFitnessPage.h"
#include "dialogs/trading/TradeOptimizationPage.h"
#include "dialogs/trading/TradeSettingsPage.h"
#include "dialogs/trading/TradeStrategyPage.h"
#include "foundation/numeric/MissingValue.h"
#include "support/LocaleText.h"
#include "support/ModelContract.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace tradingtest;
using dialogs::CTradeFieldsPage;
using dialogs::CTradeFitnessPage;
using dialogs::CTradeOptimizationPage;
using dialogs::CTradeSettingsPage;
using dialogs::CTradeStrategyPage;
using dialogs::TradeFitnessModel;

class TradeSheet : public TradingFixture {
protected:
    static std::vector<std::string> Titles(const CTradePropertiesDialog& sheet)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.PageCount(); ++i)
            titles.push_back(sheet.Page(i)->Title().toStdString());
        return titles;
    }
    static std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }
    // Picks an item by its shown text. The assertion leaves only this helper, so after a missing
    // item the test goes on with the old choice and later checks may fail as well.
    static void Choose(QComboBox* combo, const QString& text)
    {
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        // Setting the index signals a change only if it differs from the current one, so choosing
        // the item already shown triggers nothing in the page.
        combo->setCurrentIndex(at);
    }
};

TEST_F(TradeSheet, ANewStyleOpensOnItsMarketDefaultsWithoutApply)
{
    // An id of 0 asks for a new style, which takes its name and values from the market type given
    // last.
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketFutures);
    EXPECT_EQ(Titles(sheet), (std::vector<std::string>{"General Settings", "Entry/Exit Strategy", "Signal Optimization",
                                                       "Strategy Optimization", "Analysis Fields"}));
    EXPECT_EQ(sheet.windowTitle().toStdString(), "Modify Trading Style: My Futures Trading Style");
    EXPECT_TRUE(sheet.ApplyButton()->isHidden());
    // The sheet has no Apply for the user, and calling it from code is refused as well.
    EXPECT_FALSE(sheet.PressApply());
    EXPECT_FALSE(sheet.HelpButton()->isHidden());
    sheet.HelpButton()->click();
    EXPECT_EQ(m_help, std::vector<std::string>{"TradingStyle"});
    const auto& c = sheet.SettingsPage()->GetControls();
    EXPECT_EQ(Text(c.tradingUnits), "Whole Contracts");
    EXPECT_EQ(Text(c.commissionType), "Fixed Price Per Contract");
    EXPECT_EQ(c.positionSize->Edit()->text(), "50");
}

TEST_F(TradeSheet, WithTheNineProposedNamesTakenANewStyleIsNamedNewTradingStyle)
{
    // Three prefixes times three qualifiers give the nine names, from "My FOREX Spot Trading
    // Style" to "My Additional New FOREX Spot Trading Style". All must be taken before the plain
    // fallback name is used.
    for (const char* prefix : {"My ", "My Other ", "My Additional "})
        for (const char* qualifier : {"", "Next ", "New "})
            AddStyle(std::string(prefix) + qualifier + "FOREX Spot Trading Style", kMarketForexSpot);
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketForexSpot);
    EXPECT_EQ(sheet.WorkingStyle().m_name, "New Trading Style");
}

TEST_F(TradeSheet, SwitchingMarketTypeReplacesOnlyWhatStillHoldsTheOldDefaults)
{
    struct Case {
        bool typeCommission;
        std::string commissionShown;
    };
    // The first pass leaves the commission alone and the second types 7, so only the first may
    // take over the futures commission.
    for (const Case& k : {Case{false, "Fixed Price Per Contract"}, Case{true, "Fixed Price Per Trade"}}) {
        CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketStockEtf);
        CTradeSettingsPage& page = *sheet.SettingsPage();
        const auto& c = page.GetControls();
        if (k.typeCommission)
            c.commission->Edit()->setText("7");
        // The new defaults arrive while the market type changes, so whatever the user typed has to
        // be in the edit before this line.
        Choose(c.marketType, "Futures");
        EXPECT_EQ(c.name->text().toStdString(), "My Futures Trading Style");
        EXPECT_EQ(Text(c.tradingUnits), "Whole Contracts");
        EXPECT_EQ(page.GetLotSize(), 1.0);
        EXPECT_EQ(Text(c.positionSizing), "Percent of Account");
        EXPECT_EQ(c.positionSize->Edit()->text(), "50");
        // An untouched commission becomes 10 per contract. With 7 typed, the type stays "Fixed
        // Price Per Trade" too, so amount and type are kept or replaced together.
        EXPECT_EQ(Text(c.commissionType), k.commissionShown);
        EXPECT_EQ(c.commission->Edit()->text(), k.typeCommission ? "7" : "10");
        EXPECT_TRUE(c.leverage->Edit()->isEnabled() == false);
        Choose(c.marketType, "FOREX Spot");
        EXPECT_TRUE(c.leverage->Edit()->isEnabled());
        // The name was never typed over, so it is still a proposed one and follows the market type
        // a second time.
        EXPECT_EQ(c.name->text().toStdString(), "My FOREX Spot Trading Style");
    }
}

TEST_F(TradeSheet, SettingsSpinsAndLotSizesFollowTheirRules)
{
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketStockEtf);
    CTradeSettingsPage& page = *sheet.SettingsPage();
    const auto& c = page.GetControls();
    c.positionSize->Edit()->setText("100");
    // The upper limit depends on the sizing choice: the same click stops at 100 for a percentage
    // but goes on to 101 for a fixed amount.
    c.positionSize->Up()->click();
    EXPECT_EQ(c.positionSize->Edit()->text(), "100") << "percent of account stops at 100";
    Choose(c.positionSizing, "Fixed Amount");
    c.positionSize->Up()->click();
    EXPECT_EQ(c.positionSize->Edit()->text(), "101");
    c.leverage->Edit()->setText("1");
    // Leverage has a lower limit of 1, so spinning down from there changes nothing.
    c.leverage->Down()->click();
    EXPECT_EQ(c.leverage->Edit()->text(), "1");

    Choose(c.tradingUnits, "Whole Lots");
    // The third commission type is worded after the trading unit, so its text changes with the
    // choice of lots.
    EXPECT_EQ(c.commissionType->itemText(2).toStdString(), "Fixed Price Per Lot");
    // A typed 500 is taken as it is, while 0 is no usable lot size and yields 100 instead.
    for (const auto& [typed, stored] : std::vector<std::pair<QString, double>>{{"500", 500.0}, {"0", 100.0}}) {
        c.lotSize->Edit()->setText(typed);
        EXPECT_EQ(page.GetLotSize(), stored) << typed.toStdString();
    }
}

// Each case opens the same stored style in a new sheet, makes one edit and presses OK. The titles
// of the boxes that appear say which rule refused, and an empty list means the style was stored.
TEST_F(TradeSheet, OkStoresAnEditedStyleAndRefusalsKeepTheSheetOpen)
{
    const long id = AddStyle("Alpha", kMarketStockEtf);
    AddStyle("Beta", kMarketStockEtf);
    struct Case {
        const char* name;
        std::function<void(CTradePropertiesDialog&)> edit;
        std::vector<std::string> titles; // the boxes; empty: stored
    };
    // The order matters: the case that succeeds renames "Alpha" and so has to be last, as each
    // refused case checks that one "Alpha" is still stored. The first case also shows that names
    // are compared without regard to case, since "beta" collides with "Beta".
    const std::vector<Case> cases = {
        {"name of another style",
         [](CTradePropertiesDialog& s) { s.SettingsPage()->GetControls().name->setText("beta"); },
         {"Trading Style Name In Use"}},
        {"empty name",
         [](CTradePropertiesDialog& s) { s.SettingsPage()->GetControls().name->setText("  "); },
         {"Trading Style Name Needed"}},
        {"no account for percent sizing",
         [](CTradePropertiesDialog& s) { s.SettingsPage()->GetControls().account->Edit()->setText("0"); },
         {"Account Size Needed"}},
        {"fixed amount above the account",
         [](CTradePropertiesDialog& s) {
             const auto& c = s.SettingsPage()->GetControls();
             c.positionSizing->setCurrentIndex(1);
             // The amount lies above the account size the style already has, which this case
             // leaves unchanged.
             c.positionSize->Edit()->setText("20000");
         },
         {"Account Size Too Small"}},
        {"criteria mode without criteria",
         [](CTradePropertiesDialog& s) {
             // The working style is changed directly here, without going through a control, and OK
             // still has to check it.
             s.WorkingStyle().m_fitnessFlags = 240;
             s.WorkingStyle().m_fitnessList.clear();
         },
         {"No Fitness Settings Selected"}},
        {"entry window ends after exit",
         [](CTradePropertiesDialog& s) {
             // The entry window runs from 0.4 to 0.6 and the exit is at 0.5, so entries would
             // still be allowed after the exit.
             s.WorkingStyle().m_enterStart = foundation::DateTime(0.4);
             s.WorkingStyle().m_enterEnd = foundation::DateTime(0.6);
             s.WorkingStyle().m_exitTime = foundation::DateTime(0.5);
         },
         {"Intraday Times Incorrect"}},
        {"renamed and recommissioned",
         [](CTradePropertiesDialog& s) {
             const auto& c = s.SettingsPage()->GetControls();
             c.name->setText("Alpha Prime");
             c.commission->Edit()->setText("7.5");
         },
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The recorded boxes add up over all cases, so only those from this position on belong to
        // the current one.
        const size_t before = m_boxes.Boxes().size();
        CTradePropertiesDialog sheet(Context(), nullptr, id, kMarketStockEtf);
        k.edit(sheet);
        const bool closed = sheet.PressOk();
        std::vector<std::string> titles;
        for (size_t i = before; i < m_boxes.Boxes().size(); ++i)
            titles.push_back(m_boxes.Boxes()[i].title);
        EXPECT_EQ(titles, k.titles);
        EXPECT_EQ(closed, k.titles.empty());
        if (!closed) {
            // A refusal brings up or keeps the settings page, also where the wrong value belongs
            // to another page.
            EXPECT_EQ(sheet.ActivePage(), sheet.SettingsPage());
            EXPECT_EQ(StylesNamed("Alpha"), 1) << "nothing stored";
        }
    }
    // The renamed style keeps its id, which shows that the row was updated and not added a second
    // time.
    EXPECT_EQ(StyleId("Alpha Prime"), id);
    // The scalar is read as a whole number, so the query multiplies by ten to keep the fraction:
    // 7.5 becomes 75.
    EXPECT_EQ(ScalarLong("SELECT [Commission Minimum] * 10 FROM [Trading Styles] WHERE [Trading Style ID] = ?",
                         {DbValue(id)}),
              75);
}

TEST_F(TradeSheet, ABuiltInDefaultIsNeverChangedButItsEditsBecomeANewStyle)
{
    const long builtIn = StyleId("Default Stock/ETF Trading Style");
    // The unchanged pass compares against this count, to show that OK without edits adds no style.
    const long before = Count("Trading Styles");
    {
        SCOPED_TRACE("unchanged");
        CTradePropertiesDialog sheet(Context(), nullptr, builtIn, kMarketStockEtf);
        EXPECT_TRUE(sheet.PressOk());
        EXPECT_TRUE(m_boxes.Boxes().empty());
        EXPECT_EQ(Count("Trading Styles"), before);
    }
    {
        SCOPED_TRACE("renamed");
        CTradePropertiesDialog sheet(Context(), nullptr, builtIn, kMarketStockEtf);
        sheet.SettingsPage()->GetControls().name->setText("Mine");
        // No answer is queued for this press, so the box comes back as cancelled and the sheet
        // stays open with the new name.
        EXPECT_FALSE(sheet.PressOk()) << "Cancel in the information box stays";
        EXPECT_EQ(StylesNamed("Mine"), 0);
        m_boxes.QueueAnswer(Answer::Ok);
        EXPECT_TRUE(sheet.PressOk());
        // The box appears at both attempts, which is why its title is listed twice.
        EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Keeping Original Default", "Keeping Original Default"}));
        const long mine = StyleId("Mine");
        EXPECT_NE(mine, builtIn);
        // The copy must not inherit the bookkeeping bits of the built-in style, or it would count
        // as a built-in default itself.
        EXPECT_EQ(StyleFlags(mine) & kBookkeepingMask, 0);
        EXPECT_EQ(StyleId("Default Stock/ETF Trading Style"), builtIn);
        EXPECT_NE(StyleFlags(builtIn) & kBuiltInDefaultStyle, 0);
        // The new style has its own field rows, one for each of the seven trading values, each of
        // which holds a single field by default.
        EXPECT_EQ(FieldRows(mine), 7);
    }
    {
        SCOPED_TRACE("changed under its own name, refused then accepted");
        // Refusal comes first because it stores nothing, so the second pass starts from the same
        // state and is offered the same new name. Each pass needs a new sheet with the edit made
        // again.
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            CTradePropertiesDialog sheet(Context(), nullptr, builtIn, kMarketStockEtf);
            sheet.SettingsPage()->GetControls().commission->Edit()->setText("3");
            m_boxes.QueueAnswer(answer);
            EXPECT_EQ(sheet.PressOk(), answer == Answer::Yes);
            EXPECT_EQ(m_boxes.Titles().back(), "Save Changes As Something Else?");
            EXPECT_NE(m_boxes.Boxes().back().text.find("\"My Stock/ETF Trading Style\""), std::string::npos);
        }
        EXPECT_GT(StyleId("My Stock/ETF Trading Style"), 0);
        // The built-in row still holds its commission of 10; the 3 went to the new style.
        EXPECT_EQ(ScalarLong("SELECT [Commission Minimum] FROM [Trading Styles] WHERE [Trading Style ID] = ?",
                             {DbValue(builtIn)}),
                  10);
    }
}

TEST_F(TradeSheet, AStyleInUseIsStoredOnlyWhenTheUserAgreesOrUnderANewName)
{
    const long used = AddStyle("Busy", kMarketStockEtf);
    // From here on a signal refers to the style, which locks its market type and makes OK ask
    // before changing it.
    UseForSignalOf("AAA", used);
    CTradePropertiesDialog sheet(Context(), nullptr, used, kMarketStockEtf);
    EXPECT_FALSE(sheet.SettingsPage()->GetControls().marketType->isEnabled()) << "fields use it";
    sheet.SettingsPage()->GetControls().commission->Edit()->setText("4");
    // The two answers are used in order: No to changing the style in use, then No to saving under
    // another name. Only both together keep the sheet open.
    m_boxes.QueueAnswer(Answer::No);
    m_boxes.QueueAnswer(Answer::No);
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Trading Style In Use", "Save Changes As Something Else?"}));
    EXPECT_EQ(sheet.SettingsPage()->GetControls().commission->Edit()->text(), "4") << "the edit is kept";
    // This time the second answer is Yes, so the edit goes to a copy and the style in use is left
    // as it was.
    m_boxes.QueueAnswer(Answer::No);
    m_boxes.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(sheet.PressOk());
    const long copy = StyleId("My Stock/ETF Trading Style");
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, used);
    EXPECT_EQ(
        ScalarLong("SELECT [Commission Minimum] FROM [Trading Styles] WHERE [Trading Style ID] = ?", {DbValue(copy)}),
        4);
    // The style that the signal uses keeps its 10, while the copy above holds the typed 4.
    EXPECT_EQ(
        ScalarLong("SELECT [Commission Minimum] FROM [Trading Styles] WHERE [Trading Style ID] = ?", {DbValue(used)}),
        10);
}

TEST_F(TradeSheet, AFailedSaveWritesNothingAndKeepsTheEdits)
{
    const long before = Count("Trading Styles");
    // Without this table the save fails partway, after other rows may have been written, so the
    // checks below show whether the whole save is undone as one.
    m_db.Execute("DROP TABLE [Trading Fitness]");
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketStockEtf);
    sheet.SettingsPage()->GetControls().name->setText("Keeper");
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(m_boxes.Titles().back(), "Trading Style Not Saved");
    EXPECT_EQ(Count("Trading Styles"), before) << "the style row is given back with the rest";
    // Field rows whose style does not exist would be leftovers of the failed save, so none may be
    // found.
    EXPECT_EQ(Count("Trading Fields", "[Trading Style ID] NOT IN (SELECT [Trading Style ID] FROM [Trading Styles])"),
              0);
    // The id must go back to 0, because any other value would make a second OK treat the style as
    // one already stored.
    EXPECT_EQ(sheet.WorkingStyle().m_tradingStyleId, 0) << "a retry adds the style once";
    EXPECT_EQ(sheet.SettingsPage()->GetControls().name->text(), "Keeper");
    // The sheet was never shown and so counts as hidden in any case; what decides here is that its
    // result is not Accepted.
    EXPECT_FALSE(sheet.isHidden() && sheet.result() == QDialog::Accepted);
}

// The caller's record is passed by pointer and edited in the sheet's own working copy. OK writes
// the copy back only if something changed, and nothing goes to the database.
TEST_F(TradeSheet, TheCallersRecordChangesOnlyWhenTheUserChangedSomething)
{
    CUDBTradingStyleData caller;
    caller.SetDefaultsForMarketType(kMarketStockEtf);
    caller.m_name = "Field Style";
    // The parent field id marks the style as belonging to a field, and that is what locks the name
    // edit.
    caller.m_parentFieldId = 77;
    // An analysis style has no use for the two optimization pages, so the sheet leaves them out
    // and shows three of the five.
    caller.m_flags |= kAnalysisStyle;
    {
        CTradePropertiesDialog sheet(Context(), nullptr, &caller, false);
        EXPECT_EQ(Titles(sheet),
                  (std::vector<std::string>{"General Settings", "Entry/Exit Strategy", "Analysis Fields"}));
        EXPECT_FALSE(sheet.SettingsPage()->GetControls().name->isEnabled()) << "a field's own style";
        EXPECT_TRUE(sheet.PressOk());
        EXPECT_FALSE(sheet.Changed());
    }
    // The flag is cleared between the two sheets, since the set of pages is settled when a sheet
    // is built.
    caller.m_flags &= ~kAnalysisStyle;
    {
        CTradePropertiesDialog sheet(Context(), nullptr, &caller, false);
        ASSERT_EQ(sheet.PageCount(), 5);
        sheet.SetActivePage(sheet.FitnessPage());
        sheet.SetActivePage(sheet.OptimizationPage());
        // Both optimization pages were opened, but the notice came only with the first.
        EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Optimization Settings Ignored"}) << "once per sheet";
        sheet.SetActivePage(sheet.SettingsPage());
        sheet.SettingsPage()->GetControls().account->Edit()->setText("25000");
        EXPECT_TRUE(sheet.PressOk());
        EXPECT_TRUE(sheet.Changed());
    }
    // The new account size arrived in the caller's record, while the name, which was not edited,
    // is the same as before.
    EXPECT_EQ(caller.m_investment, 25000.0);
    EXPECT_EQ(caller.m_name, "Field Style");
    EXPECT_EQ(Count("Trading Styles", "[Parent Field ID] = 77"), 0) << "the caller stores it";
}

TEST_F(TradeSheet, StrategyPageRoundTripsItsSettingsAndRefusesPartialTicks)
{
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketFutures);
    CUDBTradingStyleData& s = sheet.WorkingStyle();
    s.m_flags |= kLimitOrders | kOffsetsInPoints;
    // A limit is stored with a sign but shown without it: -0.3 appears as 0.3, and the choice in
    // the entry list stands for the minus.
    s.m_limit = -0.3;
    s.m_stop = foundation::kMissingValue;
    CTradeStrategyPage& page = *sheet.StrategyPage();
    ASSERT_TRUE(sheet.SetActivePage(&page));
    const auto& c = page.GetControls();
    EXPECT_EQ(Text(c.entryLimits), "Protect Entry against Slippage");
    EXPECT_EQ(c.limit->Edit()->text(), InLocale("0.3"));
    // A missing stop shows the default 5 in a disabled edit, so the user sees a proposal that is
    // not in force.
    EXPECT_EQ(c.stop->Edit()->text(), "5");
    EXPECT_FALSE(c.stop->Edit()->isEnabled());
    EXPECT_EQ(Text(c.expressAs), "Ticks");
    EXPECT_EQ(c.limitUnit->text(), "ticks");

    // Leaving the page is what validates and stores its values. In ticks the offset has to be a
    // whole number, so the switch is refused and the page stays.
    EXPECT_FALSE(sheet.SetActivePage(sheet.SettingsPage())) << "-0.3 ticks is a partial unit";
    EXPECT_EQ(m_boxes.Titles().back(), "Incorrect Values");
    c.limit->Edit()->setText("2");
    c.lossProtection->setCurrentIndex(2);
    c.stop->Edit()->setText("3");
    c.length->Edit()->setText("1");
    c.length->Down()->click();
    EXPECT_EQ(c.length->Edit()->text(), "1");
    // Clearing this box removes the entry times, and they are stored as not set instead of as some
    // time of day.
    c.limitTimes->setChecked(false);
    ASSERT_TRUE(sheet.SetActivePage(sheet.SettingsPage()));
    // The typed 2 gets its sign back on the way to the style, because the entry list still has the
    // same choice.
    EXPECT_EQ(s.m_limit, -2.0);
    EXPECT_EQ(s.m_flags & kStopLossMask, kTrailingStopLoss);
    EXPECT_EQ(s.m_stop, 3.0);
    EXPECT_FALSE(CUDBTradingStyleData::IsTimeSet(s.m_enterStart));

    c.expressAs->setCurrentIndex(0);
    sheet.SetActivePage(&page);
    c.expressAs->setCurrentIndex(0);
    // The whole-number rule belongs to ticks only, so 2.5 is accepted once offsets are expressed
    // in percent.
    c.stop->Edit()->setText("2.5");
    EXPECT_TRUE(sheet.SetActivePage(sheet.SettingsPage())) << "percent may be partial";
}

TEST_F(TradeSheet, FitnessGridEditsTheCriteriaList)
{
    CUDBTradingStyleData style;
    std::vector<std::string> warnings;
    // The model edits the style it is given in place and reports refused input through the
    // callback, so it can be tested without a sheet or message boxes.
    TradeFitnessModel model(style, [&](const std::string& w) { warnings.push_back(w); });
    testsupport::HoldToModelContract(model);
    const auto set = [&](int row, int column, const QString& text) {
        return model.setData(model.index(row, column), text, Qt::EditRole);
    };
    // A row gets an entry in the list only when an importance is chosen; until then there is
    // nowhere to keep a target.
    EXPECT_FALSE(set(5, TradeFitnessModel::kTarget, "55")) << "no entry yet: the target is read-only";
    // The importance is matched without regard to case. Row 5 is filled before row 0 on purpose,
    // to show that the list is sorted by type and not by the order of entry.
    EXPECT_TRUE(set(5, TradeFitnessModel::kImportance, "medium"));
    EXPECT_TRUE(set(0, TradeFitnessModel::kImportance, "High"));
    ASSERT_EQ(style.m_fitnessList.size(), 2u);
    EXPECT_EQ(style.m_fitnessList[0].m_type, 0) << "kept in order of type";
    struct Case {
        int row;
        QString typed;
        bool accepted;
        QString shown;
    };
    // The cases build on one another: after 55 is accepted for row 5, each refused entry must
    // leave "55%" showing. A negative target is accepted in row 0 but refused in row 5, so the
    // permitted range depends on the criterion.
    for (const Case& k : {Case{5, "55%", true, "55%"}, Case{5, "150", false, "55%"}, Case{0, "-5", true, "-5%"},
                          Case{5, "-1", false, "55%"}, Case{5, "abc", false, "55%"}}) {
        SCOPED_TRACE(k.typed.toStdString());
        EXPECT_EQ(set(k.row, TradeFitnessModel::kTarget, k.typed), k.accepted);
        EXPECT_EQ(model.data(model.index(k.row, TradeFitnessModel::kTarget), Qt::DisplayRole).toString(), k.shown);
    }
    // Targets are typed as percentages and stored as fractions, so 55% becomes 0.55. Row 5 is now
    // second in the list, behind row 0.
    EXPECT_DOUBLE_EQ(style.m_fitnessList[1].m_threshold, 0.55);
    EXPECT_DOUBLE_EQ(style.m_fitnessList[0].m_threshold, -0.05);
    EXPECT_EQ(warnings.front(), "The target value must be a positive number of 100 or less.");
    // Choosing "None" deletes the entry, and with it the target becomes read-only again.
    EXPECT_TRUE(set(5, TradeFitnessModel::kImportance, "None"));
    ASSERT_EQ(style.m_fitnessList.size(), 1u);
    EXPECT_FALSE(model.flags(model.index(5, TradeFitnessModel::kTarget)) & Qt::ItemIsEditable);
}

TEST_F(TradeSheet, FitnessPageShowsTheModeAndChecksItsRanges)
{
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketStockEtf);
    CUDBTradingStyleData& s = sheet.WorkingStyle();
    // The working style is prepared before the page is activated, because activation is when the
    // page fills its controls from it.
    s.m_fitnessFlags = 240;
    s.m_fitnessList.clear();
    // One bound is enough to count as a range: with only the maximum of 8 set, the box is checked
    // and the missing minimum is shown as its default 1.
    s.m_fitnessMin[1] = foundation::kMissingValue;
    s.m_fitnessMax[1] = 8;
    CTradeFitnessPage& page = *sheet.FitnessPage();
    ASSERT_TRUE(sheet.SetActivePage(&page));
    EXPECT_EQ(page.Mode()->currentText(), "Orvanta v2.1 fitness settings");
    EXPECT_FALSE(page.FitnessSettings()->isHidden());
    EXPECT_FALSE(page.RiskAdjust()->isEnabled());
    EXPECT_TRUE(page.GetRange(1).check->isChecked());
    EXPECT_EQ(page.GetRange(1).minimum->Edit()->text(), "1") << "the default minimum is shown";
    EXPECT_FALSE(page.GetRange(3).minimum->isEnabled());

    // The function stands in for the user while the dialog runs, so it has to be queued before the
    // click that opens it.
    m_runs.push_back([](QDialog& dialog) {
        auto& grid = dynamic_cast<dialogs::CTradeFitnessGridDialog&>(dialog);
        auto* model = grid.Grid()->Model();
        testsupport::HoldToModelContract(*model);
        model->setData(model->index(13, TradeFitnessModel::kImportance), "Low", Qt::EditRole);
        return static_cast<int>(QDialog::Rejected); // the grid's edits stay anyway
    });
    page.FitnessSettings()->click();
    // The grid works on the sheet's own criteria list, so the one entry is there even though the
    // dialog ended as rejected.
    ASSERT_EQ(s.m_fitnessList.size(), 1u);

    // A minimum of 30 above a maximum of 20 is refused on leaving the page, but only as long as
    // the range is checked.
    page.GetRange(0).minimum->Edit()->setText("30");
    page.GetRange(0).maximum->Edit()->setText("20");
    EXPECT_FALSE(sheet.SetActivePage(sheet.SettingsPage()));
    EXPECT_EQ(m_boxes.Titles().back(), "Value Incorrect");
    page.GetRange(0).check->setChecked(false);
    EXPECT_TRUE(sheet.SetActivePage(sheet.SettingsPage()));
    // Clearing the box stores the bound as missing, so the typed 30 is dropped instead of being
    // kept unused.
    EXPECT_TRUE(foundation::IsMissing(s.m_fitnessMin[0]));
    // The default that was only shown before is now a real value, since leaving the page stores
    // what the edits of a checked range hold.
    EXPECT_EQ(s.m_fitnessMin[1], 1.0);
    EXPECT_EQ(s.m_fitnessFlags, 240);
}

TEST_F(TradeSheet, FieldsPageOffersStandardChoicesAndKeepsAnEarlierCombination)
{
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketStockEtf);
    CTradeFieldsPage& page = *sheet.FieldsPage();
    ASSERT_TRUE(sheet.SetActivePage(&page));
    const std::vector<std::string> shown = {"Next Open",    "Current Close", "Current Close", "Current Close",
                                            "Current High", "Current Low",   "Current Open"};
    for (int i = 0; i < CTradeFieldsPage::kValues; ++i)
        EXPECT_EQ(Text(page.Combo(i)), shown[static_cast<size_t>(i)]) << i;
    EXPECT_FALSE(page.Combo(1)->isEnabled()) << "no entry limit";
    EXPECT_EQ(page.BenchmarkEdit()->text(), "<none selected>");

    // The dialog makes Close and High of the next bar the trading value.
    m_pickAnswers.push_back({m_priceFields[3], "Close"});
    m_pickAnswers.push_back({m_priceFields[1], "High"});
    m_runs.push_back([](QDialog& dialog) {
        auto& fields = dynamic_cast<dialogs::CTradeFieldsDialog&>(dialog);
        // The dialog opens with the fields currently chosen, so they are removed first to start
        // from an empty list.
        while (!fields.WorkingList().empty())
            fields.OnRemove();
        EXPECT_EQ(fields.List()->item(0)->text(), "No fields specified.");
        EXPECT_FALSE(fields.OkButton()->isEnabled());
        fields.OnAddNew();
        fields.OnAddNew();
        // The next-bar box covers the whole list, which is why "Next" stands once in front of both
        // fields.
        fields.NextBar()->setChecked(true);
        fields.accept();
        return fields.result();
    });
    Choose(page.Combo(0), "Select Other Fields...");
    EXPECT_EQ(Text(page.Combo(0)), "Next Close, High");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "the trading value does not warn about the next bar";

    Choose(page.Combo(0), "Current Close");
    // Two standard items, the combination at index 2 and the selecting item make four. The
    // combination stays on offer after another choice, so it need not be put together again.
    EXPECT_EQ(page.Combo(0)->count(), 4) << "standard items, the earlier combination, Select Other";
    EXPECT_EQ(page.Combo(0)->itemText(2), "Next Close, High");
    // The combo and the working style change together: the standard item holds the close field
    // alone, and the combination brings back both.
    ASSERT_EQ(sheet.WorkingStyle().m_tradingFields[0].size(), 1u);
    EXPECT_EQ(sheet.WorkingStyle().m_tradingFields[0][0].m_fieldId, m_priceFields[3]);
    Choose(page.Combo(0), "Next Close, High");
    EXPECT_EQ(sheet.WorkingStyle().m_tradingFields[0].size(), 2u);

    // The limit basis warns about values of the next bar other than the open.
    sheet.WorkingStyle().m_flags |= kLimitOrders;
    // The flag was set directly in the style, so the page has to be told to enable the limit
    // basis, which was disabled above.
    page.UpdateEnabling();
    m_pickAnswers.push_back({m_priceFields[1], "High"});
    m_runs.push_back([](QDialog& dialog) {
        auto& fields = dynamic_cast<dialogs::CTradeFieldsDialog&>(dialog);
        fields.OnRemove();
        fields.OnAddNew();
        fields.NextBar()->setChecked(true);
        fields.accept();
        return fields.result();
    });
    Choose(page.Combo(1), "Select Other Fields...");
    EXPECT_EQ(m_boxes.Titles().back(), "Use Value From Next Bar?");
    // No answer was queued for the warning, so it counts as No, and the combo returns to its
    // former item instead of staying on the selecting one.
    EXPECT_EQ(Text(page.Combo(1)), "Current Close") << "answered No: the list is unchanged";
}

TEST_F(TradeSheet, OptimizationRangesStayOrderedAndFollowTheirChecks)
{
    CTradePropertiesDialog sheet(Context(), nullptr, 0, kMarketFutures);
    sheet.WorkingStyle().m_flags |= kOffsetsInPoints;
    CTradeOptimizationPage& page = *sheet.OptimizationPage();
    ASSERT_TRUE(sheet.SetActivePage(&page));
    const auto& limit = page.GetGroup(CTradeOptimizationPage::kLimitGroup);
    const auto& length = page.GetGroup(CTradeOptimizationPage::kLengthGroup);
    EXPECT_EQ(limit.unit->text(), "ticks");
    EXPECT_EQ(length.unit->text(), "bars");
    EXPECT_FALSE(limit.usage->isChecked()) << "the default flags vary values only";
    EXPECT_TRUE(limit.value->isChecked());
    EXPECT_FALSE(limit.value->isEnabled()) << "neither the style nor the optimiser uses limits";
    // The click turns on limits for the optimiser, and that alone is enough to enable the value
    // box and its edits.
    limit.usage->click();
    EXPECT_TRUE(limit.value->isEnabled());
    EXPECT_TRUE(limit.minimum->Edit()->isEnabled());

    struct Case {
        int group;
        bool maximum;
        QString typed;
        QString min, max; // after leaving the edit
    };
    const QString l = "limit", n = "length";
    // The cases run in order on the same edits. A minimum of 300 pushes the maximum to 301; a
    // maximum of 0 is raised to 1 and pulls the minimum down to 1. For the limit, a minimum of 2
    // gives 3 above it, a maximum of 0.5 lowers the minimum to 0.5, and -4 becomes 0.
    for (const Case& k : {Case{CTradeOptimizationPage::kLengthGroup, false, "300", "300", "301"},
                          Case{CTradeOptimizationPage::kLengthGroup, true, "0", "1", "1"},
                          Case{CTradeOptimizationPage::kLimitGroup, false, "2", "2", "3"},
                          Case{CTradeOptimizationPage::kLimitGroup, true, "0.5", "0.5", "0.5"},
                          Case{CTradeOptimizationPage::kLimitGroup, false, "-4", "0", "0.5"}}) {
        const auto& g = page.GetGroup(k.group);
        (k.maximum ? g.maximum : g.minimum)->Edit()->setText(k.typed);
        // Setting text from code does not move the focus, so the handlers for leaving an edit are
        // called directly.
        if (k.maximum)
            page.OnMaximumLeft(k.group);
        else
            page.OnMinimumLeft(k.group);
        EXPECT_EQ(g.minimum->Edit()->text(), InLocale(k.min)) << k.typed.toStdString();
        EXPECT_EQ(g.maximum->Edit()->text(), InLocale(k.max)) << k.typed.toStdString();
    }
    limit.minimum->Edit()->setText("0.1");
    // Spinning has a stricter lower limit than typing: 0.5 could be typed above, but a step down
    // from 0.1 ends at 1.
    limit.minimum->Down()->click();
    EXPECT_EQ(limit.minimum->Edit()->text(), "1") << "spinning never goes below 1";

    ASSERT_TRUE(sheet.SetActivePage(sheet.SettingsPage()));
    EXPECT_EQ(sheet.WorkingStyle().m_optimizationFlags, 0xAB);
    // The stored values are those left by the last steps: the length minimum from the second case
    // and the limit minimum from the spin button.
    EXPECT_EQ(sheet.WorkingStyle().m_stopLengthOptMin, 1);
    EXPECT_EQ(sheet.WorkingStyle().m_limitOptMin, 1.0);
}

TEST_F(TradeSheet, EveryPageDrawsForALookByEye)
{
    // Pictures of the five pages in build/test-artifacts, for a look by eye (under Xvfb as well).
    CTradePropertiesDialog sheet(Context(), nullptr, StyleId("Default Futures Trading Style"), kMarketFutures);
    sheet.show();
    // The folder has to exist first, since saving a picture does not create it and would merely
    // fail.
    std::filesystem::create_directories(testsupport::BuildDir() / "test-artifacts");
    for (int i = 0; i < sheet.PageCount(); ++i) {
        ASSERT_TRUE(sheet.SetActivePage(i));
        const QPixmap picture = sheet.grab();
        EXPECT_FALSE(picture.isNull());
        // The files are numbered from 1 in page order, and a later run writes over them.
        const std::string file = "test-artifacts/trading-style-sheet-" + std::to_string(i + 1) + ".png";
        EXPECT_TRUE(picture.save(QString::fromStdString((testsupport::BuildDir() / file).string())));
    }
    sheet.PressCancel();
    // Opening every page must not count as an edit, so cancelling asks nothing.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Every number a page of the sheet takes, found by walking the pages: what its stored column or
// its range cannot hold is refused on OK by the field's name, and nothing is stored.
TEST_F(TradeSheet, EveryNumberEntryOfEveryPageRefusesWhatCannotBeStored)
{
    const long id = AddStyle("Alpha", kMarketFutures);
    CTradePropertiesDialog sheet(Context(), nullptr, id, kMarketFutures);
    sheet.show();
    // Keyboard focus goes to widgets of the active window, so the sheet is made active before its
    // entries are walked.
    QApplication::setActiveWindow(&sheet);
    // The stored data is captured as a whole, so that a refused OK can be compared with the state
    // before it.
    const auto snapshot = [this] { return entrywalk::Snapshot(m_db); };
    std::vector<std::string> walked;
    for (int i = 0; i < sheet.PageCount(); ++i) {
        ASSERT_TRUE(sheet.SetActivePage(i)) << i;
        if (sheet.ActivePage() == sheet.StrategyPage()) {
            // Each stop's own value is typed only where the stop is in use.
            const auto& c = sheet.StrategyPage()->GetControls();
            // The second item of each list puts its stop into use, which enables the value edit;
            // otherwise the walk would find it disabled.
            for (QComboBox* list : {c.entryLimits, c.lossProtection, c.profitTaking, c.lengthRestriction})
                list->setCurrentIndex(1);
        }
        SCOPED_TRACE(sheet.ActivePage()->Title().toStdString());
        // The walk gets the sheet's OK as a function and returns the names of the fields it tried,
        // which are collected over all pages.
        const std::vector<std::string> fields = entrywalk::ExpectRefusals(
            sheet.ActivePage(), m_boxes, [&sheet] { return sheet.PressOk(); }, snapshot);
        walked.insert(walked.end(), fields.begin(), fields.end());
    }
    std::string names;
    for (const std::string& field : walked)
        names += field + ";";
    // These names guard against a walk that finds nothing and so passes without testing. The
    // semicolon ends each name, so "Position Size" is not found in a longer name that merely
    // starts with it.
    for (const char* field : {"Initial Account Size", "Position Size", "Stop Length", "Slippage on Trades"})
        EXPECT_NE(names.find(std::string(field) + ";"), std::string::npos) << field << " not in " << names;
    EXPECT_TRUE(sheet.PressOk()) << "the typed-back values store";
}

// A name typed longer than its column is held at the column's length, and stored so.
TEST_F(TradeSheet, AStyleNameTypedBeyondItsColumnIsHeldAtTheColumnsLength)
{
    const long id = AddStyle("Alpha", kMarketStockEtf);
    CTradePropertiesDialog sheet(Context(), nullptr, id, kMarketStockEtf);
    QLineEdit* name = sheet.SettingsPage()->GetControls().name;
    name->clear();
    // Real key presses are used so that the edit's own length limit takes effect: of 300 typed
    // characters, the first 255 stay.
    QTest::keyClicks(name, QString(300, 'n'));
    EXPECT_EQ(name->text().size(), 255);
    ASSERT_TRUE(sheet.PressOk());
    // The lookup uses the full 255 characters, so a name cut shorter while being stored would not
    // be found.
    EXPECT_EQ(StylesNamed(std::string(255, 'n')), 1);
}

} // namespace
