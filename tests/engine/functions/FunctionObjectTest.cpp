// The function object base with its inputs and outputs: built from a field's rows, inputs
// resolved and filtered, series opened, stepped bar by bar with lag and lead, memory saved and
// restored.

#include "FunctionTestFixture.h"

#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "engine/functions/FieldFunctionStateStore.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/FunctionStateStore.h"
#include "foundation/numeric/NumericVector.h"
#include "foundation/time/Period.h"

#include <deque>
#include <sstream>

using namespace functest;

namespace {

// The sum of the last `window` values of the first input (missing until that many arrived); its
// memory is the values seen, newest last.
class MovingSum : public CFunction {
public:
    MovingSum(const CUDBFieldsSet& row, std::int32_t outputFieldId, int window)
        : CFunction(row, outputFieldId), m_window(window)
    {
    }
    short GetLag() const override { return static_cast<short>(m_window - 1); }
    short GetLead() const override { return 0; }
    void ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&) override { m_seen.clear(); }
    void Initialize(CFunctionInputPtrList&, CFunctionOutputPtrList&, bool) override { SetInitialized(true); }
    void Perform(const CNumericVector& inputs, CNumericVector& outputs) override
    {
        m_seen.push_back(inputs[0]);
        if (static_cast<int>(m_seen.size()) > m_window)
            m_seen.pop_front();
        double sum = 0.0;
        for (double v : m_seen)
            sum = foundation::IsMissing(v) || foundation::IsMissing(sum) ? M : sum + v;
        outputs[0] = static_cast<int>(m_seen.size()) < m_window ? M : sum;
    }
    bool SaveState(CUDBDatabase* database, bool overwrite) override
    {
        return SaveStateRows(database, overwrite,
                             [&](engine::FunctionStateStore& store, std::int32_t id, std::int32_t& index, bool over) {
                                 if (!store.WriteValue(id, index++, static_cast<double>(m_seen.size()), over))
                                     return false;
                                 for (double v : m_seen)
                                     if (!store.WriteValue(id, index++, v, over))
                                         return false;
                                 return true;
                             });
    }
    bool RestoreState(CUDBDatabase* database) override
    {
        return RestoreStateRows(database, [&](engine::FunctionStateStore& store) {
            bool ok = true;
            const double count = store.ReadValue(ok);
            m_seen.clear();
            for (int i = 0; ok && i < static_cast<int>(count); ++i)
                m_seen.push_back(store.ReadValue(ok));
            return ok;
        });
    }

    std::deque<double> m_seen;

private:
    int m_window;
};

std::string Text(double v)
{
    if (foundation::IsMissing(v))
        return "-";
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

class FunctionObjectTest : public FunctionTest {
protected:
    // The function's row read back.
    void ReadRow(CUDBFieldsSet& row, long fieldId)
    {
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        ASSERT_FALSE(row.IsEOF());
    }

    // The owner's "Field Inputs" rows as inputs in [Order], resolved against the series.
    void LoadInputs(CFunctionInputPtrList& list, long ownerId, long dataId, bool constantsAllowed = true)
    {
        CUDBFieldInputsSet rows(&m_db);
        rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, ownerId);
        rows.SetSortOrder(CUDBFieldInputsTable::kOrder);
        rows.Open();
        for (; !rows.IsEOF(); rows.MoveNext()) {
            auto input = std::make_unique<CFunctionInput>();
            input->InitFromRecord(rows, static_cast<std::int32_t>(dataId), constantsAllowed);
            list.AddTail(std::move(input));
        }
    }

    // Opens outputs then inputs as the recalculation driver does and runs the function from
    // start to end; the dates and first outputs of the performed bars, one "date=value" each.
    std::string Run(CFunction& f, CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, const DateTime& start,
                    const DateTime& end)
    {
        CUDBSeriesSetPtrList series;
        EXPECT_EQ(outputs.OpenOutputSeries(&m_db, series, false, 0), kSeriesOpened);
        EXPECT_EQ(inputs.OpenInputSeries(&m_db, series, kFilterOpenInputs, false, 0), kSeriesOpened);
        EXPECT_EQ(series.OpenAllRange(0, start, end, 0), 0);
        CNumericVector in(static_cast<int>(inputs.size())), out(static_cast<int>(outputs.size()));
        std::string text;
        while (!series.IsAtEnd()) {
            inputs.ReadInputValues(in, kFilterReadInputs, false, nullptr);
            if (!series.HasPendingLag()) {
                f.Perform(in, out);
                text += std::to_string(series[0]->GetValueRowDate().GetDay()) + "=" + Text(out[0]) + " ";
            }
            series.StepAll();
        }
        inputs.ClearSeriesLinks();
        outputs.ClearSeriesLinks();
        series.CloseAll();
        return text;
    }
};

// The function takes its ids from the row it is built from and computes the output field it is
// given; a row pending deletion gives an empty object the driver never runs.
TEST_F(FunctionObjectTest, BuiltFromItsFieldsRow)
{
    const long series = AddSeries();
    const long signal = AddField(series, "Sig", {.origin = 0x32, .type = 40, .groupId = 0});
    const long deleted = AddField(series, "Gone", {.origin = 0x32, .pendingUpdate = 3});

    CUDBFieldsSet row(&m_db);
    ReadRow(row, signal);
    MovingSum f(row, 99, 2);
    EXPECT_EQ(f.GetDataId(), series);
    EXPECT_EQ(f.GetGroupId(), 0);
    EXPECT_EQ(f.GetFieldId(), signal);
    EXPECT_EQ(f.GetOutputFieldId(), 99);
    EXPECT_TRUE(f.IsSignalField());
    EXPECT_EQ(f.GetDatabase(), &m_db);
    EXPECT_EQ(f.GetStateDate().Value(), 0.0);
    EXPECT_FALSE(f.IsCalculation() || f.IsPrediction() || f.IsOptimizable() || f.IsReusable());
    EXPECT_TRUE(f.CanResumeFromState());

    CUDBFieldsSet gone(&m_db);
    ReadRow(gone, deleted);
    MovingSum empty(gone, 99, 2);
    EXPECT_EQ(empty.GetOutputFieldId(), 0);
    EXPECT_EQ(empty.GetFieldId(), 0);
    EXPECT_EQ(empty.GetDataId(), 0);
    EXPECT_FALSE(empty.IsSignalField());
}

// The first task given is the default; null returns to it; Reattach forgets both, so the next
// task becomes the new default.
TEST_F(FunctionObjectTest, TasksAndReattach)
{
    const long series = AddSeries();
    const long field = AddField(series, "F", {.origin = 0x32});
    CUDBFieldsSet row(&m_db);
    ReadRow(row, field);
    MovingSum f(row, static_cast<std::int32_t>(field), 2);

    f.SetTask(0);
    EXPECT_EQ(f.GetDefaultTask(), 0);
    EXPECT_EQ(f.GetTask(), 0);
    f.SetTask(5);
    f.SetTask(7);
    EXPECT_EQ(f.GetDefaultTask(), 5);
    EXPECT_EQ(f.GetTask(), 7);
    f.SetTask(0);
    EXPECT_EQ(f.GetTask(), 5);

    f.Attach(nullptr);
    EXPECT_TRUE(f.WasReused());
    EXPECT_EQ(f.GetDatabase(), nullptr);
    EXPECT_EQ(f.GetTask(), 0);
    f.SetTask(9);
    EXPECT_EQ(f.GetDefaultTask(), 9);
}

struct ResolveCase {
    const char* name;
    const char* source; // which field the input names
    bool tradingStyle;  // built from a trading style's list (price fallback) instead of a row
    bool constantsAllowed;
    bool resolved;
    const char* resolvedName; // the name after resolution, or "" for "not checked"
};

// Every way an input's source is found, and what is left of an input whose source is gone.
TEST_F(FunctionObjectTest, InputResolution)
{
    const long series = AddSeries({"Close", "High"});
    const long close = AddField(series, "Close");
    const long high = AddField(series, "High", {.origin = 0x1, .processingType = 1152});
    const long gone = AddField(series, "Gone", {.origin = 0x1, .pendingUpdate = 3});
    const long sig = AddField(series, "Sig", {.origin = 0x1, .type = 40});
    SetSignalPrimary(series, sig);
    // A group-level placeholder: looked up by name in the series it is used with.
    const long placeholder = AddField(0, "High", {.origin = 0x41, .groupId = 3});
    const long openPlaceholder = AddField(0, "Open", {.origin = 0x41, .groupId = 3});
    const std::map<std::string, long> ids{{"close", close},
                                          {"high", high},
                                          {"gone", gone},
                                          {"missing", 12345},
                                          {"constant", 0},
                                          {"primary signal", -10},
                                          {"display date", -1},
                                          {"placeholder", placeholder},
                                          {"open placeholder", openPlaceholder}};

    const ResolveCase cases[] = {
        {"field", "close", false, true, true, "Close"},
        {"missing field", "missing", false, true, false, ""},
        {"field pending deletion", "gone", false, true, false, ""},
        {"constant allowed", "constant", false, true, true, ""},
        {"constant of a prediction", "constant", false, false, false, ""},
        {"primary signal pseudo field", "primary signal", false, true, true, "Sig"},
        {"pseudo field without a field", "display date", false, true, false, ""},
        {"placeholder by name", "placeholder", false, true, true, "High"},
        {"field input named Open without Open", "open placeholder", false, true, false, ""},
        {"trading input named Open falls back to Close", "open placeholder", true, false, true, "Close"},
        {"trading input constant", "constant", true, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long source = ids.at(c.source);
        CFunctionInputPtrList list;
        if (c.tradingStyle) {
            list.AddTail(std::make_unique<CFunctionInput>(&m_db, static_cast<std::int32_t>(source), 0, 1,
                                                          static_cast<std::int32_t>(series)));
        } else {
            m_db.Execute("DELETE FROM [Field Inputs]");
            AddInput(1000, 1, source, {.value = 2.5});
            LoadInputs(list, 1000, series, c.constantsAllowed);
        }
        ASSERT_EQ(list.size(), 1u);
        const CFunctionInput* input = list[0];
        EXPECT_EQ(input->IsResolved(), c.resolved);
        EXPECT_EQ(input->m_storedSourceFieldId, source);
        if (!c.resolved && source != 0) {
            EXPECT_EQ(input->m_sourceFieldId, 0);
            EXPECT_EQ(input->m_numericValue, M);
        }
        if (*c.resolvedName) {
            EXPECT_EQ(input->m_name, c.resolvedName);
            EXPECT_EQ(input->m_dataId, series);
            EXPECT_GT(input->m_sourceFieldId, 0);
        }
    }
}

// Which kinds of input each filter admits, and how exclusion of disabled inputs moves the later
// inputs up one element of the input vector.
TEST_F(FunctionObjectTest, FiltersAndInputVector)
{
    const long series = AddSeries({"Close"});
    const long close = AddField(series, "Close");
    const long owner = AddField(series, "F", {.origin = 0x32});
    AddInput(owner, 1, close);                                  // ordinary
    AddInput(owner, 2, 0, {.value = 7.0});                      // constant
    AddInput(owner, 3, close, {.processing = kInputCondition}); // condition
    AddInput(owner, 4, close, {.processing = kInputDisabled});  // disabled ordinary
    AddInput(owner, 5, 0, {.value = 9.0});                      // constant after it
    AddInput(owner, -1, close);                                 // desired output
    CFunctionInputPtrList list;
    LoadInputs(list, owner, series);
    ASSERT_EQ(list.size(), 6u);
    // Sorted by [Order] ascending: the desired output comes first here.
    ASSERT_EQ(list[0]->m_order, -1);

    struct FilterCase {
        unsigned mask;
        bool exclude;
        const char* passing; // orders of the inputs that pass
    } cases[] = {
        {kFilterOpenInputs, false, "-1 1 3 4"},
        {kFilterOpenInputs, true, "-1 1 3"},
        {kFilterReadInputs, false, "-1 1 2 3 4 5"},
        {kFilterCollectInputs, false, "1 2 3 4 5"},
        {kFilterOrdinary, false, "1 4"},
        {kFilterUnbound, false, "2 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        std::string passing;
        for (const auto& input : list)
            if (input->PassesFilter(c.mask, c.exclude))
                passing += (passing.empty() ? "" : " ") + std::to_string(input->m_order);
        EXPECT_EQ(passing, c.passing);
    }

    // Without series links bound inputs read missing; constants their values.
    CNumericVector all(6), skipping(6);
    EXPECT_FALSE(list.ReadInputValues(all, kFilterReadInputs, false, nullptr));
    EXPECT_EQ(Text(all[2]), "7");
    EXPECT_EQ(Text(all[5]), "9");
    EXPECT_EQ(Text(all[1]), "-");
    list.ReadInputValues(skipping, kFilterReadInputs, true, nullptr);
    EXPECT_EQ(Text(skipping[4]), "9") << "the constant after the disabled input moves up";
    EXPECT_EQ(Text(skipping[5]), "-");
    CNumericVector shortVector(2);
    list.ReadInputValues(shortVector, kFilterReadInputs, false, nullptr); // elements beyond are skipped
    EXPECT_EQ(Text(shortVector[1]), "-");
}

// Look-back and lead of an input list, counted with and without disabled inputs.
TEST_F(FunctionObjectTest, ListExtents)
{
    CFunctionInputPtrList list;
    EXPECT_EQ(list.GetMaxLookback(false), 0);
    EXPECT_EQ(list.GetMaxLead(false), 0);
    auto add = [&](short order, short lead, short size, short samples, std::int32_t flags) {
        auto input = std::make_unique<CFunctionInput>();
        input->m_order = order;
        input->m_sourceFieldId = 1;
        input->m_lead = lead;
        input->m_processingSize = size;
        input->m_samples = samples;
        input->m_processingFlags = flags;
        list.AddTail(std::move(input));
    };
    add(1, -3, 5, 2, 0);              // 5 + 2 - 1 + 3 = 9 bars
    add(2, 4, 1, 3, kInputCondition); // 3 bars, lead 4
    add(3, 6, 12, 1, kInputDisabled); // 12 bars, lead 6, disabled
    add(-1, 0, 2, 4, 0);              // desired output: not a column
    EXPECT_EQ(list.GetMaxLookback(false), 12);
    EXPECT_EQ(list.GetMaxLookback(true), 9);
    EXPECT_EQ(list.GetMaxLead(false), 6);
    EXPECT_EQ(list.GetMaxLead(true), 4);
    EXPECT_EQ(list.GetTotalColumns(false), 6);
    EXPECT_EQ(list.GetTotalColumns(true), 5);
    EXPECT_EQ(list.GetNetworkInputCount(true), 2);
}

// A function with lag 1 (window 2) over an input read one bar ahead: the driving series waits
// one bar for the lead, every bar sees the next day's close, and the last bar (which has no next
// day) is not performed.
TEST_F(FunctionObjectTest, StepsWithLagAndLead)
{
    const long series = AddSeries({"Close", "Out"});
    const long close = AddField(series, "Close");
    AddCloses(series, {1, 2, 3, 4, 5, 6});
    const long out = AddField(series, "Out", {.origin = 0x32});
    AddInput(out, 1, close, {.lead = 1});
    CUDBFieldsSet row(&m_db);
    ReadRow(row, out);
    MovingSum f(row, static_cast<std::int32_t>(out), 2);
    CFunctionInputPtrList inputs;
    LoadInputs(inputs, out, series);
    CFunctionOutputPtrList outputs;
    outputs.AddTail(std::make_unique<CFunctionOutput>(row));
    f.Initialize(inputs, outputs, false);

    EXPECT_EQ(Run(f, inputs, outputs, Day(0), Day(5)), "1=- 2=5 3=7 4=9 5=11 ");
    EXPECT_EQ(MessageTexts(), "");
}

// Memory saved after part of a run and restored into a new object continues exactly where the
// first object stopped; overwriting rewrites the rows in place; a short state does not restore.
TEST_F(FunctionObjectTest, SavesAndRestoresItsMemory)
{
    const long series = AddSeries({"Close", "Out"});
    const long close = AddField(series, "Close");
    AddCloses(series, {1, 2, 3, 4, 5, 6, 7});
    const long out = AddField(series, "Out", {.origin = 0x32});
    AddInput(out, 1, close);
    CUDBFieldsSet row(&m_db);
    ReadRow(row, out);
    const auto id = static_cast<std::int32_t>(out);

    std::string whole;
    {
        MovingSum f(row, id, 3);
        CFunctionInputPtrList inputs;
        LoadInputs(inputs, out, series);
        CFunctionOutputPtrList outputs;
        outputs.AddTail(std::make_unique<CFunctionOutput>(row));
        whole = Run(f, inputs, outputs, Day(0), Day(6));
    }
    EXPECT_EQ(whole, "1=- 2=- 3=6 4=9 5=12 6=15 7=18 ");

    {
        MovingSum first(row, id, 3);
        CFunctionInputPtrList inputs;
        LoadInputs(inputs, out, series);
        CFunctionOutputPtrList outputs;
        outputs.AddTail(std::make_unique<CFunctionOutput>(row));
        EXPECT_EQ(Run(first, inputs, outputs, Day(0), Day(3)), "1=- 2=- 3=6 4=9 ");
        ASSERT_TRUE(first.SaveState(&m_db, false));
    }
    {
        MovingSum second(row, id, 3);
        ASSERT_TRUE(second.RestoreState(&m_db));
        EXPECT_EQ(second.m_seen, (std::deque<double>{2, 3, 4}));
        CFunctionInputPtrList inputs;
        LoadInputs(inputs, out, series);
        CFunctionOutputPtrList outputs;
        outputs.AddTail(std::make_unique<CFunctionOutput>(row));
        EXPECT_EQ(Run(second, inputs, outputs, Day(4), Day(6)), "5=12 6=15 7=18 ") << "the tail of the whole run";

        // Overwrite in place: same rows, new values.
        ASSERT_TRUE(second.SaveState(&m_db, true));
        MovingSum third(row, id, 3);
        ASSERT_TRUE(third.RestoreState(&m_db));
        EXPECT_EQ(third.m_seen, (std::deque<double>{5, 6, 7}));
        CUDBFieldFunctionStateSet rows(&m_db);
        rows.OpenForField(out);
        int count = 0;
        for (; !rows.IsEOF(); rows.MoveNext())
            ++count;
        EXPECT_EQ(count, 4);
    }

    // A state whose count promises more values than are stored is not restored.
    m_db.Execute("DELETE FROM [Field Function State] WHERE [Index] = 3");
    MovingSum truncated(row, id, 3);
    EXPECT_FALSE(truncated.RestoreState(&m_db));
    // Overwriting rows that are not there is refused rather than adding rows.
    m_db.Execute("DELETE FROM [Field Function State]");
    MovingSum nothing(row, id, 3);
    nothing.m_seen = {1.0};
    EXPECT_FALSE(nothing.SaveState(&m_db, true));
    EXPECT_FALSE(nothing.SaveState(nullptr, false));
}

// Lock answers of the data manager become the open results; a list without outputs or database
// opens nothing.
TEST_F(FunctionObjectTest, SeriesOpenResults)
{
    const long series = AddSeries({"Close", "Out"});
    const long close = AddField(series, "Close");
    AddCloses(series, {1, 2, 3});
    const long out = AddField(series, "Out", {.origin = 0x32});
    AddInput(out, 1, close);
    CUDBFieldsSet row(&m_db);
    ReadRow(row, out);
    CFunctionInputPtrList inputs;
    LoadInputs(inputs, out, series);
    CFunctionOutputPtrList outputs;
    outputs.AddTail(std::make_unique<CFunctionOutput>(row));

    struct Case {
        int refuse;
        int inputResult, outputResult;
    } cases[] = {{1, kSeriesLockRefused, kSeriesLockRefused},
                 {2, kSeriesInputLockUnavailable, kSeriesOutputLockUnavailable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refuse);
        m_services.refuseRead = c.refuse;
        CUDBSeriesSetPtrList list;
        EXPECT_EQ(inputs.OpenInputSeries(&m_db, list, kFilterOpenInputs, false, 0), c.inputResult);
        EXPECT_EQ(inputs[0]->GetSeriesLink(), nullptr);
        CUDBSeriesSetPtrList outputList;
        EXPECT_EQ(outputs.OpenOutputSeries(&m_db, outputList, false, 0), c.outputResult);
        EXPECT_EQ(outputs[0]->GetSeriesLink(), nullptr);
    }
    m_services.refuseRead = 0;
    CUDBSeriesSetPtrList list;
    EXPECT_EQ(inputs.OpenInputSeries(nullptr, list, kFilterOpenInputs, false, 0), kSeriesNoDatabase);
    CFunctionOutputPtrList none;
    EXPECT_EQ(none.OpenOutputSeries(&m_db, list, false, 0), kSeriesNotCreated);
    EXPECT_TRUE(list.empty());
}

// An output from its field row, the "Date" output of a series, pairing with a desired output and
// re-validation of the row.
TEST_F(FunctionObjectTest, Outputs)
{
    const long series = AddSeries({"Close", "Out"});
    const long close = AddField(series, "Close");
    const long out = AddField(series, "Out", {.origin = 0x2032, .type = 40, .outputOrder = 2});
    CUDBFieldsSet row(&m_db);
    ReadRow(row, out);
    CFunctionOutput output(row);
    EXPECT_EQ(output.m_order, 2);
    EXPECT_EQ(output.GetObjectName(), "Out");
    EXPECT_EQ(output.m_fieldId, out);
    EXPECT_EQ(output.m_dataId, series);
    EXPECT_NE(output.m_alertMark, 0u);
    EXPECT_NE(output.m_signal, 0u);
    EXPECT_EQ(output.m_processingStart.GetStatus(), DateTime::Status::Null) << "unset dates are null";
    EXPECT_TRUE(output.Validate(&m_db));

    AddInput(out, -2, close, {.processingSize = 3});
    CFunctionInputPtrList inputs;
    LoadInputs(inputs, out, series, false);
    output.BindDesiredInput(*inputs[0]);
    EXPECT_EQ(output.m_order, 2);
    EXPECT_EQ(output.m_desiredFieldId, close);
    EXPECT_EQ(output.m_desiredName, "Close");
    EXPECT_EQ(output.m_lag, 3);

    CFunctionOutput date(static_cast<std::int32_t>(series));
    EXPECT_EQ(date.GetObjectName(), "Date");
    EXPECT_EQ(date.m_order, 1);
    EXPECT_EQ(date.m_fieldId, 0);
    EXPECT_EQ(date.m_processingStart.GetStatus(), DateTime::Status::Null);

    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?",
                 {DbValue(static_cast<std::int32_t>(out))});
    EXPECT_FALSE(output.Validate(&m_db));
    EXPECT_FALSE(output.Validate(nullptr));
}

// The data state of inputs from other series, and the wait for a streaming input's bar: the first
// check starts the pause and waits; once a quarter of the field's bar has passed it no longer
// waits and the pause is over.
TEST_F(FunctionObjectTest, ExternalDataCheck)
{
    constexpr std::int32_t kFiveMinutes = foundation::Period::Minutes(5).Code();
    const long own = AddSeries({"Close"}, kFiveMinutes);
    const long behind = AddSeries({"Close"}, kFiveMinutes);
    const long ahead = AddSeries({"Close"}, kFiveMinutes);
    const long daily = AddSeries({"Close"}, kPeriodDaily);
    auto setEnd = [&](long id, const DateTime& end) {
        m_db.Execute("UPDATE [Data] SET [End Date] = ? WHERE [Data ID] = ?",
                     {DbValue(end), DbValue(static_cast<std::int32_t>(id))});
    };
    const DateTime end(2004, 1, 5, 10, 5, 0);
    setEnd(own, end);
    setEnd(behind, DateTime(2004, 1, 5, 10, 0, 0));
    setEnd(ahead, DateTime(2004, 1, 5, 10, 10, 0));
    setEnd(daily, DateTime(2004, 1, 2));
    CFunctionInputPtrList list;
    auto add = [&](long dataId) {
        auto input = std::make_unique<CFunctionInput>();
        input->m_sourceFieldId = 1;
        input->m_dataId = static_cast<std::int32_t>(dataId);
        list.AddTail(std::move(input));
    };
    add(own);
    add(ahead);
    add(daily);
    add(behind);

    EXPECT_EQ(list.CheckExternalData(&m_db, static_cast<std::int32_t>(own)), 0) << "nothing streams";
    EXPECT_EQ(list[0]->m_dataState, 0) << "the field's own series is not checked";
    EXPECT_EQ(list[1]->m_dataState, 1);
    EXPECT_EQ(list[2]->m_dataState, 2) << "another period on an exchange that cannot be read";
    EXPECT_EQ(list[3]->m_dataState, 3);
    EXPECT_EQ(list.FindWaitingInput(), 0);

    m_services.streaming.insert(behind);
    EXPECT_EQ(list.CheckExternalData(&m_db, static_cast<std::int32_t>(own)), 1);
    EXPECT_EQ(list[3]->m_dataState, 4);
    EXPECT_EQ(list.FindWaitingInput(), 1);
    const DateTime started = list.m_pauseStart;
    EXPECT_NE(started.Value(), 0.0);
    EXPECT_EQ(list.CheckExternalData(&m_db, static_cast<std::int32_t>(own)), 1) << "still within the pause";
    EXPECT_EQ(list.m_pauseStart.Value(), started.Value());

    // A quarter of five minutes has passed.
    foundation::App().SetDiagnosticMode(true);
    list.m_pauseStart = DateTime(started.Value() - 2.0 / 1440.0);
    EXPECT_EQ(list.CheckExternalData(&m_db, static_cast<std::int32_t>(own)), 0);
    foundation::App().SetDiagnosticMode(false);
    EXPECT_EQ(list.m_pauseStart.Value(), 0.0);
    EXPECT_NE(MessageTexts().find("BWMode: External data pause of 1:15 elapsed ("), std::string::npos)
        << MessageTexts();

    EXPECT_EQ(list.CheckExternalData(nullptr, static_cast<std::int32_t>(own)), 0);
    EXPECT_EQ(list.CheckExternalData(&m_db, 0), 0);
}
