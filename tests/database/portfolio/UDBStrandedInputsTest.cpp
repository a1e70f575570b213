// The inputs a deletion of fields would leave without users.

#include "UDBMarkingTestFixture.h"
#include "database/common/FieldTypes.h"

#include <gtest/gtest.h>

namespace markingtest {
namespace {

// Builds small chains of calculated fields over one series' Close column and asks
// CollectStrandedInputFields which inputs would lose their last user if given fields were deleted.
// Calc records each field's dependencies at once, so inputs have to be created before the fields
// that use them. The call's third argument lists fields that are kept.
class StrandedInputsTest : public MarkingFixture {
protected:
    void SetUp() override
    {
        MarkingFixture::SetUp();
        m_data = AddSeries("AAA");
        m_close = m_db.FindSeriesFieldId(m_data, "Close", true);
    }
    long Calc(const std::string& name, const std::vector<long>& inputs)
    {
        const long id = AddCalculation(m_data, 0, name, inputs);
        (void)m_db.RebuildFieldDependencies(id, false);
        return id;
    }
    long m_data = 0;
    long m_close = 0;
};

TEST_F(StrandedInputsTest, InputsUsedByNothingElseAreFoundDownTheChain)
{
    const long deep = Calc("X2", {m_close});
    const long input = Calc("X", {deep});
    const long shared = Calc("Z", {m_close});
    const long shown = Calc("V", {m_close});
    // V has F as its only field user, so this data view row alone keeps it out of the stranded
    // list.
    Insert("Data View Fields", {{"Data View ID", DbValue(1L)}, {"Field ID", DbValue(shown)}});
    const long f = Calc("F", {input, shared, shown, m_close});
    const long y = Calc("Y", {shared});
    Calc("W", {shared});

    CIDList stranded;
    // X is used by F only and X2 by X only, so both go; Z survives because W still uses it.
    m_db.CollectStrandedInputFields({f, y}, stranded, {});
    EXPECT_EQ(stranded, (CIDList{input, deep})) << "a field still used, shown or raw stays";

    // The inputs of a kept field are not looked at.
    CIDList none;
    m_db.CollectStrandedInputFields({f}, none, {f});
    EXPECT_TRUE(none.empty());
}

TEST_F(StrandedInputsTest, AnInputSharedOnlyAmongTheDeletedFieldsIsStranded)
{
    const long shared = Calc("Z", {m_close});
    const long a = Calc("A", {shared});
    const long b = Calc("B", {shared});

    CIDList stranded;
    m_db.CollectStrandedInputFields({a}, stranded, {});
    EXPECT_TRUE(stranded.empty()) << "B still uses it";
    // The list is still empty here, so the result is Z once, though A and B both name it.
    m_db.CollectStrandedInputFields({a, b}, stranded, {});
    EXPECT_EQ(stranded, (CIDList{shared}));
}

} // namespace
} // namespace markingtest
