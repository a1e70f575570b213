// The calculation function: a definition computed bar by bar over a field's inputs, its memory
// saved and restored, its failures, and the alerts of alert definitions.

#include "CalculationTestFixture.h"

#include "engine/formula/FunctionDefinition.h"
#include "engine/functions/FieldFunctionFactory.h"

#include <cmath>

using namespace calctest;

namespace {

constexpr int kMomentum = 20001;
constexpr int kAverage = 20002;
constexpr int kAlert = 20003;

class CalculationFunctionTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        AddMomentumAndAverage(kMomentum, kAverage);

        m_series = AddSeries({"Close", "Mom", "Avg", "Alert"});
        m_close = AddField(m_series, "Close");
        AddCloses(m_series, m_closes);
    }

    // A calculation field of the definition with the close as input 1 and the constants after it.
    long AddCalculationOnClose(const std::string& name, int definition, const std::vector<double>& constants = {})
    {
        return AddCalculationOn(m_series, m_close, name, definition, constants);
    }

    std::vector<double> m_closes{10, 12, 11, 15, 14, 18, 20, 19, 25, 24};
    long m_series = 0;
    long m_close = 0;
};

// Each definition is computed bar by bar from the close and its constants, missing until its
// history is there; lag and lead come from the definition.
TEST_F(CalculationFunctionTest, ComputesItsDefinitionOverTheSeries)
{
    struct Case {
        const char* name;
        int definition;
        std::vector<double> constants;
        short lag;
        std::function<double(int)> expected; // by bar; M before the history is there
    };
    const std::vector<Case> cases = {
        {"Mom", kMomentum, {}, 1, [&](int i) { return i < 1 ? M : m_closes[i] - m_closes[i - 1]; }},
        {"Avg",
         kAverage,
         {3},
         2,
         [&](int i) { return i < 2 ? M : (m_closes[i] + m_closes[i - 1] + m_closes[i - 2]) / 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long field = AddCalculationOnClose(c.name, c.definition, c.constants);
        auto f = MakeFunction(field);
        EXPECT_TRUE(f->IsCalculation());
        EXPECT_TRUE(f->IsOptimizable());
        EXPECT_EQ(f->GetDefinitionId(), c.definition);
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        LoadInputs(inputs, field, m_series);
        LoadOutputs(outputs, field);
        f->Initialize(inputs, outputs, false);
        ASSERT_FALSE(f->HasDefinitionError()) << MessageTexts();
        EXPECT_TRUE(f->IsInitialized());
        EXPECT_EQ(f->GetExpectedInputCount(), static_cast<short>(inputs.size()));
        EXPECT_EQ(f->GetLag(), c.lag);
        EXPECT_EQ(f->GetLead(), 0);
        EXPECT_FALSE(f->UsesDateInput());
        EXPECT_FALSE(f->IsAlert());

        const std::vector<double> values = Run(*f, inputs, outputs, Day(0));
        ASSERT_EQ(values.size(), m_closes.size());
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            EXPECT_DOUBLE_EQ(values[i], c.expected(i)) << "bar " << i;
    }
}

// Saved at bar k and restored into a new function, the run continues with exactly the values of
// an uninterrupted run; rows of another layout are refused.
TEST_F(CalculationFunctionTest, SavedStateContinuesTheRun)
{
    const long field = AddCalculationOnClose("Avg", kAverage, {4});
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    LoadInputs(inputs, field, m_series);
    LoadOutputs(outputs, field);

    auto whole = MakeFunction(field);
    whole->Initialize(inputs, outputs, false);
    const std::vector<double> all = Run(*whole, inputs, outputs, Day(0));

    for (int k : {3, 6}) {
        SCOPED_TRACE(k);
        auto first = MakeFunction(field);
        first->Initialize(inputs, outputs, false);
        first->ClearState(inputs, outputs);
        Run(*first, inputs, outputs, Day(0), Day(k));
        m_db.Execute("DELETE FROM [Field Function State]");
        ASSERT_TRUE(first->SaveState(&m_db, false));
        ASSERT_TRUE(first->SaveState(&m_db, true)) << "the rows are overwritten in place";

        auto second = MakeFunction(field);
        second->Initialize(inputs, outputs, false);
        ASSERT_TRUE(second->RestoreState(&m_db));
        const std::vector<double> rest = Run(*second, inputs, outputs, Day(k + 1));
        ASSERT_EQ(rest.size(), m_closes.size() - static_cast<std::size_t>(k) - 1);
        for (std::size_t i = 0; i < rest.size(); ++i)
            EXPECT_DOUBLE_EQ(rest[i], all[static_cast<std::size_t>(k) + 1 + i]) << "bar " << k + 1 + i;
    }

    // One row too many: the stored state is not this definition's.
    CUDBFieldFunctionStateSet state(&m_db);
    state.OpenForField(field);
    long rows = 0;
    for (; !state.IsEOF(); state.MoveNext())
        ++rows;
    state.Close();
    state.OpenForField(field);
    state.WriteValue(field, rows, 1.0, false);
    state.Close();
    auto third = MakeFunction(field);
    third->Initialize(inputs, outputs, false);
    EXPECT_FALSE(third->RestoreState(&m_db));
    EXPECT_FALSE(third->SaveState(&m_db, true)) << "overwriting leaves a row over";
}

// Every failure of the set-up leaves the definition-error mark, and such a function computes the
// missing value; so does a vector shorter than the definition's inputs.
TEST_F(CalculationFunctionTest, InitialisationFailures)
{
    struct Case {
        const char* name;
        int definition;
        short inputOrder; // order of the close input
        bool database;
    };
    const std::vector<Case> cases = {
        {"no function database", kMomentum, 1, false},
        {"no definition id", 0, 1, true},
        {"definition missing", 29999, 1, true},
        {"input order 0", kMomentum, 0, true},
        {"input order beyond the vector", kMomentum, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long field = AddCalculation(m_series, c.name, c.definition);
        AddInput(field, c.inputOrder, m_close);
        m_available = c.database;
        auto f = MakeFunction(field);
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        LoadInputs(inputs, field, m_series);
        LoadOutputs(outputs, field);
        f->Initialize(inputs, outputs, false);
        EXPECT_TRUE(f->HasDefinitionError());
        EXPECT_TRUE(f->IsInitialized());
        CNumericVector in(2), out(1);
        in[0] = 5;
        f->Perform(in, out);
        EXPECT_EQ(out[0], M);
        m_available = true;
    }

    const long field = AddCalculationOnClose("Twice", kMomentum);
    auto f = MakeFunction(field);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    LoadInputs(inputs, field, m_series);
    f->Initialize(inputs, outputs, false);
    ASSERT_FALSE(f->HasDefinitionError());
    CNumericVector none(0), out(1);
    f->Perform(none, out);
    EXPECT_EQ(out[0], M) << "a short vector";
    f->Initialize(inputs, outputs, false);
    EXPECT_TRUE(f->HasDefinitionError()) << "a second initialisation";
}

// A definition that reads the exchange calendar needs the series' exchange.
TEST_F(CalculationFunctionTest, ExchangeTimeNeedsTheSeriesExchange)
{
    AddDefinition(20010, engine::kDefinitionFunction, 1);
    AddStep(20010, Primitive::BarTimeUtc, {In(1)});
    const long field = AddCalculationOnClose("Utc", 20010);
    auto f = MakeFunction(field);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    LoadInputs(inputs, field, m_series);
    LoadOutputs(outputs, field);
    f->Initialize(inputs, outputs, false);
    EXPECT_TRUE(f->HasDefinitionError()) << "the series has [Exchange ID] 0";
}

// The factory builds a calculation function for a calculation field once it is registered.
TEST_F(CalculationFunctionTest, CreatedByTheFieldFactory)
{
    const long field = AddCalculationOnClose("Mom", kMomentum);
    engine::RegisterCalculationFunction();
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    engine::FieldFunctionStatus status{};
    auto f = engine::CreateFieldFunction(m_db, row, false, 0, &status);
    engine::SetFunctionCreator(engine::FunctionClass::kCalculation, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(status, engine::FieldFunctionStatus::kCreated);
    EXPECT_TRUE(f->IsCalculation());
}

// ---- alerts ----

// Messages and alert events the alert tests read back.
class AlertServices : public LockServices {
public:
    // A user who writes the day first: the alerts' dates follow.
    std::string GetDateTimeFormat(bool withTime, unsigned) const override
    {
        return withTime ? "%d.%m.%y %H:%M" : "%d.%m.%Y";
    }
    void FireAlertEvent(long long fieldId, DateTime date, const std::string& text, bool newest) override
    {
        m_events.push_back({fieldId, date, text, newest});
    }
    // With comma set, a user whose locale writes a decimal comma and "." between thousands.
    std::string NumberForUser(std::string text) const override
    {
        if (m_comma)
            for (char& c : text)
                c = c == '.' ? ',' : c == ',' ? '.' : c;
        return text;
    }
    bool m_comma = false;
    struct Event {
        long long fieldId;
        DateTime date;
        std::string text;
        bool newest;
    };
    std::vector<Event> m_events;
};

class AlertTest : public CalculationFunctionTest {
protected:
    void SetUp() override
    {
        CalculationFunctionTest::SetUp();
        foundation::InstallAppServices(&m_alerts);
        // The signal of input 1 (a threshold against input 2's constant) with the bar's date.
        AddDefinition(kAlert, engine::kDefinitionAlert, 3);
        AddStep(kAlert, Primitive::IsGreater, {In(1), In(2)});
    }
    void TearDown() override
    {
        foundation::InstallAppServices(&m_services);
        CalculationFunctionTest::TearDown();
    }

    // An alert field on the close with constants 13 and 7 as inputs 2 and 3, initialised.
    std::unique_ptr<CCalculationFunction> MakeAlert(const std::string& notes)
    {
        m_functions.Execute("DELETE FROM [Function Defs] WHERE [Primary Function Def ID] = ?", {DbValue(kAlert)});
        AddAlertText(kAlert, notes);
        m_field = AddCalculationOnClose("Alert", kAlert, {13, 7});
        m_inputs = std::make_unique<CFunctionInputPtrList>();
        m_outputs = std::make_unique<CFunctionOutputPtrList>();
        LoadInputs(*m_inputs, m_field, m_series);
        LoadOutputs(*m_outputs, m_field);
        auto f = MakeFunction(m_field);
        f->Initialize(*m_inputs, *m_outputs, false);
        EXPECT_FALSE(f->HasDefinitionError()) << MessageTexts();
        return f;
    }
    // Performs one bar: the close and the bar's date.
    double Bar(CCalculationFunction& f, int day, double closeValue)
    {
        CNumericVector in(4), out(1);
        in[0] = closeValue;
        in[1] = 13;
        in[2] = 7;
        in[3] = Day(day).Value();
        f.Perform(in, out);
        return out[0];
    }
    std::vector<foundation::RecordedMessage> Posted() const { return m_alerts.Messages(); }
    // A bar's date as the user writes it.
    static std::string UserDate(int day) { return Day(day).Format("%d.%m.%Y"); }

    AlertServices m_alerts;
    long m_field = 0;
    std::unique_ptr<CFunctionInputPtrList> m_inputs;
    std::unique_ptr<CFunctionOutputPtrList> m_outputs;
};

TEST_F(AlertTest, PlaceholdersAreExpandedForTheCurrentBar)
{
    auto f = MakeAlert("");
    ASSERT_TRUE(f->IsAlert());
    ASSERT_TRUE(f->UsesDateInput()) << "alerts always read the date";
    Bar(*f, 2, 11);
    ASSERT_EQ(Bar(*f, 3, 15), 1.0);
    const std::string today = UserDate(3);
    const std::string yesterday = UserDate(2);

    struct Case {
        const char* text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Signal [2:0] on [3:0]", "Signal Enter Long on " + today},
        {"[0:0] [0:1] [0:2]", "Close 13 7"},
        {"[1:0]", "15.0000"},
        {"[7:0]", "15.0000"},  // a kind beyond 6 reads as kind 1
        {"[1:99]", "15.0000"}, // an index beyond the inputs reads input 0
        {"[4:0] [5:0] [6:0]", "11.0000 Enter Long " + yesterday},
        {"[:0] [1:] [10] x]", "[:0] [1:] [10] x]"}, // empty kind, empty index, no colon: text
        {"[1:0] a]b", "15.0000 a]b"},               // a "]" without a new "[" stays text
        {"[[1:0]", "[15.0000"},                     // the last "[" opens
        {"[3:0:x]", today},                         // only the first ":" counts
    };
    for (const Case& c : cases) {
        f->SetAlertText(c.text);
        EXPECT_EQ(f->ExpandAlertText(*m_inputs), c.expected) << c.text;
    }

    // At the first bar there is no previous row.
    auto fresh = MakeAlert("[5:0] [4:0]");
    Bar(*fresh, 0, 15);
    EXPECT_EQ(fresh->ExpandAlertText(*m_inputs), "Null <error>");
}

TEST_F(AlertTest, AlertTextComesFromTheRuleSetNotes)
{
    auto f = MakeAlert("Crossed [0:1]");
    EXPECT_EQ(f->GetAlertText(), "Crossed [0:1]");
    Bar(*f, 0, 15);
    f->GenerateAlert(true, *m_inputs);
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0].text, "Crossed 13");
    EXPECT_EQ(Posted()[0].type, foundation::kMessageAlert);
    EXPECT_EQ(Posted()[0].fieldId, m_field);
    ASSERT_EQ(m_alerts.m_events.size(), 1u);
    EXPECT_TRUE(m_alerts.m_events[0].newest);
    EXPECT_EQ(m_alerts.m_events[0].date.Value(), Day(0).Value());

    auto empty = MakeAlert("");
    Bar(*empty, 0, 15);
    empty->GenerateAlert(true, *m_inputs);
    EXPECT_EQ(Posted().back().text, "<alert text not set>");
}

// Alerts of past bars wait in the cache; at the last bar they are summarised, the newest cached
// one repeated, and the current alert posted to notify the user.
TEST_F(AlertTest, DelayedAlertsAreSummarisedAtTheLastBar)
{
    auto f = MakeAlert("Up at [1:0]");
    for (int day : {3, 7, 9}) {
        Bar(*f, day, 14 + day);
        f->GenerateAlert(false, *m_inputs);
    }
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(f->GetAlertCache().size(), 3u);
    Bar(*f, 12, 30);
    f->GenerateAlert(true, *m_inputs);

    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].text, "2 delayed alerts were generated between " + UserDate(3) + " and " + UserDate(7) +
                                  " similar to \"Up at 23.0000\".");
    EXPECT_EQ(posted[0].type, foundation::kMessageAlertOld);
    EXPECT_EQ(posted[0].flags, 0x100);
    EXPECT_EQ(posted[1].text, "Delayed Alert: Up at 23.0000");
    EXPECT_EQ(posted[1].flags, 0x100) << "a newer alert follows";
    EXPECT_EQ(posted[2].text, "Up at 30.0000");
    EXPECT_EQ(posted[2].type, foundation::kMessageAlert);
    EXPECT_EQ(posted[2].flags, 0);
    EXPECT_TRUE(f->GetAlertCache().empty());
    ASSERT_EQ(m_alerts.m_events.size(), 4u) << "every alert fires the event";
    EXPECT_FALSE(m_alerts.m_events[0].newest);
    EXPECT_TRUE(m_alerts.m_events[3].newest);
}

// The numbers of an alert's message are the user's: the value in the Price format (thousands
// grouped) and a constant input, each through the user's number form; the automation event keeps
// the C locale's.
TEST_F(AlertTest, TheMessageWritesItsNumbersInTheUsersLocaleAndTheEventInTheCLocale)
{
    m_alerts.m_comma = true;
    auto f = MakeAlert("Up at [1:0] over [0:1]");
    struct Case {
        double close;
        const char* user;
        const char* bus;
    };
    for (const Case& c : {Case{60.1, "Up at 60,1000 over 13", "Up at 60.1000 over 13"},
                          Case{1234.5, "Up at 1.234,5000 over 13", "Up at 1,234.5000 over 13"},
                          Case{-1234567.25, "Up at -1.234.567,2500 over 13", "Up at -1,234,567.2500 over 13"},
                          Case{999.99999, "Up at 1.000,0000 over 13", "Up at 1,000.0000 over 13"}}) {
        SCOPED_TRACE(c.close);
        m_alerts.m_events.clear();
        const std::size_t before = Posted().size();
        Bar(*f, 5, c.close);
        f->GenerateAlert(true, *m_inputs);
        ASSERT_EQ(Posted().size(), before + 1);
        EXPECT_EQ(Posted().back().text, c.user);
        ASSERT_EQ(m_alerts.m_events.size(), 1u);
        EXPECT_EQ(m_alerts.m_events[0].text, c.bus);
    }
    EXPECT_EQ(engine::FormatAlertNumber(0.5), "0.5000");
    EXPECT_EQ(engine::FormatAlertNumber(123.0), "123.0000");
}

// Without an alert at the last bar the cache is flushed after the loop: the newest delayed alert
// notifies, the others do not.
TEST_F(AlertTest, FlushAfterTheLoopNotifiesTheNewest)
{
    auto f = MakeAlert("Up [3:0]");
    for (int day : {2, 5}) {
        Bar(*f, day, 20);
        f->GenerateAlert(false, *m_inputs);
    }
    f->FlushAlertCache(false);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].text, "Delayed Alert: Up " + UserDate(2));
    EXPECT_EQ(posted[0].flags, 0x100);
    EXPECT_EQ(posted[1].text, "Delayed Alert: Up " + UserDate(5));
    EXPECT_EQ(posted[1].flags, 0);
    f->FlushAlertCache(false);
    EXPECT_EQ(Posted().size(), 2u) << "an empty cache posts nothing";
}

} // namespace
