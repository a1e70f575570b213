/*
 * Checks the tables around the training of a field: its training settings, the queue of pending
 * updates and the progress values kept in a table of their own per field and suffix. Schema and
 * upgrade cases compare tables with layout strings. The settings cases cover new-row defaults, the
 * choice of the engine library's path, copying and the text form. The queue case adds rows and
 * then repeatedly takes and deletes the first one by index, which is how a consumer gets them in
 * insertion order.
 */
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "foundation/numeric/MissingValue.h"

#include "UDBFieldTestFixture.h"

namespace {

class FieldTrainingTables : public fieldtest::PortfolioTest {};

const char* const kTrainingLayout = R"(Field ID INTEGER
Topology SMALLINT
KLVDLL PathName VARCHAR(255)
Autoset Components BOOLEAN
Criterion Flags SMALLINT
Weight Update Samples SMALLINT
Start Date DATETIME REAL
End Date DATETIME REAL
Cross Val Percent SMALLINT
Testing Percent SMALLINT
Test Set Order SMALLINT
Epochs INTEGER
Passes SMALLINT
Improvement Epochs INTEGER
Target Ratio SMALLINT
Seed Training INTEGER
index Field ID unique (Field ID)
)";

const char* const kUpdatesLayout = R"(Index INTEGER key
Field ID INTEGER
Action INTEGER
Priority Update INTEGER
index Index unique (Index)
)";

const char* const kProgressLayout = R"(Index INTEGER
Value 1 DOUBLE
Value 2 DOUBLE
Value 3 DOUBLE
index Index unique (Index)
)";

TEST_F(FieldTrainingTables, LayoutsAndUpgrades)
{
    ExpectNewLayout<CUDBFieldTrainingTable>("Field Training", kTrainingLayout);
    ExpectNewLayout<CUDBFieldUpdatesTable>("Field Updates", kUpdatesLayout);
    // Each step names a version and the columns whose lines it concerns. Version 38 lists nothing,
    // so that step leaves the layout as it is, while version 35 swaps the plain index for the
    // unique one.
    ExpectUpgrades<CUDBFieldTrainingTable>(
        "Field Training", kTrainingLayout,
        {
            {3, {"KLVDLL PathName "}},
            {4, {"Weight Update Samples "}},
            {6, {"Passes "}},
            {11, {"Improvement Epochs "}},
            {15, {"Seed Training "}},
            {35, {}, {{"index Field ID unique (Field ID)", "index Field ID (Field ID)"}}},
            {38, {}},
            {60, {"Target Ratio "}},
        });

    // The table name is built from the id and the suffix: 17 with "_L" gives "Field
    // Progress:17_L". The three suffixes are three separate tables with the same layout.
    for (const char* suffix : {"_L", "_T", "_S"}) {
        CUDBFieldProgressTable progress(&m_db, 17, suffix);
        EXPECT_TRUE(progress.OpenOrCreate(true, 0));
        progress.Close();
        EXPECT_EQ(schemadump::DumpTable(m_db, std::string("Field Progress:17") + suffix), kProgressLayout);
    }
    // Old files' progress tables get their primary index from the portfolio upgrade.
    schemadump::CreateFromDump(m_db, "Field Progress:-1_L", schemadump::Edit(kProgressLayout, {"index "}));
    // The table was created from the layout without its index line, so the dump can equal the full
    // layout only if CreatePrimaryIndex adds the index. The id -1 is a valid part of a table name
    // here.
    CUDBFieldProgressTable old(&m_db, -1, "_L");
    old.CreatePrimaryIndex();
    EXPECT_EQ(schemadump::DumpTable(m_db, "Field Progress:-1_L"), kProgressLayout);
    // For a table that does not exist, the call must neither create it nor leave a message.
    CUDBFieldProgressTable missing(&m_db, 99, "_L");
    missing.CreatePrimaryIndex();
    EXPECT_FALSE(m_db.TableExists("Field Progress:99_L"));
    ExpectNoMessages();
}

TEST_F(FieldTrainingTables, NewTrainingRowAndItsEngineLibrary)
{
    CUDBFieldTrainingTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    {
        CUDBFieldTrainingSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_fieldID = 4;
        set.Update();
    }
    CUDBFieldTrainingSet set(&m_db);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_topology, 256);
    EXPECT_EQ(set.m_klvdllPathName, "?");
    EXPECT_EQ(set.m_autosetComponents, 1);
    EXPECT_EQ(set.m_epochs, 500);
    EXPECT_EQ(set.m_passes, 5);
    EXPECT_EQ(set.m_seedTraining, 1);
    EXPECT_EQ(set.m_targetRatio, 10);
    EXPECT_EQ(set.m_start, foundation::DateTime(0.0));
    EXPECT_EQ(set.m_crossValPercent, 0);
    EXPECT_EQ(set.m_testingPercent, 0);
    // With "?" or an empty path the library name comes from the topology, written as four
    // hexadecimal digits: 256 is 0x0100 and gives VQB_0100.so, 0x3203 gives VQB_3203.so. Any other
    // path is returned as it stands, without the folder in front.
    const std::string folder = foundation::App().GetTopologyDirectory();
    EXPECT_EQ(set.GetEngineDllPath(), folder + "VQB_0100.so");
    set.m_topology = 0x3203;
    EXPECT_EQ(set.GetEngineDllPath(), folder + "VQB_3203.so");
    set.m_klvdllPathName = "";
    EXPECT_EQ(set.GetEngineDllPath(), folder + "VQB_3203.so");
    set.m_klvdllPathName = "/opt/k/predict.so";
    EXPECT_EQ(set.GetEngineDllPath(), "/opt/k/predict.so");

    CUDBFieldTrainingSet copy(&m_db);
    // Set to a value other than the default 0, so that the check below can tell a skipped member
    // from a copied one.
    set.m_testingPercent = 30;
    copy.CopyValues(set);
    EXPECT_EQ(copy.m_topology, 0x3203);
    EXPECT_EQ(copy.m_klvdllPathName, "/opt/k/predict.so");
    EXPECT_EQ(copy.m_testingPercent, 0) << "the data division is not copied";
}

TEST_F(FieldTrainingTables, TrainingTextLines)
{
    struct Case {
        short topology;
        const char* library;
        bool autoset;
        const char* text;
    };
    // T_AUTOSET has no value: its presence means true and its absence false. T_KLVDLL is left out
    // for both "?" and an empty path. The topology is written in decimal, so 0x3203 becomes 12288
    // + 512 + 3 = 12803.
    const Case cases[] = {
        {256, "?", true,
         " T_TOPOLOGY: 256\n T_AUTOSET\n T_CRITERION: 3\n T_WTUPDATE: 0\n T_EPOCHS: 500\n T_PASSES: 5\n"
         " T_IMPEPOCHS: 0\n T_TARGETRATIO: 10\n T_SEED_TRAINING: 1\n\n"},
        {0x3203, "", false,
         " T_TOPOLOGY: 12803\n T_CRITERION: 3\n T_WTUPDATE: 0\n T_EPOCHS: 500\n T_PASSES: 5\n T_IMPEPOCHS: 0\n"
         " T_TARGETRATIO: 10\n T_SEED_TRAINING: 1\n\n"},
        {256, "C:\\Nets\\Mine.dll", true,
         " T_TOPOLOGY: 256\n T_KLVDLL: C:\\Nets\\Mine.dll\n T_AUTOSET\n T_CRITERION: 3\n T_WTUPDATE: 0\n"
         " T_EPOCHS: 500\n T_PASSES: 5\n T_IMPEPOCHS: 0\n T_TARGETRATIO: 10\n T_SEED_TRAINING: 1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CUDBFieldTrainingSet set(&m_db);
        set.m_topology = c.topology;
        set.m_klvdllPathName = c.library;
        set.m_autosetComponents = c.autoset;
        set.m_criterionFlags = 3;
        // The start date and the testing percentage are set, yet no expected text holds them: they
        // are not part of the written record.
        set.m_start = foundation::DateTime(2004, 1, 5);
        set.m_testingPercent = 20;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.text);

        CUDBFieldTrainingSet read(&m_db);
        // Differs from the 3 in the text, so the value checked below must have been read.
        read.m_criterionFlags = 9;
        // One more line follows the empty line that ends the record. If the reader went on, the
        // topology would become 1 and nothing would be left for getline.
        std::istringstream in(std::string(c.text) + " T_TOPOLOGY: 1\n");
        EXPECT_TRUE(read.ReadText(in));
        EXPECT_EQ(read.m_topology, c.topology);
        EXPECT_EQ(read.m_autosetComponents, c.autoset ? 1 : 0);
        // An empty path does not survive the round trip. It writes no line, and a set read without
        // that line holds "?".
        EXPECT_EQ(read.m_klvdllPathName, std::string(c.library).empty() ? "?" : c.library);
        EXPECT_EQ(read.m_criterionFlags, 3);
        std::string rest;
        std::getline(in, rest);
        EXPECT_EQ(rest, " T_TOPOLOGY: 1") << "the reader stops at the record's end";
    }
    CUDBFieldTrainingSet read(&m_db);
    // A known key with a value that is no number is refused, and so is an unknown key.
    EXPECT_FALSE(read.ReadTextLine(" T_EPOCHS: many"));
    EXPECT_FALSE(read.ReadTextLine(" T_WEIGHTFILE: a.pqw"));
}

TEST_F(FieldTrainingTables, UpdatesAreTakenInInsertionOrder)
{
    CUDBFieldUpdatesTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    {
        CUDBFieldUpdatesSet set(&m_db);
        set.Open();
        // The field ids are deliberately not in rising order. Sorted by field, the result would be
        // 10, 20, 30 and the check at the end would fail.
        for (int field : {30, 10, 20}) {
            set.AddNew();
            set.m_fieldID = field;
            set.m_action = 1;
            set.m_priorityUpdate = 0x400000;
            set.Update();
        }
    }
    std::vector<int> order;
    // Each pass opens a new set sorted by the index, takes its first row and deletes it. The
    // deletion is what ends the loop: without it the same row would come first each time and the
    // set would never be empty.
    for (;;) {
        CUDBFieldUpdatesSet set(&m_db);
        set.SetSortOrder(CUDBFieldUpdatesTable::kIndex);
        set.Open();
        if (set.IsEOF())
            break;
        order.push_back(set.m_fieldID);
        EXPECT_EQ(set.m_priorityUpdate, 0x400000u);
        set.Delete();
    }
    EXPECT_EQ(order, (std::vector<int>{30, 10, 20}));

    CUDBFieldProgressTable progress(&m_db, 17, "_L");
    ASSERT_TRUE(progress.OpenOrCreate(true, 0));
    CUDBFieldProgressSet rows(&m_db, 17, "_L");
    rows.Open();
    rows.AddNew();
    // Only the index is assigned, and a negative one is accepted. The values left alone must read
    // back as kMissingValue, not as zero, so that progress not yet recorded differs from a result
    // of 0.
    rows.m_index = -1;
    rows.Update();
    CUDBFieldProgressSet read(&m_db, 17, "_L");
    read.Open(kDaoReadOnly);
    ASSERT_FALSE(read.IsEOF());
    EXPECT_EQ(read.m_index, -1);
    EXPECT_EQ(read.m_value1, foundation::kMissingValue);
    EXPECT_EQ(read.m_value3, foundation::kMissingValue);
    ExpectNoMessages();
}

} // namespace
