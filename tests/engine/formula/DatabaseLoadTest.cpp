// Definitions compiled from a function database file, and their state saved in a portfolio's
// "Field Function State" rows.

#include "FormulaHarness.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "engine/functions/FieldFunctionStateStore.h"
#include "foundation/AppServices.h"

#include <cmath>
#include <filesystem>
#include <random>

using namespace formula_test;

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory with a fresh function database holding the five empty
// definition tables. The helpers below fill them with plain SQL, so a test controls the exact rows
// that the loader reads.
class FunctionDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // Two random draws go into the name so that test processes running side by side are
        // unlikely to share a directory.
        m_dir = fs::temp_directory_path() / ("orvanta-formula-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
        m_db.Create((m_dir / CMDBDatabase::kFileName).string());
        CMDBFunctionDefsTable defs(&m_db);
        CMDBFunctionDefInputsTable defInputs(&m_db);
        CMDBFunctionStepsTable steps(&m_db);
        CMDBFunctionStepInputsTable stepInputs(&m_db);
        CMDBFunctionDLLsTable dlls(&m_db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&defs, &defInputs, &steps, &stepInputs, &dlls}) {
            // The tables are only created here and closed again at once; later rows go in through
            // m_db itself. A failed assertion leaves SetUp at this point.
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
        // Messages left by earlier tests would otherwise be found by the test that searches the
        // list for a library path.
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        // The database is closed before its directory is deleted, because on some platforms an
        // open file cannot be removed.
        m_db.Close();
        fs::remove_all(m_dir);
    }

    void AddDefinition(int id, short kind, short inputs, int flags = 0)
    {
        m_db.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Type], [Number Of Inputs], [Flags], "
                     "[Name In Formula]) VALUES (?, ?, ?, ?, ?)",
                     {id, static_cast<int>(kind), static_cast<int>(inputs), flags, "F" + std::to_string(id)});
    }
    // Steps are numbered in the order they are added; the step's rows are stored in reverse so
    // that the reader has to sort them.
    void AddStep(int definitionId, int performId, const std::vector<Arg>& args, int flags = 0)
    {
        // Step IDs run on across all definitions, while the order restarts at 1 for each
        // definition. In the composed test the steps of 20002 get IDs 3 to 6 but orders 1 to 4.
        const int stepId = ++m_lastStepId;
        const int order = ++m_orders[definitionId];
        m_db.Execute("INSERT INTO [Function Steps] ([Function Step ID], [Function Def ID], [Order], "
                     "[Perform Function Def ID], [Flags]) VALUES (?, ?, ?, ?, ?)",
                     {stepId, definitionId, order, performId, flags});
        for (int i = static_cast<int>(args.size()); i >= 1; --i)
            m_db.Execute("INSERT INTO [Function Step Inputs] ([Function Step ID], [Order], [Input Column], "
                         "[Numeric Value]) VALUES (?, ?, ?, ?)",
                         {stepId, i, static_cast<int>(args[i - 1].column), args[i - 1].value});
    }
    // Primitives and stored definitions share one ID space, so a primitive is called by storing
    // its enum value as the performed definition's ID.
    void AddStep(int definitionId, Primitive p, const std::vector<Arg>& args, int flags = 0)
    {
        AddStep(definitionId, static_cast<int>(p), args, flags);
    }
    void AddInput(int definitionId, int order, short type, double defaultValue)
    {
        m_db.Execute("INSERT INTO [Function Def Inputs] ([Function Def ID], [Order], [Type], [Default Value]) "
                     "VALUES (?, ?, ?, ?)",
                     {definitionId, order, static_cast<int>(type), defaultValue});
    }

    fs::path m_dir;
    CMDBDatabase m_db;

private:
    int m_lastStepId = 0;
    // Last order used for each definition ID; the first lookup of a new ID creates a 0, so its
    // first step gets order 1.
    std::map<int, int> m_orders;
};

} // namespace

TEST_F(FunctionDatabaseTest, LoadsAComposedDefinition)
{
    // The moving average, called twice; the second call repeats the first and is not
    // recomputed.
    AddDefinition(20001, engine::kDefinitionFunction, 2);
    AddStep(20001, Primitive::Sum, {In(1), In(2)});
    AddStep(20001, Primitive::Divide, {StepValue(1), In(2)});
    AddDefinition(20002, engine::kDefinitionFunction, 1);
    AddStep(20002, 20001, {In(1), C(3)});
    AddStep(20002, 20001, {In(1), C(5)});
    AddStep(20002, 20001, {In(1), C(3)});
    // Step 3 is the repeated call, so the result is right only if a step that is not recomputed
    // still delivers the value of the step it refers to.
    AddStep(20002, Primitive::Subtract, {StepValue(3), StepValue(2)});

    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(&m_db, 20002));
    EXPECT_EQ(d.GetStepCount(), 4);
    // Step 3 has the same definition and inputs as step 1 and therefore refers to it; step 2
    // differs in its window.
    EXPECT_EQ(d.GetStep(3)->GetReferenceOrder(), 1);
    // The rows of step 1 were inserted with input 2 first, so finding 3 as its second input shows
    // that they were put in order.
    EXPECT_EQ(d.GetStep(1)->GetConstant(2), 3.0);
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d)));
    // A sum over n bars reaches n - 1 bars back: 2 for the window of 3 and 4 for the window of 5.
    // The two calls stand side by side, so the larger counts and they are not added.
    EXPECT_EQ(d.GetLag(), 4);

    std::vector<std::vector<double>> bars;
    for (int i = 0; i < 12; ++i)
        bars.push_back({10.0 + std::sin(i)});
    const std::vector<double> out = RunBars(d, bars);
    for (int t = 4; t < 12; ++t) {
        const double a = (bars[t][0] + bars[t - 1][0] + bars[t - 2][0]) / 3;
        const double b = (bars[t][0] + bars[t - 1][0] + bars[t - 2][0] + bars[t - 3][0] + bars[t - 4][0]) / 5;
        // The comparison is exact. Adding the bars in another order here could change the rounding
        // and fail the test by the last bit.
        EXPECT_EQ(out[t], a - b) << t;
    }
    // On bar 3 the five-bar window is one bar short, and the missing average makes the whole
    // difference missing.
    EXPECT_EQ(out[3], M);
}

TEST_F(FunctionDatabaseTest, LoadsAPrimitiveDefinitionAndItsGeneKinds)
{
    AddDefinition(static_cast<int>(Primitive::Highest), engine::kDefinitionFunction, 2);
    // Input 2 is stored before input 1, so the types below come out right only when they are
    // placed by their order and not by row position.
    AddInput(static_cast<int>(Primitive::Highest), 2, engine::kInputInteger, 10);
    AddInput(static_cast<int>(Primitive::Highest), 1, engine::kInputSeries, 0);
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(&m_db, static_cast<int>(Primitive::Highest)));
    ASSERT_TRUE(d.LoadInputTypes(&m_db));
    EXPECT_EQ(d.GetInputType(0), 1);
    EXPECT_EQ(d.GetInputType(1), 2);
    CNumericVector setup(3);
    // The vector counts from 0, so this gives input 2, the window, the constant value 2. Input 1
    // is left unset and stays a series.
    setup[1] = 2;
    ASSERT_TRUE(d.Prepare(setup));
    // The last two bars hold 9 and 1, so the highest is 9.
    EXPECT_EQ(RunBars(d, {{4, 2}, {9, 2}, {1, 2}}).back(), 9.0);
}

TEST_F(FunctionDatabaseTest, MissingDefinitionsAndDatabasesFail)
{
    CFunctionDefinition d;
    EXPECT_FALSE(d.Load(&m_db, 20009));
    // The cast gives the null pointer the database type, which selects the overload of Load that
    // takes a database.
    EXPECT_FALSE(d.Load(static_cast<CKDBDatabase*>(nullptr), 20009));
    EXPECT_TRUE(d.IsFailed());
    // Nor does anything come out of a closed database.
    AddDefinition(20001, engine::kDefinitionFunction, 0);
    // The definition exists by now, so the failure comes from the closed connection and not from
    // an unknown ID. TearDown calls Close once more on the same object.
    m_db.Close();
    EXPECT_FALSE(d.Load(&m_db, 20001));
}

TEST_F(FunctionDatabaseTest, ExternalDefinitionsReadTheirLibraryRow)
{
    AddDefinition(20003, engine::kDefinitionFunction, 1, engine::kDefinitionExternalDll);
    m_db.Execute("INSERT INTO [Function DLLs] ([Function Def ID], [Function Prefix], [DLL Name], [DLL Path]) "
                 "VALUES (?, ?, ?, ?)",
                 {20003, "Mine", "libmine", "/home/u/Functions/"});
    AddDefinition(20004, engine::kDefinitionFunction, 1, engine::kDefinitionExternalDll);

    // No library layer is installed: the bound library cannot be loaded.
    CFunctionDefinition d;
    EXPECT_FALSE(d.Load(&m_db, 20003));
    bool named = false;
    // The path and the library name are stored in separate columns; the message must hold them
    // joined, which shows that both were read from the row.
    for (const auto& m : foundation::App().Messages())
        named = named || m.text.find("/home/u/Functions/libmine") != std::string::npos;
    EXPECT_TRUE(named);
    // Without a library row the definition loads and cannot be prepared.
    CFunctionDefinition none;
    EXPECT_TRUE(none.Load(&m_db, 20004));
    EXPECT_FALSE(none.ComputeLags(SeriesSetup(none)));
}

TEST_F(FunctionDatabaseTest, StateSurvivesInThePortfolio)
{
    AddDefinition(20001, engine::kDefinitionFunction, 1);
    AddStep(20001, Primitive::PreviousRuleOutput, {C(1)});
    AddStep(20001, Primitive::Sum, {In(1), C(3)});
    AddStep(20001, Primitive::Add, {StepValue(1), StepValue(2)});

    CUDBDatabase portfolio;
    // The portfolio lies in the fixture's directory, so TearDown removes it together with the
    // function database.
    portfolio.Create((m_dir / "BWVQPort.mdb").string());
    CUDBFieldFunctionStateTable table(&portfolio);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();

    CFunctionDefinition a, b;
    ASSERT_TRUE(a.Load(&m_db, 20001));
    ASSERT_TRUE(a.ComputeLags(SeriesSetup(a)));
    RunBars(a, Column({1, 2, 3, 4, 5}));
    {
        CUDBFieldFunctionStateSet set(&portfolio);
        // The set is opened for the same field ID that SaveState writes into the rows.
        set.OpenForField(12);
        engine::FieldFunctionStateStore store(set);
        std::int32_t index = 0;
        ASSERT_TRUE(a.SaveState(store, 12, index, false));
        // The index moves on by one for each saved cell. No step calls another stored definition,
        // so this one buffer is all there is.
        EXPECT_EQ(index, a.GetValueBuffer().Rows() * a.GetValueBuffer().Columns());
    }
    ASSERT_TRUE(b.Load(&m_db, 20001));
    // The extents must be worked out before restoring, because they fix the size of the buffer
    // that the saved cells go into.
    ASSERT_TRUE(b.ComputeLags(SeriesSetup(b)));
    {
        CUDBFieldFunctionStateSet set(&portfolio);
        set.OpenForField(12);
        engine::FieldFunctionStateStore store(set);
        ASSERT_TRUE(b.RestoreState(store));
    }
    // One object carries on from its live state and the other from the saved rows. Both the
    // three-bar sum and the previous output depend on earlier bars, so lost history would show.
    EXPECT_EQ(RunBars(b, Column({6, 7, 8})), RunBars(a, Column({6, 7, 8})));
    portfolio.Close();
}
