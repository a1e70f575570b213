// Marking fields for processing: dependants over the changed dates, fields of other series moved
// onto their own bars, group fields through their instances.

#include "UDBMarkingTestFixture.h"
#include "database/common/FieldTypes.h"

#include <gtest/gtest.h>

namespace markingtest {
namespace {

using MarkingTest = MarkingFixture;

TEST_F(MarkingTest, RecalculatingAFieldMarksItsDependantsDownTheChain)
{
    // The chain is A to B to C, so marking A has to reach C through B. U reads the Close price as
    // A does but has no link to A, and so shows that marking does not spread to every field of the
    // series.
    const long data = AddSeries("AAA");
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    const long a = AddCalculation(data, 0, "A", {close});
    const long b = AddCalculation(data, 0, "B", {a});
    const long c = AddCalculation(data, 0, "C", {b});
    const long unrelated = AddCalculation(data, 0, "U", {close});
    // The first id is the field that depends, the second the field it depends on. Marking travels
    // from the second to the first.
    AddDependency(b, a);
    AddDependency(c, b);

    EXPECT_TRUE(m_db.MarkFieldForProcessing(a, kProcessRecalculate, DateTime(200.0), DateTime(0.0), 0));

    // An end of 0.0 stands for an open range and is handed down as it is, so B and C get 200 to
    // open just like A.
    for (long id : {a, b, c}) {
        const Pending p = Read(id);
        EXPECT_EQ(p.code, kProcessRecalculate) << id;
        EXPECT_EQ(p.start, 200.0) << id;
        EXPECT_EQ(p.end, 0.0) << id;
    }
    EXPECT_EQ(Read(unrelated).code, 0);
    // The whole vector is compared, so this also fixes the order, a field before its dependants,
    // and that each field is queued once.
    EXPECT_EQ(m_services.m_queued, (std::vector<long long>{a, b, c}));

    // The recalculation of A ends having changed values from 250 only: the dependants' ranges
    // already cover it, so nothing widens.
    m_services.Forget();
    // With these ids listed as having a task, the call below is expected to queue nothing. Forget
    // has emptied the record of the first marking, so anything queued now would come from the
    // second call.
    m_services.m_fieldsWithTask = {a, b, c};
    // The finished run covered 200 to 300 and the last argument says values changed from 250. B
    // and C are still pending from 200 with an open end, which contains 250 to 300, so their start
    // must stay at 200 and not move up to 250.
    EXPECT_TRUE(m_db.SetFieldProcessingCode(a, kProcessRecalculate, false, DateTime(200.0), DateTime(300.0), 0,
                                            DateTime(250.0)));
    EXPECT_EQ(Read(a).code, 0);
    EXPECT_EQ(Read(b).start, 200.0);
    EXPECT_EQ(Read(c).start, 200.0);
    EXPECT_TRUE(m_services.m_queued.empty());
}

TEST_F(MarkingTest, FinishedRecalculationMarksDependantsFromTheFirstChangedDate)
{
    const long data = AddSeries("AAA");
    const long a = AddCalculation(data, 0, "A", {});
    const long b = AddCalculation(data, 0, "B", {a});
    const long c = AddCalculation(data, 0, "C", {b});
    AddDependency(b, a);
    AddDependency(c, b);
    // A needs a pending code of its own first, so that the check for 0 below shows that the
    // finished run cleared it.
    SetPending(a, kProcessRecalculate);

    // Three dates matter here: the run covered 100 to 300, but values differ from 180 on.
    // Dependants take the later start and the run's end, 180 to 300, so the unchanged stretch from
    // 100 to 180 is not calculated again.
    EXPECT_TRUE(m_db.SetFieldProcessingCode(a, kProcessRecalculate, false, DateTime(100.0), DateTime(300.0), 0,
                                            DateTime(180.0)));

    EXPECT_EQ(Read(a).code, 0);
    for (long id : {b, c}) {
        EXPECT_EQ(Read(id).code, kProcessRecalculate) << id;
        EXPECT_EQ(Read(id).start, 180.0) << id;
        EXPECT_EQ(Read(id).end, 300.0) << id;
    }
    // Three openings come before the first closing, so the updates nest while the chain is
    // followed from A over B to C. Separate updates one after another would give alternating signs
    // and fail here.
    const std::vector<std::string> brackets{"+MFC", "+MFC", "+MFC", "-MFC", "-MFC", "-MFC"};
    EXPECT_EQ(m_services.m_updates, brackets);
}

TEST_F(MarkingTest, DependencyLoopInStoredRowsEnds)
{
    const long data = AddSeries("AAA");
    const long a = AddCalculation(data, 0, "A", {});
    const long b = AddCalculation(data, 0, "B", {a});
    // The two rows point at each other, A to B and B to A. Following them without noticing a field
    // already handled would not end, so returning at all is part of what is tested.
    AddDependency(b, a);
    AddDependency(a, b);

    EXPECT_TRUE(m_db.MarkFieldForProcessing(a, kProcessRecalculate, DateTime(50.0), DateTime(0.0), 0));
    EXPECT_EQ(Read(a).code, kProcessRecalculate);
    EXPECT_EQ(Read(b).code, kProcessRecalculate);
}

TEST_F(MarkingTest, TradingReadersAndCorrelationsOnlyForValueChanges)
{
    const long data = AddSeries("AAA");
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    // The signal has no inputs, so the dependency row stored next is its one link to Close. The
    // two 16s make that row a trading link, which is treated differently from the plain links of
    // the other tests.
    const long signal = AddCalculation(data, 0, "Sig", {}, 0, kFieldTypeSignal);
    AddDependency(signal, close, 16, 16);
    const long correlation = AddField(data, 0, "Corr", kOriginFunction | kOriginPrimaryOutput);
    Insert("Field Correlation Fields", {{"Def Field ID", DbValue(correlation)}, {"Corr Field ID", DbValue(close)}});
    // The stored correlation covers 100 to 200 and starts with flags 0, so a later value other
    // than 0 must come from the marking.
    Insert("Field Correlation", {{"Field ID", DbValue(correlation)},
                                 {"Start Date", DbValue(100.0)},
                                 {"End Date", DbValue(200.0)},
                                 {"Flags", DbValue(0L)}});
    // The flags are read from the database again at each call, so every check sees the state after
    // the latest marking.
    auto flags = [&] { return ScalarFlags(correlation); };

    // Bars streamed after the analysis' range: nothing touched.
    m_db.MarkDependentFieldsForProcessing(close, DateTime(250.0), DateTime(260.0), 8);
    // These checks build on each other, as nothing is reset between the three calls. The signal
    // has to be seen unmarked here, because the next call gives it a code that then stays.
    EXPECT_EQ(Read(signal).code, 0);
    EXPECT_EQ(flags(), 0);

    // Values deleted outside the analysis' range: the trading reader is analysed again, the
    // correlation stays current.
    m_db.MarkDependentFieldsForProcessing(close, DateTime(250.0), DateTime(260.0), 0x100);
    EXPECT_EQ(Read(signal).code, kProcessAnalyzeSignal);
    EXPECT_EQ(flags(), 0);

    // Inside its range (or an open range): out of date.
    m_db.MarkDependentFieldsForProcessing(close, DateTime(200.0), DateTime(210.0), 0x1);
    // The change runs from 200 to 210 and the correlation ends at 200. One shared date is enough
    // to put it out of date, so the end of the range counts as inside.
    EXPECT_EQ(flags(), 0x1000);
}

// One row of the table below: the period codes of the changed series and of the field's series,
// the bars the latter holds, the time of the change and the expected outcome. When marked is
// false, markedFrom is not looked at.
struct SeriesCase {
    const char* name;
    std::int32_t changedPeriod;
    std::int32_t ownPeriod;
    std::vector<double> ownBars; // minutes after 1 Jan 2024 09:00
    double changedAt;            // minutes after 09:00
    bool marked;
    double markedFrom; // minutes after 09:00; -1 for the whole series
};

// Googletest builds a new fixture object for each case, so the series and bars of one case are not
// seen by the next.
class ChangedSeriesTest : public MarkingFixture, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(ChangedSeriesTest, StartMovesOntoTheFieldsOwnBar)
{
    const SeriesCase& c = GetParam();
    const double nine = DateTime(2024, 1, 1, 9, 0, 0).Value();
    // DateTime values count days, so minutes are divided by 1440. A change at 65 minutes becomes
    // 09:00 plus 65/1440 of a day, which is 10:05.
    auto at = [&](double minutes) { return DateTime(nine + minutes / 1440.0); };
    const long changed = AddSeries("FAST", c.changedPeriod);
    const long own = AddSeries("SLOW", c.ownPeriod);
    std::vector<DateTime> bars;
    for (double m : c.ownBars)
        bars.push_back(at(m));
    // The bars go to the field's own series, not to the changed one, because it is their times
    // that decide where the start moves. In the case without bars this list is empty.
    AddBars(own, bars);
    const long field = AddCalculation(own, 0, "F", {});

    // The return value tells whether the field was marked. In the case of the hour not yet covered
    // it is false, and the field must then be left without a code.
    EXPECT_EQ(m_db.MarkFieldForChangedSeries(field, changed, at(c.changedAt), 0), c.marked);

    const Pending p = Read(field);
    if (!c.marked) {
        EXPECT_EQ(p.code, 0);
        return;
    }
    // Take the hourly case: the change is at 65, the own bars are at 0 and 60, and the start must
    // be 60. Starting at 65 would leave out the beginning of the bar that contains the change.
    EXPECT_EQ(p.code, kProcessRecalculate);
    if (c.markedFrom < 0)
        EXPECT_EQ(p.start, 0.0);
    else
        EXPECT_NEAR(p.start, at(c.markedFrom).Value(), 1e-9);
    // The end stays open in every marked case, even though the start is moved.
    EXPECT_EQ(p.end, 0.0);
}

// clang-format off
const SeriesCase kSeriesCases[] = {
    // A daily field is not intraday: the changed start is taken as it is.
    {"DailyFromFiveMinutes", 0x10005, 0x20001, {0}, 65, true, 65},
    // The 10:05 bar lies in the field's 10:00 bar, which ends after 10:09.
    {"HourFromFiveMinutes", 0x10005, 0x1003C, {0, 60}, 65, true, 60},
    // The field's latest bar up to 10:09 is the 09:00 bar, which ended at 09:59: not yet covered.
    {"HourNotYetCovered", 0x10005, 0x1003C, {0}, 65, false, 0},
    // No bar of the field's series up to the change: the whole series.
    {"NoOwnBarYet", 0x10005, 0x1003C, {}, 65, true, -1},
    // The same bar length needs no moving.
    {"SameLength", 0x10005, 0x10005, {0}, 65, true, 65},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ChangedSeriesTest, ::testing::ValuesIn(kSeriesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkingTest, GroupFieldReachesTheInstancesOfItsGroupTree)
{
    // Sub lies below Top, and each holds one series. The group field sits on Top, so S2 is reached
    // only if the marking goes down into subgroups.
    const long top = m_db.AddGroup("Top", 0);
    const long sub = m_db.AddGroup("Sub", top);
    const long s1 = AddSeries("S1");
    const long s2 = AddSeries("S2");
    const long outside = AddSeries("S3");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s1, top));
    ASSERT_TRUE(m_db.AddSeriesToGroup(s2, sub));
    // A group field has series id 0 and a group id. Its instances below are the other way round,
    // with a series id and group id 0, and carry the same name.
    const long groupField = AddField(0, top, "Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long i1 = AddField(s1, 0, "Avg", kOriginFunction);
    const long i2 = AddField(s2, 0, "Avg", kOriginFunction);
    // This field has the name of the instances, but its series was put into neither group. It
    // shows that the name alone does not make a field an instance.
    const long other = AddField(outside, 0, "Avg", kOriginFunction);
    // The set-up may have left entries of its own. They are dropped so that the first and last
    // update checked below belong to the marking.
    m_services.Forget();

    EXPECT_TRUE(m_db.MarkFieldForProcessing(groupField, kProcessRecalculate, DateTime(0.0), DateTime(0.0), 0));

    EXPECT_EQ(Read(i1).code, kProcessRecalculate);
    EXPECT_EQ(Read(i2).code, kProcessRecalculate);
    EXPECT_EQ(Read(other).code, 0);
    // The group field passes the request on to its instances and gets no pending code itself.
    EXPECT_EQ(Read(groupField).code, 0);
    // Calling front or back on an empty vector is undefined, so the test has to stop here if no
    // update was recorded.
    ASSERT_FALSE(m_services.m_updates.empty());
    EXPECT_EQ(m_services.m_updates.front(), "+MFNP");
    EXPECT_EQ(m_services.m_updates.back(), "-MFNP");
    // Field id 0 names no field, and the call answers false instead of marking something.
    EXPECT_FALSE(m_db.MarkFieldForProcessing(0, kProcessRecalculate, DateTime(0.0), DateTime(0.0), 0));
}

TEST_F(MarkingTest, ChangedDataMarksComputedFieldsAndReadersElsewhere)
{
    const long data = AddSeries("AAA");
    const long other = AddSeries("BBB");
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    const long computed = AddCalculation(data, 0, "F", {close});
    // The two fields that follow must be passed over for different reasons: this one has a fixed
    // origin, the next is a normal calculation whose row is flagged as pending deletion.
    const long fixedField = AddField(data, 0, "Const", kOriginFixed);
    const long deleted = AddCalculation(data, 0, "Gone", {close});
    // The row itself stays in the table, so the marking has to look at this column and cannot rely
    // on the field being absent.
    Exec("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(deleted)});
    const long reader = AddCalculation(other, 0, "R", {close});
    // The reader belongs to BBB but depends on Close of AAA, and the last argument names that
    // source series. It can therefore be found through this row and not by going through the
    // fields of AAA.
    AddDependency(reader, close, 1, 1, data);
    m_services.Forget();

    m_db.MarkFieldsForChangedData(data, DateTime(300.0), DateTime(310.0), 0x200);

    EXPECT_EQ(Read(computed).code, kProcessRecalculate);
    // The field in the changed series gets exactly the changed dates, 300 to 310. The reader in
    // the other series gets the same start but an open end, so the two must not be expected to
    // match.
    EXPECT_EQ(Read(computed).start, 300.0);
    EXPECT_EQ(Read(computed).end, 310.0);
    EXPECT_EQ(Read(close).code, 0);
    EXPECT_EQ(Read(fixedField).code, 0);
    EXPECT_EQ(Read(deleted).code, 0);
    EXPECT_EQ(Read(reader).code, kProcessRecalculate);
    EXPECT_EQ(Read(reader).start, 300.0);
    EXPECT_EQ(Read(reader).end, 0.0);
    // The positive id and then the negative one show that the change of the series is opened once
    // and closed once.
    EXPECT_EQ(m_services.m_seriesChanges, (std::vector<long long>{data, -data}));
    ASSERT_FALSE(m_services.m_updates.empty());
    EXPECT_EQ(m_services.m_updates.front(), "+MDCD");
    EXPECT_EQ(m_services.m_updates.back(), "-MDCD");
}

// One stored optimisation range and what should become of it. The length is kept where it fits: 95
// to 103 is 8 days long and becomes 100 to 108.
struct DeletionCase {
    const char* name;
    double rangeStart, rangeEnd; // the prediction's optimisation range
    double newStart, newEnd;     // after the deletion
};

class DeletionTest : public MarkingFixture, public ::testing::WithParamInterface<DeletionCase> {};

// Bars stored from day 100 to day 110; values deleted from day 90 to day 130.
TEST_P(DeletionTest, OptimisationRangeMovesBackInsideTheStoredDates)
{
    const DeletionCase& c = GetParam();
    const long data = AddSeries("AAA");
    // The dates are written straight into the series' row and no bars are added, so the clipping
    // is tested against these two columns.
    Exec("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
         {DbValue(100.0), DbValue(110.0), DbValue(data)});
    const long prediction = AddField(data, 0, "P", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
    Insert(
        "Field Optimization",
        {{"Field ID", DbValue(prediction)}, {"Start Date", DbValue(c.rangeStart)}, {"End Date", DbValue(c.rangeEnd)}});

    // The deleted dates, 90 to 130, reach beyond the stored 100 to 110 on both sides. The expected
    // ranges follow the stored dates, not the deleted ones.
    m_db.MarkFieldsForChangedData(data, DateTime(90.0), DateTime(130.0), 0x100);

    CDaoRecordset set(&m_db);
    set.m_filter = "[Field ID] = ?";
    set.m_filterParams = {DbValue(prediction)};
    set.Open(kDaoReadOnly, "SELECT [Start Date], [End Date] FROM [Field Optimization]");
    ASSERT_FALSE(set.IsEOF());
    // Exact comparison is fine here, since the dates are small whole numbers that a double holds
    // without rounding.
    EXPECT_EQ(set.GetFieldVariantByIndex(0).AsDouble(), c.newStart);
    EXPECT_EQ(set.GetFieldVariantByIndex(1).AsDouble(), c.newEnd);
}

// clang-format off
const DeletionCase kDeletionCases[] = {
    {"RunsPastTheEnd", 105, 115, 100, 110},
    {"StartsBeforeTheFirst", 95, 103, 100, 108},
    {"StartsAfterTheLast", 112, 130, 110, 110},
    {"LongerThanTheSeries", 90, 120, 100, 110},
    {"Inside", 102, 108, 102, 108},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DeletionTest, ::testing::ValuesIn(kDeletionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkingTest, DeletionClipsUsageDatesAndForgetsTheImportFile)
{
    const long data = AddSeries("AAA");
    Exec("UPDATE [Data] SET [Start Date] = ?, [End Date] = ?, [Last File Time] = ? WHERE [Data ID] = ?",
         {DbValue(100.0), DbValue(110.0), DbValue(50.0), DbValue(data)});
    // The row has one open end and one that lies too late: a start of 0.0 must survive, while an
    // end of 120 must come back to the last stored date, 110.
    Insert("Trading Usage", {{"Data ID", DbValue(data)},
                             {"Field ID", DbValue(0L)},
                             {"Type", DbValue(1L)},
                             {"Start Date", DbValue(0.0)},
                             {"End Date", DbValue(120.0)}});
    auto usage = [&](const char* column) {
        return ScalarLong(std::string("SELECT ") + column + " FROM [Trading Usage]", "[Data ID] = ?", {DbValue(data)});
    };
    auto fileTime = [&] { return ScalarLong("SELECT [Last File Time] FROM [Data]", "[Data ID] = ?", {DbValue(data)}); };

    // Deleted up to the stored last bar: the import may go on from its file.
    m_db.MarkFieldsForChangedData(data, DateTime(108.0), DateTime(110.0), 0x100);
    EXPECT_EQ(usage("[Start Date]"), 0) << "an open start stays open";
    EXPECT_EQ(usage("[End Date]"), 110);
    // The deletion ends at 110, the last stored date, so the remembered file time stays. The next
    // one ends at 105, inside the series, and sets it to 0.
    EXPECT_EQ(fileTime(), 50);

    // Deleted inside the series: the file must be read again.
    m_db.MarkFieldsForChangedData(data, DateTime(104.0), DateTime(105.0), 0x100);
    EXPECT_EQ(fileTime(), 0);
}

TEST_F(MarkingTest, StreamedBarsDropTheDateFieldsAnalysisOtherChangesAskForIt)
{
    const long data = AddSeries("AAA");
    const long dateField = AddField(data, 0, "Date", kOriginRawData);
    // The analysis row must exist beforehand, otherwise the count of 0 after the streamed bars
    // would prove nothing.
    Insert("Field Signal Analysis", {{"Field ID", DbValue(dateField)}, {"Number Of Trades", DbValue(3L)}});

    m_db.MarkFieldsForChangedData(data, DateTime(300.0), DateTime(300.0), 0x8);
    EXPECT_EQ(ScalarLong("SELECT Count(*) FROM [Field Signal Analysis]", "[Field ID] = ?", {DbValue(dateField)}), 0);
    EXPECT_EQ(Read(dateField).code, 0);

    // The same dates with another flag now ask for an analysis. The field held no code just
    // before, so the code found here comes from this call.
    m_db.MarkFieldsForChangedData(data, DateTime(300.0), DateTime(300.0), 0x200);
    EXPECT_EQ(Read(dateField).code, kProcessAnalyzeSignal);
}

TEST_F(MarkingTest, GroupFieldChangeMarksTheInstancesDependantsWithoutTouchingAnalyses)
{
    const long group = m_db.AddGroup("G", 0);
    const long s1 = AddSeries("S1");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s1, group));
    const long groupField = AddField(0, group, "Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long instance = AddField(s1, 0, "Avg", kOriginFunction | kOriginPrimaryOutput);
    // U and T both depend on the instance, U by a plain link and T by a trading link of 16.
    // Neither is linked to the group field, so they can be reached only through the instance.
    const long user = AddCalculation(s1, 0, "U", {instance});
    const long trader = AddCalculation(s1, 0, "T", {}, 0, kFieldTypeSignal);
    AddDependency(user, instance);
    AddDependency(trader, instance, 16, 16);

    // The flag 0x1 is given for the group field but is not handed on to the instance. The plain
    // reader is still marked from 40, while the trading reader, which needs a flag, stays at 0.
    m_db.MarkDependentFieldsForProcessing(groupField, DateTime(40.0), DateTime(0.0), 0x1);

    EXPECT_EQ(Read(user).code, kProcessRecalculate);
    EXPECT_EQ(Read(user).start, 40.0);
    EXPECT_EQ(Read(trader).code, 0) << "the instance's change comes with no flags";
}

TEST_F(MarkingTest, SignalReadersAreRecalculatedWithTheirOutputs)
{
    const long data = AddSeries("AAA");
    // A prediction with two outputs reads the primary signal.
    const long reader = AddField(data, 0, "R", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
    // A signal is stored as an input under its negated id: -10 here belongs to the 10 passed to
    // the marking below. The input at -11 is a different signal and must not match.
    AddInput(reader, -10, 0, 1);
    // This output belongs to the reader and has no signal input of its own. It must be marked all
    // the same, because both outputs come from one calculation.
    const long readerLow = AddField(data, 0, "R.Low", kOriginPrediction | kOriginHasInputs, 30, 0, reader, 1);
    const long secondaryReader = AddCalculation(data, 0, "S", {});
    AddInput(secondaryReader, -11, 0, 1);
    const long other = AddCalculation(data, 0, "O", {m_db.FindSeriesFieldId(data, "Close", true)});

    m_db.MarkSignalReaders(10, data, DateTime(70.0), DateTime(0.0), 0);

    EXPECT_EQ(Read(reader).code, kProcessRecalculate);
    EXPECT_EQ(Read(readerLow).code, kProcessRecalculate);
    EXPECT_EQ(Read(reader).start, 70.0);
    // S reads -11 and O reads a price field, so a change of signal 10 concerns neither.
    EXPECT_EQ(Read(secondaryReader).code, 0);
    EXPECT_EQ(Read(other).code, 0);
}

} // namespace
} // namespace markingtest
