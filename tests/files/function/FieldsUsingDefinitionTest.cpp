// Fields computed from a changed definition, directly or through definitions that perform it.

#include "fieldmodel/FieldModelFixture.h"

#include "database/functiondb/MDBFunctionStepsTable.h"
#include "files/function/FieldsUsingDefinition.h"

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DbValue;

// Works across two databases: the steps go into the function database, the fields that use the
// definitions into the portfolio. The tests then follow a change from the first to the second.
class FieldsUsingDefinition : public FieldModelTest {
protected:
    // A step of owner that performs performed.
    void Perform(long owner, long performed, short order = 1)
    {
        CMDBFunctionStepsSet step(&m_functions);
        step.Open();
        step.AddNew();
        step.m_functionDefId = static_cast<std::int32_t>(owner);
        step.m_order = order;
        step.m_performFunctionDefId = static_cast<std::int32_t>(performed);
        step.Update();
    }
    long FieldUsing(const std::string& name, long definition, std::uint32_t extraOrigin = 0)
    {
        // The origin flags mark the field as the primary output of a function. AddField takes no
        // definition, so its id is written to the row afterwards.
        const long field = AddField(name, kOriginFunction | kOriginPrimaryOutput | extraOrigin, m_series);
        m_db.Execute("UPDATE [Fields] SET [Function Def ID] = ? WHERE [Field ID] = ?",
                     {DbValue(definition), DbValue(field)});
        return field;
    }
    std::string Processing(long field)
    {
        // The value is read as text, which is why the tests compare it with strings.
        return Value("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(field)});
    }
    void SetUp() override
    {
        // The databases and AddSeries are inherited, so the base set-up comes first. Perform needs
        // the steps table, and FieldUsing needs the series.
        FieldModelTest::SetUp();
        CMDBFunctionStepsTable steps(&m_functions);
        steps.OpenOrCreate(true, 0);
        m_series = AddSeries("TGT");
    }
    long m_series = 0;
};

TEST_F(FieldsUsingDefinition, ADiamondIsVisitedOnceAndFixedOrDeletedFieldsAreLeft)
{
    // A performs B and C, both perform D.
    const long d = AddDefinition("D", "D", {});
    const long b = AddDefinition("B", "B", {});
    const long c = AddDefinition("C", "C", {});
    const long a = AddDefinition("A", "A", {});
    Perform(b, d);
    Perform(c, d);
    Perform(a, b, 1);
    Perform(a, c, 2);
    // The search goes from D to its users level by level: first B and C, then A. A is reached
    // through both but listed once, and the changed definition itself comes first.
    const auto order = files::CollectDefinitionsUsing(m_functions, static_cast<std::int32_t>(d));
    EXPECT_EQ(order, (std::vector<std::int32_t>{static_cast<std::int32_t>(d), static_cast<std::int32_t>(b),
                                                static_cast<std::int32_t>(c), static_cast<std::int32_t>(a)}));

    // This field uses A, two levels above the changed D, so it is marked only if the indirect
    // users are followed.
    const long top = FieldUsing("Top", a);
    const long direct = FieldUsing("Direct", d);
    const long fixed = FieldUsing("Fixed", b, kOriginFixed);
    const long leaving = FieldUsing("Leaving", c);
    // Pending update 3 marks the field as about to be deleted. It uses C, which is affected, so it
    // is this mark alone that keeps its processing type at 0.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(leaving)});
    const long unrelated = FieldUsing("Unrelated", AddDefinition("E", "E", {}));
    files::MarkFieldsUsingFunctionDef(m_functions, m_db, static_cast<std::int32_t>(d));
    // 1152 is 0x480, two bits set in a type that was 0 before.
    EXPECT_EQ(Processing(top), "1152");
    EXPECT_EQ(Processing(direct), "1152");
    EXPECT_EQ(Processing(fixed), "0");
    EXPECT_EQ(Processing(leaving), "0");
    EXPECT_EQ(Processing(unrelated), "0");
}

TEST_F(FieldsUsingDefinition, ACycleInStoredRowsEnds)
{
    const long x = AddDefinition("X", "X", {});
    const long y = AddDefinition("Y", "Y", {});
    Perform(x, y);
    Perform(y, x);
    // Besides the loop between X and Y, Y also performs itself. From X the search finds Y; the
    // users of Y are X and Y, both already listed, so it ends with two entries.
    Perform(y, y, 2);
    const auto order = files::CollectDefinitionsUsing(m_functions, static_cast<std::int32_t>(x));
    EXPECT_EQ(order, (std::vector<std::int32_t>{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}));
    // The marking must end on the cycle too, and still reach a field that uses the other
    // definition.
    const long field = FieldUsing("Loop", y);
    files::MarkFieldsUsingFunctionDef(m_functions, m_db, static_cast<std::int32_t>(x));
    EXPECT_EQ(Processing(field), "1152");
}

} // namespace
