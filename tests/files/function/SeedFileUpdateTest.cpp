// The seed function file brings the delivered library to a work directory made before it: the
// start of day's system-function update imports it whole, and afterwards the work directory holds
// the same definitions as a new one made from the seed database.

#include "FilesFixture.h"

#include "files/function/FunctionFileImport.h"

#include <map>
#include <sstream>

namespace filestest {
namespace {

class SeedFileUpdate : public FunctionDatabaseFixture {
protected:
    // Every definition below the user ids, beyond the primitives, as text: its row, inputs and
    // steps (a performed definition by its formula name), then its rule sets and rules in order.
    // Keyed by the name in selection of the top-level definition.
    static std::map<std::string, std::string> Library(CMDBDatabase& db)
    {
        std::map<std::int32_t, std::string> formulaOf;
        std::map<std::int32_t, std::vector<std::pair<short, std::int32_t>>> children; // by owner: order, id
        struct Row {
            std::string name, formula, description, notes;
            short type, inputs;
            std::int32_t primary;
        };
        std::map<std::int32_t, Row> rows;
        CMDBFunctionDefsSet defs(&db);
        defs.Open(kDaoReadOnly);
        for (; !defs.IsEOF(); defs.MoveNext()) {
            formulaOf[defs.m_functionDefId] = defs.m_nameInFormula;
            rows[defs.m_functionDefId] = {
                defs.m_nameInSelection, defs.m_nameInFormula,       defs.m_description, defs.m_notes, defs.m_type,
                defs.m_numberOfInputs,  defs.m_primaryFunctionDefId};
            if (defs.m_primaryFunctionDefId != 0)
                children[defs.m_primaryFunctionDefId].push_back({defs.m_order, defs.m_functionDefId});
        }
        defs.Close();

        auto describe = [&](auto& self, std::int32_t id, std::ostringstream& out) -> void {
            const Row& row = rows[id];
            const bool child = row.primary != 0;
            out << row.type << '|' << (child ? "" : row.name + "|" + row.formula) << '|' << row.description << '|'
                << row.notes << '|' << row.inputs << '\n';
            CMDBFunctionDefInputsSet inputs(&db);
            inputs.SetFilterId("[Function Def ID]", id);
            inputs.SetSortOrder("[Order]");
            inputs.Open(kDaoReadOnly);
            for (; !inputs.IsEOF(); inputs.MoveNext())
                out << " input " << inputs.m_defaultName << ' ' << inputs.m_type << ' ' << inputs.m_defaultValue << ' '
                    << inputs.m_defaultOptMin << ' ' << inputs.m_defaultOptMax << '\n';
            inputs.Close();
            CMDBFunctionStepsSet steps(&db);
            steps.SetFilterId("[Function Def ID]", id);
            steps.SetSortOrder("[Order]");
            steps.Open(kDaoReadOnly);
            for (; !steps.IsEOF(); steps.MoveNext()) {
                out << " step " << steps.m_order << ' ' << formulaOf[steps.m_performFunctionDefId] << ' '
                    << steps.m_flags;
                CMDBFunctionStepInputsSet arguments(&db);
                arguments.SetFilterId("[Function Step ID]", steps.m_functionStepId);
                arguments.SetSortOrder("[Order]");
                arguments.Open(kDaoReadOnly);
                for (; !arguments.IsEOF(); arguments.MoveNext())
                    out << ' ' << arguments.m_inputColumn << ':' << arguments.m_numericValue;
                out << '\n';
            }
            steps.Close();
            auto owned = children[id];
            std::sort(owned.begin(), owned.end());
            for (const auto& [order, childId] : owned) {
                out << " part " << order << '\n';
                self(self, childId, out);
            }
        };
        std::map<std::string, std::string> library;
        for (const auto& [id, row] : rows) {
            if (id < kPrimitiveIdLimit || id >= kFirstUserFunctionDefId || row.primary != 0)
                continue;
            std::ostringstream out;
            describe(describe, id, out);
            library[row.name] = out.str();
        }
        return library;
    }

    // The ids of the primitives, which every seed has had.
    static constexpr std::int32_t kPrimitiveIdLimit = 102;
};

} // namespace

TEST_F(SeedFileUpdate, AnOlderWorkDirectoryReceivesTheWholeLibrary)
{
    const std::map<std::string, std::string> delivered = Library(m_db);
    ASSERT_GT(delivered.size(), 40u) << "indicators, systems and alerts";

    // A work directory of a program that had only the primitives, and a function of the user's
    // under a formula name that the library now uses.
    std::vector<std::int32_t> library;
    {
        CMDBFunctionDefsSet defs(&m_db);
        defs.Open(kDaoReadOnly);
        for (; !defs.IsEOF(); defs.MoveNext())
            if (defs.m_functionDefId >= kPrimitiveIdLimit && defs.m_functionDefId < kFirstUserFunctionDefId &&
                defs.m_primaryFunctionDefId == 0)
                library.push_back(defs.m_functionDefId);
    }
    for (const std::int32_t id : library)
        m_db.DeleteFunctionDef(id);
    ASSERT_TRUE(Library(m_db).empty());
    const std::int32_t mine =
        AddDefinition(m_db, AddGroup(m_db, "Mine", kFunctionDefFunction), kFunctionDefFunction, "My Average", "SMA");
    AddInput(m_db, mine, 1, "Value", kFunctionInputNumeric, 0.0);

    std::istringstream seedFile(ReadFile(SourceDir() / "database/functiondb/seed/definitions.vqf"));
    files::FunctionFileImport import(m_db);
    std::string error;
    std::vector<long> renamed;
    ASSERT_TRUE(import.ImportFunctionFile(seedFile, nullptr, 0, error, false, nullptr, true, &renamed, "BWVQSeed.vqf"))
        << error;

    EXPECT_EQ(Library(m_db), delivered);
    // The built-in ids come back as the seed gives them, and the user's function makes way.
    for (const std::int32_t id : library) {
        CMDBFunctionDefsSet set(&m_db);
        set.SetFilterId("[Function Def ID]", id);
        set.Open(kDaoReadOnly);
        EXPECT_FALSE(set.IsEOF()) << id;
    }
    EXPECT_EQ(renamed, std::vector<long>{mine});
    EXPECT_EQ(FindDefinition(m_db, "My Average"), mine);
    EXPECT_EQ(FindDefinition(m_db, "SMA", true), 200);
    EXPECT_EQ(FindDefinition(m_db, "SMA_2", true), mine);
}

} // namespace filestest
