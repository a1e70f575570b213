// An input computed by an inline calculation whose constants are optimised along with the field's:
// the relays from the input to its inner function, and the inner function kept as a field.

#include "CalculationTestFixture.h"

#include "engine/functions/FieldFunctionEdit.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/GeneticAlgorithmSearch.h"
#include "prediction/GenerationalGeneticAlgorithm.h"

using namespace calctest;

namespace {

using Search = engine::GeneticAlgorithmSearch<CGenerationalGeneticAlgorithm, CGenome>;

constexpr int kScaled = 20201; // input 1 times input 2
constexpr int kOuter = 20202;  // input 1 as it is

class InnerFunctionTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        engine::RegisterCalculationFunction();
        AddDefinition(kScaled, engine::kDefinitionFunction, 2);
        AddStep(kScaled, Primitive::Multiply, {In(1), In(2)});
        AddDefinition(kOuter, engine::kDefinitionFunction, 1);
        AddStep(kOuter, Primitive::Identity, {In(1)});

        m_series = AddSeries({"Close", "Scaled", "Out"});
        m_close = AddField(m_series, "Close");
        AddCloses(m_series, {10, 11, 12, 13, 14});
        // An inline calculation: function-defined, with inputs of its own, an inner function.
        m_inner = AddField(m_series, "Scaled", {.origin = 0xB2});
        m_db.Execute("UPDATE [Fields] SET [Function Def ID] = ? WHERE [Field ID] = ?",
                     {DbValue(kScaled), DbValue(static_cast<std::int32_t>(m_inner))});
        AddInput(m_inner, 1, m_close);
        AddInput(m_inner, 2, 0, {.value = 2.0, .processing = kInputOptimize});
        m_db.Execute("UPDATE [Field Inputs] SET [Optimization Minimum] = 1, [Optimization Maximum] = 3 "
                     "WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                     {DbValue(static_cast<std::int32_t>(m_inner))});
        m_outer = AddCalculation(m_series, "Out", kOuter);
        AddInput(m_outer, 1, m_inner);
        LoadInputs(m_inputs, m_outer, m_series);
    }
    void TearDown() override
    {
        m_inputs.clear();
        engine::InstallFieldFunctionEditFactory({});
        engine::SetFunctionCreator(engine::FunctionClass::kCalculation, nullptr);
        CalculationTest::TearDown();
    }

    CFunctionInputPtrList m_inputs;
    long m_series = 0, m_close = 0, m_inner = 0, m_outer = 0;
};

// The inner function is initialised for optimisation, keeps the vectors of its series, takes its
// genes from the genome and computes the samples' column with them, matched by date.
TEST_F(InnerFunctionTest, RelaysReachTheInnerFunction)
{
    ASSERT_EQ(m_inputs.size(), 1u);
    CFunctionInput& input = *m_inputs[0];
    ASSERT_TRUE(input.HasInnerFunction());
    EXPECT_TRUE(input.HasOptimizableConstants());
    m_inputs.PrepareInnerFunctions();
    EXPECT_EQ(input.m_errorBits, 0u) << MessageTexts();
    EXPECT_EQ(m_inputs.InitInnerFunctions(nullptr), 5);
    ASSERT_EQ(m_inputs.InitInnerFunctions(&m_db), 0);

    Search search;
    input.AddInnerGenes(search);
    EXPECT_EQ(search.GeneCount(), 1);
    int position = 0;
    EXPECT_FALSE(input.ApplyInnerGenes(std::vector<float>{}, position)) << "a genome too short";
    ASSERT_TRUE(input.ApplyInnerGenes(std::vector<float>{3.0f}, position));
    EXPECT_EQ(position, 1);

    // Samples: a value and the date. One after the last bar keeps the last bar's value, any
    // further one is missing.
    const std::vector<int> days{1, 3, 10, 11};
    std::vector<CNumericVector> store;
    for (int day : days) {
        store.emplace_back(2);
        store.back()[1] = Day(day).Value();
    }
    std::vector<CNumericVector*> samples;
    for (auto& sample : store)
        samples.push_back(&sample);
    ASSERT_TRUE(input.FillInnerInputs(samples, 0, 4));
    const std::vector<double> expected{33.0, 39.0, 42.0, M};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(store[i][0], expected[i]) << "day " << days[i];

    input.WriteInnerConstants();
    EXPECT_EQ((*input.GetInnerInputs())[1]->m_numericValue, 3.0);
    EXPECT_EQ((*input.GetInnerInputs())[0]->m_sourceFieldId, m_close);
}

// An input without an inner function relays nothing.
TEST_F(InnerFunctionTest, PlainInputRelaysNothing)
{
    CFunctionInput plain;
    Search search;
    plain.AddInnerGenes(search);
    EXPECT_EQ(search.GeneCount(), 0);
    int position = 0;
    EXPECT_FALSE(plain.ApplyInnerGenes(std::vector<float>{1.0f}, position));
    EXPECT_EQ(plain.CollectInnerInputs(&m_db), 0);
    EXPECT_EQ(plain.StoreInnerOptimizedValues(), 0);
    EXPECT_FALSE(plain.HasOptimizableConstants());
}

// A field edit that records what the calculation function does with it.
class RecordingEdit : public engine::FieldFunctionEdit {
public:
    struct Input : engine::FieldFunctionInputEdit {
        double value = 0.0;
        long source = 0;
        std::string text;
        bool changed = false;
        double GetValue() const override { return value; }
        long GetSourceFieldId() const override { return source; }
        void SetConstant(double v, const std::string& t) override
        {
            value = v;
            source = 0;
            text = t;
            changed = true;
        }
    };
    struct Log {
        long dataId = 0;
        long definitionId = 0;
        std::string searchedName;
        bool saved = false;
        Input inputs[2];
    };

    RecordingEdit(Log& log, bool matchExists) : m_log(log), m_matchExists(matchExists) {}

    void ResetToDefaults() override {}
    bool LoadNew(CUDBDatabase&, long dataId) override
    {
        m_log.dataId = dataId;
        return true;
    }
    void ConvertToCalculation() override {}
    void SetFunctionDefID(long id) override { m_log.definitionId = id; }
    void SetCurrentInput(int index) override { m_current = index; }
    int GetCurrentInputIndex() const override { return m_current; }
    void SetCurrentInputField(long fieldId) override
    {
        if (auto* input = GetCurrentInput())
            static_cast<Input*>(input)->source = fieldId;
    }
    engine::FieldFunctionInputEdit* GetCurrentInput() override
    {
        return m_current >= 0 && m_current < 2 ? &m_log.inputs[m_current] : nullptr;
    }
    std::string GetDefaultName() override { return "Scaled(Close, 3)"; }
    bool FindMatchingFieldByName(CUDBDatabase&, const std::string& name) override
    {
        m_log.searchedName = name;
        return m_matchExists;
    }
    void UpdateDefaultOutputName() override {}
    bool Save(CUDBDatabase&) override
    {
        m_log.saved = true;
        return true;
    }
    long GetPrimaryOutputFieldID() const override { return m_matchExists ? 900 : 901; }

private:
    Log& m_log;
    bool m_matchExists;
    int m_current = -1;
};

// The inner function is kept as a field of the input's series through the field edit: bound
// inputs keep their field, a constant is written only when it moved by 1e-8 or more or the edit's
// input was bound; an identical field already there is used instead of a new one.
TEST_F(InnerFunctionTest, InnerFunctionIsKeptAsAFieldOfTheSeries)
{
    CFunctionInput& input = *m_inputs[0];
    m_inputs.PrepareInnerFunctions();
    (*input.GetInnerInputs())[1]->m_numericValue = 3.0;
    EXPECT_EQ(input.StoreInnerOptimizedValues(), 0) << "no field edit installed";

    struct Case {
        const char* name;
        double before;
        long boundTo;
        bool matchExists;
        bool written;
        long id;
    };
    const std::vector<Case> cases = {
        {"moved", 2.0, 0, false, true, 901},
        {"moved by less than 1e-8", 3.0 + 5e-9, 0, false, false, 901},
        {"bound before", 3.0, m_close, false, true, 901},
        {"identical field exists", 2.0, 0, true, true, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEdit::Log log;
        log.inputs[1].value = c.before;
        log.inputs[1].source = c.boundTo;
        engine::InstallFieldFunctionEditFactory(
            [&log, &c] { return std::make_unique<RecordingEdit>(log, c.matchExists); });
        EXPECT_EQ(input.StoreInnerOptimizedValues(), c.id);
        EXPECT_EQ(log.dataId, m_series);
        EXPECT_EQ(log.definitionId, kScaled);
        EXPECT_EQ(log.inputs[0].source, m_close);
        EXPECT_EQ(log.inputs[1].changed, c.written);
        if (c.written) {
            EXPECT_EQ(log.inputs[1].value, 3.0);
            EXPECT_EQ(log.inputs[1].text, "3");
            EXPECT_EQ(log.inputs[1].source, 0);
        }
        EXPECT_EQ(log.searchedName, "Scaled(Close, 3)");
        EXPECT_EQ(log.saved, !c.matchExists);
    }
}

} // namespace
