/*
 * Builds the data a prediction test runs on. The free functions work on databases handed to them,
 * so fixtures in other files can call them too: one creates the field tables, one copies a
 * topology's components from the seed into a field's rows, one adds genetic settings. The fixture
 * class opens the seed, stores a Close series and adds prediction fields. A test then goes in a
 * fixed order: AddPredictionField for the rows, BuildLists for inputs and outputs, MakeFunction
 * for the object, and Bar for vectors sized by the lists just built.
 */
#pragma once

// The fixture of the prediction tests: a portfolio with one series of Close values, the
// installation's seed as the function database (the real topology rows) and the build's engine
// libraries; prediction fields with their training and component rows, and input lists as the
// driver binds them.

#include "BuildDir.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/FunctionTestFixture.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/numeric/NumericVector.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/PredictionFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace predtest {

// The genes a network optimisation adds, readable by the test.
class GeneRecorder : public CGenerationalGeneticAlgorithm {
public:
    GeneRecorder() : CGenerationalGeneticAlgorithm(nullptr) {}
    // Returns a reference to the base class's own vector, so it shows genes added later and ends
    // with the recorder.
    const std::vector<GeneDefinition>& Genes() const { return m_genes; }
};

// The work directory and the build's topology folder.
class PredictionServices : public functest::LockServices {
public:
    void AddTaskLearningCurvePoint(foundation::TaskHandle, double first, double, double) override
    {
        // Keeps only the first value of each point; a test that needs the other two must extend
        // this override.
        m_curve.push_back(first);
    }
    std::vector<double> m_curve;
    void NotifyFieldChanged(const foundation::FieldNotice& notice) override
    {
        // Reduced to a pair of field id and flags, so a test can compare the whole list with a
        // literal one, order included.
        m_changed.emplace_back(notice.fieldId, static_cast<int>(notice.flags));
    }
    std::vector<std::pair<long long, int>> m_changed;
    void SetTaskIterationInfo(foundation::TaskHandle, int iteration, int) override
    {
        m_iterations.push_back(iteration);
    }
    std::vector<int> m_iterations;
    // Handle 0 never counts as stopped. Without that check the default m_stoppedTask of 0 would
    // stop work that runs without a task.
    bool IsTaskStopRequested(foundation::TaskHandle task) const override { return task != 0 && task == m_stoppedTask; }
    foundation::TaskHandle m_stoppedTask = 0;
    std::string GetTopologyDirectory() const override
    {
        return (testsupport::BuildDir() / "lib/orvanta/Topology").string() + "/";
    }
};

// The installation's seed, read-only, as the function database of the components.
class SeedDatabase : public CMDBDatabase {
public:
    SeedDatabase()
    {
        Open((testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb").string(), false, true);
        m_status = kKDBOpen;
    }
};

// The seed's components of topology as the field's component rows, in the seed's order, with
// hiddenElements in each hidden layer after the first and memoryTaps in each memory.
inline void StoreSeedComponents(CUDBDatabase& db, CKDBDatabase& seed, long fieldId, int topology, int hiddenElements,
                                int memoryTaps)
{
    // The filter and the sort order must be set before Open. The sort decides which row gets which
    // number below, since the field's rows are numbered by position.
    CMDBComponentsSet rows(&seed);
    rows.SetFilterId(CMDBComponentsTable::kTopology, static_cast<short>(topology));
    rows.SetSortOrder(CMDBComponentsTable::kParameterOrder);
    rows.Open(kDaoReadOnly);
    CUDBFieldComponentsSet settings(&db);
    settings.Open();
    // Numbers run from 1 without gaps, whatever parameter order the seed's rows carry: seed orders
    // 10, 20 and 30 would be stored as 1, 2 and 3.
    for (short order = 1; !rows.IsEOF(); rows.MoveNext(), ++order) {
        // A new component for each row, so nothing loaded from one seed row carries over into the
        // next.
        CPredictionComponent component;
        component.LoadFromTopology(rows);
        component.ResetLearningParameters();
        // Hidden layer 0 keeps the size the seed gives it; only layers numbered 1 and up take
        // hiddenElements.
        if (component.IsHiddenLayer() && component.GetHiddenLayer() != 0)
            component.SetPEs(hiddenElements);
        if (component.IsMemory())
            component.SetDefaultTaps(memoryTaps);
        settings.AddNew();
        settings.m_fieldId = static_cast<std::int32_t>(fieldId);
        settings.m_parameterOrder = order;
        component.StoreFieldSettings(settings);
        settings.Update();
    }
}

// Every table a prediction field's training, optimisation, analysis and trading style use.
inline ::testing::AssertionResult CreateFieldTables(CUDBDatabase& db)
{
    CUDBFieldTrainingTable training(&db);
    CUDBFieldComponentsTable components(&db);
    CUDBFieldAnalysisTable analysis(&db);
    CUDBFieldPostprocessingTable postprocessing(&db);
    CUDBFieldOptimizationRangeTable ranges(&db);
    CUDBFieldGeneticTable genetic(&db);
    CUDBFieldOptimizationTable optimization(&db);
    CUDBFieldDependencyTable dependency(&db);
    CUDBTradingStylesTable styles(&db);
    CUDBTradingFieldsTable tradingFields(&db);
    CUDBTradingFitnessTable fitness(&db);
    CUDBTradingUsageTable usage(&db);
    CUDBDataTradingTable dataTrading(&db);
    // Each table is only made sure of and closed again; the record sets that use it open it for
    // themselves. The first failure ends the loop, so later tables are then not created.
    for (CKDBTable* table : std::initializer_list<CKDBTable*>{&training, &components, &analysis, &postprocessing,
                                                              &ranges, &genetic, &optimization, &dependency, &styles,
                                                              &tradingFields, &fitness, &usage, &dataTrading}) {
        if (!table->OpenOrCreate(true, 0))
            return ::testing::AssertionFailure() << "a field table was not made";
        table->Close();
    }
    return ::testing::AssertionSuccess();
}

// A small genetic optimisation of the field: four candidates, three generations.
inline void AddGeneticSettings(CUDBDatabase& db, long fieldId, short type, std::uint32_t flags, std::int32_t seed)
{
    // Four candidates times three generations make 12 evaluations, the step count that tests of
    // the optimisation task expect. Changing either number here means changing those expectations.
    // The fixed seed is what makes a run repeatable.
    CUDBFieldGeneticSet settings(&db);
    settings.Open();
    settings.AddNew();
    settings.m_fieldID = static_cast<std::int32_t>(fieldId);
    settings.m_type = type;
    settings.m_flags = flags;
    settings.m_populationSize = 4;
    settings.m_maximumGenerations = 3;
    settings.m_mutation = 1.0;
    settings.m_crossover = 0.8;
    settings.m_seed = seed;
    settings.Update();
}

struct InputSetup {
    // The one member without a default: each set-up has to state its order, while the others fall
    // back to one unprocessed sample.
    short order;
    short samples = 1;
    std::int32_t processing = 0;
    short processingSize = 0;
    short lead = 0;
    const char* name = "Close";
};

class PredictionFunctionTest : public functest::FunctionTest {
protected:
    void SetUp() override
    {
        // The base's set-up comes first, because m_dir and m_db, used right below, are its
        // members.
        FunctionTest::SetUp();
        m_previousServices = foundation::InstallAppServices(&m_prediction);
        m_prediction.SetWorkDirectory(m_dir.string() + "/");
        CUDBFieldTrainingTable training(&m_db);
        CUDBFieldComponentsTable components(&m_db);
        CUDBFieldAnalysisTable analysis(&m_db);
        CUDBFieldPostprocessingTable postprocessing(&m_db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&training, &components, &analysis, &postprocessing}) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
        // The first callback lends out the fixture's own m_seed, so the second, which takes a
        // database back, does nothing: deleting a member object there would be an error.
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* { return &m_seed; },
                                           [](const std::string&, CKDBDatabase*) {}});
        m_series = AddSeries();
        std::vector<double> closes;
        // A wave on a slow rise, so the closes go up and down without repeating exactly. Bar 0 is
        // 100.0; bar 10 is 100 + 10 * sin(3) + 5, about 106.41.
        for (int i = 0; i < kBars; ++i)
            closes.push_back(100.0 + 10.0 * std::sin(i * 0.3) + i * 0.5);
        m_close = AddField(m_series, "Close", {.origin = 0x1, .type = 10});
        AddCloses(m_series, closes);
        m_closes = closes;
        // The tests count the field notices of the function alone, not those of building the series.
        m_prediction.m_changed.clear();
    }
    void TearDown() override
    {
        // The callbacks go before m_seed is closed, so that nobody is handed a closed database,
        // and the earlier services return before m_prediction is destroyed with the fixture.
        engine::SetFunctionDatabaseAccess({});
        foundation::InstallAppServices(m_previousServices);
        m_seed.Close();
        FunctionTest::TearDown();
    }

    // A prediction field with a training row for the topology and component rows sized as given.
    long AddPredictionField(int topology, std::uint32_t origin = 0x34)
    {
        const long id = AddField(m_series, "Prediction", {.origin = origin, .type = 30});
        CUDBFieldTrainingSet training(&m_db);
        training.Open();
        training.AddNew();
        training.m_fieldID = static_cast<std::int32_t>(id);
        training.m_topology = static_cast<short>(topology);
        training.m_epochs = 10;
        training.m_seedTraining = 7;
        training.Update();
        training.Close();

        // Runs after the training row is written and closed. The topology given here must be the
        // one in that row, as the components describe the same network.
        StoreSeedComponents(m_db, m_seed, id, topology, kHiddenElements, kMemoryInputs);
        return id;
    }

    // The input list the driver would bind: each input reads Close.
    void BuildLists(long fieldId, const std::vector<InputSetup>& wantedInputs)
    {
        // Both lists start empty, so a test may call this again with another set-up.
        m_inputs.clear();
        m_outputs.clear();
        for (const InputSetup& wanted : wantedInputs) {
            auto input = std::make_unique<CFunctionInput>();
            input->m_order = wanted.order;
            input->m_samples = wanted.samples;
            input->m_processingFlags = wanted.processing;
            input->m_processingSize = wanted.processingSize;
            input->m_lead = wanted.lead;
            // The source is Close for each entry; wanted.name changes only the name the input
            // carries, not the data it refers to.
            input->m_sourceFieldId = static_cast<std::int32_t>(m_close);
            input->m_dataId = static_cast<std::int32_t>(m_series);
            input->m_name = wanted.name;
            // Set by hand, because these inputs do not pass through the engine's binding.
            input->m_resolved = true;
            m_inputs.AddTail(std::move(input));
        }
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        // The output is built from the field's stored row, so the field must exist before the
        // lists are built.
        m_outputs.AddTail(std::make_unique<CFunctionOutput>(row));
    }

    std::unique_ptr<CPredictionFunction> MakeFunction(long fieldId)
    {
        // Constructs the prediction function directly instead of asking the engine's factory, and
        // derives the network file name from the field id. The caller owns the result.
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        return std::make_unique<CPredictionFunction>(row, static_cast<std::int32_t>(fieldId),
                                                     CUDBDatabase::GetNetworkFileName(fieldId, false));
    }

    // One bar's input vector: every input reads Close.
    CNumericVector Bar(int bar) const
    {
        // The size comes from m_inputs, so BuildLists has to run first; before it the vector is
        // empty. An input's samples, lead and processing are not applied here. The bar must lie in
        // 0 to kBars - 1, as the access is unchecked.
        CNumericVector v(static_cast<int>(m_inputs.size()));
        for (int i = 0; i < v.Size(); ++i)
            v[i] = m_closes[static_cast<std::size_t>(bar)];
        return v;
    }

    static constexpr int kBars = 30;
    static constexpr int kHiddenElements = 4;
    static constexpr int kMemoryInputs = 4;
    PredictionServices m_prediction;
    // What was installed before SetUp; TearDown puts it back, so fixtures can follow one another
    // in one process.
    foundation::AppServices* m_previousServices = nullptr;
    SeedDatabase m_seed;
    long m_series = 0;
    long m_close = 0;
    std::vector<double> m_closes;
    CFunctionInputPtrList m_inputs;
    CFunctionOutputPtrList m_outputs;
};

} // namespace predtest
