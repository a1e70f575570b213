// The copies of field settings the windows read instead of record sets.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

using database::ProgressKind;
using groupstest::DateTime;
using groupstest::DbValue;

// The tests store rows by SQL or through the fixture's Insert and compare them with the plain
// values that m_db's read functions hand back. Rows are often stored out of order and mixed with
// rows of other fields or series, so that the sorting and filtering of a read show in the result.
// A missing row or progress table gives an empty result, while a failing query throws. Reading
// must not send notices to the windows, which ExpectNoNotices checks through the lists that
// m_services keeps; a test that causes notices during its preparation clears them first.
class PortfolioFieldReads : public groupstest::PortfolioFixture {
protected:
    // Writes the column directly, so the field is only marked and nothing else about it changes.
    void SetPending(long fieldId, short type)
    {
        m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<long>(type)), DbValue(fieldId)});
    }

    // Works for any row type with a fieldId and keeps the order of the rows, so comparing the
    // result checks the sorting as well as the selection.
    template <class Rows>
    static std::vector<long> IdsOf(const Rows& rows)
    {
        std::vector<long> ids;
        for (const auto& row : rows)
            ids.push_back(row.fieldId);
        return ids;
    }

    // A progress table of the field with rows of the given indexes (value1 = index * 10).
    void AddProgress(long fieldId, const std::string& suffix, const std::vector<int>& indexes)
    {
        // Progress rows live in a table of their own for each field and suffix, which has to be
        // created before the inserts. An empty list of indexes still leaves the table behind, just
        // without rows.
        CUDBFieldProgressTable table(&m_db, fieldId, suffix);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        table.Close();
        for (int index : indexes)
            Insert(CUDBFieldProgressTable::TableName(fieldId, suffix),
                   {{"Index", DbValue(index)},
                    {"Value 1", DbValue(index * 10.0)},
                    {"Value 2", DbValue(index * 100.0)},
                    {"Value 3", DbValue(0.5)}});
    }

    // Ends the tests whose reads must stay silent. It looks at everything collected since the
    // lists were last empty, so notices from the preparation count too.
    void ExpectNoNotices()
    {
        EXPECT_TRUE(m_services.seriesNotices.empty()) << "a read announces nothing";
        EXPECT_TRUE(m_services.fieldNotices.empty());
    }
};

TEST_F(PortfolioFieldReads, TheFieldsOfAFormatLeaveOutThosePendingDeletion)
{
    const long s = AddSeries("FMT");
    const long shown = AddField(s, 0, "Shown", 0x20);
    const long gone = AddField(s, 0, "Gone", 0x20);
    const long plain = AddField(s, 0, "Plain", 0x20, kFieldTypeSignal);
    const long currency = m_db.FindFormatId("Currency");
    // The id must not be 0, because 0 asks for the fields without a format and the first
    // comparison would then test something else.
    ASSERT_NE(currency, 0);
    // Both fields get the format, and one of them is then marked for deletion, so the mark alone
    // decides which is listed.
    m_db.Execute("UPDATE [Fields] SET [Format ID] = ? WHERE [Field ID] IN (?, ?)",
                 {DbValue(currency), DbValue(shown), DbValue(gone)});
    SetPending(gone, kPendingDelete);

    EXPECT_EQ(IdsOf(m_db.ReadFieldRowsWithFormat(currency)), (std::vector<long>{shown}));
    // Other fields without a format may be listed under 0 as well, so only the last row, the field
    // added last, is compared.
    const auto unformatted = m_db.ReadFieldRowsWithFormat(0);
    ASSERT_EQ(IdsOf(unformatted).back(), plain) << "a field of no format is listed under 0";
    EXPECT_EQ(unformatted.back().type, kFieldTypeSignal);
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(PortfolioFieldReads, FieldRowsOfASeriesOrGroupAndWhatTheyLeaveOut)
{
    const long s = AddSeries("KRB");
    const long other = AddSeries("OTH");
    // The smallest id serves as the parent, which spares the test from knowing how the fixture
    // numbers its groups.
    const long top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    const long g = m_db.AddGroup("Stocks", top);
    // A new series already has a field. Its id is read before the test adds more, while the query
    // still has a single row to return.
    const long close = ScalarLong("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ?", {DbValue(s)});

    // The fields are added out of alphabetical order, so stored order and name order give
    // different lists.
    const long zeta = AddField(s, 0, "Zeta", kOriginPrediction, kFieldTypeValue);
    const long alpha = AddField(s, 0, "Alpha", 0, kFieldTypeSignal);
    const long gone = AddField(s, 0, "Beta", 0, kFieldTypeSignal);
    const long fixed = AddField(s, 0, "Fixed", kOriginFixed, kFieldTypeSignal);
    const long unset = AddField(s, 0, "Gamma", 0, kFieldTypeSignal);
    // This field has the name and type of one in the first series and must stay out of that
    // series' lists.
    AddField(other, 0, "Alpha", 0, kFieldTypeSignal);
    const long groupSignal = AddField(0, g, "Group Signal", 0, kFieldTypeSignal);
    const long groupValue = AddField(0, g, "Group Value", 0, kFieldTypeValue);
    const long groupGone = AddField(0, g, "Group Gone", 0, kFieldTypeSignal);
    // A series field that names the group still belongs to its series.
    const long seriesInGroup = AddField(s, g, "In Group", 0, kFieldTypeSignal);
    SetPending(gone, kPendingDelete);
    SetPending(groupGone, kPendingDelete);
    // Rows of files older than the pending-update column have no value there.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = NULL WHERE [Field ID] = ?", {DbValue(unset)});
    // Fills the columns that AddField does not take, with a different value in each so that two
    // swapped columns would show.
    m_db.Execute("UPDATE [Fields] SET [Format ID] = 4, [Definition Field ID] = ?, [Index Offset] = -2, "
                 "[Function Def ID] = 12, [Processing Type] = 64, [Pending Update Name] = 'Zed' WHERE [Field ID] = ?",
                 {DbValue(alpha), DbValue(zeta)});
    m_services.seriesNotices.clear(); // the new group's

    // Every column is compared once. The definition field is another field, alpha, which tells it
    // apart from the row's own id.
    const auto row = m_db.ReadFieldRow(zeta);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fieldId, zeta);
    EXPECT_EQ(row->dataId, s);
    EXPECT_EQ(row->groupId, 0);
    EXPECT_EQ(row->name, "Zeta");
    EXPECT_EQ(row->originFlags, kOriginPrediction);
    EXPECT_EQ(row->type, kFieldTypeValue);
    EXPECT_EQ(row->formatId, 4);
    EXPECT_EQ(row->definitionFieldId, alpha);
    EXPECT_EQ(row->indexOffset, -2);
    EXPECT_EQ(row->functionDefId, 12);
    EXPECT_EQ(row->processingType, 64);
    EXPECT_EQ(row->pendingUpdateName, "Zed");
    ASSERT_TRUE(m_db.ReadFieldRow(gone)) << "a field pending deletion still has its row";
    EXPECT_EQ(m_db.ReadFieldRow(gone)->pendingUpdateType, kPendingDelete);
    // An id without a row gives an empty result and no error.
    EXPECT_FALSE(m_db.ReadFieldRow(groupValue + 100));

    // In SQL a comparison with NULL does not hold, so a plain "not pending deletion" condition
    // would also drop the field whose column was never filled. The read has to treat NULL as no
    // pending update.
    EXPECT_EQ(IdsOf(m_db.ReadSeriesFieldRows(s)), (std::vector<long>{close, zeta, alpha, fixed, unset, seriesInGroup}))
        << "stored order; the one pending deletion left out, the one never marked kept";
    EXPECT_TRUE(m_db.ReadSeriesFieldRows(s + 100).empty());

    // With a series given, the group id plays no part: the group's own three fields are missing
    // although g is passed.
    EXPECT_EQ(IdsOf(m_db.ReadFieldRowsByName(s, g)),
              (std::vector<long>{alpha, gone, close, fixed, unset, seriesInGroup, zeta}))
        << "by name, pending deletion included; the group is not asked for with a series";
    // Here the series must be 0, which keeps out seriesInGroup even though its row names the
    // group.
    EXPECT_EQ(IdsOf(m_db.ReadFieldRowsByName(0, g)), (std::vector<long>{groupGone, groupSignal, groupValue}))
        << "the group's own fields only";

    EXPECT_EQ(IdsOf(m_db.ReadSignalFieldRows(s, g)), (std::vector<long>{alpha, unset, seriesInGroup}))
        << "signals by name, without the fixed one and the one pending deletion";
    // For signals without a series the group id alone decides, so seriesInGroup is listed here,
    // unlike in the read by name above. The value field and the one pending deletion are left out.
    EXPECT_EQ(IdsOf(m_db.ReadSignalFieldRows(0, g)), (std::vector<long>{groupSignal, seriesInGroup}))
        << "a group's signals are the rows naming the group";
    ExpectNoNotices();
}

TEST_F(PortfolioFieldReads, PredictionSettingsOfAField)
{
    const long s = AddSeries("KRB");
    const long prediction = AddField(s, 0, "Forecast", kOriginPrediction, kFieldTypeValue);
    const long desired = ScalarLong("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ?", {DbValue(s)});
    // This field has no training, analysis or postprocessing rows, so it shows what those reads
    // return when nothing is stored.
    const long bare = AddField(s, 0, "Bare", kOriginPrediction, kFieldTypeValue);

    Insert("Field Training", {{"Field ID", DbValue(prediction)},
                              {"Topology", DbValue(3)},
                              {"Epochs", DbValue(500)},
                              {"Passes", DbValue(4)},
                              {"Improvement Epochs", DbValue(50)},
                              {"Target Ratio", DbValue(7)},
                              {"Seed Training", DbValue(12345)}});
    const auto training = m_db.ReadFieldTrainingRow(prediction);
    ASSERT_TRUE(training);
    EXPECT_EQ(training->topology, 3);
    EXPECT_EQ(training->epochs, 500);
    EXPECT_EQ(training->passes, 4);
    EXPECT_EQ(training->improvementEpochs, 50);
    EXPECT_EQ(training->targetRatio, 7);
    EXPECT_EQ(training->seedTraining, 12345);
    EXPECT_FALSE(m_db.ReadFieldTrainingRow(bare));

    // The testing subset is stored before the training subset: the pairing comes from the first.
    Insert("Field Analysis", {{"Field ID", DbValue(prediction)},
                              {"Subset", DbValue(2)},
                              {"Desired Field ID", DbValue(desired)},
                              {"Offset", DbValue(5)},
                              {"Preprocessing", DbValue(0x20)},
                              {"Samples:0", DbValue(220)}});
    // The second row names another desired field and another offset, so a pairing taken from it
    // would be noticed.
    Insert("Field Analysis", {{"Field ID", DbValue(prediction)},
                              {"Subset", DbValue(0)},
                              {"Desired Field ID", DbValue(desired + 1)},
                              {"Offset", DbValue(1)},
                              {"Samples:0", DbValue(10)}});
    // One record serves all three reads. It must hold 220 and then 10, each time the samples of
    // the subset asked for.
    CUDBFieldAnalysisData data;
    ASSERT_TRUE(m_db.ReadFieldAnalysisData(prediction, 2, data));
    EXPECT_EQ(data.m_samples[0], 220);
    ASSERT_TRUE(m_db.ReadFieldAnalysisData(prediction, 0, data));
    EXPECT_EQ(data.m_samples[0], 10);
    // The 77 is a mark: a failed read that cleared the record or filled it from another subset
    // would overwrite it. Callers have to go by the return value.
    data.m_samples[0] = 77;
    EXPECT_FALSE(m_db.ReadFieldAnalysisData(prediction, 1, data));
    EXPECT_EQ(data.m_samples[0], 77) << "no row leaves the record as it was";

    // The pairing is read without naming a subset. The row for subset 2 was stored first, so its
    // offset 5 applies and not the 1 of subset 0.
    const auto pairing = m_db.ReadPredictionPairing(prediction);
    ASSERT_TRUE(pairing);
    EXPECT_EQ(pairing->desiredFieldId, desired);
    EXPECT_EQ(pairing->offset, 5);
    EXPECT_EQ(pairing->preprocessing, 0x20);
    EXPECT_FALSE(m_db.ReadPredictionPairing(bare));

    // These values have exact binary forms, so they can be compared for equality after being
    // stored and read.
    Insert("Field Postprocessing", {{"Field ID", DbValue(prediction)},
                                    {"Value:0", DbValue(0.5)},
                                    {"Value:1", DbValue(-1.5)},
                                    {"Value:2", DbValue(2.0)},
                                    {"Value:3", DbValue(8.25)}});
    const auto post = m_db.ReadFieldPostprocessing(prediction);
    ASSERT_TRUE(post);
    EXPECT_EQ(*post, (database::PostprocessingValues{0.5, -1.5, 2.0, 8.25}));
    EXPECT_FALSE(m_db.ReadFieldPostprocessing(bare));

    Insert("Field OptimizationRange", {{"Field ID", DbValue(prediction)},
                                       {"Subset", DbValue(2)},
                                       {"Start Date", DbValue(DateTime(2020, 3, 1))},
                                       {"End Date", DbValue(DateTime(2020, 12, 31))}});
    // This range is stored without an end date and still has to be listed.
    Insert("Field OptimizationRange", {{"Field ID", DbValue(prediction)},
                                       {"Subset", DbValue(0)},
                                       {"Start Date", DbValue(DateTime(2019, 1, 1))}});
    // A range of another field, which must not be counted among the two expected below.
    Insert("Field OptimizationRange", {{"Field ID", DbValue(bare)}, {"Subset", DbValue(1)}});
    const auto ranges = m_db.ReadOptimizationRanges(prediction);
    // The assertion stops the test here if the count is wrong, before the rows are used by index.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].subset, 2) << "stored order";
    EXPECT_EQ(ranges[0].start, DateTime(2020, 3, 1));
    EXPECT_EQ(ranges[0].end, DateTime(2020, 12, 31));
    EXPECT_EQ(ranges[1].subset, 0);
    EXPECT_EQ(ranges[1].start, DateTime(2019, 1, 1));
    EXPECT_TRUE(m_db.ReadOptimizationRanges(desired).empty());
    ExpectNoNotices();
}

TEST_F(PortfolioFieldReads, SignalAnalysisAndCorrelationResults)
{
    const long s = AddSeries("KRB");
    const long other = AddSeries("OTH");
    const long a = AddField(s, 0, "A", 0, kFieldTypeSignal);
    const long b = AddField(s, 0, "B", 0, kFieldTypeSignal);
    const long elsewhere = AddField(other, 0, "A", 0, kFieldTypeSignal);
    // The rows are stored as b, elsewhere, a, so the stored order of the series' fields is b, a
    // and not the order of their ids. Annual trades and percent gain are derived from the other
    // two figures: for b, 40 / 2 = 20 and 12.5 * 2 = 25.
    for (const auto& [field, gain, trades] : {std::tuple{b, 12.5, 40L}, std::tuple{elsewhere, 3.0, 2L},
                                              std::tuple{a, -4.0, 9L}})
        Insert("Field Signal Analysis", {{"Field ID", DbValue(field)},
                                         {"Annual Trades", DbValue(trades / 2.0)},
                                         {"Annual Gain", DbValue(gain)},
                                         {"Percent Gain", DbValue(gain * 2)},
                                         {"Percent Wins", DbValue(55.0)},
                                         {"Number Of Trades", DbValue(trades)}});
    const auto figures = m_db.ReadSignalAnalysisFigures(b);
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->fieldId, b);
    EXPECT_DOUBLE_EQ(figures->annualGain, 12.5);
    EXPECT_DOUBLE_EQ(figures->percentGain, 25.0);
    EXPECT_DOUBLE_EQ(figures->percentWins, 55.0);
    EXPECT_DOUBLE_EQ(figures->annualTrades, 20.0);
    EXPECT_EQ(figures->numberOfTrades, 40);
    // No analysis is stored under this id, so the result is empty instead of a row of zeros.
    EXPECT_FALSE(m_db.ReadSignalAnalysisFigures(a + 100));
    // The rows hold a field id but no series id in this test's inserts, so the read has to find
    // the series through the field. The row of elsewhere lies between the two and is left out.
    EXPECT_EQ(IdsOf(m_db.ReadSeriesSignalAnalysisFigures(s)), (std::vector<long>{b, a}))
        << "the series' analysed fields in stored order, not those of another series";
    EXPECT_TRUE(m_db.ReadSeriesSignalAnalysisFigures(s + 100).empty());

    // Correlation rows belong to the field in their "Def Field ID" column; the two fields that
    // were compared are stored beside it.
    const long definition = AddField(s, 0, "Correlations", kOriginPrediction, kFieldTypeValue);
    // The coefficients are stored in mixed order, and the count is ten times the lead, so the row
    // with lead 2 must come back with count 20.
    for (const auto& [field, compared, lead, correlation] :
         {std::tuple{a, b, 1, 0.25}, std::tuple{0L, 0L, 95, 0.61}, std::tuple{b, a, 3, -0.9},
          std::tuple{a, elsewhere, 2, 0.75}})
        Insert("Field Correlation Data", {{"Def Field ID", DbValue(definition)},
                                          {"Field ID", DbValue(field)},
                                          {"Corr Field ID", DbValue(compared)},
                                          {"Lead", DbValue(lead)},
                                          {"Count", DbValue(lead * 10)},
                                          {"Correlation", DbValue(correlation)},
                                          {"Flags", DbValue(1)}});
    // This row belongs to another definition. Its 0.99 would head the list if the read did not
    // filter by definition.
    Insert("Field Correlation Data", {{"Def Field ID", DbValue(a)}, {"Correlation", DbValue(0.99)}});
    const auto correlations = m_db.ReadCorrelationRows(definition);
    std::vector<double> coefficients;
    for (const database::CorrelationRow& row : correlations)
        coefficients.push_back(row.correlation);
    // The sign counts in the sorting: -0.9 is the largest in size and still comes last.
    EXPECT_EQ(coefficients, (std::vector<double>{0.75, 0.61, 0.25, -0.9})) << "strongest first, by signed value";
    ASSERT_EQ(correlations.size(), 4u);
    EXPECT_EQ(correlations[0].fieldId, a);
    EXPECT_EQ(correlations[0].comparedFieldId, elsewhere);
    EXPECT_EQ(correlations[0].lead, 2);
    EXPECT_EQ(correlations[0].count, 20);
    EXPECT_EQ(correlations[0].flags, 1);
    EXPECT_EQ(correlations[1].fieldId, 0) << "the confidence row keeps its zero fields";
    EXPECT_EQ(correlations[1].lead, 95);
    // Field b occurs in the rows as a compared field but defines none of them, so it has no
    // results of its own.
    EXPECT_TRUE(m_db.ReadCorrelationRows(b).empty());

    // The table is emptied first so that the three rows below make up the whole list.
    m_db.Execute("DELETE FROM [SigAnal Settings]");
    // The rows are stored in the order 2, 1, 3 and must come back by their "Order" column. The
    // statistic with flags 0 is listed like the others.
    Insert("SigAnal Settings", {{"Order", DbValue(2)}, {"Name", DbValue(std::string("Wins"))}, {"Flags", DbValue(4)}});
    Insert("SigAnal Settings", {{"Order", DbValue(1)}, {"Name", DbValue(std::string("Gain"))}, {"Flags", DbValue(1)}});
    Insert("SigAnal Settings",
           {{"Order", DbValue(3)}, {"Name", DbValue(std::string("Drawdown"))}, {"Flags", DbValue(0)}});
    std::vector<std::string> names;
    std::vector<std::int32_t> flags;
    for (const database::SignalAnalysisStatistic& statistic : m_db.ReadSignalAnalysisStatistics()) {
        names.push_back(statistic.name);
        flags.push_back(statistic.flags);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Gain", "Wins", "Drawdown"}));
    EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 4, 0}));
    ExpectNoNotices();
}

TEST_F(PortfolioFieldReads, ProgressTablesAndTheTradingInput)
{
    const long s = AddSeries("KRB");
    const long prediction = AddField(s, 0, "Forecast", kOriginPrediction, kFieldTypeValue);
    const long signal = AddField(s, 0, "Signal", 0, kFieldTypeSignal);

    // The field has no progress tables yet, and the reads must take this as no progress instead of
    // failing on the missing table.
    for (ProgressKind kind : {ProgressKind::kLearning, ProgressKind::kTesting, ProgressKind::kSignal}) {
        EXPECT_TRUE(m_db.ReadFieldProgress(prediction, kind).empty()) << "no table is no error";
        EXPECT_FALSE(m_db.HasFieldProgress(prediction, kind));
    }
    // The rows are stored out of order. The one with index -1 is the summary, which sorting by
    // index puts at the front.
    AddProgress(prediction, CUDBFieldProgressTable::kLearningSuffix, {3, -1, 1, 2});
    AddProgress(prediction, CUDBFieldProgressTable::kSignalSuffix, {});
    // Field 0 gets a table with a row, so the empty answers for it further down come from the id
    // and not from a missing table.
    AddProgress(0, CUDBFieldProgressTable::kLearningSuffix, {1});

    // The fourth row has index 3, for which AddProgress stored 3 * 10 = 30 and 3 * 100 = 300.
    const auto curve = m_db.ReadFieldProgress(prediction, ProgressKind::kLearning);
    std::vector<int> indexes;
    for (const database::ProgressRow& row : curve)
        indexes.push_back(row.index);
    EXPECT_EQ(indexes, (std::vector<int>{database::ProgressRow::kSummaryIndex, 1, 2, 3})) << "by index, summary first";
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_DOUBLE_EQ(curve[3].value1, 30.0);
    EXPECT_DOUBLE_EQ(curve[3].value2, 300.0);
    EXPECT_DOUBLE_EQ(curve[3].value3, 0.5);
    EXPECT_TRUE(m_db.HasFieldProgress(prediction, ProgressKind::kLearning));
    // Progress exists once there is a row; the table created above for the signal kind is not
    // enough.
    EXPECT_FALSE(m_db.HasFieldProgress(prediction, ProgressKind::kSignal)) << "a table without rows";
    EXPECT_TRUE(m_db.ReadFieldProgress(prediction, ProgressKind::kTesting).empty()) << "each kind its own table";
    EXPECT_TRUE(m_db.ReadFieldProgress(0, ProgressKind::kLearning).empty()) << "field 0 names no field";
    EXPECT_FALSE(m_db.HasFieldProgress(0, ProgressKind::kLearning));

    // The last argument is the input's order, and the reserved value kTradingInputOrder marks the
    // trading input. An input with order 1 is therefore not returned.
    AddInput(prediction, signal + 50, 0, 1);
    EXPECT_EQ(m_db.ReadTradingInputFieldId(prediction), 0) << "an ordinary input is no trading input";
    AddInput(prediction, signal, 0, CUDBDatabase::kTradingInputOrder);
    // The opposite link, with an ordinary order, shows that the read goes from a field to its
    // input and not the other way round.
    AddInput(signal, prediction, 0, 2);
    EXPECT_EQ(m_db.ReadTradingInputFieldId(prediction), signal);
    EXPECT_EQ(m_db.ReadTradingInputFieldId(signal), 0);
    ExpectNoNotices();
}

// A progress table may be missing, since it is made for a single field, but these tables belong to
// the portfolio itself. Without them the reads must throw, so that a failure cannot pass for
// "nothing stored".
TEST_F(PortfolioFieldReads, AFailingReadThrowsToTheWindowsGuard)
{
    const long s = AddSeries("KRB");
    const long field = AddField(s, 0, "Forecast", kOriginPrediction, kFieldTypeValue);
    m_db.Execute("DROP TABLE [Field Training]");
    m_db.Execute("DROP TABLE [Field Signal Analysis]");
    // One read returns a single row and the other a list, so both ways of reporting "nothing" are
    // shown to differ from a failure. The casts discard the unused results.
    EXPECT_ANY_THROW((void)m_db.ReadFieldTrainingRow(field));
    EXPECT_ANY_THROW((void)m_db.ReadSeriesSignalAnalysisFigures(s));
    // Clears what the failed reads may have reported, because those failures were intended.
    m_services.ClearMessages();
}

} // namespace
