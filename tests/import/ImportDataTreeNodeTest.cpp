// Import tree nodes: series names with their symbol, dated files kept in order, and the warnings
// with their events, summary and import log.

#include "import/tree/ImportDataTreeNode.h"
#include "foundation/AppServices.h"
#include "import/ImportServices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using foundation::DateTime;

// Keeps the code and data id of each event in the order raised, so a test can compare the whole
// sequence with one vector; the third argument is dropped.
class RecordingEventsAndData : public import::ImportEventSink {
public:
    void FireImportEvent(int code, long dataId, double) override { events.emplace_back(code, dataId); }
    std::vector<std::pair<int, long>> events;
};

class ImportNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart. Tests in one process
        // share the folder name, so a log that outlived its test would add lines to the next one's
        // count.
        m_dir = std::filesystem::temp_directory_path() / ("orvanta_import_nodes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_app.SetWorkDirectory(m_dir.string());
        m_previousApp = foundation::InstallAppServices(&m_app);
        m_previousSink = import::InstallImportEventSink(&m_events);
    }
    // The services and the sink are installed by address and die with this fixture, so the earlier
    // ones must be back in place before it is destroyed.
    void TearDown() override
    {
        import::InstallImportEventSink(m_previousSink);
        foundation::InstallAppServices(m_previousApp);
        std::filesystem::remove_all(m_dir);
    }

    foundation::AppServices m_app;
    foundation::AppServices* m_previousApp = nullptr;
    RecordingEventsAndData m_events;
    import::ImportEventSink* m_previousSink = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(ImportNodes, WarningsRaiseEventsAndGoToTheSummaryAndTheLog)
{
    CImportDataTreeNode file(kNodeTop);
    file.SetText("/data/aapl.txt");
    auto* node = file.AddChild(std::make_unique<CImportDataTreeNode>(kNodeRequest));
    node->data().targetId = 12;
    node->AddWarning(DateTime(2004, 1, 1), CImportDataWarning::kZeroVolume);
    node->AddWarning(DateTime(2004, 1, 1), CImportDataWarning::kZeroPrice);
    ASSERT_EQ(node->GetWarnings().size(), 1u) << "a second warning on the newest date is dropped";
    EXPECT_EQ(m_events.events, (std::vector<std::pair<int, long>>{{12, 12}}));
    // Days 2 to 30 add 29 warnings to the one of day 1: 30 warnings, 30 events. The unknown kind
    // below is kept as the 31st, so the summary names two and counts 31 - 2 = 29 others.
    for (int day = 2; day <= 30; ++day)
        node->AddWarning(DateTime(2004, 1, day), CImportDataWarning::kZeroVolume);
    node->AddWarning(DateTime(2004, 2, 1, 9, 30), 99);
    EXPECT_EQ(node->GetWarnings().back().GetText(), "02/01/2004 09:30 (unknown warning)");
    EXPECT_EQ(m_events.events.size(), 30u) << "unknown kinds raise no event";

    EXPECT_EQ(node->GetWarningSummary(),
              "Imported data may contain errors: 01/01/2004 (zero volume), 01/02/2004 (zero volume), and 29 others. "
              "Double-click to view \"VQImport.log\".");
    EXPECT_TRUE(node->HasMessage());
    node->SetState(kStateFailed);
    EXPECT_FALSE(node->HasMessage()) << "a failed node shows its failure instead";

    // Both ends belong to the range: of the 31 warnings only January 10 and 11 stay.
    node->RemoveWarningsOutsideRange(DateTime(2004, 1, 10), DateTime(2004, 1, 11));
    ASSERT_EQ(node->GetWarnings().size(), 2u);
    // Two warnings written twice give four lines; a log started afresh by the second call would
    // hold two. Index 1 is the second warning of the first call, January 11.
    node->WriteWarningsToLog();
    node->WriteWarningsToLog();
    std::ifstream log(m_dir / "VQImport.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << "appended";
    EXPECT_NE(lines[1].find(" : /data/aapl.txt : Imported data may contain an error on 01/11/2004 (zero volume)."),
              std::string::npos)
        << lines[1];
}

TEST_F(ImportNodes, SeriesNamesCarryTheirSymbol)
{
    struct Case {
        const char* text;
        bool accepted;
        const char* label;
        const char* symbol;
    };
    // Each row starts from label "Old Name" and symbol "OLD". A bracketed symbol is stored in
    // upper case, a name without brackets changes the label alone, and a symbol with a comma is
    // refused with both parts left as they were.
    const Case cases[] = {
        {"Apple Inc [aapl]", true, "Apple Inc", "AAPL"},
        {"Renamed", true, "Renamed", "OLD"},
        {"Apple [A,B]", false, "Old Name", "OLD"},
    };
    for (const Case& c : cases) {
        CImportDataTreeNode node(kNodeRequest);
        node.SetName("Old Name [old]");
        EXPECT_EQ(node.SetName(c.text), c.accepted) << c.text;
        EXPECT_EQ(node.GetLabel(), c.label) << c.text;
        EXPECT_EQ(node.GetSymbol(), c.symbol) << c.text;
        EXPECT_EQ(node.GetDisplayText(), std::string(c.label) + " [" + c.symbol + "]");
    }
    CImportDataTreeNode column(kNodeColumn);
    EXPECT_TRUE(column.SetName("Close [x]"));
    EXPECT_EQ(column.GetLabel(), "Close [x]") << "only series split off a symbol";
}

// A request runs only with its dates, source, series and periodicity; the dates are checked
// first, and a node that failed already fails again without a new message.
TEST_F(ImportNodes, ValidationChecksDatesThenCompletenessThenOrder)
{
    struct Case {
        double start;
        double end;
        const char* symbol;
        long target;
        std::int32_t periodicity;
        const char* message; // empty: valid
    };
    const Case cases[] = {
        {40000, 40010, "IBM", 7, 0x20001, ""},
        {0, 40010, "", 0, 0, "Internal error. Request dates not set."},
        {40000, 0, "IBM", 7, 0x20001, "Internal error. Request dates not set."},
        {40000, 40010, "", 7, 0x20001, "Internal error. Request incomplete."},
        {40000, 40010, "IBM", 0, 0x20001, "Internal error. Request incomplete."},
        {40000, 40010, "IBM", 7, 0, "Internal error. Request incomplete."},
        {40010, 40000, "IBM", 7, 0x20001, "Internal error. Request dates out of order."},
    };
    for (const Case& c : cases) {
        CImportDataTreeNode node(kNodeRequest);
        node.SetSymbol(c.symbol);
        node.data().requestStart = DateTime(c.start);
        node.data().requestEnd = DateTime(c.end);
        node.data().targetId = c.target;
        node.data().periodicity = c.periodicity;
        // The expected message doubles as the expected result: an empty one means the request must
        // pass, and a passing request must leave the note empty.
        EXPECT_EQ(node.ValidateRequest(), std::string(c.message).empty()) << c.message;
        EXPECT_EQ(node.GetNote(), c.message);
    }
    // These nodes have no dates, so the ordinary checks would replace the note with the one about
    // dates not set. That "earlier" survives shows the state is looked at before them.
    for (const int state : {kStateFailed, kStateNoNewData}) {
        CImportDataTreeNode node(kNodeRequest);
        node.SetState(state);
        node.SetNote("earlier");
        EXPECT_FALSE(node.ValidateRequest());
        EXPECT_EQ(node.GetNote(), "earlier");
    }
}

TEST_F(ImportNodes, TheTreeKeepsDatedFilesInOrderAndOwnsItsChildren)
{
    CImportDataTreeNode root(kNodeRoot);
    // The days are added out of order. Sorting by date gives 3, 7, 10, while sorting the labels as
    // text would give 10, 3, 7, so the check below tells the two apart.
    for (int day : {10, 3, 7}) {
        auto file = std::make_unique<CImportDataTreeNode>(kNodeTop);
        file->data().kind = kSourceKindEndOfDayFile;
        file->data().fileDate = DateTime(2004, 1, day);
        file->SetName(std::to_string(day));
        root.AddChild(std::move(file));
    }
    std::vector<std::string> order;
    for (CImportDataTreeNode* n = root.GetFirstChild(); n; n = n->GetNextSibling())
        order.push_back(n->GetLabel());
    EXPECT_EQ(order, (std::vector<std::string>{"3", "7", "10"}));
    EXPECT_EQ(root.GetChild(2)->GetLabel(), "10");
    // Valid positions are 0 to 2; one past the end throws instead of giving a null pointer.
    EXPECT_THROW(root.GetChild(3), std::out_of_range);

    CImportDataTreeNode* middle = root.GetChild(1);
    middle->AddImportDataNode("Close", 30, true);
    // Removal hands ownership back, so "middle" stays valid for as long as "taken" lives. Dropping
    // the returned pointer would destroy the node and its child.
    std::unique_ptr<CImportDataTreeNode> taken = root.RemoveChild(middle);
    ASSERT_EQ(taken.get(), middle);
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(taken->GetParent(), nullptr);
    EXPECT_EQ(taken->GetChildCount(), 1) << "a removed node keeps its own children";
    EXPECT_EQ(root.RemoveChild(taken.get()), nullptr) << "not a child any more";
}

} // namespace
