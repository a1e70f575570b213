/*
 * Exercises the function database's work on whole definitions: deleting one with all it owns,
 * formatting names for messages, and storing settings. Definitions form a tree through their
 * primary id, and each one also has rows in several dependent tables. The deletion test builds
 * such a tree, then compares row counts across the tables before and after each delete. Rows are
 * made through the recordset classes and removed through the database object, so the two have to
 * agree on the links between tables.
 */
#include "SeededFunctionDatabase.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "database/functiondb/MDBSettingsTable.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class MDBDefinitions : public mdbtest::SeededFunctionDatabase {
protected:
    // Makes a definition with a fixed set of dependents, so expected counts follow from the number
    // of calls: per call one definition, input, step and library, and two step inputs. The primary
    // id names the owner, and 0 means it has none.
    std::int32_t AddDefinition(short type, std::int32_t primary, const std::string& name = "d")
    {
        CMDBFunctionDefsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_type = type;
        set.m_primaryFunctionDefId = primary;
        set.m_nameInSelection = name;
        set.m_nameInFormula = name + "_f";
        set.Update();
        // Reads the id back as the highest in the table; the dependents below need it as their
        // link.
        const auto id = static_cast<std::int32_t>(set.SelectMinMax("[Function Def ID]", true).AsInt());
        // What hangs on a definition: an input, a step with two arguments, a library row.
        CMDBFunctionDefInputsSet input(&m_db);
        input.Open();
        input.AddNew();
        input.m_functionDefId = id;
        input.m_order = 1;
        input.Update();
        CMDBFunctionStepsSet step(&m_db);
        step.Open();
        step.AddNew();
        step.m_functionDefId = id;
        step.m_order = 1;
        step.Update();
        // The arguments hang on the step and not on the definition, so a delete has to go through
        // the steps to find them.
        const auto stepId = static_cast<std::int32_t>(step.SelectMinMax("[Function Step ID]", true).AsInt());
        CMDBFunctionStepInputsSet argument(&m_db);
        argument.Open();
        for (short order : {1, 2}) {
            argument.AddNew();
            argument.m_functionStepId = stepId;
            argument.m_order = order;
            argument.Update();
        }
        CMDBFunctionDLLsSet library(&m_db);
        library.Open();
        library.AddNew();
        library.m_functionDefId = id;
        library.Update();
        return id;
    }

    // The name is spliced into the statement between brackets, so pass plain table names only.
    long Count(const std::string& table)
    {
        CDaoRecordset set(&m_db);
        set.Open(kDaoReadOnly | kDaoCountRecords, "SELECT * FROM [" + table + "]");
        return set.GetRecordCount();
    }

    // The order of the tables is the order of the numbers in the expected lists; the fourth is
    // always twice the third.
    std::vector<long> CountAll()
    {
        return {Count("Function Defs"),        Count("Function Def Inputs"), Count("Function Steps"),
                Count("Function Step Inputs"), Count("Function DLLs"),       Count("Solution Info")};
    }

};

TEST_F(MDBDefinitions, DeletingADefinitionRemovesEverythingThatHangsOnIt)
{
    const auto kept = AddDefinition(kFunctionDefFunction, 0, "kept");
    const auto system = AddDefinition(kFunctionDefSystem, 0);
    // Makes nine definitions in all: the kept one, the system, two rule sets with two rules each,
    // and the solution below.
    for (int r = 0; r < 2; ++r) {
        const auto ruleSet = AddDefinition(kFunctionDefRuleSet, system);
        AddDefinition(kFunctionDefRule, ruleSet);
        AddDefinition(kFunctionDefRule, ruleSet);
    }
    const auto quantiset = AddDefinition(kFunctionDefSolution, 0);
    {
        // The block ends the recordset's life before the deletes begin.
        CMDBSolutionInfoSet info(&m_db);
        info.Open();
        info.AddNew();
        info.m_functionDefId = quantiset;
        info.Update();
    }
    const std::string base = (m_work / ("VQ Solution " + std::to_string(quantiset))).string();
    // Weight files are found by the numbers listed in the solution's file, and 65538 is 0x10002,
    // whose low 16 bits are 2.
    std::ofstream(base + ".vqx") << "FIELD: x\n T_WEIGHTFILE: 1\n T_WEIGHTFILE: 0\n T_WEIGHTFILE: 65538\n";
    for (const char* n : {"0", "1", "2"})
        std::ofstream(base + " Weights " + n + ".pqw") << "w";
    EXPECT_EQ(CountAll(), (std::vector<long>{9, 9, 9, 18, 9, 1}));

    // Takes seven definitions: the system, two rule sets and four rules. That leaves 9 - 7 = 2 of
    // them and 18 - 14 = 4 step inputs.
    m_db.DeleteFunctionDef(system);
    EXPECT_EQ(CountAll(), (std::vector<long>{2, 2, 2, 4, 2, 1})) << "the system, its rule sets and their rules";
    m_db.DeleteFunctionDef(quantiset);
    EXPECT_EQ(CountAll(), (std::vector<long>{1, 1, 1, 2, 1, 0}));
    EXPECT_FALSE(fs::exists(base + ".vqx"));
    EXPECT_FALSE(fs::exists(base + " Weights 1.pqw"));
    EXPECT_FALSE(fs::exists(base + " Weights 2.pqw")) << "the number's low 16 bits";
    EXPECT_TRUE(fs::exists(base + " Weights 0.pqw")) << "weight file 0 is no weight file";

    // The 0 matters most: top-level definitions carry 0 as their owner, so a delete that looked
    // for the children of 0 would take the kept one too.
    for (std::int32_t nothing : {99999, 0, -1})
        m_db.DeleteFunctionDef(nothing);
    EXPECT_EQ(CountAll(), (std::vector<long>{1, 1, 1, 2, 1, 0})) << "no row, nothing deleted; 0 owns nothing";
    EXPECT_EQ(m_db.GetFunctionDefName(kept), "kept");

    // A damaged file where a definition owns itself still ends.
    const auto loop = AddDefinition(kFunctionDefRuleSet, 0);
    {
        CMDBFunctionDefsSet set(&m_db);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, loop);
        set.Open();
        set.Edit();
        set.m_primaryFunctionDefId = loop;
        set.Update();
    }
    // Following owners without noticing the repeat would go round for ever here. The one
    // definition left is the kept one.
    m_db.DeleteFunctionDef(loop);
    EXPECT_EQ(Count("Function Defs"), 1);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(MDBDefinitions, NamesAndNameLists)
{
    std::vector<std::int32_t> ids;
    // Eleven is one more than a list shows in full, so both sides of the limit can be tried.
    for (int i = 1; i <= 11; ++i)
        ids.push_back(AddDefinition(kFunctionDefFunction, 0, "n" + std::to_string(i)));
    EXPECT_EQ(m_db.GetFunctionDefName(ids[0], true), "n1_f");
    EXPECT_EQ(m_db.GetFunctionDefName(123456), "");
    EXPECT_EQ(m_db.FormatFunctionDefNameList({}), "");
    EXPECT_EQ(m_db.FormatFunctionDefNameList({ids[0], ids[1]}), "\n\tn1,\n\tn2");
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += std::string(i > 1 ? "," : "") + "\n\tn" + std::to_string(i);
    EXPECT_EQ(m_db.FormatFunctionDefNameList(std::vector<std::int32_t>(ids.begin(), ids.begin() + 10)), ten);
    // With eleven names the list stops after nine and the closing words take the tenth place, so
    // it is never longer than ten entries. The text is cut just before the comma that precedes
    // n10.
    const std::string nine = ten.substr(0, ten.find(",\n\tn10"));
    EXPECT_EQ(m_db.FormatFunctionDefNameList(ids), nine + ",\n\tand others...");

    const CMDBDatabase::NameIdList list = {{"Alpha", 1}, {"Beta", 2}};
    // An entry matches only if the name, case included, and the id belong to the same pair.
    EXPECT_TRUE(CMDBDatabase::NameIdListContains(list, "Beta", 2));
    EXPECT_FALSE(CMDBDatabase::NameIdListContains(list, "beta", 2));
    EXPECT_FALSE(CMDBDatabase::NameIdListContains(list, "Beta", 1));
}

TEST_F(MDBDefinitions, Settings)
{
    CMDBSettingsSet set(&m_db);
    EXPECT_EQ(set.GetValue("Missing", "dflt"), "dflt");
    EXPECT_EQ(set.GetValue("Missing", ""), "");
    // Quotes in the key would break a statement or filter that pasted it in unescaped.
    const char* quoted = "Say \"hi\"";
    set.SetValue(quoted, "1");
    set.SetValue(quoted, "2");
    EXPECT_EQ(set.GetValue(quoted, ""), "2");
    EXPECT_EQ(Count("Settings"), 2) << "the version row and one row for the key";
    // Storing an empty value removes the row, so the next read falls back to its default, and
    // doing so for an unknown key adds nothing.
    m_db.SetSettingValue(quoted, "");
    EXPECT_EQ(m_db.GetSettingValue(quoted, "gone"), "gone");
    EXPECT_EQ(Count("Settings"), 1);
    m_db.SetSettingValue("Never there", "");
    EXPECT_EQ(Count("Settings"), 1);

    CMDBDatabase closed;
    EXPECT_EQ(closed.GetSettingValue("MDB Version", "closed"), "closed") << "not open: the default";
    EXPECT_TRUE(foundation::App().Messages().empty());
}

} // namespace
