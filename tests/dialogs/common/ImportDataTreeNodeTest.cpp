// Import request nodes: names, ranges, warnings and their summary and log, the request checks, the
// MetaStock folder handling and what a node cleans up; and how the check tree shows a request.

#include "dialogs/common/checktree/ImportDataTreeNode.h"
#include "ScriptedDialogs.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using foundation::DateTime;

// Stands in for the services behind an import node and records what the node asks for. A test sets
// the table name that counts as in use and the MetaStock library to hand out.
class RecordingNodeServices : public dialogs::ImportNodeServices {
public:
    // The event code comes first in the pair and the series id second; the date is dropped.
    void QueueImportEvent(int code, long seriesId, const DateTime&) override { events.push_back({code, seriesId}); }
    bool IsImportTableInUse(const std::string& name) const override { return name == inUse; }
    void DeleteImportTable(const std::string& name) override { deleted.push_back(name); }
    dialogs::MetaStockLibrary* MetaStock() override { return library; }

    std::vector<std::pair<int, long>> events;
    std::string inUse;
    std::vector<std::string> deleted;
    dialogs::MetaStockLibrary* library = nullptr;
};

class FakeMetaStock : public dialogs::MetaStockLibrary {
public:
    bool Initialise() override { return initialises; }
    int Open(const std::string& folder, unsigned char& handle, int) override
    {
        opened = folder;
        // A successful open, code 0, always hands out handle 9, so tests can look for that number
        // among the closed ones.
        handle = openCode == 0 ? 9 : 0;
        return openCode;
    }
    std::string ErrorText(int) override { return "Bad folder"; }
    int DescribeFolder(unsigned char, FolderInfo& info) override
    {
        // Ones at these three offsets make the node accept the folder. The call returns 0 in both
        // cases, so a bad folder is told by its contents and not by a failed call.
        if (good)
            for (std::size_t offset : {4u, 12u, 20u})
                info[offset] = 1;
        return 0;
    }
    void Close(unsigned char handle) override { closed.push_back(handle); }

    bool initialises = true;
    int openCode = 0;
    bool good = true;
    std::string opened;
    std::vector<int> closed;
};

// The fixture installs recording node services and application services whose work directory is a
// folder of its own, where the log and the import copies are written.
class ImportNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = dialogs::InstallImportNodeServices(&m_services);
        std::random_device rd;
        // The random suffix keeps test runs going on at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("orvanta-import-nodes-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        // The path is given with its trailing slash, and it is set before the services are
        // installed.
        m_app.SetWorkDirectory(m_dir.string() + "/");
        m_previousApp = foundation::InstallAppServices(&m_app);
    }
    void TearDown() override
    {
        // Both sets of services are members of the fixture, so the previous ones must be back in
        // place before it is destroyed. The folder is removed last.
        foundation::InstallAppServices(m_previousApp);
        dialogs::InstallImportNodeServices(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    RecordingNodeServices m_services;
    dialogs::ImportNodeServices* m_previous = nullptr;
    foundation::AppServices m_app;
    foundation::AppServices* m_previousApp = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(ImportNodes, RangesAlignToWeeksAndMonths)
{
    struct Case {
        foundation::PeriodicityCode period;
        DateTime start, end, alignedStart, alignedEnd;
    };
    // Weeks run from Sunday to Saturday: Wednesday 17 March 2004 moves back to the 14th and
    // Tuesday the 23rd forward to the 27th. Months widen to their first and last day, with a row
    // ending in December to cover the turn of the year. Daily ranges stay as they are.
    const Case cases[] = {
        {foundation::kPeriodWeekly, DateTime(2004, 3, 17), DateTime(2004, 3, 23), DateTime(2004, 3, 14),
         DateTime(2004, 3, 27)},
        {foundation::kPeriodMonthly, DateTime(2004, 3, 15), DateTime(2004, 5, 10), DateTime(2004, 3, 1),
         DateTime(2004, 5, 31)},
        {foundation::kPeriodMonthly, DateTime(2004, 11, 2), DateTime(2004, 12, 3), DateTime(2004, 11, 1),
         DateTime(2004, 12, 31)},
        {foundation::kPeriodDaily, DateTime(2004, 3, 17), DateTime(2004, 3, 23), DateTime(2004, 3, 17),
         DateTime(2004, 3, 23)},
    };
    for (const Case& c : cases) {
        CImportDataTreeNode node(CImportDataTreeNode::kSeries);
        node.m_periodicity = c.period;
        node.m_startDate = c.start;
        node.m_endDate = c.end;
        node.AlignRangeToPeriod();
        EXPECT_EQ(node.m_startDate, c.alignedStart) << c.period;
        EXPECT_EQ(node.m_endDate, c.alignedEnd) << c.period;
    }

    struct Kind {
        foundation::PeriodicityCode period;
        int kind;
        int seconds;
    };
    // The code 0x1003C, which the tree test below treats as intraday, is the one row with a bar
    // length of 3600 seconds. The others give 1, and that includes an unset code of 0.
    for (const Kind& k : {Kind{0x20001, 0, 1}, Kind{0x2000A, 0, 1}, Kind{0x20007, 1, 1}, Kind{0x2001E, 2, 1},
                          Kind{0x1003C, 3, 3600}, Kind{0, 0, 1}}) {
        CImportDataTreeNode node(CImportDataTreeNode::kSeries);
        node.m_periodicity = k.period;
        EXPECT_EQ(node.GetPeriodicityKind(), k.kind) << k.period;
        EXPECT_EQ(node.GetBarSeconds(), k.seconds) << k.period;
    }
}

TEST_F(ImportNodes, WarningsTheirSummaryAndTheLog)
{
    CImportDataTreeNode node(CImportDataTreeNode::kSeries);
    node.m_seriesId = 12;
    node.m_sourceName = "/data/aapl.txt";
    node.AddWarning(DateTime(2004, 1, 1), CImportDataWarning::kZeroVolume);
    // The second warning has another kind but the same date, so the date alone decides whether it
    // is dropped.
    node.AddWarning(DateTime(2004, 1, 1), CImportDataWarning::kZeroPrice);
    ASSERT_EQ(node.Warnings().size(), 1u) << "a second warning on the newest date is dropped";
    // The two twelves are different things: the first is the event code for this warning and the
    // second the series id set above.
    EXPECT_EQ(m_services.events, (std::vector<std::pair<int, long>>{{12, 12}}));
    for (int day = 2; day <= 30; ++day)
        node.AddWarning(DateTime(2004, 1, day), CImportDataWarning::kZeroVolume);
    // An unknown kind is still kept and described, but raises no event. Its time of day is printed
    // as well, whereas the warnings at midnight show their date alone.
    node.AddWarning(DateTime(2004, 2, 1, 9, 30), 99);
    EXPECT_EQ(node.Warnings().back().GetText(), "02/01/2004 9:30:00 AM (unknown warning)");
    // One event for 1 January and 29 for the days from 2 to 30.
    EXPECT_EQ(m_services.events.size(), 30u) << "unknown kinds raise no event";

    // There are now 31 warnings: 30 in January and one in February. The summary names the first
    // two and counts the other 29.
    EXPECT_EQ(node.GetWarningSummary(),
              "Imported data may contain errors: 01/01/2004 (zero volume), 01/02/2004 (zero volume), and 29 others. "
              "Double-click to view \"VQImport.log\".");
    EXPECT_TRUE(node.HasMessage());

    // Both ends of the range are kept, which leaves the warnings of the 10th and the 11th.
    node.RemoveWarningsOutsideRange(DateTime(2004, 1, 10), DateTime(2004, 1, 11));
    ASSERT_EQ(node.Warnings().size(), 2u);
    // Two warnings written twice must give four lines, which shows that a second write adds to the
    // log and does not replace it.
    node.WriteWarningsToLog();
    node.WriteWarningsToLog();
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
        const char* name;
        const char* key;
    };
    // A symbol in brackets is split off and stored in upper case. Without brackets the old symbol
    // stays. A comma in the symbol refuses the whole text, and then neither name nor key may
    // change.
    const Case cases[] = {
        {"Apple Inc [aapl]", true, "Apple Inc", "AAPL"},
        {"Renamed", true, "Renamed", "OLD"},
        {"Apple [A,B]", false, "Old Name", "OLD"},
        {"Apple[aapl]", true, "Appl", "AAPL"},
    };
    for (const Case& c : cases) {
        CImportDataTreeNode node(CImportDataTreeNode::kSeries);
        node.m_name = "Old Name";
        node.m_keyText = "OLD";
        EXPECT_EQ(node.SetName(c.text), c.accepted) << c.text;
        EXPECT_EQ(node.m_name, c.name) << c.text;
        EXPECT_EQ(node.m_keyText, c.key) << c.text;
    }
    CImportDataTreeNode series(CImportDataTreeNode::kSeries);
    series.m_name = "Apple";
    series.m_keyText = "AAPL";
    // The shown text joins name and symbol in the same form that SetName takes apart.
    EXPECT_EQ(series.GetDisplayText(), "Apple [AAPL]");
    EXPECT_TRUE(series.StaysCollapsed());
}

TEST_F(ImportNodes, RequestChecksFailWithTheirReasons)
{
    CImportDataTreeNode empty(CImportDataTreeNode::kSeries);
    empty.m_periodicity = 0;
    EXPECT_FALSE(empty.ValidateRequest());
    EXPECT_EQ(empty.m_message, "Internal error. Request dates not set.");
    EXPECT_EQ(empty.m_state, kCheckFailed);
    // The failed state is remembered, so a node that has failed needs its state set again before
    // it can pass.
    EXPECT_FALSE(empty.ValidateRequest()) << "a failed request fails again";

    // The dates are in the wrong order here too, but the missing source and series are what is
    // reported, so completeness is checked before order.
    CImportDataTreeNode request(CImportDataTreeNode::kSeries);
    request.m_startDate = DateTime(2004, 5, 1);
    request.m_endDate = DateTime(2004, 4, 1);
    EXPECT_FALSE(request.ValidateRequest());
    EXPECT_EQ(request.m_message, "Internal error. Request incomplete.");

    // The same reversed dates with the source and series filled in now get as far as the order
    // check.
    CImportDataTreeNode reversed(CImportDataTreeNode::kSeries);
    reversed.m_startDate = DateTime(2004, 5, 1);
    reversed.m_endDate = DateTime(2004, 4, 1);
    reversed.m_sourceName = "AAPL";
    reversed.m_seriesId = 3;
    EXPECT_FALSE(reversed.ValidateRequest());
    EXPECT_EQ(reversed.m_message, "Internal error. Request dates out of order.");
    reversed.m_endDate = DateTime(2004, 6, 1);
    // Correcting the date is not enough, as the earlier failure left the node in the failed state.
    reversed.m_state = kCheckChecked;
    EXPECT_TRUE(reversed.ValidateRequest());
}

TEST_F(ImportNodes, TheTreeKeepsDatedFilesInOrderAndAnswersAboutItsRequests)
{
    CImportDataTreeNode root(CImportDataTreeNode::kRequestRoot);
    // Added as 10, 3 and 7 to show that the tree orders dated files by date and not by arrival.
    // The kind and date are filled in before AddChild, since the place is found from them.
    for (int day : {10, 3, 7}) {
        auto* file = new CImportDataTreeNode(CImportDataTreeNode::kSource);
        file->m_sourceKind = CImportDataTreeNode::kSourceDatedFile;
        file->m_fileDate = DateTime(2004, 1, day);
        file->m_name = std::to_string(day);
        root.AddChild(file);
    }
    std::vector<std::string> order;
    for (CCheckTreeNode* n = root.m_firstChild; n; n = n->m_next)
        order.push_back(n->m_name);
    EXPECT_EQ(order, (std::vector<std::string>{"3", "7", "10"}));
    EXPECT_TRUE(root.HasChildOfSourceKind2Or3());
    EXPECT_FALSE(root.HasMixedSources());

    auto* source = static_cast<CImportDataTreeNode*>(root.m_firstChild);
    auto* series = new CImportDataTreeNode(CImportDataTreeNode::kSeries);
    series->m_seriesId = 44;
    // A checked request is still waiting. Once it is under way it counts as done for
    // AreAllRequestsDone, although the import itself need not have finished.
    series->m_state = kCheckChecked;
    series->m_periodicity = 0x1003C;
    source->AddChild(series);
    EXPECT_EQ(root.FindRequestById(44), series);
    EXPECT_FALSE(root.AreAllRequestsDone());
    EXPECT_TRUE(root.HasIntradayRequest());
    series->m_state = kCheckUnderWay;
    EXPECT_TRUE(root.AreAllRequestsDone());

    // Date and text columns get a fixed state that does not offer a choice, each its own. For
    // value columns the last argument decides between checked and unchecked.
    EXPECT_EQ(series->AddImportDataNode("Date", CImportDataTreeNode::kColumnDate, true)->m_state, kCheckFixed);
    EXPECT_EQ(series->AddImportDataNode("Ticker", CImportDataTreeNode::kColumnText, true)->m_state, kCheckFixedText);
    EXPECT_EQ(series->AddImportDataNode("Close", CImportDataTreeNode::kColumnValue, true)->m_state, kCheckChecked);
    EXPECT_EQ(series->AddImportDataNode("Open", CImportDataTreeNode::kColumnValue, false)->m_state, kCheckUnchecked);
}

TEST_F(ImportNodes, MetaStockFoldersOpenOnlyInAGoodState)
{
    FakeMetaStock library;
    m_services.library = &library;
    // Held by pointer so that the test can destroy the node midway and see whether the folder is
    // closed.
    auto node = std::make_unique<CImportDataTreeNode>(CImportDataTreeNode::kSource);
    node->m_keyText = "/data/ms/MASTER";
    EXPECT_FALSE(node->OpenMetaStockDirectory()) << "only MetaStock sources";
    node->m_sourceKind = CImportDataTreeNode::kSourceMetaStock;

    library.openCode = 7;
    EXPECT_FALSE(node->OpenMetaStockDirectory());
    // The key names a file inside the folder; the file name is cut off and the slash kept before
    // the library is called.
    EXPECT_EQ(library.opened, "/data/ms/");
    EXPECT_EQ(node->m_message, "MetaStock directory could not be opened.  Reason: Bad folder");

    library.openCode = 0;
    library.good = false;
    EXPECT_FALSE(node->OpenMetaStockDirectory());
    EXPECT_EQ(node->m_message, "MetaStock directory in a bad state.");
    // A folder that opens but is in a bad state is closed again at once. There is a single entry,
    // so the failed open before it closed nothing.
    EXPECT_EQ(library.closed, std::vector<int>{9});

    library.good = true;
    EXPECT_TRUE(node->OpenMetaStockDirectory());
    // After a good open the node keeps the handle, and its destructor gives it back.
    EXPECT_EQ(node->m_metaStockHandle, 9);
    node.reset();
    EXPECT_EQ(library.closed, (std::vector<int>{9, 9})) << "the node closes its folder";

    // Initialising comes before opening, so this node fails with its own message although it has
    // no folder path.
    library.initialises = false;
    CImportDataTreeNode other(CImportDataTreeNode::kSource);
    other.m_sourceKind = CImportDataTreeNode::kSourceMetaStock;
    EXPECT_FALSE(other.OpenMetaStockDirectory());
    EXPECT_EQ(other.m_message, "Internal Error. MetaStock file support could not be initialized.");
}

TEST_F(ImportNodes, ANodeRemovesItsTemporaryTableAndCopy)
{
    // The extra dot is deliberate: the name of the copy is cut at the first dot, so my data.v2.txt
    // becomes _Import_my data.asc.
    const std::filesystem::path original = m_dir / "my data.v2.txt";
    std::ofstream(original) << "x";
    {
        CImportDataTreeNode node(CImportDataTreeNode::kSource);
        node.m_sourceKind = CImportDataTreeNode::kSourceTextFile;
        node.m_keyText = original.string();
        // The call moves the original path to m_sourceName and points m_keyText at a copy in the
        // work directory. From then on the two must not be mixed up, since the destructor deletes
        // the copy.
        node.MakeImportFileName();
        EXPECT_EQ(node.m_sourceName, original.string());
        EXPECT_EQ(node.m_keyText, (m_dir / "_Import_my data.asc").string());
        // The test writes the copy itself so that the destructor has a file to remove at the end
        // of the block.
        std::ofstream(node.m_keyText) << "copy";
        node.m_importTableName = "Import 1";
    }
    EXPECT_EQ(m_services.deleted, std::vector<std::string>{"Import 1"});
    EXPECT_FALSE(std::filesystem::exists(m_dir / "_Import_my data.asc"));
    // Cleaning up must not touch the user's own file.
    EXPECT_TRUE(std::filesystem::exists(original));

    // The table name is now reported as in use, so the destructor must leave that table alone and
    // the list of deletions stays at one.
    m_services.inUse = "Import 2";
    {
        CImportDataTreeNode node(CImportDataTreeNode::kSource);
        node.m_importTableName = "Import 2";
    }
    EXPECT_EQ(m_services.deleted.size(), 1u) << "a name another request uses stays";
}

TEST_F(ImportNodes, TheCheckTreeShowsARequest)
{
    // The dialog is given a pointer to this tree, so the root is declared first and outlives it.
    CImportDataTreeNode root(CImportDataTreeNode::kRequestRoot);
    auto* metaStock = new CImportDataTreeNode(CImportDataTreeNode::kSource);
    metaStock->m_sourceKind = CImportDataTreeNode::kSourceMetaStock;
    metaStock->m_state = kCheckChecked;
    metaStock->m_name = "MetaStock";
    root.AddChild(metaStock);
    auto* series = new CImportDataTreeNode(CImportDataTreeNode::kSeries);
    series->m_name = "Apple";
    // The key holds two parts on separate lines, which the tree shows on one line as AAPL :
    // NASDAQ.
    series->m_keyText = "AAPL\nNASDAQ";
    series->m_state = kCheckChecked;
    metaStock->AddChild(series);
    CImportDataTreeNode* column = series->AddImportDataNode("Close~Adj", CImportDataTreeNode::kColumnValue, true);
    CImportDataTreeNode* ticker = series->AddImportDataNode("Ticker", CImportDataTreeNode::kColumnText, true);

    dialogs::test::ScriptedDialogs boxes;
    dialogs::CCheckTreeDialog dialog("Import", "Select", &root, dialogs::CheckTreeMenu::Import, boxes);
    dialog.show();
    using dialogs::CCheckTreeHandler;
    // The value column and the fixed text column get different icons, which follows from the
    // states AddImportDataNode gave them.
    EXPECT_EQ(CCheckTreeHandler::Icon(CCheckTreeHandler::ItemOf(column)), 9);
    EXPECT_EQ(CCheckTreeHandler::Icon(CCheckTreeHandler::ItemOf(ticker)), 11);
    // The tilde is how the name is stored; the tree shows a dot in its place.
    EXPECT_EQ(CCheckTreeHandler::ItemOf(column)->text(0), "Close.Adj");
    EXPECT_EQ(CCheckTreeHandler::ItemOf(series)->text(1), "AAPL : NASDAQ");
    EXPECT_FALSE(CCheckTreeHandler::ItemOf(series)->isExpanded()) << "series stay collapsed";
    // Accepting the dialog must leave the stored names alone: were the shown text written back,
    // the column would become Close.Adj.
    dialog.accept();
    EXPECT_EQ(column->m_name, "Close~Adj") << "the shown form does not become the name";
    EXPECT_EQ(series->m_name, "Apple");
}

} // namespace
