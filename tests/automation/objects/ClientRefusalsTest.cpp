// What a careless or hostile client sends is refused with its error before anything is written:
// dates that are no dates, texts longer than their columns, numbers beyond what is stored, ids of
// rows that do not exist, the portfolio's root, fields of owners that are gone or locked, and
// constants a function cannot compute with.
#include "FieldFixture.h"
#include "PortfolioSnapshot.h"

#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/fields/AutoVQFieldOwners.h"
#include "automation/objects/fields/AutoVQFieldSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldSystems.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"

#include <functional>
#include <limits>

namespace automationtest {
namespace {

using namespace automation;

// NaN compares false with every number, so a check written as "below the lowest or above the
// highest" lets it through. The cases with it prove that it is turned away as well.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Supplies short-lived objects for the refusal tests. The result of SetID is dropped in Series and
// Group, so an id without a row, such as 999999, reaches the call under test and must be refused
// there.
class ClientRefusalsTest : public FieldTest {
protected:
    CAutoVQDataSeries Series(long id)
    {
        CAutoVQDataSeries series(m_host);
        series.SetID(id);
        return series;
    }
    CAutoVQGroup Group(long id)
    {
        CAutoVQGroup group(m_host);
        group.SetID(id);
        return group;
    }
    // A saved calculation field Add(Close, 1) on the series; its id.
    long SavedField(const std::string& name)
    {
        auto field = NewAddField(1.0, name);
        // The helpers that return a value use EXPECT, because the ASSERT macros of GoogleTest
        // return without a value and compile only in void functions.
        EXPECT_EQ(field->Save(), S_OK);
        long id = 0;
        field->get_FieldID(id);
        return id;
    }
    // The definition of the function database with that name in formulas.
    long DefinitionId(const std::string& formula)
    {
        CDaoRecordset set(&m_functions);
        // The parameter stands for the question mark in the statement and has to be in place
        // before Open runs it.
        set.m_filterParams = {foundation::DbValue(formula)};
        set.Open(kDaoForwardOnly | kDaoReadOnly,
                 "SELECT [Function Def ID] FROM [Function Defs] WHERE [Name In Formula] = ?");
        // An unknown name gives 0, so a test that uses the id should assert the result of the call
        // that takes it, as put_ID is asserted below.
        return set.IsEOF() ? 0 : static_cast<long>(set.GetFieldVariantByIndex(0).AsInt());
    }
    // A calculation field object of the stored field (or, for 0, a new one on the series).
    std::shared_ptr<CAutoVQCalculationField> CalculationField(long id)
    {
        auto field =
            std::dynamic_pointer_cast<CAutoVQCalculationField>(MakeFieldObject(m_host, AutoClassId::kCalculationField));
        EXPECT_NE(field, nullptr);
        // Initialize takes either a stored id with everything else 0, or id 0 together with an
        // owner and a kind. The second form makes a field that has no row until it is saved.
        EXPECT_EQ(id != 0 ? field->Initialize(id, 0, 0, 0)
                          : field->Initialize(0, m_series, 0, CAutoVQField::kKindCalculation),
                  S_OK);
        return field;
    }
    // A template, because both calculation fields and entry/exit system fields are passed in. The
    // position counts from 0, while the [Order] column counts from 1, so position 1 is the row
    // with [Order] = 2. A position beyond the last input gives null.
    template <typename Kind>
    static std::shared_ptr<CAutoVQCalculationFieldInput> InputOf(Kind& field, std::size_t position)
    {
        std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
        EXPECT_EQ(field.get_Inputs(inputs), S_OK);
        return inputs && position < inputs->Items().size() ? inputs->Items()[position] : nullptr;
    }
};

// All objects are prepared and saved first, then each refused call runs between two snapshots of
// the portfolio, and last come the nearest values that are accepted. Set-up that writes has to
// stay ahead of the loop, or it would be mixed up with what the cases write.
TEST_F(ClientRefusalsTest, RefusedCallsAnswerTheirErrorAndWriteNothing)
{
    const long other = AddSeries("OTHER");
    const long group = AddGroup("Tech");
    // One character more than the 255 that the names accept at the end of this test.
    const std::string tooLong(256, 'n');
    CAutoVQExchange missingExchange(m_host);
    missingExchange.SetID(999999);
    const CAutoVQDataSeries self = Series(m_series);
    const CAutoVQDataSeries missingSeries = Series(999999);
    // Output parameters of the calls that would create a subgroup or a field. They start null and
    // must still be null after the loop.
    std::shared_ptr<CAutoVQGroup> child;
    std::shared_ptr<CAutoVQField> field;
    // A moving average's period sizes its window: a new field's, a stored field's, and one kept from
    // the function a stored field had before the client gave it the average.
    CAutoVQFunction average(m_host);
    ASSERT_EQ(average.put_ID(DefinitionId("SMA")), S_OK);
    const auto newAverage = CalculationField(0);
    // The function is put before the inputs are fetched, so that InputOf returns the inputs of the
    // average: position 0 is the field it runs over and position 1 its period.
    ASSERT_EQ(newAverage->put_Function(&average), S_OK);
    const auto newPeriod = InputOf(*newAverage, 1);
    ASSERT_NE(newPeriod, nullptr);
    ASSERT_EQ(newPeriod->put_Value(3.0), S_OK);
    CAutoVQField close(m_host, AutoClassId::kField);
    ASSERT_EQ(close.Initialize(m_close, 0, 0, 0), S_OK);
    ASSERT_EQ(InputOf(*newAverage, 0)->put_Field(&close), S_OK);
    ASSERT_EQ(newAverage->Save(), S_OK);
    long storedAverageId = 0;
    newAverage->get_FieldID(storedAverageId);
    // A second object, loaded from the row just saved, so that the period is checked for a field
    // read from the database as well as for the one built here. Both hold 3.
    const auto storedAverage = CalculationField(storedAverageId);
    const auto storedPeriod = InputOf(*storedAverage, 1);
    ASSERT_NE(storedPeriod, nullptr);
    // The field is stored as Add(Close, 1). Its constant is set to 0 while the function is still
    // Add, where 0 is allowed, and only then does the function change. The 0 is now a period that
    // put_Value never saw as one, so Save and SaveUnique have to catch it.
    const auto changed = CalculationField(SavedField("Plus Zero"));
    ASSERT_EQ(InputOf(*changed, 1)->put_Value(0.0), S_OK) << "nothing is wrong with adding 0";
    ASSERT_EQ(changed->put_Function(&average), S_OK);
    // A system that optimises the period over a stored range that reaches a window of 0 bars.
    auto made = MakeFieldObject(m_host, AutoClassId::kEntryExitSystemField);
    ASSERT_EQ(made->Initialize(0, m_series, 0, CAutoVQField::kKindEntryExit), S_OK);
    auto newSystem = std::dynamic_pointer_cast<CAutoVQEntryExitSystemField>(made);
    ASSERT_EQ(newSystem->put_Function(&average), S_OK);
    ASSERT_EQ(InputOf(*newSystem, 0)->put_Field(&close), S_OK);
    ASSERT_EQ(InputOf(*newSystem, 1)->put_OptimizationAllowed(true), S_OK);
    // This save must succeed, as it gives the system a row with a valid range, which the statement
    // below then spoils.
    ASSERT_EQ(newSystem->Save(), S_OK) << "the average's own range is one it can compute with";
    long systemId = 0;
    newSystem->get_FieldID(systemId);
    // The minimum is changed directly in the table, and the row with [Order] = 2 is the period.
    m_db.Execute("UPDATE [Field Inputs] SET [Optimization Minimum] = 0 WHERE [Primary Output Field ID] = ? AND "
                 "[Order] = 2",
                 std::vector<foundation::DbValue>{static_cast<std::int32_t>(systemId)});
    // Loaded only after the update, so this object starts from the stored minimum of 0. The object
    // used for the first save was filled before that change.
    auto system = std::make_shared<CAutoVQEntryExitSystemField>(m_host);
    ASSERT_EQ(system->Initialize(systemId, 0, 0, 0), S_OK);
    // The constant 5 is valid by itself, so the refusal expected from Save can come only from the
    // range.
    ASSERT_EQ(InputOf(*system, 1)->put_Value(5.0), S_OK) << "the constant itself fits";
    // The call is kept as a function so that the loop can take its snapshot before anything runs.
    // The text names the case when a check fails.
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // Three errors are told apart: E_INVALIDARG for a value that cannot be used, E_OBJECT_REQUIRED
    // for a row that is not there, and E_NOTIMPL for deleting the root group. Market type 70000
    // would become 4464 if cut to 16 bits (70000 - 65536), while -1 and the highest type plus one
    // fit in 16 bits and are stopped by the bounds of the table.
    const Case cases[] = {
        {"a bar on a NaN date", [&] { return Series(m_series).AddDateWithStockData(kNaN, 1, 2, 0.5, 1.5, 10); },
         E_INVALIDARG},
        {"a bar after the year 9999", [&] { return Series(m_series).AddDateWithStockData(3.0e6, 1, 2, 0.5, 1.5, 10); },
         E_INVALIDARG},
        {"a bar before the year 100", [&] { return Series(m_series).AddDateWithStockData(-7.0e5, 1, 2, 0.5, 1.5, 10); },
         E_INVALIDARG},
        {"a bar with an infinite close",
         [&] { return Series(m_series).AddDateWithFuturesData(Day(40), 1, 2, 0.5, kInfinity, 10, 1); }, E_INVALIDARG},
        {"a date of NaN", [&] { return Series(m_series).AddDate(kNaN); }, E_INVALIDARG},
        {"a raw value on a NaN date", [&] { return Series(m_series).SetRawFieldValue("Close", kNaN, 1.0); },
         E_INVALIDARG},
        {"a raw value of NaN", [&] { return Series(m_series).SetRawFieldValue("Close", Day(1), kNaN); }, E_INVALIDARG},
        {"a removal up to NaN", [&] { return Series(m_series).RemoveDateRange(Day(1), kNaN); }, E_INVALIDARG},
        {"a group removal from infinity", [&] { return Group(group).RemoveDateRange(kInfinity, 0.0); }, E_INVALIDARG},
        {"an import date of infinity", [&] { return Series(m_series).put_LastImportFileDate(kInfinity); },
         E_INVALIDARG},
        {"a series name of 256 characters", [&] { return Series(m_series).put_Name(tooLong); }, E_INVALIDARG},
        {"a ticker of 256 characters", [&] { return Series(m_series).put_Symbol(tooLong); }, E_INVALIDARG},
        {"a file path of 256 characters", [&] { return Series(m_series).put_LastImportFilePath(tooLong); },
         E_INVALIDARG},
        {"a market type beyond 16 bits", [&] { return Series(m_series).put_MarketType(70000); }, E_INVALIDARG},
        {"a market type below the table", [&] { return Series(m_series).put_MarketType(-1); }, E_INVALIDARG},
        {"a market type above the table", [&] { return Series(m_series).put_MarketType(kHighestMarketType + 1); },
         E_INVALIDARG},
        {"a pip size of NaN",
         [&] { return Series(m_series).PutTradingValue(CAutoVQDataSeries::kMinPriceMovement, kNaN); }, E_INVALIDARG},
        {"a data source that does not exist", [&] { return Series(m_series).put_DataSource(999999); }, E_INVALIDARG},
        {"an exchange that does not exist", [&] { return Series(m_series).put_Exchange(&missingExchange); },
         E_INVALIDARG},
        {"a series converted through itself", [&] { return Series(m_series).SetForexConversionDataSeries(&self); },
         E_INVALIDARG},
        {"a series converted through one that does not exist",
         [&] { return Series(other).SetForexConversionDataSeries(&missingSeries); }, E_INVALIDARG},
        {"a group name of 256 characters", [&] { return Group(group).put_Name(tooLong); }, E_INVALIDARG},
        {"a subgroup name of 256 characters", [&] { return Group(group).CreateSubgroup(tooLong, child); },
         E_INVALIDARG},
        {"deleting the portfolio's root", [&] { return Group(CUDBGroupsSet::kTopGroupId).Delete(); }, E_NOTIMPL},
        {"deleting a series that does not exist", [&] { return Series(999999).Delete(); }, E_OBJECT_REQUIRED},
        {"deleting a group that does not exist", [&] { return Group(999999).Delete(); }, E_OBJECT_REQUIRED},
        {"a field on a series that does not exist",
         [&] { return NewOwnerField(m_host, 999999, 0, CAutoVQField::kKindCalculation, field); }, E_OBJECT_REQUIRED},
        {"a field on a group that does not exist",
         [&] { return NewOwnerField(m_host, 0, 999999, CAutoVQField::kKindCalculation, field); }, E_OBJECT_REQUIRED},
        {"a message longer than its column", [&] { return m_application.AddMessage(std::string(65536, 'm'), 2); },
         E_INVALIDARG},
        {"a period of 0 bars", [&] { return newPeriod->put_Value(0.0); }, E_INVALIDARG},
        {"a negative period", [&] { return newPeriod->put_Value(-5.0); }, E_INVALIDARG},
        {"a period beyond a formula's extent", [&] { return newPeriod->put_Value(100000.0); }, E_INVALIDARG},
        {"a stored field's period of 0 bars", [&] { return storedPeriod->put_Value(0.0); }, E_INVALIDARG},
        {"a stored field's period of 32768 bars", [&] { return storedPeriod->put_Value(32768.0); }, E_INVALIDARG},
        {"a period of 0 kept from the former function", [&] { return changed->Save(); }, E_INVALIDARG},
        {"a period of 0 kept from the former function, saved as unique", [&] { return changed->SaveUnique(); },
         E_INVALIDARG},
        {"a period optimised from 0 bars", [&] { return system->Save(); }, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a write by one call is reported for that call and not for
        // those after it.
        const std::string before = PortfolioSnapshot(m_db);
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(PortfolioSnapshot(m_db), before) << c.what << " wrote to the portfolio";
    }
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(child, nullptr);
    // A refused call must not post a message to the host either.
    EXPECT_TRUE(m_host.PostedMessages().empty());
    double period = 0.0;
    // The value was put before the loop, and several refused puts have been tried on this input
    // since. Reading 3 shows that none of them altered the edit in memory, which the database
    // snapshots cannot show.
    EXPECT_EQ(newPeriod->get_Value(period), S_OK);
    EXPECT_EQ(period, 3.0) << "the refused periods left the edit's";
    EXPECT_EQ(storedPeriod->get_Value(period), S_OK);
    EXPECT_EQ(period, 3.0);

    // What the columns hold is taken.
    EXPECT_EQ(Series(m_series).put_Name(std::string(255, 'n')), S_OK);
    EXPECT_EQ(Group(group).put_Name(std::string(255, 'g')), S_OK);
    // The highest market type is itself valid, so the bound is inclusive.
    EXPECT_EQ(Series(m_series).put_MarketType(kHighestMarketType), S_OK);
    // The missing-value marker is accepted for the last number of a bar, although NaN and infinity
    // are refused elsewhere. A check for usable numbers must let the marker pass.
    EXPECT_EQ(Series(m_series).AddDateWithStockData(Day(40), 1, 2, 0.5, 1.5, foundation::kMissingValue), S_OK);
    // The same series that was refused as its own conversion is accepted for another one.
    EXPECT_EQ(Series(other).SetForexConversionDataSeries(&self), S_OK);
    // Without optimisation the system's range no longer counts.
    ASSERT_EQ(InputOf(*system, 1)->put_OptimizationAllowed(false), S_OK);
    // The stored minimum is still 0. The save that failed in the table now succeeds because only
    // the permission to optimise was withdrawn.
    EXPECT_EQ(system->Save(), S_OK);
    EXPECT_EQ(newPeriod->put_Value(1.0), S_OK);
    // With the refusals of 0 and 32768 above, 1 and 32767 mark the accepted ends of a period.
    EXPECT_EQ(storedPeriod->put_Value(32767.0), S_OK);
    // Given a period it can compute with, the changed field is stored as the average.
    long changedId = 0;
    changed->get_FieldID(changedId);
    // The refused saves left the edit usable: only the period has to be put right, and the change
    // of function made earlier is still pending.
    ASSERT_EQ(InputOf(*changed, 1)->put_Value(4.0), S_OK);
    EXPECT_EQ(changed->Save(), S_OK);
    // Count returns the number in the first column of the result, so here it reads a stored id and
    // counts nothing.
    EXPECT_EQ(Count("SELECT [Function Def ID] FROM [Fields] WHERE [Field ID] = ?", {changedId}), DefinitionId("SMA"));
    EXPECT_EQ(std::stod(Value("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                              "[Order] = 2",
                              {changedId})),
              4.0);
}

// The owner exists when the field is set up and is gone when it is saved, so a check made only in
// Initialize would not be enough. Save has to look for the series again.
TEST_F(ClientRefusalsTest, AFieldOfASeriesDeletedMeanwhileIsNotStored)
{
    const long gone = AddSeries("GONE");
    auto field = std::make_shared<CAutoVQField>(m_host, AutoClassId::kCalculationField);
    ASSERT_EQ(field->Initialize(0, gone, 0, CAutoVQField::kKindCalculation), S_OK);
    CFieldEdit& edit = *field->Edit();
    edit.SetFunctionDefID(kAdd, true);
    // SetCurrentInput chooses the input that the following calls work on. Input 0 receives the
    // field and input 1 the constant, which makes Add(Close, 1).
    edit.SetCurrentInput(0);
    edit.SetCurrentInputField(m_close);
    edit.SetCurrentInput(1);
    edit.GetCurrentInput()->SetConstantValue(1.0);
    // Deleted through a separate object, so nothing tells the field or its edit about it.
    ASSERT_EQ(Series(gone).Delete(), S_OK);
    // Counted after the deletion, so fields removed along with the series do not disturb the
    // comparison.
    const long fields = Count("SELECT COUNT(*) FROM [Fields]");
    EXPECT_EQ(field->Save(), E_OBJECT_REQUIRED);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields]"), fields);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", {gone}), 0);
}

// A field that reads itself could never be computed. The refusal has to leave the input with the
// field it had before.
TEST_F(ClientRefusalsTest, AFieldIsNeverItsOwnInput)
{
    const long id = SavedField("Plus One");
    auto field =
        std::dynamic_pointer_cast<CAutoVQCalculationField>(MakeFieldObject(m_host, AutoClassId::kCalculationField));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->Initialize(id, 0, 0, 0), S_OK);
    std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
    ASSERT_EQ(field->get_Inputs(inputs), S_OK);
    ASSERT_FALSE(inputs->Items().empty());
    // A different object with the same id, so the field must be recognised by its id. Comparing
    // object addresses would miss it.
    CAutoVQField itself(m_host, AutoClassId::kCalculationField);
    ASSERT_EQ(itself.Initialize(id, 0, 0, 0), S_OK);
    EXPECT_EQ(inputs->Items()[0]->put_Field(&itself), E_INVALIDARG);
    std::shared_ptr<CAutoVQField> source;
    ASSERT_EQ(inputs->Items()[0]->get_Field(source), S_OK);
    long sourceId = 0;
    source->get_FieldID(sourceId);
    EXPECT_EQ(sourceId, m_close) << "the input keeps its field";
}

// Marks a field and its series in the database, loads the field and expects every attempt to
// rename or save it to answer E_HANDLE, until it is declared a new field.
TEST_F(ClientRefusalsTest, ALockedFieldIsNeitherChangedNorSaved)
{
    // A field of the solution service's series, as the service marks it.
    const long id = SavedField("Served");
    const long origin = Count("SELECT [Origin Flags] FROM [Fields] WHERE [Field ID] = ?", {id});
    // The bit is added to the flags read just before, so the other flags of the row stay as they
    // were. The series is treated the same way below.
    m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
                 {static_cast<std::int32_t>(origin | kOriginBit1000000), static_cast<std::int32_t>(id)});
    const long flags = Count("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {m_series});
    m_db.Execute("UPDATE [Data] SET [Flags] = ? WHERE [Data ID] = ?",
                 {static_cast<std::int32_t>(flags | 0x10000000), static_cast<std::int32_t>(m_series)});
    auto field =
        std::dynamic_pointer_cast<CAutoVQCalculationField>(MakeFieldObject(m_host, AutoClassId::kCalculationField));
    ASSERT_EQ(field->Initialize(id, 0, 0, 0), S_OK);
    // The edit is created before the lock is asked for, and the ASSERT on the lock keeps the
    // refusals below from being tested on a field that is not locked.
    ASSERT_EQ(field->EnsureFieldEdit(), S_OK);
    ASSERT_TRUE(field->IsEditLocked());
    // One snapshot covers all four refused calls, since none of them may write.
    const std::string before = PortfolioSnapshot(m_db);
    EXPECT_EQ(field->put_Name("Renamed"), E_HANDLE);
    EXPECT_EQ(field->ResetName(), E_HANDLE);
    EXPECT_EQ(field->Save(), E_HANDLE);
    EXPECT_EQ(field->SaveUnique(), E_HANDLE);
    EXPECT_EQ(PortfolioSnapshot(m_db), before);
    // As a new field it is the client's own: the equal stored one is found instead.
    EXPECT_EQ(field->put_SaveAsNew(true), S_OK);
    EXPECT_EQ(field->SaveUnique(), S_OK);
}

// Cut to 16 bits, 70000 would turn into 4464, a plausible number that nobody would notice. Putting
// -3 first shows that negative units are valid and that the refused call keeps the earlier value.
TEST_F(ClientRefusalsTest, AStartUnitBeyondSixteenBitsIsRefusedNotNarrowed)
{
    std::shared_ptr<CAutoVQField> made;
    ASSERT_EQ(NewOwnerField(m_host, m_series, 0, CAutoVQField::kKindSignalAnalysis, made), S_OK);
    auto analysis = std::dynamic_pointer_cast<CAutoVQSignalAnalysisField>(made);
    ASSERT_NE(analysis, nullptr);
    ASSERT_EQ(analysis->put_StartUnits(-3), S_OK);
    EXPECT_EQ(analysis->put_StartUnits(70000), E_INVALIDARG);
    long units = 0;
    EXPECT_EQ(analysis->get_StartUnits(units), S_OK);
    EXPECT_EQ(units, -3) << "70000 is not stored as 4464";
}

} // namespace
} // namespace automationtest
