// Signal fields of a series, the signal type of a field, shared-style choices and data-trading
// settings.

#include "UDBMarkingTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/TradingStyleChoiceList.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"

using namespace markingtest;

namespace {

// The list a dialog would show.
class FakeList : public TradingStyleChoiceList {
public:
    // Answers false and leaves data untouched when nothing is selected or the index is past the
    // end, so after Clear a caller cannot read the data of a removed row.
    bool GetSelectedData(long& data) const override
    {
        if (m_selected < 0 || m_selected >= Count())
            return false;
        data = m_items[static_cast<std::size_t>(m_selected)].second;
        return true;
    }
    void Clear() override
    {
        m_items.clear();
        // An index kept from before the clear would point at an unrelated row once the list is
        // filled again.
        m_selected = -1;
    }
    int Add(const std::string& text, long data) override
    {
        m_items.emplace_back(text, data);
        // The index of the row just added, 0 for the first, in the form that Select takes.
        return Count() - 1;
    }
    int Count() const override { return static_cast<int>(m_items.size()); }
    void Select(int index) override { m_selected = index; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    // Gives an empty text when nothing is selected; any other index must name an existing row.
    std::string SelectedText() const
    {
        return m_selected < 0 ? "" : m_items[static_cast<std::size_t>(m_selected)].first;
    }

    std::vector<std::pair<std::string, long>> m_items;
    int m_selected = -1;
    // Clear leaves this alone, so its value after a fill comes from the latest SetEnabled call.
    bool m_enabled = true;
};

// Column and AddAnalysis work on the tables with plain SQL, so a check on a slot sees what was
// stored and not what m_db reports; Shared goes through m_db because the tests need a style saved
// the regular way.
class SignalsTest : public MarkingFixture {
protected:
    long Column(const char* column, long dataId)
    {
        // A placeholder can bind a value but not a column name, so the name is joined into the
        // text, in brackets because the slot columns contain a space.
        return ScalarLong(std::string("SELECT [") + column + "] FROM [Data]", "[Data ID] = ?", {DbValue(dataId)});
    }
    void AddAnalysis(long fieldId, double annualGain)
    {
        Insert("Field Signal Analysis", {{"Field ID", DbValue(fieldId)}, {"Annual Gain", DbValue(annualGain)}});
    }
    CUDBTradingStyleData Shared(const std::string& name, double investment = 10000.0)
    {
        CUDBTradingStyleData style;
        style.m_name = name;
        style.m_investment = investment;
        // The save comes before the return because callers take m_tradingStyleId from the returned
        // copy. EXPECT is used since ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(m_db.SaveTradingStyle(style, true));
        return style;
    }
};

TEST_F(SignalsTest, SeriesSignalFieldsAndTheirReaders)
{
    const long data = AddSeries("AAA");
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long other = AddCalculation(data, 0, "Other", {}, 0, 40);

    m_db.SetSeriesSignalField(0, data, signal);
    EXPECT_EQ(Column("Signal Primary", data), signal);
    m_db.SetSeriesSignalField(0, data, other);
    EXPECT_EQ(Column("Signal Primary", data), signal) << "selector 0 only fills an empty primary";
    // Selector -11 reaches the same column as 11, and here it fills a secondary slot that was not
    // set before.
    m_db.SetSeriesSignalField(-11, data, other);
    EXPECT_EQ(Column("Signal Secondary", data), other);
    // Drops the notices of the calls above, so the empty list below speaks for the next call
    // alone.
    m_services.Forget();
    m_db.SetSeriesSignalField(11, data, other);
    EXPECT_TRUE(m_services.m_updates.empty()) << "the same field changes nothing";
    // Field 0 is a real change: it empties the slot, unlike repeating the field that is already
    // there.
    m_db.SetSeriesSignalField(11, data, 0);
    EXPECT_EQ(Column("Signal Secondary", data), 0);
}

// A new designated signal is a signal notice of its slot, never a series change word: the slot
// numbers would read as "deleted" (10, 11) or "renamed" (12) to every window.
TEST_F(SignalsTest, ANewSignalFieldIsAnnouncedForItsSlotAlone)
{
    using Signal = MarkingServices::SignalNotice;
    const long data = AddSeries("AAA");
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    m_services.Forget();

    // Selector 0 finds the primary slot empty and fills it, so the notice carries 10, the slot
    // that changed, and not the 0 that was passed.
    m_db.SetSeriesSignalField(0, data, signal);
    m_db.SetSeriesSignalField(12, data, signal);
    m_db.SetSeriesSignalField(12, data, signal); // unchanged: nothing to announce
    m_db.SetSeriesSignalField(12, data, 0);
    // Four calls leave three notices, in call order; clearing slot 12 is announced with field 0.
    EXPECT_EQ(m_services.m_signals, (std::vector<Signal>{{10, data, signal}, {12, data, signal}, {12, data, 0}}));
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(SignalsTest, BestAnalysedSignalBecomesPrimary)
{
    const long data = AddSeries("AAA");
    const long weak = AddCalculation(data, 0, "Weak", {}, 0, 40);
    const long strong = AddCalculation(data, 0, "Strong", {}, 0, 40);
    const long pending = AddCalculation(data, 0, "Pending", {}, 0, 40);
    // Differs from the calculations by its origin flags, which keep it out of the choice although
    // its gain is the highest of all.
    const long optimal = AddField(data, 0, "Optimal", kOriginOptimalSignal | kOriginPrimaryOutput, 40);
    AddAnalysis(weak, 0.05);
    AddAnalysis(strong, 0.20);
    AddAnalysis(pending, 0.90);
    AddAnalysis(optimal, 5.0);
    // The gain of 0.90 is left over from an analysis that is due again, so it must not count. Of
    // 0.05, 0.20, 0.90 and 5.0 the last two drop out and 0.20 wins; a plain maximum would pick the
    // optimal field.
    SetPending(pending, kProcessAnalyzeSignal);
    m_db.SelectBestSignalField(10, data);
    EXPECT_EQ(Column("Signal Primary", data), strong);
    m_db.SelectBestSignalField(12, data);
    EXPECT_EQ(Column("Signal Service", data), 0) << "only primary or secondary";
}

TEST_F(SignalsTest, SignalTypeOfASeriesField)
{
    const long data = AddSeries("AAA");
    const long field = AddCalculation(data, 0, "F", {}, 0, 40);
    AddAnalysis(field, 0.1);
    // The field takes the primary slot first, so that the 0 read further down shows the type
    // change emptied it.
    m_db.SetSeriesSignalField(10, data, field);
    // Changing the type to 30 does more than store the number: the analysis rows of the field go,
    // and the series no longer names it as its primary signal.
    m_db.SetFieldSignalType(field, 30, false, false);
    CUDBFieldTypeInfo info;
    m_db.GetFieldNameAndTypeInfo(field, info);
    EXPECT_EQ(info.type, 30);
    EXPECT_EQ(ScalarLong("SELECT COUNT(*) FROM [Field Signal Analysis]", "[Field ID] = ?", {DbValue(field)}), 0);
    EXPECT_EQ(Column("Signal Primary", data), 0);
    m_db.SetFieldSignalType(field, 40, false, false);
    m_db.GetFieldNameAndTypeInfo(field, info);
    EXPECT_EQ(info.type, 40);
}

TEST_F(SignalsTest, SharedStyleMatchPrefersTheName)
{
    const CUDBTradingStyleData plain = Shared("N");
    Shared("N #2");
    CUDBTradingStyleData record;
    record.m_name = "N #3";
    // The record's other settings are untouched and equal those of both stored styles, so either
    // would fit. The plain "N" is chosen over "N #2", and the record takes over the name of the
    // style it was matched to.
    EXPECT_EQ(m_db.FindOrAddSharedTradingStyle(record), plain.m_tradingStyleId);
    EXPECT_EQ(record.m_name, "N");

    CUDBTradingStyleData different;
    different.m_name = "N";
    // No stored style has this investment, so the shared name is not enough for a match and a new
    // style is added. "N" and "N #2" are taken, which makes the new one "N #3"; the earlier call
    // added nothing, or that name would be gone too.
    different.m_investment = 777.0;
    const long stored = m_db.FindOrAddSharedTradingStyle(different);
    EXPECT_GT(stored, 0);
    EXPECT_EQ(m_db.GetTradingStyleName(stored), "N #3");

    CUDBTradingStyleData unnamed;
    // Another investment that no style has, so the record cannot match and has to be stored, which
    // needs a name; the fallback is written back into the record.
    unnamed.m_investment = 555.0;
    m_db.FindOrAddSharedTradingStyle(unnamed);
    EXPECT_EQ(unnamed.m_name, "Migrated Trading Style");
}

TEST_F(SignalsTest, ChoiceListKeepsTheSelectionVisible)
{
    CUDBTradingStyleData stock = Shared("Stock Style");
    FakeList list;
    // The style belongs to another market than the one asked for, so its entry carries a prefix
    // instead of being left out, and the field's current choice stays visible.
    ASSERT_TRUE(m_db.FillTradingStyleList(list, kMarketFutures, stock.m_tradingStyleId, false, false));
    EXPECT_EQ(list.SelectedText(), "WRONG MARKET: Stock Style");
    // No style is passed, so the choice has to come from the list itself: the fill must read the
    // selected data before it clears the rows. The prefix is gone because market 0 does not clash
    // with the style.
    ASSERT_TRUE(m_db.FillTradingStyleList(list, 0, 0, true, true));
    EXPECT_EQ(list.SelectedText(), "Stock Style") << "the previous selection is kept";
    EXPECT_EQ(list.m_items[0].second, CUDBDatabase::kChildDefaultStyle);
    EXPECT_FALSE(list.m_enabled) << "read only";

    // No futures style at all: the field's style of another market is still shown and chosen.
    Exec("DELETE FROM [Trading Styles] WHERE [Market Type] = ?", {DbValue(static_cast<long>(kMarketFutures))});
    ASSERT_TRUE(m_db.FillTradingStyleList(list, kMarketFutures, stock.m_tradingStyleId, false, false));
    ASSERT_EQ(list.m_items.size(), 1u);
    EXPECT_EQ(list.SelectedText(), "WRONG MARKET: Stock Style");
    EXPECT_EQ(list.m_items[0].second, stock.m_tradingStyleId);
    // The read-only fill had disabled the list, so a later editable fill has to enable it again.
    EXPECT_TRUE(list.m_enabled);

    Exec("DELETE FROM [Trading Styles]");
    // The id no longer leads to a row, so the result is false, yet the list is not left blank: it
    // holds and selects a line of explanation.
    EXPECT_FALSE(m_db.FillTradingStyleList(list, kMarketFutures, stock.m_tradingStyleId, false, false))
        << "a style that is gone gets no entry";
    EXPECT_EQ(list.SelectedText(), "No trading styles defined for market type.");
    EXPECT_FALSE(m_db.FillTradingStyleList(list, kMarketFutures, 0, false, false));
    EXPECT_EQ(list.SelectedText(), "No trading styles defined for market type.");
    EXPECT_FALSE(list.m_enabled);
}

TEST_F(SignalsTest, DataTradingSettingsOfASeries)
{
    const long data = AddSeries("AAA");
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    // Removes any settings row the series came with, so the next call has to insert one and cannot
    // pass by finding equal values.
    Exec("DELETE FROM [Data Trading] WHERE [Data ID] = ?", {DbValue(data)});
    CUDBDataTradingData stock;
    stock.m_marketType = kMarketStockEtf;
    EXPECT_TRUE(m_db.SetSeriesDataTrading(data, stock, true)) << "a new row";
    // Clears the signal's pending work, so the code of 0 below proves that storing equal settings
    // queues nothing.
    SetPending(signal, 0);
    EXPECT_FALSE(m_db.SetSeriesDataTrading(data, stock, true)) << "nothing changed";
    EXPECT_EQ(Read(signal).code, 0);

    CUDBDataTradingData forex;
    forex.m_marketType = kMarketForexSpot;
    forex.m_minPriceMovement = 0.0001;
    forex.m_bidAskSpread = 2.0;
    EXPECT_TRUE(m_db.SetSeriesDataTrading(data, forex, true));
    // Market type and price movement stay as they were, so a comparison that skipped the spread
    // would answer false here.
    forex.m_bidAskSpread = 3.0;
    EXPECT_TRUE(m_db.SetSeriesDataTrading(data, forex, true)) << "the spread alone";
    EXPECT_EQ(Read(signal).code, kProcessAnalyzeSignal) << "the series default's users analyse again";

    // The signal has no style of its own and follows the series default, so the call must not
    // leave a row that would seem to override it.
    m_db.SetFieldDataTrading(signal, forex, true);
    EXPECT_EQ(ScalarLong("SELECT COUNT(*) FROM [Data Trading]", "[Field ID] = ?", {DbValue(signal)}), 0)
        << "a field without a style of its own";
}

} // namespace

namespace {

// Modes 1 and 2 partition the fields whose own settings are complete; mode 0 lists the missing or
// incomplete ones and mode 3 everything but the agreeing ones.
TEST_F(SignalsTest, FieldsWithInvalidTradingByMode)
{
    const long data = AddSeries("EURUSD");
    CUDBDataTradingData forex;
    forex.m_marketType = kMarketForexSpot;
    forex.m_minPriceMovement = 0.0001;
    forex.m_bidAskSpread = 2.0;
    // This is the default the fields are measured against: forex, movement 0.0001, spread 2.0.
    EXPECT_TRUE(m_db.SetSeriesDataTrading(data, forex, true));
    const CUDBTradingStyleData style = Shared("Own");
    const long agrees = AddCalculation(data, 0, "Agrees", {}, 0, 40);
    const long differs = AddCalculation(data, 0, "Differs", {}, 0, 40);
    const long missing = AddCalculation(data, 0, "Missing", {}, 0, 40);
    // Each field gets a style of its own, because SetFieldDataTrading keeps no settings for a
    // field without one. "Missing" gets the style but no settings afterwards.
    for (long field : {agrees, differs, missing})
        Insert("Trading Usage", {{"Field ID", DbValue(field)},
                                 {"Trading Style ID", DbValue(static_cast<long>(style.m_tradingStyleId))},
                                 {"Type", DbValue(0L)}});
    m_db.SetFieldDataTrading(agrees, forex, false);
    CUDBDataTradingData wider = forex;
    // One differing value is enough to disagree: 3.0 against the default's 2.0.
    wider.m_bidAskSpread = 3.0;
    m_db.SetFieldDataTrading(differs, wider, false);

    // The raw close trades with the series default and has no settings of its own either.
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    // The position in this list is the mode. The ids stand in the order the fields were created,
    // with the close ahead of the calculations; mode 3 is the lists of modes 0 and 2 merged in
    // that order.
    const std::vector<CIDList> expected = {{close, missing}, {agrees}, {differs}, {close, differs, missing}};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        // A fresh list for each mode keeps the ids of one pass out of the next comparison.
        CIDList ids;
        m_db.FindFieldsWithInvalidTrading(data, ids, mode);
        EXPECT_EQ(ids, expected[static_cast<std::size_t>(mode)]);
    }
}

} // namespace
