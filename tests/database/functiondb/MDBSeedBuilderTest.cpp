#include "database/functiondb/MDBSeedBuilder.h"
#include "database/functiondb/MDBDatabase.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoTableDef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

class ReadSeed : public CMDBDatabase {
public:
    explicit ReadSeed(const fs::path& path)
    {
        Open(path.string(), false, true);
        m_status = kKDBOpen;
    }
    // The rows of a query as "a|b|c" lines.
    std::string Rows(const std::string& sql)
    {
        CDaoRecordset set(this);
        set.Open(kDaoReadOnly, sql);
        std::string text;
        std::vector<std::string> names;
        set.GetFieldNames(names);
        for (; !set.IsEOF(); set.MoveNext()) {
            for (std::size_t i = 0; i < names.size(); ++i)
                text += (i ? "|" : "") + set.GetFieldVariantByIndex(static_cast<int>(i)).AsText();
            text += "\n";
        }
        return text;
    }
};

class MDBSeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-mdbseed-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root / "src");
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Source(const std::string& file, const std::string& text)
    {
        std::ofstream(m_root / "src" / file, std::ios::binary) << text;
    }
    bool Build(std::string& error)
    {
        return database::MDBSeedBuilder::Build((m_root / "src").string(), (m_root / "out/BWVQSeed.mdb").string(),
                                               error);
    }

    fs::path m_root;
};

const char* kDefinitions = R"(Orvanta Function Seed File v.2
GROUP: Averages
   G_TYPE: function
   G_DESC: Averages of a series.
   G_LOCKED

IFUNCTION: 57|Double Average
   FORMULA: DAVG
   DESC: The average, twice.

   INPUT: Series
      TYPE: series

   INPUT: Period
      TYPE: integer
      DEFAULT: 10
      OPTMIN: 2
      OPTMAX: 50

   STEP: 1
      PERFORM: AVG

      INPUT COLUMN: 1

      INPUT COLUMN: 2

   STEP: 2
      PERFORM: AVG
      BUFFERPROP

      INPUT COLUMN: -1

      INPUT VALUE: 2.5

IFUNCTION: 12|Average
   FORMULA: AVG

   INPUT: Series
      TYPE: series

GROUP: Systems
   G_TYPE: system

SYSTEM: 300|Crossing
   FORMULA: CROSS

   INPUT: Fast
      TYPE: integer
      DEFAULT: 5

 RULESET: 1

  RULE: 1
   DESC: Buy.

  RULE: 2

END OF FUNCTION FILE
)";

TEST_F(MDBSeed, DefinitionsAndCatalogueRows)
{
    Source("definitions.vqf", kDefinitions);
    Source("topologies.csv", "# bits and codes\nTopologyID,Name,Flags\n7,\"Lagged, two layers\",0x3203\n3,MLP,528\n");
    Source("components.csv", "Name,Topology,Parameter Order,Display Order,Type,Hidden Layer,Input 0,Input 1,Input 2,"
                             "Input 3,Input 4,Position X,Position Y,Default Step Size\n"
                             "\"Out \"\"axon\"\"\",0x3203,2,1,2,1,1,-1,0,0,0,10,20,0.5\n"
                             "In,0x3203,1,2,1,0,0,0,0,0,0,5,6,1e-3\n");
    std::string error;
    ASSERT_TRUE(Build(error)) << error;
    EXPECT_FALSE(fs::exists(m_root / "out/BWVQSeed.mdb.building"));

    ReadSeed seed(m_root / "out/BWVQSeed.mdb");
    EXPECT_EQ(seed.Rows("SELECT [Key], [Value] FROM [Settings]"), "MDB Version|9\n");
    EXPECT_EQ(seed.Rows("SELECT [Function Group ID], [Name], [Type], [Order], [Lock] FROM [Function Groups] "
                        "ORDER BY [Function Group ID]"),
              "1|Averages|0|1|10\n2|Systems|1|1|0\n");
    EXPECT_EQ(seed.Rows("SELECT [Function Def ID], [Function Group ID], [Type], [Primary Function Def ID], [Order], "
                        "[Name In Selection], [Name In Formula], [Number Of Inputs], [Flags] FROM [Function Defs] "
                        "ORDER BY [Function Def ID]"),
              "12|1|0|0|0|Average|AVG|1|3\n"
              "57|1|0|0|0|Double Average|DAVG|2|3\n"
              "300|2|1|0|0|Crossing|CROSS|1|3\n"
              "301|2|2|300|1|300-1|~RS1|1|3\n"
              "302|2|3|301|1|301-1|~R1|1|3\n"
              "303|2|3|301|2|301-2|~R2|1|3\n");
    EXPECT_EQ(seed.Rows("SELECT [Function Def ID], [Order], [Default Name], [Type], [Default Value], [Default OptMin], "
                        "[Default OptMax] FROM [Function Def Inputs] ORDER BY [Function Def ID], [Order]"),
              "12|1|Series|1|1|0|0\n57|1|Series|1|1|0|0\n57|2|Period|2|10|2|50\n300|1|Fast|2|5|0|0\n");
    EXPECT_EQ(seed.Rows("SELECT [Function Def ID], [Order], [Perform Function Def ID], [Flags] FROM "
                        "[Function Steps] ORDER BY [Function Step ID]"),
              "57|1|12|0\n57|2|12|1\n")
        << "a step may perform a definition that stands later";
    EXPECT_EQ(seed.Rows("SELECT [Function Step ID], [Order], [Input Column], [Numeric Value] FROM "
                        "[Function Step Inputs] ORDER BY [Function Step ID], [Order]"),
              "1|1|1|0\n1|2|2|0\n2|1|-1|0\n2|2|0|2.5\n");
    EXPECT_EQ(seed.Rows("SELECT [TopologyID], [Name], [Flags] FROM [Topologies] ORDER BY [TopologyID]"),
              "3|MLP|528\n7|Lagged, two layers|12803\n");
    EXPECT_EQ(seed.Rows("SELECT [Topology], [Parameter Order], [Display Order], [Name], [Input 1], [Position Y], "
                        "[Default Step Size] FROM [Components] ORDER BY [Parameter Order]"),
              "12803|1|2|In|0|6|0.001\n12803|2|1|Out \"axon\"|-1|20|0.5\n");
    CDaoTableDef defs(&seed);
    defs.Open("Function Defs");
    EXPECT_EQ(defs.GetFieldAutoIncrementSeed("[Function Def ID]"), 10000)
        << "the first user definition of a work directory gets 10000, not the id after the built-in ones";
}

TEST_F(MDBSeed, MalformedSourcesFailTheBuildAndKeepTheOutput)
{
    std::string error;
    ASSERT_TRUE(Build(error)) << "no sources: an empty seed";
    const auto before = fs::last_write_time(m_root / "out/BWVQSeed.mdb");

    const std::string head = "Orvanta Function Seed File v.2\nGROUP: G\n   G_TYPE: function\n\n";
    const std::string end = "END OF FUNCTION FILE\n";
    struct Case {
        const char* file;
        std::string text;
        const char* reason;
    } cases[] = {
        {"definitions.vqf", head + "FUNCTION: User\n   FORMULA: U\n\n" + end, "built-in definitions only"},
        {"definitions.vqf", head + "IFUNCTION: Name\n   FORMULA: U\n\n" + end, "needs its id"},
        {"definitions.vqf", head + "IFUNCTION: 10000|Big\n   FORMULA: B\n\n" + end, "between 1 and 9999"},
        // Both would narrow to the id 1.
        {"definitions.vqf", head + "IFUNCTION: 4294967297|Wide\n   FORMULA: W\n\n" + end, "between 1 and 9999"},
        {"definitions.vqf", head + "IFUNCTION: -4294967295|Wide\n   FORMULA: W\n\n" + end, "between 1 and 9999"},
        {"definitions.vqf", head + "IFUNCTION: 5|A\n   FORMULA: A\n\nIFUNCTION: 5|B\n   FORMULA: B\n\n" + end,
         "used twice"},
        {"definitions.vqf", head + "IFUNCTION: 5|A\n   FORMULA: X\n\nIFUNCTION: 6|B\n   FORMULA: x\n\n" + end,
         "formula name x is used twice"},
        {"definitions.vqf", head + "IFUNCTION: 5|A\n   FORMULA: A\n\n   FUNCTIONDLL\n   DLLNAME: L\n\n" + end,
         "no external-function libraries"},
        {"definitions.vqf", head + "IFUNCTION: 5|A\n   FORMULA: A\n\n   STEP: 1\n      PERFORM: NOPE\n\n" + end,
         "Reference to unknown function: NOPE"},
        {"definitions.vqf", "Orvanta Function Seed File v.2\nIFUNCTION: 5|A\n   FORMULA: A\n\n" + end,
         "before the first group"},
        {"definitions.vqf", head + " RULESET: 1\n\n" + end, "outside an entry/exit system"},
        // Places count from 0 (a system's Enter Long rule set); a word is no place.
        {"definitions.vqf", head + "SYSTEM: 300|S\n   FORMULA: S\n\n RULESET: first\n\n" + end, "needs its order"},
        {"definitions.vqf", head + "SYSTEM: 300|S\n   FORMULA: S\n\n RULESET: -1\n\n" + end, "needs its order"},
        {"definitions.vqf", head, "END OF FUNCTION FILE"},
        {"definitions.vqf", "GROUP: G\n\n" + end, "header"},
        {"topologies.csv", "TopologyID,Name\n1,A\n", "lacks the column \"Flags\""},
        {"topologies.csv", "TopologyID,Name,Flags,Extra\n1,A,0,0\n", "unknown column \"Extra\""},
        {"topologies.csv", "TopologyID,Name,Flags\n1,A\n", "topologies.csv:2: expected 3 fields"},
        {"topologies.csv", "TopologyID,Name,Flags\n1,A,70000\n", "out of range"},
        {"topologies.csv", "TopologyID,Name,Flags\n1,A,1.5\n", "not an integer"},
        {"topologies.csv", "TopologyID,Name,Flags\n1,\"A,0\n", "no closing quote"},
        {"topologies.csv", "TopologyID,Name,Flags\n1,A,0\n2,B,0\n", "listed twice"},
        {"topologies.csv", "TopologyID,Name,Flags\n1,A,0x5101\n1,B,0x5102\n", "bit number 1 is taken"},
        {"topologies.csv", "TopologyID,Name,Flags\n64,A,0x5101\n", "out of range"},
        {"components.csv",
         "Topology,Parameter Order,Display Order,Name,Type,Hidden Layer,Input 0,Input 1,Input 2,Input 3,Input 4,"
         "Position X,Position Y,Default Step Size\n9,1,1,X,0,0,0,0,0,0,0,0,0,0.1\n",
         "not in topologies.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        for (const char* file : {"definitions.vqf", "topologies.csv", "components.csv"})
            fs::remove(m_root / "src" / file);
        Source(c.file, c.text);
        EXPECT_FALSE(Build(error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(fs::last_write_time(m_root / "out/BWVQSeed.mdb"), before);
        EXPECT_FALSE(fs::exists(m_root / "out/BWVQSeed.mdb.building"));
    }
}

} // namespace
