/*
 * Checks the layout, default values, keys and text form of the field component and field
 * correlation data tables. Each TableHistory pairs a table's current schema dump with the versions
 * at which columns and indexes arrived, and UDB_LAYOUT_CASES turns it into layout cases for one
 * table class. The text test works on a set built with a null database, while the row test creates
 * both tables first and then writes and rereads rows through separate sets.
 */
#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "foundation/dao/DaoException.h"

#include <sstream>

namespace {

using namespace udbtest;

const TableHistory kFieldComponents{R"(Field ID INTEGER
Display Order SMALLINT
Parameter Order SMALLINT
PEs SMALLINT
Memory Taps SMALLINT
Step Size DOUBLE
Momentum Rate DOUBLE
index Field ID_Parameter Order unique (Field ID, Parameter Order)
)",
                                    {},
                                    {{"Field ID_Parameter Order", 35, true}}};
UDB_LAYOUT_CASES(FieldComponents, CUDBFieldComponentsTable, kFieldComponents);

const TableHistory kFieldCorrelationData{R"(Def Field ID INTEGER
Field ID INTEGER
Corr Field ID INTEGER
Lead SMALLINT
Count INTEGER
Correlation DOUBLE
Flags SMALLINT
index Def Field ID_Field ID (Def Field ID, Field ID)
)",
                                         {{"Def Field ID", 8}, {"Flags", 20}},
                                         {{"Def Field ID_Field ID", 35}}};
UDB_LAYOUT_CASES(FieldCorrelationData, CUDBFieldCorrelationDataTable, kFieldCorrelationData);

TEST(UDBFieldComponentsSet, ComponentLinesAreWrittenAndReadBack)
{
    // Every case gives the stored values and the exact line expected for them. The parameter order
    // is missing from the line, so the 99 assigned below must not show up in the output.
    const struct {
        short display, pes, taps;
        double step, momentum;
        const char* line;
    } cases[] = {
        {2, 5, 1, 0.1, 0.7, " COMPONENT: 2,5,1,0.1,0.7\n"},
        {0, 12, 0, 1.0, 0.0, " COMPONENT: 0,12,0,1,0\n"},
        {7, 3, 4, 0.000125, 1.5, " COMPONENT: 7,3,4,0.000125,1.5\n"},
    };
    CUDBFieldComponentsSet set(nullptr);
    for (const auto& c : cases) {
        set.m_displayOrder = c.display;
        set.m_parameterOrder = 99; // not written
        set.m_pes = c.pes;
        set.m_memoryTaps = c.taps;
        set.m_stepSize = c.step;
        set.m_momentumRate = c.momentum;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.line);

        CUDBFieldComponentsSet::TextValues values;
        ASSERT_TRUE(CUDBFieldComponentsSet::ReadTextLine(out.str(), values)) << c.line;
        EXPECT_EQ(values.displayOrder, c.display);
        EXPECT_EQ(values.pes, c.pes);
        EXPECT_EQ(values.memoryTaps, c.taps);
        // Equality is exact, so the printed decimals must parse back to the same double, even for
        // 0.000125.
        EXPECT_EQ(values.stepSize, c.step);
        EXPECT_EQ(values.momentumRate, c.momentum);
    }
    CUDBFieldComponentsSet::TextValues values;
    // The keyword has to match in full: one extra S is enough to refuse the line.
    EXPECT_FALSE(CUDBFieldComponentsSet::ReadTextLine(" COMPONENTS: 1,2,3,4,5", values));
    EXPECT_FALSE(CUDBFieldComponentsSet::ReadTextLine(" COMPONENT: 1,2,3,4", values));
    // The line before held only four of the five numbers and began with 1. A display order still
    // at 0 shows that a refused line leaves no half-read values behind.
    EXPECT_EQ(values.displayOrder, 0);
}

class UDBFieldComponents : public PortfolioTest {};

TEST_F(UDBFieldComponents, KeysAndCopies)
{
    Create<CUDBFieldComponentsTable>();
    Create<CUDBFieldCorrelationDataTable>();
    {
        CUDBFieldComponentsSet set(&m_db);
        set.Open();
        auto add = [&](short display, short parameter) {
            set.AddNew();
            set.m_fieldId = 4;
            set.m_displayOrder = display;
            set.m_parameterOrder = parameter;
            set.m_pes = 5;
            set.m_stepSize = 0.1;
            set.Update();
        };
        add(1, 0);
        add(0, 1);
        // Field 4 with parameter order 1 already exists from the call before. The display order 2
        // is new but is not part of the unique index.
        EXPECT_THROW(add(2, 1), CDaoException);
    }
    {
        CUDBFieldComponentsSet source(&m_db);
        // The two orders disagree on purpose: parameter 0 has display 1, and parameter 1 has
        // display 0. Finding display order 1 in the first row therefore proves which sort was
        // used.
        source.SetSortOrder(CUDBFieldComponentsSet::kParameterOrder);
        source.Open();
        CUDBFieldComponentsSet copy(nullptr);
        copy.CopyValues(source);
        EXPECT_EQ(copy.m_fieldId, 4);
        EXPECT_EQ(copy.m_displayOrder, 1);
        EXPECT_EQ(copy.m_pes, 5);
        EXPECT_EQ(copy.m_stepSize, 0.1);
        EXPECT_EQ(copy.m_momentumRate, 0.0) << "the defaults are plain zeros";
    }
    CUDBFieldCorrelationDataSet set(&m_db);
    set.Open();
    // Both rows share defining field 9 and field 4 and differ only in the correlated field, 5 and
    // 6. The index over the first two columns must accept this.
    for (int i = 0; i < 2; ++i) {
        set.AddNew();
        set.m_defFieldId = 9;
        set.m_fieldId = 4;
        set.m_corrFieldId = 5 + i;
        set.m_correlation = 0.5;
        set.Update();
    }
    set.Requery();
    int rows = 0;
    // The loop that adds the rows never assigns the flags, so 2 is the default for new rows.
    for (; !set.IsEOF(); set.MoveNext(), ++rows)
        EXPECT_EQ(set.m_flags, 2);
    EXPECT_EQ(rows, 2) << "a defining field has many rows per field";
    EXPECT_EQ(MessageTexts(), "");
}

} // namespace
