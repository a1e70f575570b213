// The function database's reads for the automation objects: a definition's type and formula name,
// the definitions of one type in their listed order, and a failure thrown rather than read as
// "no such definition".

#include "SeededFunctionDatabase.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Adds definitions to the seeded database and reads them back through the query methods under
// test.
class MDBAutomationQueries : public mdbtest::SeededFunctionDatabase {
protected:
    long AddDefinition(short type, const std::string& nameInSelection, const std::string& nameInFormula)
    {
        CMDBFunctionDefsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_type = type;
        set.m_nameInSelection = nameInSelection;
        set.m_nameInFormula = nameInFormula;
        set.Update();
        // The new row's id is taken as the highest in the table, which relies on ids growing and
        // on nobody else adding rows meanwhile.
        return static_cast<long>(set.SelectMinMax("[Function Def ID]", true).AsInt());
    }

};

TEST_F(MDBAutomationQueries, ADefinitionGivesItsTypeAndFormulaNameAndTheListsKeepToOneType)
{
    // Added out of alphabetical order on purpose: neither the order of insertion nor the ids would
    // give alpha, middle, zeta. The system in between shows that the type filter works.
    const long zeta = AddDefinition(kFunctionDefFunction, "Zeta", "ZETA");
    const long alpha = AddDefinition(kFunctionDefFunction, "Alpha", "ALPHA");
    const long system = AddDefinition(kFunctionDefSystem, "Crossing", "CROSS");
    const long middle = AddDefinition(kFunctionDefFunction, "Middle", "MID");
    // Puts a real NULL in the column, which is a different case from an empty string; the summary
    // must turn it into "".
    m_db.Execute("UPDATE [Function Defs] SET [Name In Formula] = NULL WHERE [Function Def ID] = ?",
                 {foundation::DbValue(middle)});

    MDBFunctionDefSummary summary;
    ASSERT_TRUE(m_db.ReadFunctionDefSummary(system, summary));
    EXPECT_EQ(summary.type, kFunctionDefSystem);
    EXPECT_EQ(summary.nameInFormula, "CROSS");
    ASSERT_TRUE(m_db.ReadFunctionDefSummary(middle, summary));
    EXPECT_EQ(summary.type, kFunctionDefFunction);
    EXPECT_EQ(summary.nameInFormula, "") << "an empty formula name";

    // Starts with recognisable values, so that a read that clears or half fills the summary before
    // finding no row would show. The id lies 100 past the newest one, where no row exists.
    MDBFunctionDefSummary untouched{.type = 7, .nameInFormula = "kept"};
    EXPECT_FALSE(m_db.ReadFunctionDefSummary(middle + 100, untouched));
    EXPECT_EQ(untouched.type, 7);
    EXPECT_EQ(untouched.nameInFormula, "kept") << "no row, nothing read";

    EXPECT_EQ(m_db.ListFunctionDefIdsOfType(kFunctionDefFunction), (std::vector<long>{alpha, middle, zeta}))
        << "by the name in the selection";
    // A single id, and an empty list for a type without rows: having no definitions is an ordinary
    // answer, not an error.
    EXPECT_EQ(m_db.ListFunctionDefIdsOfType(kFunctionDefSystem), std::vector<long>{system});
    EXPECT_TRUE(m_db.ListFunctionDefIdsOfType(kFunctionDefSolution).empty());
}

TEST_F(MDBAutomationQueries, AFailingDatabaseThrowsInsteadOfAnsweringNoDefinition)
{
    const long id = AddDefinition(kFunctionDefFunction, "Alpha", "ALPHA");
    // Renaming the table makes the queries fail while the database itself stays open. The row
    // still exists, so answering false or an empty list would mislead the caller.
    m_db.Execute("ALTER TABLE [Function Defs] RENAME TO [Function Defs Away]");
    MDBFunctionDefSummary summary;
    EXPECT_THROW((void)m_db.ReadFunctionDefSummary(id, summary), CDaoException);
    EXPECT_THROW(m_db.ListFunctionDefIdsOfType(kFunctionDefFunction), CDaoException);
}

} // namespace
