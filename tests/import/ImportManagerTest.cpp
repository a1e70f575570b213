// The import manager queues file imports and runs them on its worker thread.

#include "ImportFixture.h"

#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

namespace {

using importtest::PortfolioFixture;

class RecordingEventCodes : public import::ImportEventSink {
public:
    void FireImportEvent(int code, long, double) override { m_codes.push_back(code); }
    std::vector<int> m_codes;
};

class ImportManagerTest : public PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_previousSink = import::InstallImportEventSink(&m_events);
    }
    void TearDown() override
    {
        import::InstallImportEventSink(m_previousSink);
        PortfolioFixture::TearDown();
    }
    std::string closes(const std::string& ticker)
    {
        const long id = m_db.FindOrAddSeries(ticker, 0x20001, false);
        return id < 1 ? "<no series>"
                      : rows("SELECT [Close] FROM [Data Series:" + std::to_string(id) + "] ORDER BY [Date]");
    }

    RecordingEventCodes m_events;
    import::ImportEventSink* m_previousSink = nullptr;
};

TEST_F(ImportManagerTest, QueuedFilesRunOnTheWorkerAndFinish)
{
    CImportManager manager(nullptr, &m_db);
    ASSERT_TRUE(
        manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n01/03/2003,2\n")}, false, 0));
    // One lent connection serves both threads here (the program gives each thread its own).
    manager.WaitForWorker();
    ASSERT_TRUE(manager.ImportDataFromFile(0, {writeFile("bbb.txt", "Date,Close\n01/02/2003,3\n")}, false, 0))
        << ::testing::PrintToString(messages());
    manager.WaitForWorker();
    EXPECT_EQ(manager.QueueLength(), 0u);
    EXPECT_EQ(closes("AAA"), "1.0\n2.0\n") << ::testing::PrintToString(messages());
    EXPECT_EQ(closes("BBB"), "3.0\n");
    EXPECT_EQ(messages(foundation::kMessageInfo),
              (std::vector<std::string>{"aaa.txt - Import successful.", "bbb.txt - Import successful."}));
    ASSERT_FALSE(m_events.m_codes.empty());
    EXPECT_EQ(m_events.m_codes.back(), 0) << "clients learn that importing is over";
    EXPECT_TRUE(manager.Shutdown(0, false));
}

TEST_F(ImportManagerTest, RefusesWorkAfterShutdownAndBadFiles)
{
    CImportManager manager(nullptr, &m_db);
    int slept = 0;
    manager.SetSleeper([&](int) { ++slept; });
    EXPECT_FALSE(manager.ImportDataFromFile(0, {}, false, 0));
    EXPECT_FALSE(manager.ImportDataFromFile(0, {writeFile("notes.txt", "no dates here\njust words\n")}, false, 0));
    EXPECT_EQ(manager.QueueLength(), 0u);
    EXPECT_TRUE(manager.Shutdown(0, false));
    EXPECT_EQ(slept, 0) << "nothing running: no waiting";
    EXPECT_FALSE(manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n")}, false, 0));
    manager.ClearShutdown();
    EXPECT_TRUE(manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n")}, false, 0));
    manager.WaitForWorker();
    EXPECT_EQ(closes("AAA"), "1.0\n");
}

TEST_F(ImportManagerTest, LargeFileRequestIsSplitIntoParts)
{
    CImportRequest request(1, &m_db);
    request.InitializeTree();
    CImportDataTreeNode* top = request.CreateFileNode("/tmp/big.txt");
    constexpr int kNodes = 150;
    for (int i = 0; i < kNodes; ++i)
        request.CreateRequestNode(top, "T" + std::to_string(i), "", 0, 0, 0x20001, foundation::DateTime(0.0),
                                  foundation::DateTime(0.0), 0);
    ASSERT_TRUE(request.NeedsSplit());
    const auto part = request.SplitOff();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetTree()->CountCheckedById(kNodeRequest), 100);
    EXPECT_EQ(request.GetTree()->CountCheckedById(kNodeRequest), 50);
    EXPECT_EQ(part->GetTree()->GetFirstChild()->GetText(), "/tmp/big.txt");
    EXPECT_FALSE(request.NeedsSplit());
    request.SetState(kRequestFinished);
    part->SetState(kRequestFinished);
}

TEST_F(ImportManagerTest, ListMessagesComeInChunksOfTen)
{
    CImportRequest request(1, &m_db);
    std::string names;
    for (int i = 1; i <= 12; ++i)
        names += (i > 1 ? "," : "") + std::string("N") + std::to_string(i);
    request.AddListMessages("x - Cancelled import for: ", names, 12);
    const auto recorded = m_services.Messages();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].text, "x - Cancelled import for: N1,N2,N3,N4,N5,N6,N7,N8,N9,N10");
    EXPECT_EQ(recorded[0].flags, 0);
    EXPECT_EQ(recorded[1].text, "x - Cancelled import for: N11,N12");
    EXPECT_EQ(recorded[1].flags, 0x100);
}

} // namespace
