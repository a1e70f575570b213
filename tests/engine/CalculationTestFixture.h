#pragma once

// Fixture of the calculation and optimisable function tests: the portfolio of FunctionTest plus a
// function database file of the test's own with definitions written row by row, reached by the
// calculation functions through the installed function database access.

#include "FunctionTestFixture.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "engine/formula/FunctionDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/numeric/NumericVector.h"

#include <map>
#include <memory>
#include <vector>

namespace calctest {

using namespace functest;
using engine::Primitive;

// The task and sub-task handles the tests run their calculations under.
inline constexpr foundation::TaskHandle kTask = 7;
inline constexpr foundation::TaskHandle kSubTask = 42;

// One argument of a step: input n of the definition, the value of step m, or a constant.
struct Arg {
    short column = 0;
    double value = 0.0;
};
inline Arg In(int n)
{
    return {static_cast<short>(n), 0.0};
}
inline Arg StepValue(int m)
{
    return {static_cast<short>(-m), 0.0};
}
inline Arg C(double v)
{
    return {0, v};
}

class CalculationTest : public FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        m_functions.Create((m_dir / CMDBDatabase::kFileName).string());
        CMDBFunctionDefsTable defs(&m_functions);
        CMDBFunctionDefInputsTable defInputs(&m_functions);
        CMDBFunctionStepsTable steps(&m_functions);
        CMDBFunctionStepInputsTable stepInputs(&m_functions);
        CMDBFunctionDLLsTable dlls(&m_functions);
        CreateTables({&defs, &defInputs, &steps, &stepInputs, &dlls});
        CUDBFieldOptimizationTable optimization(&m_db);
        CUDBFieldGeneticTable genetic(&m_db);
        CreateTables({&optimization, &genetic});
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* {
                                               if (!m_available)
                                                   return nullptr;
                                               ++m_acquired;
                                               return &m_functions;
                                           },
                                           [this](const std::string&, CKDBDatabase*) { --m_acquired; }});
    }
    // The portfolio tables the field processing reads besides those every calculation needs.
    void CreateProcessingTables()
    {
        CUDBFieldDependencyTable dependency(&m_db);
        CUDBFieldUpdatesTable updates(&m_db);
        CUDBFieldAnalysisTable analysis(&m_db);
        CUDBFieldOptimizationRangeTable ranges(&m_db);
        CreateTables({&dependency, &updates, &analysis, &ranges});
    }
    void TearDown() override
    {
        EXPECT_EQ(m_acquired, 0) << "the function database is given back";
        engine::SetFunctionDatabaseAccess({});
        m_functions.Close();
        FunctionTest::TearDown();
    }

    void AddDefinition(int id, short kind, short inputs, int flags = 0)
    {
        m_functions.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Type], [Number Of Inputs], [Flags], "
                            "[Name In Formula]) VALUES (?, ?, ?, ?, ?)",
                            {id, static_cast<int>(kind), static_cast<int>(inputs), flags, "F" + std::to_string(id)});
    }
    void AddStep(int definitionId, int performId, const std::vector<Arg>& args)
    {
        const int stepId = ++m_lastStepId;
        const int order = ++m_orders[definitionId];
        m_functions.Execute("INSERT INTO [Function Steps] ([Function Step ID], [Function Def ID], [Order], "
                            "[Perform Function Def ID], [Flags]) VALUES (?, ?, ?, ?, 0)",
                            {stepId, definitionId, order, performId});
        for (int i = 1; i <= static_cast<int>(args.size()); ++i)
            m_functions.Execute("INSERT INTO [Function Step Inputs] ([Function Step ID], [Order], [Input Column], "
                                "[Numeric Value]) VALUES (?, ?, ?, ?)",
                                {stepId, i, static_cast<int>(args[i - 1].column), args[i - 1].value});
    }
    void AddStep(int definitionId, Primitive p, const std::vector<Arg>& args)
    {
        AddStep(definitionId, static_cast<int>(p), args);
    }
    void AddDefInput(int definitionId, int order, short type)
    {
        m_functions.Execute("INSERT INTO [Function Def Inputs] ([Function Def ID], [Order], [Type], [Default Value]) "
                            "VALUES (?, ?, ?, 0)",
                            {definitionId, order, static_cast<int>(type)});
    }
    // The alert's rule set: a definition row whose primary definition is the alert, with notes.
    void AddAlertText(int alertId, const std::string& notes)
    {
        m_functions.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Type], [Primary Function Def ID], "
                            "[Notes], [Name In Formula]) VALUES (?, 2, ?, ?, ?)",
                            {alertId + 500, alertId, notes, "R" + std::to_string(alertId)});
    }

    // Two definitions whose values the tests work out by hand: the close minus the close one bar
    // ago, and the average of the last n values (n a constant input).
    void AddMomentumAndAverage(int momentumId, int averageId)
    {
        AddDefinition(momentumId, engine::kDefinitionFunction, 1);
        AddStep(momentumId, Primitive::ValueBarsAgo, {In(1), C(1)});
        AddStep(momentumId, Primitive::Subtract, {In(1), StepValue(1)});
        AddDefinition(averageId, engine::kDefinitionFunction, 2);
        AddStep(averageId, Primitive::Sum, {In(1), In(2)});
        AddStep(averageId, Primitive::Divide, {StepValue(1), In(2)});
    }
    // A calculation field of the definition with the source field as input 1 and the constants
    // after it.
    long AddCalculationOn(long dataId, long source, const std::string& name, int definition,
                          const std::vector<double>& constants)
    {
        const long field = AddCalculation(dataId, name, definition);
        AddInput(field, 1, source);
        short order = 1;
        for (double c : constants)
            AddInput(field, ++order, 0, {.value = c});
        return field;
    }

    // Four cycles of ten bars: the close climbs 2 a bar while the oscillator counts 1 to 6 and
    // falls 3 a bar from 7 to 9, so a long position is best held from 0 until the count reaches 6.
    // The series has raw "Close" and "Osc" fields and a "Sig" column.
    struct CycleSeries {
        long id = 0;
        long osc = 0;
        std::vector<double> prices;
    };
    CycleSeries AddCycleSeries()
    {
        CycleSeries cycle;
        cycle.id = AddSeries({"Close", "Osc", "Sig"});
        AddField(cycle.id, "Close");
        cycle.osc = AddField(cycle.id, "Osc");
        double price = 100.0;
        std::vector<testsupport::PortfolioBuilder::Bar> bars;
        for (int i = 0; i < 40; ++i) {
            const int osc = i % 10;
            price += osc == 0 ? 0.0 : osc <= 6 ? 2.0 : -3.0;
            cycle.prices.push_back(price);
            bars.push_back({.date = Day(i), .close = price});
        }
        Builder().AddBars(cycle.id, bars);
        for (int i = 0; i < 40; ++i)
            Builder().StoreValue(cycle.id, "Osc", Day(i), static_cast<double>(i % 10));
        return cycle;
    }

    // A calculation field of the series computing the definition; its row is read into row.
    long AddCalculation(long dataId, const std::string& name, int definitionId)
    {
        const long id = AddField(dataId, name, {.origin = 0x32});
        m_db.Execute("UPDATE [Fields] SET [Function Def ID] = ? WHERE [Field ID] = ?",
                     {DbValue(definitionId), DbValue(static_cast<std::int32_t>(id))});
        return id;
    }
    std::unique_ptr<CCalculationFunction> MakeFunction(long fieldId)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        EXPECT_FALSE(row.IsEOF());
        return std::make_unique<CCalculationFunction>(row, static_cast<std::int32_t>(fieldId));
    }
    void LoadInputs(CFunctionInputPtrList& list, long ownerId, long dataId)
    {
        CUDBFieldInputsSet rows(&m_db);
        rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, ownerId);
        rows.SetSortOrder(CUDBFieldInputsTable::kOrder);
        rows.Open();
        for (; !rows.IsEOF(); rows.MoveNext()) {
            auto input = std::make_unique<CFunctionInput>();
            input->InitFromRecord(rows, static_cast<std::int32_t>(dataId), true);
            list.AddTail(std::move(input));
        }
    }
    void LoadOutputs(CFunctionOutputPtrList& list, long fieldId)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        list.AddTail(std::make_unique<CFunctionOutput>(row));
    }

    // Runs the function over the series from start to end as the recalculation driver does and
    // returns the first output of every bar.
    std::vector<double> Run(CFunction& f, CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs,
                            const DateTime& start, const DateTime& end = DateTime::Null())
    {
        CUDBSeriesSetPtrList series;
        EXPECT_EQ(outputs.OpenOutputSeries(&m_db, series, false, 0), kSeriesOpened);
        EXPECT_EQ(inputs.OpenInputSeries(&m_db, series, kFilterOpenInputs, false, 0), kSeriesOpened);
        EXPECT_EQ(series.OpenAllRange(0, start, end, 0), 0);
        const int extra = f.UsesDateInput() ? 1 : 0;
        CNumericVector in(static_cast<int>(inputs.size()) + extra), out(1);
        std::vector<double> values;
        while (!series.IsAtEnd()) {
            inputs.ReadInputValues(in, kFilterReadInputs, false, nullptr);
            if (extra)
                in[in.Size() - 1] = series[0]->GetValueRowDate().Value();
            if (!series.HasPendingLag()) {
                f.Perform(in, out);
                values.push_back(out[0]);
            }
            series.StepAll();
        }
        inputs.ClearSeriesLinks();
        outputs.ClearSeriesLinks();
        series.CloseAll();
        return values;
    }

    CMDBDatabase m_functions;
    bool m_available = true;
    int m_acquired = 0;
    int m_lastStepId = 0;
    std::map<int, int> m_orders;
};

} // namespace calctest
