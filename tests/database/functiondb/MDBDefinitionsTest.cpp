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
#include <random>

namespace {

namespace fs = std::filesystem;

class MDBDefinitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        root = fs::temp_directory_path() / ("orvanta-mdbdefs-" + std::to_string(rd()) + std::to_string(rd()));
        work = root / "work";
        fs::create_directories(work);
        foundation::App().SetWorkDirectory(work.string());
        foundation::App().ClearMessages();
        std::string error;
        ASSERT_TRUE(database::MDBSeedBuilder::Build((root / "none").string(), (work / "BWVQMain.mdb").string(), error));
        db.OpenExisting();
        ASSERT_EQ(db.GetStatus(), kKDBOpen) << db.GetFailureReason();
    }
    void TearDown() override
    {
        db.Close();
        fs::remove_all(root);
    }

    std::int32_t AddDefinition(short type, std::int32_t primary, const std::string& name = "d")
    {
        CMDBFunctionDefsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_nType = type;
        set.m_lPrimaryFunctionDefId = primary;
        set.m_strNameInSelection = name;
        set.m_strNameInFormula = name + "_f";
        set.Update();
        const auto id = static_cast<std::int32_t>(set.SelectMinMax("[Function Def ID]", true).AsInt());
        // What hangs on a definition: an input, a step with two arguments, a library row.
        CMDBFunctionDefInputsSet input(&db);
        input.Open();
        input.AddNew();
        input.m_lFunctionDefId = id;
        input.m_nOrder = 1;
        input.Update();
        CMDBFunctionStepsSet step(&db);
        step.Open();
        step.AddNew();
        step.m_lFunctionDefId = id;
        step.m_nOrder = 1;
        step.Update();
        const auto stepId = static_cast<std::int32_t>(step.SelectMinMax("[Function Step ID]", true).AsInt());
        CMDBFunctionStepInputsSet argument(&db);
        argument.Open();
        for (short order : {1, 2}) {
            argument.AddNew();
            argument.m_lFunctionStepId = stepId;
            argument.m_nOrder = order;
            argument.Update();
        }
        CMDBFunctionDLLsSet library(&db);
        library.Open();
        library.AddNew();
        library.m_lFunctionDefId = id;
        library.Update();
        return id;
    }

    long Count(const std::string& table)
    {
        CDaoRecordset set(&db);
        set.Open(kDaoReadOnly | kDaoCountRecords, "SELECT * FROM [" + table + "]");
        return set.GetRecordCount();
    }

    std::vector<long> CountAll()
    {
        return {Count("Function Defs"),        Count("Function Def Inputs"), Count("Function Steps"),
                Count("Function Step Inputs"), Count("Function DLLs"),       Count("Solution Info")};
    }

    fs::path root, work;
    CMDBDatabase db;
};

TEST_F(MDBDefinitions, DeletingADefinitionRemovesEverythingThatHangsOnIt)
{
    const auto kept = AddDefinition(kFunctionDefFunction, 0, "kept");
    const auto system = AddDefinition(kFunctionDefSystem, 0);
    for (int r = 0; r < 2; ++r) {
        const auto ruleSet = AddDefinition(kFunctionDefRuleSet, system);
        AddDefinition(kFunctionDefRule, ruleSet);
        AddDefinition(kFunctionDefRule, ruleSet);
    }
    const auto quantiset = AddDefinition(kFunctionDefSolution, 0);
    {
        CMDBSolutionInfoSet info(&db);
        info.Open();
        info.AddNew();
        info.m_lFunctionDefId = quantiset;
        info.Update();
    }
    const std::string base = (work / ("VQ Solution " + std::to_string(quantiset))).string();
    std::ofstream(base + ".vqx") << "FIELD: x\n T_WEIGHTFILE: 1\n T_WEIGHTFILE: 0\n T_WEIGHTFILE: 65538\n";
    for (const char* n : {"0", "1", "2"})
        std::ofstream(base + " Weights " + n + ".pqw") << "w";
    EXPECT_EQ(CountAll(), (std::vector<long>{9, 9, 9, 18, 9, 1}));

    db.DeleteFunctionDef(system);
    EXPECT_EQ(CountAll(), (std::vector<long>{2, 2, 2, 4, 2, 1})) << "the system, its rule sets and their rules";
    db.DeleteFunctionDef(quantiset);
    EXPECT_EQ(CountAll(), (std::vector<long>{1, 1, 1, 2, 1, 0}));
    EXPECT_FALSE(fs::exists(base + ".vqx"));
    EXPECT_FALSE(fs::exists(base + " Weights 1.pqw"));
    EXPECT_FALSE(fs::exists(base + " Weights 2.pqw")) << "the number's low 16 bits";
    EXPECT_TRUE(fs::exists(base + " Weights 0.pqw")) << "weight file 0 is no weight file";

    for (std::int32_t nothing : {99999, 0, -1})
        db.DeleteFunctionDef(nothing);
    EXPECT_EQ(CountAll(), (std::vector<long>{1, 1, 1, 2, 1, 0})) << "no row, nothing deleted; 0 owns nothing";
    EXPECT_EQ(db.GetFunctionDefName(kept), "kept");

    // A damaged file where a definition owns itself still ends.
    const auto loop = AddDefinition(kFunctionDefRuleSet, 0);
    {
        CMDBFunctionDefsSet set(&db);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, loop);
        set.Open();
        set.Edit();
        set.m_lPrimaryFunctionDefId = loop;
        set.Update();
    }
    db.DeleteFunctionDef(loop);
    EXPECT_EQ(Count("Function Defs"), 1);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(MDBDefinitions, NamesAndNameLists)
{
    std::vector<std::int32_t> ids;
    for (int i = 1; i <= 11; ++i)
        ids.push_back(AddDefinition(kFunctionDefFunction, 0, "n" + std::to_string(i)));
    EXPECT_EQ(db.GetFunctionDefName(ids[0], true), "n1_f");
    EXPECT_EQ(db.GetFunctionDefName(123456), "");
    EXPECT_EQ(db.FormatFunctionDefNameList({}), "");
    EXPECT_EQ(db.FormatFunctionDefNameList({ids[0], ids[1]}), "\n\tn1,\n\tn2");
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += std::string(i > 1 ? "," : "") + "\n\tn" + std::to_string(i);
    EXPECT_EQ(db.FormatFunctionDefNameList(std::vector<std::int32_t>(ids.begin(), ids.begin() + 10)), ten);
    const std::string nine = ten.substr(0, ten.find(",\n\tn10"));
    EXPECT_EQ(db.FormatFunctionDefNameList(ids), nine + ",\n\tand others...");

    const CMDBDatabase::NameIdList list = {{"Alpha", 1}, {"Beta", 2}};
    EXPECT_TRUE(CMDBDatabase::NameIdListContains(list, "Beta", 2));
    EXPECT_FALSE(CMDBDatabase::NameIdListContains(list, "beta", 2));
    EXPECT_FALSE(CMDBDatabase::NameIdListContains(list, "Beta", 1));
}

TEST_F(MDBDefinitions, Settings)
{
    CMDBSettingsSet set(&db);
    EXPECT_EQ(set.GetValue("Missing", "dflt"), "dflt");
    EXPECT_EQ(set.GetValue("Missing", ""), "");
    const char* quoted = "Say \"hi\"";
    set.SetValue(quoted, "1");
    set.SetValue(quoted, "2");
    EXPECT_EQ(set.GetValue(quoted, ""), "2");
    EXPECT_EQ(Count("Settings"), 2) << "the version row and one row for the key";
    db.SetSettingValue(quoted, "");
    EXPECT_EQ(db.GetSettingValue(quoted, "gone"), "gone");
    EXPECT_EQ(Count("Settings"), 1);
    db.SetSettingValue("Never there", "");
    EXPECT_EQ(Count("Settings"), 1);

    CMDBDatabase closed;
    EXPECT_EQ(closed.GetSettingValue("MDB Version", "closed"), "closed") << "not open: the default";
    EXPECT_TRUE(foundation::App().Messages().empty());
}

} // namespace
