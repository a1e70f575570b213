// The function object of a field: chosen from the origin flags, bound to its inputs and outputs,
// its saved state written together with the field's last processed date.

#include "FunctionTestFixture.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/FunctionPtrList.h"
#include "engine/functions/FunctionStateStore.h"
#include "foundation/numeric/NumericVector.h"

#include <fstream>

using namespace functest;
using engine::FieldFunctionStatus;
using engine::FunctionClass;

namespace {

// A function of a chosen class that keeps a few values as its memory.
class KindFunction : public CFunction {
public:
    // The kind is fixed at construction and drives the four class queries below, at most one of
    // which answers true.
    KindFunction(const CUDBFieldsSet& row, std::int32_t fieldId, FunctionClass kind)
        : CFunction(row, fieldId), m_kind(kind)
    {
    }
    bool IsCalculation() const override { return m_kind == FunctionClass::kCalculation; }
    bool IsOptimalSignal() const override { return m_kind == FunctionClass::kOptimalSignal; }
    bool IsPrediction() const override { return m_kind == FunctionClass::kPrediction; }
    bool IsCommittee() const override { return m_kind == FunctionClass::kCommittee; }
    short GetLag() const override { return 0; }
    // Adjustable because the binder adds the lead of an optimal signal to its price inputs;
    // InputsBoundInOrder sets it to 3 to make that visible.
    short GetLead() const override { return m_lead; }
    void ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&) override { m_memory.clear(); }
    void Initialize(CFunctionInputPtrList&, CFunctionOutputPtrList&, bool) override { SetInitialized(true); }
    void Perform(const CNumericVector&, CNumericVector&) override {}
    bool SaveState(CUDBDatabase* database, bool overwrite) override
    {
        // Fails before a row is written, which lets a test check what the caller leaves behind
        // after a failed save.
        if (m_failSave)
            return false;
        // SaveStateRows hands over the store, the field id and the running index. The callback
        // writes one row per value in the order of m_memory and stops at the first write that
        // fails. When overwriting, m_memory should hold as many values as were saved before, since
        // the rows are updated in place.
        return SaveStateRows(database, overwrite,
                             [&](engine::FunctionStateStore& store, std::int32_t id, std::int32_t& index, bool over) {
                                 for (double v : m_memory)
                                     if (!store.WriteValue(id, index++, v, over))
                                         return false;
                                 return true;
                             });
    }

    FunctionClass m_kind;
    short m_lead = 0;
    std::vector<double> m_memory;
    bool m_failSave = false;
};

// The class is a template argument because a creator is called with the database, the row and the
// id alone, which leaves no parameter to say what to build.
template <FunctionClass Kind>
std::unique_ptr<CFunction> CreateKind(CUDBDatabase&, const CUDBFieldsSet& row, std::int32_t fieldId)
{
    return std::make_unique<KindFunction>(row, fieldId, Kind);
}

} // namespace

// Runs the factory, the binder and the state functions against KindFunction. The registered
// creators and the streaming cache are shared by the whole process, so SetUp and TearDown must
// leave them as they were for other tests. Only calculations and optimal signals are replaced, so
// a cast to KindFunction is valid for fields of those two classes alone.
class FieldFunctionTest : public FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        // The creators must be read before they are replaced, or TearDown would put the test's own
        // creators back.
        m_savedCalculation = engine::GetFunctionCreator(FunctionClass::kCalculation);
        m_savedOptimalSignal = engine::GetFunctionCreator(FunctionClass::kOptimalSignal);
        engine::SetFunctionCreator(FunctionClass::kCalculation, &CreateKind<FunctionClass::kCalculation>);
        engine::SetFunctionCreator(FunctionClass::kOptimalSignal, &CreateKind<FunctionClass::kOptimalSignal>);
    }
    void TearDown() override
    {
        engine::SetFunctionCreator(FunctionClass::kCalculation, m_savedCalculation);
        engine::SetFunctionCreator(FunctionClass::kOptimalSignal, m_savedOptimalSignal);
        // A function left in the cache could otherwise be handed to a later test whose field
        // happens to have the same id.
        engine::StreamingFunctionCache().clear();
        FunctionTest::TearDown();
    }

    // ASSERT macros need a function returning void, hence the row as an out parameter. A failure
    // leaves only this helper; the calling test runs on.
    void ReadRow(CUDBFieldsSet& row, long fieldId)
    {
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        ASSERT_FALSE(row.IsEOF());
    }

    // Makes the function from a freshly read row. The cache is off by default, so a test gets a
    // new object unless it asks for a cached one.
    std::unique_ptr<CFunction> Create(long fieldId, FieldFunctionStatus& status, bool allowCache = false)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        return engine::CreateFieldFunction(m_db, row, allowCache, 0, &status);
    }

    // Writes the input orders as one string, such as "1 2h -1", so that a single comparison covers
    // count, order and kind. The "h" marks an input named High that has a data id, which tells a
    // price field from an ordinary input of the same order.
    static std::string Orders(const CFunctionInputPtrList& inputs)
    {
        std::string text;
        for (const auto& input : inputs)
            text += (text.empty() ? "" : " ") + std::to_string(input->m_order) +
                    (input->m_dataId != 0 && input->m_name == "High" ? "h" : "");
        return text;
    }

    engine::FunctionCreator m_savedCalculation = nullptr;
    engine::FunctionCreator m_savedOptimalSignal = nullptr;

    DateTime LastProcessed(long fieldId)
    {
        CUDBFieldsSet row(&m_db);
        ReadRow(row, fieldId);
        return row.m_lastProcessed;
    }

    // Counts rows without looking at their values: three after an overwriting save means that they
    // were replaced, where appending would give six.
    int StateRows(long fieldId)
    {
        CUDBFieldFunctionStateSet rows(&m_db);
        rows.OpenForField(fieldId);
        int count = 0;
        for (; !rows.IsEOF(); rows.MoveNext())
            ++count;
        return count;
    }
};

// The class of each origin, the rows that get no function, the kinds without a computation yet,
// and the group field's instance built from its definition field's row under its own id.
TEST_F(FieldFunctionTest, CreatedFromOriginFlags)
{
    const long series = AddSeries();
    // Data id 0 with a group id makes this a definition that belongs to no series; the instance
    // case below refers to it.
    const long group = AddField(0, "G", {.origin = 0x32, .groupId = 4});
    struct Case {
        const char* name;
        FieldOptions options;
        long dataId;
        FieldFunctionStatus status;
    } cases[] = {
        {"calculation", {.origin = 0x32}, series, FieldFunctionStatus::kCreated},
        {"optimal signal", {.origin = 0x130}, series, FieldFunctionStatus::kCreated},
        {"prediction", {.origin = 0x34}, series, FieldFunctionStatus::kNotAvailable},
        {"committee", {.origin = 0x430}, series, FieldFunctionStatus::kCreated},
        {"signal analysis", {.origin = 0x830}, series, FieldFunctionStatus::kCreated},
        {"raw data", {.origin = 0x31}, series, FieldFunctionStatus::kNoFunction},
        {"secondary output", {.origin = 0x12}, series, FieldFunctionStatus::kNoFunction},
        {"pending deletion", {.origin = 0x32, .pendingUpdate = 3}, series, FieldFunctionStatus::kNoFunction},
        {"group field at top level", {.origin = 0x32, .groupId = 4}, 0, FieldFunctionStatus::kNoFunction},
        {"instance of a group field",
         {.origin = 0x22, .definitionFieldId = static_cast<std::int32_t>(group)},
         series,
         FieldFunctionStatus::kCreated},
        {"instance of a missing definition",
         {.origin = 0x22, .definitionFieldId = 9999},
         series,
         FieldFunctionStatus::kNoFunction},
    };
    // Where a signal analysis looks up the style it trades with, and a committee its optimisation.
    CUDBTradingUsageTable usage(&m_db);
    CUDBDataTradingTable dataTrading(&m_db);
    CUDBTradingStylesTable styles(&m_db);
    CUDBFieldOptimizationTable optimization(&m_db);
    CreateTables({&usage, &dataTrading, &styles, &optimization});
    // Origin alone does not decide: "pending deletion" and "group field at top level" carry the
    // same 0x32 as the first case and differ only in the pending update, or in the group id and
    // data id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long id = AddField(c.dataId, c.name, c.options);
        // No case expects kFailed, so a call that never sets the status fails the comparison.
        FieldFunctionStatus status = FieldFunctionStatus::kFailed;
        std::unique_ptr<CFunction> f = Create(id, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(f != nullptr, c.status == FieldFunctionStatus::kCreated);
        if (f) {
            EXPECT_EQ(f->GetOutputFieldId(), id);
            // An instance reports its definition's id here but its own id as the output field. For
            // the other created functions both are the field's own id.
            EXPECT_EQ(f->GetFieldId(), c.options.definitionFieldId ? group : id);
            EXPECT_EQ(f->GetDatabase(), &m_db);
        }
    }
    // Rows without a function, even the one whose definition is missing, are passed over without a
    // message to the user.
    EXPECT_EQ(MessageTexts(), "");
}

// A streaming function left in the cache is taken back by the next request of its field and
// attached to the new run's database; without permission a new object is made.
TEST_F(FieldFunctionTest, TakenFromTheStreamingCache)
{
    const long series = AddSeries();
    const long id = AddField(series, "F", {.origin = 0x32});
    FieldFunctionStatus status{};
    std::unique_ptr<CFunction> first = Create(id, status);
    ASSERT_TRUE(first);
    // A task other than 0, so that the check after reuse can show it was reset.
    first->SetTask(3);
    // Ownership moves into the cache on the next line; this pointer serves to recognise the object
    // later and to look at it while the cache holds it.
    CFunction* kept = first.get();
    ASSERT_TRUE(engine::StreamingFunctionCache().Add(std::move(first)));
    EXPECT_EQ(kept->GetDatabase(), nullptr) << "a cached object holds no database";
    std::unique_ptr<CFunction> duplicate = Create(id, status);
    EXPECT_FALSE(engine::StreamingFunctionCache().Add(std::move(duplicate))) << "one object per field";

    // This request has to come while the object is still cached. After the reuse below the cache
    // is empty, and a new object would prove nothing about the missing permission.
    std::unique_ptr<CFunction> fresh = Create(id, status, false);
    EXPECT_EQ(status, FieldFunctionStatus::kCreated);
    EXPECT_NE(fresh.get(), kept);
    std::unique_ptr<CFunction> reused = Create(id, status, true);
    EXPECT_EQ(status, FieldFunctionStatus::kFromCache);
    EXPECT_EQ(reused.get(), kept);
    EXPECT_TRUE(reused->WasReused());
    EXPECT_EQ(reused->GetDatabase(), &m_db);
    EXPECT_EQ(reused->GetDefaultTask(), 0);
    // Taking an object removes it from the cache, so two runs cannot be given the same one.
    EXPECT_EQ(engine::StreamingFunctionCache().size(), 0u);
}

// Ordinary inputs in ascending order, then the trading style's price fields (with the optimal
// signal's window added to their lead; a missing high, low or open reads the close), then the
// desired outputs in descending order.
TEST_F(FieldFunctionTest, InputsBoundInOrder)
{
    const long series = AddSeries({"Close", "High"});
    const long close = AddField(series, "Close");
    AddField(series, "High");
    const long field = AddField(series, "F", {.origin = 0x130});
    // Added out of order, so the ascending and descending runs expected below must come from the
    // binder and not from the order of insertion.
    for (short order : {3, 1, 2, -1, -2})
        AddInput(field, order, close);
    CUDBFieldsSet row(&m_db);
    ReadRow(row, field);
    FieldFunctionStatus status{};
    std::unique_ptr<CFunction> f = engine::CreateFieldFunction(m_db, row, false, 0, &status);
    ASSERT_TRUE(f);
    // The cast holds because SetUp registered KindFunction for optimal signals, the class of
    // origin 0x130.
    static_cast<KindFunction&>(*f).m_lead = 3;
    // The three entries cover the three ways to find a price field: by a known id, by name when
    // the id is 0, and not at all. The last number is the entry's own offset, which the lead is
    // added to.
    f->GetTradingStyle().m_tradingFields[kTradingValue].push_back({static_cast<std::int32_t>(close), "Close", 0});
    f->GetTradingStyle().m_tradingFields[kTradingHigh].push_back({0, "High", 1}); // found by name
    f->GetTradingStyle().m_tradingFields[kTradingOpen].push_back({0, "Open", 0}); // the series has none

    CFunctionInputPtrList inputs;
    inputs.AddTail(std::make_unique<CFunctionInput>()); // emptied first
    engine::BindFunctionInputs(m_db, row, f.get(), inputs);
    // Price fields are numbered again from 1 after the ordinary inputs: 1 is the trading value, 2h
    // the high and 3 the open. With three ordinary and two desired inputs that makes eight, and
    // the input put into the list beforehand is gone.
    EXPECT_EQ(Orders(inputs), "1 2 3 1 2h 3 -1 -2");
    ASSERT_EQ(inputs.size(), 8u);
    EXPECT_EQ(inputs[5]->m_name, "Close") << "a missing open price reads the close";
    EXPECT_EQ(inputs[5]->m_sourceFieldId, close);
    EXPECT_EQ(inputs[3]->m_lead, 2) << "offset 0 + lead 3 - 1";
    // The high has offset 1, so its lead is 1 + 3 - 1 = 3.
    EXPECT_EQ(inputs[4]->m_lead, 3);
    EXPECT_TRUE(inputs.AreAllResolved());
    EXPECT_GT(f->GetTradingStyle().m_tradingFields[kTradingHigh][0].m_fieldId, 0) << "the id is kept in the entry";
}

// Disabled inputs are bound unless the field leaves them out, and always for an optimisation; a
// field with inputs of its own reads them instead of its definition's until post-processing.
TEST_F(FieldFunctionTest, DisabledAndOwnInputs)
{
    const long series = AddSeries();
    const long close = AddField(series, "Close");
    const long definition = AddField(0, "D", {.origin = 0x32, .groupId = 2});
    AddInput(definition, 1, close);
    AddInput(definition, 2, close, {.processing = kInputDisabled});
    struct Case {
        const char* name;
        std::uint32_t origin;
        short processing;
        const char* orders;
    } cases[] = {
        {"disabled bound", 0x22, 0, "1 2"},
        {"disabled left out", 0x100022, 0, "1"},
        {"left out but optimising", 0x100022, 3200, "1 2"},
        {"own inputs", 0x200022, 0, "5"},
        {"own inputs ignored after post-processing", 0x200022, 1600, "1 2"},
    };
    // The fields share one definition with inputs 1 and 2, the second disabled. Adding 0x100000 to
    // the origin drops input 2, and processing 3200 brings it back. Adding 0x200000 switches to
    // the field's own input, and processing 1600 returns to the definition's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long field = AddField(series, c.name,
                                    {.origin = c.origin,
                                     .definitionFieldId = static_cast<std::int32_t>(definition),
                                     .processingType = c.processing});
        // Every field gets an input of its own, yet it shows up only in the "own inputs" case.
        // Order 5 does not occur in the definition, so the result tells which list was read.
        AddInput(field, 5, close);
        CUDBFieldsSet row(&m_db);
        ReadRow(row, field);
        FieldFunctionStatus status{};
        std::unique_ptr<CFunction> f = engine::CreateFieldFunction(m_db, row, false, 0, &status);
        ASSERT_TRUE(f);
        CFunctionInputPtrList inputs;
        engine::BindFunctionInputs(m_db, row, f.get(), inputs);
        EXPECT_EQ(Orders(inputs), c.orders);
    }
}

// The field and its secondary outputs, the period flags of the series, desired outputs paired
// from the second output on, and a group definition's output missing in this series.
TEST_F(FieldFunctionTest, OutputsBound)
{
    const long series = AddSeries({"Close", "A", "B"});
    const long close = AddField(series, "Close");
    const long a = AddField(series, "A", {.origin = 0x32});
    // B is tied to A by the primary field id and takes second place through output order 2.
    const long b =
        AddField(series, "B", {.origin = 0x12, .primaryOutputFieldId = static_cast<std::int32_t>(a), .outputOrder = 2});
    AddInput(a, 1, close);
    // The processing size of this desired input arrives as the lag of the output it is paired
    // with.
    AddInput(a, -1, close, {.processingSize = 2});
    CUDBFieldsSet row(&m_db);
    ReadRow(row, a);
    FieldFunctionStatus status{};
    std::unique_ptr<CFunction> f = engine::CreateFieldFunction(m_db, row, false, 0, &status);
    ASSERT_TRUE(f);
    CFunctionInputPtrList inputs;
    engine::BindFunctionInputs(m_db, row, f.get(), inputs);
    CFunctionOutputPtrList outputs;
    // Outputs are bound after the inputs because the desired fields are taken from the list of
    // bound inputs.
    engine::BindFunctionOutputs(m_db, row, f.get(), inputs, outputs);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0]->m_fieldId, a);
    EXPECT_EQ(outputs[1]->m_fieldId, b);
    // Desired input -1 goes to the second output; the first keeps 0 as its desired field.
    EXPECT_EQ(outputs[1]->m_desiredFieldId, close);
    EXPECT_EQ(outputs[1]->m_lag, 2);
    EXPECT_EQ(outputs[0]->m_desiredFieldId, 0);
    EXPECT_EQ(f->GetPeriodFlags(), kPeriodDaily);

    // A group definition with outputs A and B applied to a series that has only its A.
    const long groupA = AddField(0, "GA", {.origin = 0x32, .groupId = 6});
    AddField(
        0, "GB",
        {.origin = 0x12, .groupId = 6, .primaryOutputFieldId = static_cast<std::int32_t>(groupA), .outputOrder = 2});
    const long instance =
        AddField(series, "GA", {.origin = 0x22, .definitionFieldId = static_cast<std::int32_t>(groupA)});
    CUDBFieldsSet instanceRow(&m_db);
    ReadRow(instanceRow, instance);
    std::unique_ptr<CFunction> g = engine::CreateFieldFunction(m_db, instanceRow, false, 0, &status);
    ASSERT_TRUE(g);
    CFunctionOutputPtrList partial;
    // The definition has two outputs, but this series has no field GB yet, so loading reports 16
    // instead of 0.
    EXPECT_EQ(engine::LoadFieldOutputs(m_db, instanceRow, g.get(), partial), 16);
    // The new field shares only its name and series with what is looked for: it has no primary
    // field and no definition id. That is enough for the second load to succeed.
    AddField(series, "GB", {.origin = 0x2});
    CFunctionOutputPtrList complete;
    EXPECT_EQ(engine::LoadFieldOutputs(m_db, instanceRow, g.get(), complete), 0);
    ASSERT_EQ(complete.size(), 2u);
    EXPECT_EQ(complete[1]->GetObjectName(), "GB");
    EXPECT_EQ(complete[1]->m_dataId, series);
    // Without a function the load is refused with a code of its own, different from that of a
    // missing output.
    EXPECT_EQ(engine::LoadFieldOutputs(m_db, instanceRow, nullptr, complete), 2);
}

// The saved state and the last processed date always describe the same bar; anything else
// leaves no state and an empty date.
TEST_F(FieldFunctionTest, SavedStateAndLastProcessedDate)
{
    const long series = AddSeries();
    const long id = AddField(series, "F", {.origin = 0x32});
    FieldFunctionStatus status{};
    std::unique_ptr<CFunction> f = Create(id, status);
    ASSERT_TRUE(f);
    auto& kind = static_cast<KindFunction&>(*f);
    kind.m_memory = {1.5, 2.5, 3.5};

    ASSERT_TRUE(engine::SaveFieldFunctionState(m_db, f.get(), Day(4), false));
    EXPECT_EQ(StateRows(id), 3);
    EXPECT_EQ(LastProcessed(id).Value(), Day(4).Value());

    // Three values again, matching the three rows already stored, as an overwriting save requires.
    kind.m_memory = {7.0, 8.0, 9.0};
    ASSERT_TRUE(engine::SaveFieldFunctionState(m_db, f.get(), Day(5), true)) << "rows updated in place";
    EXPECT_EQ(StateRows(id), 3);

    // An empty date describes no bar, so the rows are deleted although the function still has
    // values in memory. This counts as success, unlike the failures below.
    EXPECT_TRUE(engine::SaveFieldFunctionState(m_db, f.get(), DateTime(0.0), false)) << "empty date: cleared";
    EXPECT_EQ(StateRows(id), 0);
    EXPECT_EQ(LastProcessed(id).Value(), 0.0);

    // After a failed save the date must not become Day(6): a later run would then continue from a
    // bar for which no memory is stored.
    kind.m_failSave = true;
    EXPECT_FALSE(engine::SaveFieldFunctionState(m_db, f.get(), Day(6), false));
    EXPECT_EQ(StateRows(id), 0);
    EXPECT_EQ(LastProcessed(id).Value(), 0.0);

    // A field whose row is gone keeps no state.
    kind.m_failSave = false;
    // The function outlives its row and could still write its values. With no row to take the
    // date, the save has to fail and leave no state rows.
    m_db.Execute("DELETE FROM [Fields] WHERE [Field ID] = ?", {DbValue(static_cast<std::int32_t>(id))});
    EXPECT_FALSE(engine::SaveFieldFunctionState(m_db, f.get(), Day(6), false));
    EXPECT_EQ(StateRows(id), 0);
    EXPECT_FALSE(engine::SaveFieldFunctionState(m_db, nullptr, Day(6), false));
}

// Clearing deletes the rows of one field only, and a prediction's state weights file on request.
TEST_F(FieldFunctionTest, ClearState)
{
    // The application object is shared, so the work directory is set back at the end. The checks
    // in this test are EXPECTs for that reason too: an ASSERT would return before the reset.
    foundation::App().SetWorkDirectory(m_dir.string());
    for (std::int32_t field : {3, 4})
        for (std::int32_t i = 0; i < 2; ++i)
            m_db.Execute("INSERT INTO [Field Function State] ([Field ID], [Index], [Value]) VALUES (?, ?, ?)",
                         {DbValue(field), DbValue(i), DbValue(1.0)});
    const std::string file = engine::GetStateFileName(3);
    // The file name follows the work directory directly, with no separator added in between.
    EXPECT_EQ(file, foundation::App().GetWorkDirectory() + "PQ State 3.pqw");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the checks look for it.
    std::ofstream(file) << "weights";

    // Field id 0 names no field and is refused, just as GetStateFileName gives an empty name for
    // it.
    EXPECT_FALSE(engine::ClearFieldFunctionState(m_db, 0, false));
    EXPECT_TRUE(engine::ClearFieldFunctionState(m_db, 3, false));
    EXPECT_EQ(StateRows(3), 0);
    EXPECT_EQ(StateRows(4), 2);
    EXPECT_TRUE(std::filesystem::exists(file));
    // No rows are left for field 3 by now, and the call still succeeds: clearing an already empty
    // state is no error, and the file is removed all the same.
    EXPECT_TRUE(engine::ClearFieldFunctionState(m_db, 3, true));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(engine::GetStateFileName(0), "");
    foundation::App().SetWorkDirectory("");
}
