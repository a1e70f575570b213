// Downloads through the import manager from a fake data source: requests, delivered bars, result
// codes, source messages and the notices of a download with gaps.

#include "FakeDataSource.h"
#include "ImportFixture.h"
#include "database/common/DataSourceTypes.h"

#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <map>

namespace {

using foundation::DateTime;
using importtest::FakeFactory;
using importtest::FakeSource;
using importtest::PortfolioFixture;

constexpr long kESignal = 3;

class ImportDownloadTest : public PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_manager = std::make_unique<CImportManager>(nullptr, &m_db);
        m_manager->SetDataSourceFactory(&m_factory);
    }
    void TearDown() override
    {
        // The manager works on the fixture's database, so it has to be gone before the base class
        // closes it.
        m_manager.reset();
        PortfolioFixture::TearDown();
    }
    // Queues a download and waits for the worker, so a test can read the requests sent without a
    // race. The result tells only whether the call accepted the import; bars come later, through
    // Deliver.
    bool download(long source, const std::vector<std::string>& symbols, DateTime start, DateTime end)
    {
        const bool queued = m_manager->ImportFromDataSource(1, source, symbols, 0x20001, start, end);
        m_manager->WaitForWorker();
        return queued;
    }
    CImportRequest* active()
    {
        CImportRequest* request = m_manager->GetActiveRequest();
        // Takes one use off the request again, so the pointer returned is merely borrowed: it must
        // not be used once the manager has removed the request from its queue.
        if (request)
            --request->UseCount();
        return request;
    }
    std::string closes(const std::string& ticker)
    {
        // An id below 1 gives a fixed text, so a missing series shows as a plain difference rather
        // than as a failing query. Dates are rounded to whole day numbers: January 2, 2003 is
        // 37623, printed as 37623.0.
        const long id = m_db.FindOrAddSeries(ticker, 0x20001, false);
        return id < 1 ? "<no series>"
                      : rows("SELECT round([Date]), [Close] FROM [Data Series:" + std::to_string(id) +
                             "] ORDER BY [Date]");
    }

    FakeFactory m_factory;
    std::unique_ptr<CImportManager> m_manager;
};

TEST_F(ImportDownloadTest, DeliveredBarsCreateTheSeriesAndFinishTheRequest)
{
    ASSERT_TRUE(download(kSourceHistoryServer, {"MSFT"}, DateTime(2003, 1, 2), DateTime(2003, 1, 3)));
    FakeSource* source = m_factory.m_made[kSourceHistoryServer];
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->m_requests.size(), 1u);
    const CHistoryRequestArgs& sent = source->m_requests[0];
    EXPECT_EQ(sent.ticker, "MSFT");
    EXPECT_LT(sent.dataId, 0) << "a placeholder for a series still to be created";
    EXPECT_EQ(sent.periodicityKind, 0);
    EXPECT_EQ(m_manager->QueueLength(), 1u) << "the request waits for its bars";

    // Bars find their request by the negative placeholder it was sent with. Delivery also creates
    // the series, under an id of its own, which is why closes looks it up by ticker.
    source->Deliver(sent.dataId, {{DateTime(2003, 1, 2), 10}, {DateTime(2003, 1, 3), 11}});
    EXPECT_EQ(closes("MSFT"), "37623.0|10.0\n37624.0|11.0\n");
    EXPECT_EQ(m_manager->QueueLength(), 0u) << "the settled request is finished and removed";
    const auto info = messages(foundation::kMessageInfo);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), "Yahoo Finance - Import successful.") << ::testing::PrintToString(info);
}

TEST_F(ImportDownloadTest, LateFirstBarGivesTheOnlyAvailableNotice)
{
    m_services.dateFormat = "%d.%m.%Y"; // the user's own date format names the dates
    ASSERT_TRUE(download(kSourceHistoryServer, {"MSFT"}, DateTime(2003, 1, 1), DateTime(2003, 1, 10)));
    FakeSource* source = m_factory.m_made[kSourceHistoryServer];
    CImportRequest* request = active();
    ASSERT_NE(request, nullptr);
    const CImportDataTreeNode* node = request->GetTree()->GetFirstChild()->GetFirstChild();
    const long placeholder = source->m_requests.at(0).dataId;
    // First bar 9 days after the requested start; last bar on the requested end.
    source->Deliver(placeholder, {{DateTime(2003, 1, 10), 10}});
    (void)node;
    bool found = false;
    for (const auto& m : m_services.Messages())
        found = found || m.text == "Data was only available from 10.01.2003.";
    EXPECT_TRUE(found) << ::testing::PrintToString(messages());
}

TEST_F(ImportDownloadTest, ResultCodesSettleNodesAsTheirOutcomeSays)
{
    // eSignal: two accepted requests, then a wrong password: the third node only carries it.
    m_factory.m_codes = {0, 0, -7};
    // The codes answer the requests in order: AAA and BBB are accepted, CCC gets -7. The first two
    // still wait for bars, so the request stays active and the top node does not fail with its
    // third child.
    ASSERT_TRUE(download(kESignal, {"AAA", "BBB", "CCC"}, DateTime(2003, 1, 1), DateTime(2003, 1, 10)));
    CImportRequest* request = active();
    ASSERT_NE(request, nullptr);
    const CImportDataTreeNode* top = request->GetTree()->GetFirstChild();
    EXPECT_EQ(top->GetChild(2)->GetState(), kStateFailed);
    EXPECT_EQ(top->GetChild(2)->GetNote(),
              "Could not request historical data. eSignal indicated username or password is incorrect.");
    EXPECT_NE(top->GetState(), kStateFailed);
}

TEST_F(ImportDownloadTest, ARefusedBarIsANoteAndTheOtherBarsAreStored)
{
    ASSERT_TRUE(download(kSourceHistoryServer, {"MSFT"}, DateTime(2003, 1, 2), DateTime(2003, 1, 3)));
    FakeSource* source = m_factory.m_made[kSourceHistoryServer];
    const long placeholder = source->m_requests.at(0).dataId;
    // The source left out a bar no market can send and says so before it hands over the rest.
    m_manager->OnDataSourceMessage(kSourceHistoryServer, -10046, placeholder, "MSFT", "A bar of MSFT was refused.");
    source->Deliver(placeholder, {{DateTime(2003, 1, 2), 10}, {DateTime(2003, 1, 3), 11}});
    // Both bars are stored and the queue empties, so the refusal neither failed the node nor left
    // the request waiting for the missing bar.
    EXPECT_EQ(closes("MSFT"), "37623.0|10.0\n37624.0|11.0\n");
    EXPECT_EQ(m_manager->QueueLength(), 0u);
}

TEST_F(ImportDownloadTest, NoDataForOneDayNamesThatDay)
{
    // With this code no bars will follow, so the request is settled within the download and the
    // queue is empty without a Deliver. As start and end are the same day, the notice names a
    // single date.
    m_factory.m_codes = {-15006};
    download(kSourceHistoryServer, {"MSFT"}, DateTime(2003, 1, 2), DateTime(2003, 1, 2));
    EXPECT_EQ(m_manager->QueueLength(), 0u);
    bool found = false;
    for (const auto& m : m_services.Messages())
        found = found || m.text.find("No data was available for 01/02/2003.") != std::string::npos;
    EXPECT_TRUE(found) << ::testing::PrintToString(messages());
}

// The history server is an address the user gives: its failures name that server, not a vendor.
TEST_F(ImportDownloadTest, AFailedDownloadNamesTheUsersHistoryServer)
{
    m_factory.m_server = "https://quotes.example.net/";
    m_factory.m_codes = {-15002};
    download(kSourceHistoryServer, {"MSFT"}, DateTime(2003, 1, 2), DateTime(2003, 1, 3));
    // Both flags are needed: one message could name the user's server while another still blamed
    // the vendor.
    bool named = false, vendor = false;
    for (const auto& m : m_services.Messages()) {
        named = named ||
                m.text.find("Unable to access the history server https://quotes.example.net/.") != std::string::npos;
        vendor = vendor || m.text.find("Yahoo website") != std::string::npos;
    }
    EXPECT_TRUE(named) << ::testing::PrintToString(messages());
    EXPECT_FALSE(vendor) << ::testing::PrintToString(messages());
}

TEST_F(ImportDownloadTest, GeneralMessageCancelsOnlyTheReportingSourcesRequest)
{
    constexpr foundation::TaskHandle kImportTask = 7;
    // AddTask answers with this handle, so it must be set before the download; the request's task
    // is then 7, and the stop asked for at the end can be matched to it.
    m_services.taskHandle = kImportTask;
    ASSERT_TRUE(download(kSourceHistoryServer, {"MSFT"}, DateTime(2003, 1, 2), DateTime(2003, 1, 3)));
    // A second source is created without a request of its own, so its message comes from a known
    // source that has nothing queued.
    ASSERT_NE(m_manager->GetDataSource(kESignal, true, nullptr, true), nullptr);
    m_manager->OnDataSourceMessage(kESignal, -10013, 0, "", "");
    EXPECT_EQ(m_manager->QueueLength(), 1u) << "another source's message leaves the download alone";
    EXPECT_TRUE(m_services.restarted.empty());
    // A message that came without text is given a standard sentence with its code.
    EXPECT_EQ(messages(foundation::kMessageError).back(),
              "The data server has reported a problem. (error code = -10013)");
    m_manager->OnDataSourceMessage(kSourceHistoryServer, -10013, 0, "", "Connection lost.");
    EXPECT_EQ(m_manager->QueueLength(), 0u) << "the reporting source's request is cancelled and removed";
    EXPECT_EQ(m_services.restarted, std::vector<foundation::TaskHandle>{kImportTask})
        << "the task manager is asked to stop the request's task";
}

TEST_F(ImportDownloadTest, FailedInitialisationCancelsTheRequestWithItsMessage)
{
    m_factory.m_initialiseCode = -10003;
    // The import is still accepted: the failure is told by a message, not by the result. The queue
    // is read without waiting for the worker, so the cancelling has to be complete when the call
    // returns.
    EXPECT_TRUE(m_manager->ImportFromDataSource(1, kSourceHistoryServer, {"MSFT"}, 0x20001, DateTime(2003, 1, 2),
                                                DateTime(2003, 1, 3)));
    EXPECT_EQ(m_manager->QueueLength(), 0u);
    EXPECT_EQ(messages(foundation::kMessageError),
              std::vector<std::string>{"Data source could not be initialized with the current settings."});
    // No source with id 10 was created, so there is nothing to release; the history source exists
    // even though its initialisation failed.
    EXPECT_FALSE(m_manager->ReleaseDataSource(10));
    EXPECT_TRUE(m_manager->ReleaseDataSource(kSourceHistoryServer));
}

} // namespace
