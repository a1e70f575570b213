// A prediction input computed by an inline calculation with an optimisable constant: the network
// genome carries the constant's gene after the input's on/off gene, and a candidate's constant
// reaches the training samples through the raw samples.

#include "PredictionTestFixture.h"
#include "engine/CalculationTestFixture.h"

#include "database/functiondb/MDBComponentsTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "engine/functions/FieldFunctionEdit.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/PredictionFunction.h"
#include "prediction/PredictionServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

using namespace calctest;

namespace {

constexpr int kScaled = 20301; // input 1 times input 2
constexpr int kTopology = 0x0210;

// The topology directory is taken from the build tree. The trailing slash is part of the returned
// value, because `string()` on the joined path adds none.
class InnerServices : public functest::LockServices {
public:
    std::string GetTopologyDirectory() const override
    {
        return (testsupport::BuildDir() / "lib/orvanta/Topology").string() + "/";
    }
};

// The field edit through which an inner function is kept as a field: it records the constant and
// answers the id of the field it would have saved.
class KeepingEdit : public engine::FieldFunctionEdit {
public:
    struct Input : engine::FieldFunctionInputEdit {
        double value = 0.0;
        long source = 0;
        double GetValue() const override { return value; }
        long GetSourceFieldId() const override { return source; }
        void SetConstant(double v, const std::string&) override
        {
            // A constant takes the place of a source field, so the source id goes back to 0. The
            // reverse does not hold: SetCurrentInputField sets the source and leaves the value as
            // it was.
            value = v;
            source = 0;
        }
    };
    // Must differ from the ids of the fields the fixture adds, since the test inserts a Fields row
    // under this number.
    static constexpr long kSavedField = 901;

    // The array is borrowed, not owned. It must hold two elements and outlive the edit; what was
    // written to it can still be read after the edit is destroyed.
    explicit KeepingEdit(Input* inputs) : m_inputs(inputs) {}
    void ResetToDefaults() override {}
    bool LoadNew(CUDBDatabase&, long) override { return true; }
    void ConvertToCalculation() override {}
    void SetFunctionDefID(long) override {}
    void SetCurrentInput(int index) override { m_current = index; }
    int GetCurrentInputIndex() const override { return m_current; }
    void SetCurrentInputField(long fieldId) override
    {
        if (auto* input = GetCurrentInput())
            static_cast<Input*>(input)->source = fieldId;
    }
    engine::FieldFunctionInputEdit* GetCurrentInput() override
    {
        // Indexes count from 0, so the function's second input is index 1. The initial -1 or an
        // index of 2 gives null, which SetCurrentInputField checks for before it casts.
        return m_current >= 0 && m_current < 2 ? &m_inputs[m_current] : nullptr;
    }
    std::string GetDefaultName() override { return "Scaled"; }
    bool FindMatchingFieldByName(CUDBDatabase&, const std::string&) override { return false; }
    void UpdateDefaultOutputName() override {}
    // Reports success without touching the database, so the row for kSavedField has to come from
    // the test itself.
    bool Save(CUDBDatabase&) override { return true; }
    long GetPrimaryOutputFieldID() const override { return kSavedField; }

private:
    Input* m_inputs;
    int m_current = -1;
};

// Builds a portfolio with three fields: Close, a Scaled field that multiplies Close by a constant,
// and a prediction added by AddPrediction. SetUp registers process-wide services and creators that
// point into this object, and TearDown takes them back before the members are destroyed.
class PredictionInnerInputTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        // The replaced services are kept for TearDown, because m_prediction lives no longer than
        // the fixture.
        m_previous = foundation::InstallAppServices(&m_prediction);
        m_prediction.SetWorkDirectory(m_dir.string() + "/");
        // The topology's components come from the installation's seed, the definitions from the
        // test's own function database.
        engine::SetFunctionDatabaseAccess({[this](const std::string& tag) -> CKDBDatabase* {
                                               // A tag that starts with "PF:" is answered by the
                                               // seed. Other tags get the function database and
                                               // raise m_acquired, which the release callback
                                               // lowers again for that database alone.
                                               if (tag.rfind("PF:", 0) == 0)
                                                   return &m_seed;
                                               ++m_acquired;
                                               return &m_functions;
                                           },
                                           [this](const std::string&, CKDBDatabase* database) {
                                               if (database == &m_functions)
                                                   --m_acquired;
                                           }});
        engine::RegisterCalculationFunction();
        prediction::InstallPredictionServices();
        CUDBFieldTrainingTable training(&m_db);
        CUDBFieldComponentsTable components(&m_db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&training, &components}) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
        AddDefinition(kScaled, engine::kDefinitionFunction, 2);
        AddStep(kScaled, Primitive::Multiply, {In(1), In(2)});

        m_series = AddSeries({"Close", "Scaled", "Prediction"});
        std::vector<double> closes;
        // The sine swings by 10 around a rising line that starts at 100, so a close is at least
        // 90. No product or ratio checked later can hold merely because both sides are zero.
        for (int i = 0; i < kBars; ++i)
            closes.push_back(100.0 + 10.0 * std::sin(i * 0.3) + i * 0.5);
        m_close = AddField(m_series, "Close");
        AddCloses(m_series, closes);
        // The inline calculation: Close times a constant searched from 1 to 3.
        m_inner = AddField(m_series, "Scaled", {.origin = 0xB2});
        // The definition id is written straight into the row; it ties the Scaled field to the
        // multiplication defined above.
        m_db.Execute("UPDATE [Fields] SET [Function Def ID] = ? WHERE [Field ID] = ?",
                     {DbValue(kScaled), DbValue(static_cast<std::int32_t>(m_inner))});
        AddInput(m_inner, 1, m_close);
        // Source field 0 makes this input a constant. Its stored value 2.0 lies inside the range
        // set next and becomes the gene's initial value.
        AddInput(m_inner, 2, 0, {.value = 2.0, .processing = kInputOptimize});
        m_db.Execute("UPDATE [Field Inputs] SET [Optimization Minimum] = 1, [Optimization Maximum] = 3 "
                     "WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                     {DbValue(static_cast<std::int32_t>(m_inner))});
    }
    void TearDown() override
    {
        prediction::RemovePredictionServices();
        // The test's factory captures its local array by reference, so it must not stay installed
        // once the test has returned.
        engine::InstallFieldFunctionEditFactory({});
        engine::SetFunctionCreator(engine::FunctionClass::kCalculation, nullptr);
        foundation::InstallAppServices(m_previous);
        m_seed.Close();
        CalculationTest::TearDown();
    }

    // The prediction field of the next bar's Close from the scaled Close and Close.
    long AddPrediction()
    {
        // The exclude-disabled flag makes gathering keep the raw samples from which a candidate's
        // training data is rebuilt.
        const long id =
            AddField(m_series, "Prediction", {.origin = 0x34 | CPredictionFunction::kOriginExcludeDisabledInputs});
        CUDBFieldTrainingSet training(&m_db);
        training.Open();
        training.AddNew();
        training.m_fieldID = static_cast<std::int32_t>(id);
        training.m_topology = kTopology;
        training.m_epochs = 10;
        training.m_seedTraining = 7;
        training.Update();
        training.Close();
        AddInput(id, 1, m_inner, {.processing = kInputOptimize});
        AddInput(id, 2, m_close);
        // Order -1 is the value to be predicted, one bar ahead; the positive orders are the
        // network's inputs.
        AddInput(id, -1, m_close, {.processingSize = 1});
        return id;
    }

    static constexpr int kBars = 30;
    InnerServices m_prediction;
    foundation::AppServices* m_previous = nullptr;
    predtest::SeedDatabase m_seed;
    long m_series = 0, m_close = 0, m_inner = 0;
};

TEST_F(PredictionInnerInputTest, TheInnerConstantIsAGeneAndReachesTheSamples)
{
    const long field = AddPrediction();
    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    std::unique_ptr<CFunction> created = engine::CreateFieldFunction(m_db, row, false);
    ASSERT_NE(created, nullptr);
    // The cast relies on InstallPredictionServices having run in SetUp, so that the created
    // function is a prediction.
    auto& function = static_cast<CPredictionFunction&>(*created);
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    engine::BindFunctionInputs(m_db, row, created.get(), inputs);
    engine::BindFunctionOutputs(m_db, row, created.get(), inputs, outputs);
    // Orders 1 and 2 come first, at indexes 0 and 1, and the desired value makes the third.
    ASSERT_EQ(inputs.size(), 3u);
    ASSERT_TRUE(inputs[0]->HasOptimizableConstants()) << MessageTexts();
    function.Initialize(inputs, outputs, false);
    ASSERT_TRUE(function.LoadNetworkSettings(false)) << MessageTexts();

    CUDBFieldGeneticData settings;
    // With input selection as the sole flag, the layer sizes add no genes, which leaves the two
    // counted below.
    settings.m_flags = CPredictionFunction::kOptimizeInputs;
    function.SetNetworkOptimizationSettings(settings);
    predtest::GeneRecorder algorithm;
    function.AddNetworkGenes(algorithm);
    ASSERT_EQ(algorithm.Genes().size(), 2u) << "the input's switch, then its inner constant";
    EXPECT_EQ(algorithm.Genes()[0].kind, CGeneticAlgorithm::BinaryGene);
    EXPECT_EQ(algorithm.Genes()[1].minimum, 1.0f);
    EXPECT_EQ(algorithm.Genes()[1].maximum, 3.0f);
    EXPECT_EQ(algorithm.Genes()[1].initial, 2.0f);

    ASSERT_EQ(function.GatherOptimizationData(&m_db, inputs, outputs), CPredictionFunction::kGatherDone)
        << MessageTexts();
    ASSERT_GT(function.GetRawSampleCount(), 0);
    for (int i = 0; i < function.GetRawSampleCount(); ++i) {
        const CNumericVector& raw = *function.GetRawInputs(i);
        // Gathering still uses the stored constant: a close of 100 gives 200 in column 0 and 100
        // in column 1.
        EXPECT_DOUBLE_EQ(raw[0], 2.0 * raw[1]) << "the inner column of sample " << i;
    }

    const float shortGenome[] = {0.0f};
    EXPECT_FALSE(function.ApplyNetworkGenome(shortGenome)) << "the inner gene is missing";
    // A switch of 0 keeps the input on, and 3 is the upper end of the constant's range.
    const float genome[] = {0.0f, 3.0f};
    ASSERT_TRUE(function.ApplyNetworkGenome(genome));
    // The layout has to follow the genome before the samples are rebuilt, as it decides which
    // columns they get. Nothing is gathered again, so the new constant must act on the raw
    // samples.
    ASSERT_TRUE(function.BuildInputLayout());
    ASSERT_TRUE(function.RebuildSamplesForSelectedInputs());
    const auto& training = function.GetSamples(0);
    const int accepted = training.counters[CPredictionFunction::kSamplesAccepted];
    ASSERT_GT(accepted, 0);
    // Two inputs are in use, so sample s occupies floats 2s and 2s + 1; sample 3 has its scaled
    // close at 6 and its close at 7.
    for (int s = 0; s < accepted; ++s)
        EXPECT_FLOAT_EQ(training.inputFloats[static_cast<std::size_t>(2 * s)],
                        3.0f * training.inputFloats[static_cast<std::size_t>(2 * s + 1)])
            << "sample " << s << " carries the candidate's constant";

    // Storing: the inner function with its constant becomes a field, and the input moves up to
    // make room for the row that reads it.
    KeepingEdit::Input kept[2];
    engine::InstallFieldFunctionEditFactory([&kept] { return std::make_unique<KeepingEdit>(kept); });
    // StoreOptimizedSettings answers false when the weight file is absent, so one is put in place
    // first.
    std::ofstream(function.GetWeightFilePath()) << "weights";
    // The edit's field is a row of the portfolio, as the field the program saves is.
    m_db.Execute("INSERT INTO [Fields] ([Field ID], [Name]) VALUES (?, ?)",
                 {foundation::DbValue(KeepingEdit::kSavedField), foundation::DbValue(std::string("Saved"))});
    EXPECT_TRUE(function.StoreOptimizedSettings()) << MessageTexts();
    EXPECT_EQ(kept[1].value, 3.0) << "the candidate's constant";
    std::map<short, std::int32_t> rows;
    CUDBFieldInputsSet set(&m_db);
    set.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, field);
    set.Open(kDaoReadOnly);
    for (; !set.IsEOF(); set.MoveNext())
        rows[set.m_order] = set.m_inputFieldID;
    // Before storing, order 1 read the Scaled field and order 2 read Close. Afterwards order 1
    // still reads Scaled, order 2 reads the saved field 901 and Close has moved to 3. The desired
    // value's row at -1 keeps its place.
    const std::map<short, std::int32_t> expected = {{-1, static_cast<std::int32_t>(m_close)},
                                                    {1, static_cast<std::int32_t>(m_inner)},
                                                    {2, static_cast<std::int32_t>(KeepingEdit::kSavedField)},
                                                    {3, static_cast<std::int32_t>(m_close)}};
    EXPECT_EQ(rows, expected);
    // The bound inputs must be renumbered along with their rows: 1 became 2 and 2 became 3.
    EXPECT_EQ(inputs[0]->m_order, 2);
    EXPECT_EQ(inputs[1]->m_order, 3);
}

} // namespace
