// The quantiset application: reading a quantiset's text, binding its fields to the data and saving
// them in one operation.

#include "FieldModelFixture.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DateTime;
using foundation::DbValue;

// Builds one complete block: input 1 refers to Close by name and input 2 holds a constant. The
// stream prints a whole double without decimals, so 5.0 becomes "5". The closing empty line lets
// blocks be joined directly.
std::string averageBlock(const std::string& name, double periods)
{
    std::ostringstream out;
    out << "FIELD: " << name << "\n ORIGIN: 50\n TYPE: 30\n FUNCTION: Moving Average\n FORMAT: Price\n\n"
        << " INPUT: 1\n I_FIELD: Close\n\n INPUT: 2\n I_VALUE: " << periods << "\n\n END OF FIELD\n\n";
    return out.str();
}

// Applies a quantiset to one target series. The quantiset is a function definition whose text lies
// in a file of its own, so a test writes the file first, then calls Apply and looks at the result
// or saves it.
class SolutionTest : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
        m_quantiset = AddDefinition("Forty Averages", "Forty", {{"Close"}}, 5);
        m_series = AddSeries("TGT");
        m_close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
        // Gives the target series the span 2003 to 2010 before anything is applied to it.
        m_db.Execute(
            "UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
            {DbValue(DateTime(2003, 1, 1).Value()), DbValue(DateTime(2010, 12, 31).Value()), DbValue(m_series)});
    }

    void WriteQuantiset(long id, const std::string& text)
    {
        // The definition's id is part of the file name, for example "VQ Solution 7.vqx" for id 7.
        // Opening the stream empties an existing file, so a second call replaces the text.
        std::ofstream(m_dir / ("VQ Solution " + std::to_string(id) + ".vqx")) << text;
    }

    // The application of the quantiset to the target series, read and bound.
    std::unique_ptr<CFieldEdit> Apply()
    {
        // The order matters: the edit gets its series first, then becomes an applier, then learns
        // which quantiset to apply, and only then are the fields resolved. Nothing is saved here,
        // and a failed resolve shows in the solution edit's m_resolved and m_errorText.
        auto application = std::make_unique<CFieldEdit>();
        application->Load(nullptr, 0, m_series, 0, 0);
        application->ConvertToSolutionApplier(false);
        application->SetFunctionDefID(m_quantiset, true);
        application->GetSolutionEdit()->ResolveFields(*application, 0, true);
        return application;
    }

    long m_average = 0;
    long m_quantiset = 0;
    long m_series = 0;
    long m_close = 0;
};

TEST_F(SolutionTest, AFortyFieldQuantisetOnA200FieldSeriesAdoptsEqualFieldsAndCreatesTheRest)
{
    // The loop starts at 2 because Close, added in SetUp, is the first field: 1 + 199 gives 200.
    for (int i = 2; i <= 200; ++i)
        AddField("Filler " + std::to_string(i), kOriginRawData | kOriginPrimaryOutput, m_series);
    // Ten of the quantiset's averages exist already, under the same names and definitions.
    std::vector<long> existing;
    for (int i = 1; i <= 10; ++i) {
        CFieldEdit edit;
        edit.SetDataIDAndGroupID(m_series, 0, &m_db);
        edit.SetFunctionDefID(m_average, true);
        // The constant i + 1 repeats the one the quantiset's text uses for the same name, so "Avg
        // 3" has 4 periods in both places. Adoption needs this match.
        edit.GetInputs()[1]->SetConstantValue(i + 1);
        edit.GetCurrentOutput()->m_name = "Avg " + std::to_string(i);
        ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr));
        existing.push_back(edit.GetPrimaryOutputFieldID(false));
    }
    const long before = m_db.CountSeriesFields(m_series, 0);
    ASSERT_EQ(before, 210);

    std::string text;
    for (int i = 1; i <= 39; ++i)
        text += averageBlock("Avg " + std::to_string(i), i + 1);
    // The last field takes the 39 averages as inputs, by names that are defined earlier in the
    // same text. From "Avg 11" on, these fields have no id in the database yet.
    text += "FIELD: Vote\n ORIGIN: 1072\n TYPE: 30\n FORMAT: Price\n\n";
    for (int i = 1; i <= 39; ++i)
        text += " INPUT: " + std::to_string(i) + "\n I_FIELD: Avg " + std::to_string(i) +
                "\n I_PROCESSING: 16\n I_SAMPLES: 1\n\n";
    text += " END OF FIELD\n\nEND OF SOLUTION\n";
    WriteQuantiset(m_quantiset, text);

    // The time covers reading, resolving and saving. It is printed for information and no limit is
    // checked, so a slow machine can't fail the test.
    const auto started = std::chrono::steady_clock::now();
    auto application = Apply();
    CSolutionEdit& solution = *application->GetSolutionEdit();
    ASSERT_TRUE(solution.m_resolved) << solution.m_errorText;
    ASSERT_EQ(solution.m_fields.size(), 40u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(solution.m_fields[static_cast<std::size_t>(i)]->GetPrimaryOutputFieldID(false),
                  existing[static_cast<std::size_t>(i)])
            << "Avg " << i + 1 << " is adopted";
    // A field that matches nothing on the series keeps the id 0 until it is saved, while the
    // adopted ones carry their existing ids.
    EXPECT_EQ(solution.m_fields[10]->GetPrimaryOutputFieldID(false), 0) << "Avg 11 is new";
    // Set before the save in each test that saves an application.
    application->m_saveRequested = true;
    ASSERT_TRUE(application->Save(0, kSaveAlways, nullptr)) << solution.m_errorText;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "[ quantiset of 40 fields on 200 fields applied in " << took.count() << " ms ]\n";

    // Of the 40 fields 10 were adopted, which leaves 30 to create.
    EXPECT_EQ(m_db.CountSeriesFields(m_series, 0), before + 30) << "29 averages and the vote are new";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields] WHERE [Name] = 'Avg 3'"), 1) << "no copy of an adopted field";
    const long vote = m_db.FindSeriesFieldId(m_series, "Vote", true);
    ASSERT_GT(vote, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", {DbValue(vote)}), 39);
    // Input 1 must point to the adopted "Avg 1", the first id in existing.
    EXPECT_EQ(Value("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 1",
                    {DbValue(vote)}),
              std::to_string(existing[0]));
    // "Avg 20" was created by this very save, so its id has to be looked up. It must have been
    // stored before the vote, or the vote's input could not carry the id.
    EXPECT_EQ(Value("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 20",
                    {DbValue(vote)}),
              std::to_string(m_db.FindSeriesFieldId(m_series, "Avg 20", true)));
    EXPECT_FALSE(application->Save(0, kSaveAlways, nullptr)) << "an application is saved once";
    // The message list belongs to the application object that the tests share, so it is emptied
    // for the next one.
    foundation::App().ClearMessages();
}

TEST_F(SolutionTest, ReadingTheQuantisetText)
{
    // The text holds two fields, one calculated and one of raw data, and only the first may
    // remain.
    WriteQuantiset(m_quantiset,
                   averageBlock("Avg", 5) + "FIELD: Raw\n ORIGIN: 49\n TYPE: 30\n END OF FIELD\n\nEND OF SOLUTION\n");
    auto application = Apply();
    CSolutionEdit& solution = *application->GetSolutionEdit();
    EXPECT_TRUE(solution.m_resolved);
    EXPECT_EQ(solution.m_fields.size(), 1u) << "a raw-data field is dropped";
    // The file now describes two different fields. A count that stays at 1 shows that the id alone
    // decides, and that a changed file is not read again by the same solution edit.
    WriteQuantiset(m_quantiset, averageBlock("Other", 5) + averageBlock("Third", 6));
    solution.ReadQuantiset(&m_db, &m_functions, m_quantiset);
    EXPECT_EQ(solution.m_fields.size(), 1u) << "the same quantiset again keeps what was read";

    // A subfield belongs to the field before it. With no FIELD line ahead there is nothing to
    // attach it to, and the whole text is refused.
    CSolutionEdit orphan;
    std::istringstream sub("SUBFIELD: Lost\n END OF FIELD\n\n");
    EXPECT_FALSE(orphan.ReadQuantisetText(&m_db, &m_functions, sub, (m_dir / "x.vqx").string()));
}

TEST_F(SolutionTest, MissingInputsAndTheFieldLimitStopTheApplication)
{
    // The input names a field that neither the series nor the quantiset has.
    WriteQuantiset(
        m_quantiset,
        "FIELD: Lonely\n ORIGIN: 50\n TYPE: 30\n FUNCTION: Moving Average\n\n INPUT: 1\n I_FIELD: Nowhere\n\n"
        " END OF FIELD\n\n");
    auto missing = Apply();
    EXPECT_FALSE(missing->GetSolutionEdit()->m_resolved);
    EXPECT_EQ(missing->GetSolutionEdit()->m_errorText,
              "The quantiset contains an error. It is missing inputs from its inputs list.");
    // Even with the request set, an unresolved application is not saved. The reason found while
    // resolving is passed on as an application message.
    missing->m_saveRequested = true;
    EXPECT_FALSE(missing->Save(0, kSaveAlways, nullptr));
    // This has to be an ASSERT, because calling back() on an empty list is undefined.
    ASSERT_FALSE(foundation::App().Messages().empty());
    EXPECT_EQ(foundation::App().Messages().back().text,
              "The quantiset contains an error. It is missing inputs from its inputs list.");
    foundation::App().ClearMessages();

    // 243 fillers and Close make 244 fields. Neither "A" nor "B" exists on the series, so both
    // would have to be created.
    for (int i = 2; i <= 244; ++i)
        AddField("Filler " + std::to_string(i), kOriginRawData | kOriginPrimaryOutput, m_series);
    WriteQuantiset(m_quantiset, averageBlock("A", 3) + averageBlock("B", 4));
    auto tooMany = Apply();
    EXPECT_FALSE(tooMany->GetSolutionEdit()->m_resolved) << "244 + 2 is above the limit of 245";
    EXPECT_EQ(tooMany->GetSolutionEdit()->m_errorText,
              "The maximum number of fields for this data series would be exceeded.");
}

// A stored range that lies before the data moves to the first date and keeps its length where the
// data allow. The three years 2000 to 2002 become 2003 to 2005 in the first case; in the second
// the data end on 30 June 2004, and the range is cut there.
TEST_F(SolutionTest, StoredRangesMoveOntoTheData)
{
    struct Case {
        DateTime dataFirst;
        DateTime dataLast;
        DateTime start;
        DateTime end;
    };
    const Case cases[] = {
        {DateTime(2003, 1, 1), DateTime(2010, 12, 31), DateTime(2003, 1, 1), DateTime(2005, 12, 31)},
        {DateTime(2003, 1, 1), DateTime(2004, 6, 30), DateTime(2003, 1, 1), DateTime(2004, 6, 30)},
    };
    for (const auto& c : cases) {
        CSolutionEdit solution;
        solution.m_firstDate = c.dataFirst;
        solution.m_lastDate = c.dataLast;
        CFieldEdit field;
        // Both pairs are set alike, the dates as read from the text and the working dates. The
        // checks below look at the working pair.
        field.m_textOptimizationStart = field.m_optimizationStart = DateTime(2000, 1, 1);
        field.m_textOptimizationEnd = field.m_optimizationEnd = DateTime(2002, 12, 31);
        solution.ResolveFieldDateRange(m_db, field);
        EXPECT_EQ(field.m_optimizationStart.Value(), c.start.Value());
        EXPECT_EQ(field.m_optimizationEnd.Value(), c.end.Value());
        // The two lowest bits must both be set, and other bits are left open.
        EXPECT_EQ(field.m_solutionAdjustFlags & 3, 3);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and leaves the new date unchecked.
        EXPECT_EQ(field.m_errorText.rfind("Start date adjusted from 01/01/2000 to ", 0), 0u) << field.m_errorText;
    }
    // Without a first and last date of the data there is nothing to move the range onto, so the
    // field gets an error text instead.
    CSolutionEdit unbound;
    CFieldEdit field;
    unbound.ResolveFieldDateRange(m_db, field);
    EXPECT_EQ(field.m_errorText, "Date range cannot be resolved until data resolved.");
}

// The two child names are reserved and give the negative ids -1 and -2, which mark them apart from
// stored styles. Another name that can't be found gives false.
TEST_F(SolutionTest, ChildStylesResolveWithoutTheDatabase)
{
    CSolutionEdit solution;
    CUDBTradingStyleData style;
    EXPECT_TRUE(solution.ResolveBaseTradingStyle("<CHILD DEFAULT>", style));
    EXPECT_EQ(style.m_tradingStyleId, -1);
    EXPECT_TRUE(solution.ResolveBaseTradingStyle("<CHILD CURRENT>", style));
    EXPECT_EQ(style.m_tradingStyleId, -2);
    EXPECT_FALSE(solution.ResolveBaseTradingStyle("Unknown", style));
}

} // namespace

namespace {

TEST_F(SolutionTest, AServiceApplicationsSignalReachesTheSeriesAndItsReaders)
{
    // A field that reads the series' service signal.
    const long reader = AddField("Reader", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, m_series);
    // The input refers to the service signal by the fixed number -12 and not by a field id, so the
    // reader keeps its meaning when another field becomes the signal.
    m_db.Execute("INSERT INTO [Field Inputs] ([Primary Output Field ID], [Order], [Input Field ID]) VALUES (?, 1, ?)",
                 {DbValue(reader), DbValue(-12L)});
    // Starts from 0, so the 1152 checked at the end can come only from what happens after this
    // line.
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0 WHERE [Field ID] = ?", {DbValue(reader)});
    WriteQuantiset(m_quantiset, averageBlock("Signal", 5) + "END OF SOLUTION\n");

    // Repeats the steps of Apply, because the conversion needs true here to make this a service
    // application.
    auto application = std::make_unique<CFieldEdit>();
    application->Load(nullptr, 0, m_series, 0, 0);
    application->ConvertToSolutionApplier(true);
    application->SetFunctionDefID(m_quantiset, true);
    CSolutionEdit& solution = *application->GetSolutionEdit();
    solution.ResolveFields(*application, 0, true);
    ASSERT_TRUE(solution.m_resolved) << solution.m_errorText;
    // The average's definition makes it a value; the service application wants its last field a signal.
    solution.m_fields.back()->GetOutputs().front()->m_type = kFieldTypeSignal;
    application->m_saveRequested = true;
    ASSERT_TRUE(application->Save(0, kSaveAlways, nullptr)) << solution.m_errorText;

    const long signal = m_db.FindSeriesFieldId(m_series, "Signal", true);
    ASSERT_GT(signal, 0);
    // The series row must hold the id of the field just created, which is how the reader's -12
    // leads to it.
    EXPECT_EQ(Value("SELECT [Signal Service] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_series)}),
              std::to_string(signal));
    EXPECT_EQ(Value("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(reader)}), "1152")
        << "the field reading the service signal is computed again";
    foundation::App().ClearMessages();
}

} // namespace
