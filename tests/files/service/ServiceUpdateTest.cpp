// The solution service's update against a fake server: the plan, the downloads with their
// version line, the applied data and notes, a second update that finds nothing due, and a stop
// during a slow download.

#include "FakeServiceServer.h"
#include "ServiceFixture.h"

#include "database/portfolio/tables/UDBNotesTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "fieldmodel/FieldModelServices.h"

#include <chrono>
#include <sstream>

namespace servicetest {
namespace {

// This matches the V1 of the Version row in Definition(). The files served below end with it, and
// a data file that lacks it is refused with an error.
const std::string kTag = "VERSION: \"V1\"";

// The plan the service hands out. A row holds the kind of item, its path and its date, and the
// Version row holds the version that the files must carry. Paths use backslashes here but are
// requested with forward slashes, so the row Data\MSFT is served under the key "Data/MSFT".
std::string Definition()
{
    return "1\r\n"
           "CompleteData,Data\\MSFT,,12/16/2026,\r\n"
           "Notes,Notes\\MSFT,,12/16/2026 10:00:00,\r\n"
           "Notes,Notes\\bwgroup,,12/16/2026,\r\n"
           "Version,,,V1,\r\n";
}

// Three price rows, which the update test later counts in the series table as 3. Without the tag
// the text is the same but for its last line, so a refusal can only come from the missing version
// line.
std::string DataFile(bool withTag = true)
{
    std::string text = "Ticker,Date,Close,High,Low,Open,Volume\r\n"
                       "MSFT,12/14/2026,10.5,11,9.5,10,1000\r\n"
                       "MSFT,12/15/2026,11.5,12,10.5,11,2000\r\n"
                       "MSFT,12/16/2026,12.5,13,11.5,12,3000\r\n";
    return withTag ? text + kTag + "\r\n" : text;
}

// One note block, with its text between TEXT_START and TEXT_END. The line break before TEXT_END is
// not part of the note: "Buy signal" is stored as "Buy signal", a line break and "second line",
// with nothing after it.
std::string NotesFile(const std::string& text)
{
    return "DATETIME: 12/16/2026 9:30:00 AM\r\nTEXT_START\r\n" + text + "\r\nsecond line\r\nTEXT_END\r\n" + kTag +
           "\r\n";
}

// The service's files by path; the script answers every account request with success.
class ServiceFiles {
public:
    std::map<std::string, FakeServiceServer::Reply> files;

    // Expects a target that begins with the prefix, which is cut off by its length:
    // "/service/Data/MSFT" becomes "Data/MSFT", the key used in files.
    FakeServiceServer::Reply operator()(const std::string& target) const
    {
        const std::string prefix = "/service/";
        const std::string path = target.substr(prefix.size());
        // rfind from position 0 can match only at the start, so this is a prefix test. It comes
        // before the lookup because account requests carry a varying query and have no entry in
        // files.
        if (path.rfind("solutionservice.asp?", 0) == 0)
            return {200, {{"ReturnCode", "0"}, {"Password", "srv.pw"}}, "", false};
        const auto found = files.find(path);
        // A path the test did not list answers 404 with an empty body.
        return found == files.end() ? FakeServiceServer::Reply{404, {}, "", false} : found->second;
    }
};

class ServiceUpdateTest : public ServiceFixture {
protected:
    // Call this before Register() and before any engine is made, since it gives the host the
    // server's address. The files are taken by value, so a test must finish altering its map
    // first; later changes to it would not reach the server.
    void Serve(ServiceFiles files)
    {
        m_server = std::make_unique<FakeServiceServer>(files);
        m_host.m_baseUrl = m_server->BaseUrl();
    }
    static ServiceFiles StandardFiles()
    {
        ServiceFiles files;
        // The values of a reply are the status, the headers, the body and the slow flag.
        files.files["ss.def"] = {200, {}, Definition(), false};
        files.files["Data/MSFT"] = {200, {}, DataFile(), false};
        files.files["Notes/MSFT"] = {200, {}, NotesFile("Buy signal"), false};
        files.files["Notes/bwgroup"] = {200, {}, NotesFile("Market comment"), false};
        return files;
    }

    // Held by the fixture, so it outlives the engines, which are locals of the test bodies and may
    // still be downloading when a test ends early.
    std::unique_ptr<FakeServiceServer> m_server;
};

// Register() is left out on purpose. The refusal is silent: no request goes out and no message is
// added.
TEST_F(ServiceUpdateTest, UnregisteredAccountStartsNothing)
{
    Serve(StandardFiles());
    CServiceManager engine(m_host);
    EXPECT_FALSE(engine.StartUpdate());
    EXPECT_TRUE(m_server->Targets().empty());
    EXPECT_TRUE(m_services.Messages().empty());
}

TEST_F(ServiceUpdateTest, UpdateAppliesDataAndNotesThenFindsNothingDue)
{
    Serve(StandardFiles());
    Register();
    {
        CServiceManager engine(m_host);
        ASSERT_TRUE(engine.StartUpdate()) << ::testing::PrintToString(Messages(foundation::kMessageError));
        // StartUpdate() returns while the worker still runs, so the messages, the items and the
        // database may be judged only after this wait.
        engine.WaitForWorker();
        EXPECT_FALSE(engine.IsUpdateRunning());
        EXPECT_TRUE(engine.Items().empty());
    }
    EXPECT_TRUE(Messages(foundation::kMessageError).empty()) << ::testing::PrintToString(Messages(0));
    const auto infos = Messages(foundation::kMessageInfo);
    // Searched for rather than compared as a whole list, so other information messages do not fail
    // the test.
    EXPECT_NE(std::find(infos.begin(), infos.end(), "The update completed successfully."), infos.end())
        << ::testing::PrintToString(infos);

    // The series exists, belongs to "Active Solutions" and carries the service's flag and source.
    const long active = m_portfolio.GetServiceGroupId(1, false);
    ASSERT_NE(active, 0);
    // With false as the last argument this only looks the series up and answers 0 when there is
    // none, so the test cannot create the series it is checking for.
    const long series = m_portfolio.FindOrAddSeries("MSFT", 0x20001, false);
    ASSERT_NE(series, 0);
    CIDList members;
    m_portfolio.GetGroupSeriesIds(active, members, false);
    EXPECT_EQ(members, CIDList{series});
    // 268435456 is 0x10000000, a single bit, so the first column is 1 when the flag is set. Rows()
    // puts "|" between columns and ends each row with a line feed.
    EXPECT_EQ(Rows("SELECT (\"Flags\" & 268435456) <> 0, \"Data Source ID\" FROM \"Data\" WHERE \"Data ID\" = " +
                   std::to_string(series)),
              "1|1\n");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"" + CUDBSeriesTable::TableNameFor(series, 0) + "\""), "3\n");

    // The notes, kept; the service dates of data and notes.
    EXPECT_EQ(
        Rows("SELECT \"Data ID\" <> 0, \"Group ID\" <> 0, \"Flags\", \"Text\" FROM \"Notes\" ORDER BY \"Data ID\""),
        "0|1|1|Market comment\r\nsecond line\n1|0|1|Buy signal\r\nsecond line\n");
    // Type 1 is the data's date and type 3 a note's. The type 3 row without a series belongs to
    // the group's notes, and the Version row of the plan leaves no date.
    EXPECT_EQ(Rows("SELECT \"Type\", \"Data ID\" <> 0 FROM \"Service Dates\" ORDER BY \"Type\", \"Data ID\""),
              "1|1\n3|0\n3|1\n");

    // A second update finds everything current and starts no worker.
    m_services.ClearMessages();
    // A new engine on the same host, so the answer comes from the stored dates and not from
    // anything the first engine remembered.
    CServiceManager again(m_host);
    EXPECT_FALSE(again.StartUpdate());
    EXPECT_EQ(Messages(foundation::kMessageInfo),
              std::vector<std::string>{"The Solution Service is currently up-to-date."});
    const auto targets = m_server->Targets();
    // Counted over both updates: the first one verified the account once, and the second found
    // nothing due without verifying it again.
    EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                            [](const std::string& t) { return t.find("func=verifyuser") != std::string::npos; }),
              1);
}

TEST_F(ServiceUpdateTest, WithoutAKeyringThePasswordServesItsSessionAndItsLossNeverUnregisters)
{
    Serve(StandardFiles());
    // Must be set before Register(), which is where the password would be stored.
    m_host.m_noKeyring = true;
    // False tells only that the password was not stored; the account itself is registered, as the
    // later engine shows.
    EXPECT_FALSE(Register()) << "the keyring took nothing";
    EXPECT_TRUE(m_host.m_secret.empty());

    // A later start on the same desktop: the password is gone, the work is due.
    TestServiceHost later;
    // Only the databases, the profile, the address and the download folder are handed over. The
    // password that m_host still holds in memory stays behind, as it would when the program ends.
    later.portfolio = &m_portfolio;
    later.m_functions = &m_functions;
    later.m_profile = m_host.m_profile;
    later.m_baseUrl = m_host.m_baseUrl;
    later.m_downloadFolder = m_host.m_downloadFolder;
    {
        CServiceManager engine(later);
        EXPECT_TRUE(engine.Account().registered);
        EXPECT_FALSE(engine.StartUpdate());
        EXPECT_TRUE(engine.Account().registered) << "the program's own loss is no answer of the service";
    }
    const auto first = m_server->Targets();
    EXPECT_TRUE(std::none_of(first.begin(), first.end(), [](const std::string& t) {
        return t.find("func=verifyuser") != std::string::npos;
    })) << "no request with an empty password";
    // Comparing the whole list also proves that the loss is reported once and that no other error
    // follows from it.
    EXPECT_EQ(Messages(foundation::kMessageError), std::vector<std::string>{CServiceManager::kPasswordUnavailable});
    CServiceAccount stored;
    // Loaded afresh, so this checks what was stored and not just the copy inside the engine that
    // has ended.
    stored.Load(later);
    EXPECT_TRUE(stored.registered);

    // The session that registered keeps the password until it ends: its update verifies with it.
    m_services.ClearMessages();
    {
        // This is the first host again, whose session did the registering, and not the later one.
        CServiceManager engine(m_host);
        ASSERT_TRUE(engine.StartUpdate()) << ::testing::PrintToString(Messages(foundation::kMessageError));
        engine.WaitForWorker();
    }
    const auto asked = m_server->Targets();
    const auto verify = std::find_if(asked.begin(), asked.end(), [](const std::string& t) {
        return t.find("func=verifyuser") != std::string::npos;
    });
    ASSERT_NE(verify, asked.end());
    // The ampersands on both sides pin the whole value: an empty password or a longer one with the
    // same beginning would not match.
    EXPECT_NE(verify->find("&pw=pw.1&"), std::string::npos) << *verify;
    EXPECT_TRUE(Messages(foundation::kMessageError).empty()) << ::testing::PrintToString(Messages(0));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"Notes\""), "2\n");
}

TEST_F(ServiceUpdateTest, NotesWithLinesThatReadAsTheEndMarkerArriveWhole)
{
    // The notes as the notes table exports them: a line of a note may read "TEXT_END".
    const std::string note = "Buy\r\nTEXT_END\r\n~TEXT_END\r\nend";
    std::ostringstream exported;
    // The different days give the two notes a fixed order for the query below. The second note
    // also shows that reading went on correctly behind the first one's inner marker lines.
    const std::pair<int, std::string> notes[] = {{15, note}, {16, "later note"}};
    for (const auto& [day, text] : notes) {
        // No database is needed here: the set only holds one note's values while WriteText() puts
        // them out as a block.
        CUDBNotesSet block(nullptr);
        block.m_dateTime = foundation::DateTime(2026, 12, day, 9, 30, 0);
        block.m_text = text;
        block.WriteText(exported);
    }
    ServiceFiles files = StandardFiles();
    // The version line stands once, after the last block, because it belongs to the file and not
    // to a note.
    files.files["Notes/MSFT"].body = exported.str() + kTag + "\r\n";
    Serve(files);
    Register();
    {
        CServiceManager engine(m_host);
        ASSERT_TRUE(engine.StartUpdate());
        engine.WaitForWorker();
    }
    EXPECT_TRUE(Messages(foundation::kMessageError).empty()) << ::testing::PrintToString(Messages(0));
    // The condition on the series leaves out the group's note, which the standard files also
    // deliver. The plain marker line and the one with a leading tilde must both come back exactly
    // as written.
    EXPECT_EQ(Rows("SELECT \"Text\" FROM \"Notes\" WHERE \"Data ID\" <> 0 ORDER BY \"Date Time\""),
              note + "\nlater note\n");
}

// The field model reaches the fixture's databases, as the program's pool gives them to it.
class FixtureDatabases : public fieldmodel::DatabaseAccess {
public:
    // The members are initialized in the order of their declaration, so both references are bound
    // before the object installs itself and can be asked for a database.
    FixtureDatabases(CUDBDatabase& portfolio, CMDBDatabase& functions)
        : m_portfolio(portfolio), m_functions(functions), m_previous(fieldmodel::InstallDatabaseAccess(this))
    {
    }
    // Puts back whatever access was installed before, so objects of this class must end in the
    // reverse order of their making.
    ~FixtureDatabases() override { fieldmodel::InstallDatabaseAccess(m_previous); }
    // The name is ignored: any request gets the one portfolio of the fixture, lent and not handed
    // over.
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return &m_portfolio; }
    CMDBDatabase* AcquireFunctions(const std::string&) override { return &m_functions; }
    // Nothing to give back, since the fixture owns both databases and keeps them open.
    void Release(const std::string&, CKDBDatabase*) override {}

private:
    CUDBDatabase& m_portfolio;
    CMDBDatabase& m_functions;
    fieldmodel::DatabaseAccess* m_previous;
};

TEST_F(ServiceUpdateTest, ASolutionIsImportedAndAppliedToItsSeries)
{
    // Declared before the engine so that it is destroyed after it; the worker needs this access
    // while it imports the solution.
    FixtureDatabases databases(m_portfolio, m_functions);
    // A quantiset of two fields (the close and its two-bar highest value) for MSFT's data.
    const std::string solution = "Orvanta Solution File v.4\r\n"
                                 "S_NAME: Service Trend\r\n"
                                 "S_GROUP: Service Solutions\r\n"
                                 "S_GROUP_DESC: From the service\r\n"
                                 "S_SOURCE: MSFT\r\n"
                                 "S_DESC: Follows the close\r\n"
                                 "S_NOTES: \r\n"
                                 "S_NOTES_END\r\n"
                                 "S_INPUT: Close\r\n"
                                 "S_HEADER_END\r\n"
                                 "STYLE: Swing\r\n"
                                 " VQ_FLAGS: 32\r\n"
                                 " END OF STYLE\r\n"
                                 "\r\n"
                                 "FIELD: Close\r\n"
                                 " ORIGIN: 33\r\n"
                                 " TYPE: 30\r\n"
                                 " FORMAT: Price\r\n"
                                 "\r\n"
                                 " END OF FIELD\r\n"
                                 "\r\n"
                                 "FIELD: Fast\r\n"
                                 " ORIGIN: 50\r\n"
                                 " TYPE: 30\r\n"
                                 " FUNCTION: Highest\r\n"
                                 " FORMAT: Price\r\n"
                                 "\r\n"
                                 " INPUT: 1\r\n"
                                 " I_FIELD: Close\r\n"
                                 "\r\n"
                                 " INPUT: 2\r\n"
                                 " I_VALUE: 2\r\n"
                                 "\r\n"
                                 " END OF FIELD\r\n"
                                 "\r\n"
                                 "END OF SOLUTION\r\n" +
                                 kTag + "\r\n";
    // Built from nothing instead of from StandardFiles(), so the plan has no notes. It does carry
    // MSFT's data, which makes the series that the solution is applied to.
    ServiceFiles files;
    files.files["ss.def"] = {200,
                             {},
                             "1\r\nCompleteData,Data\\MSFT,,12/16/2026,\r\nSolution,Solutions\\MSFT,,12/16/2026,\r\n"
                             "Version,,,V1,\r\n",
                             false};
    files.files["Data/MSFT"] = {200, {}, DataFile(), false};
    files.files["Solutions/MSFT"] = {200, {}, solution, false};
    Serve(files);
    Register();
    {
        CServiceManager engine(m_host);
        ASSERT_TRUE(engine.StartUpdate()) << ::testing::PrintToString(Messages(foundation::kMessageError));
        engine.WaitForWorker();
    }
    EXPECT_TRUE(Messages(foundation::kMessageError).empty()) << ::testing::PrintToString(Messages(0));

    // The quantiset is in the function database; its field is on the series, marked as the
    // service's, computing the built-in function; the solution's service date is stored.
    const long series = m_portfolio.FindOrAddSeries("MSFT", 0x20001, false);
    ASSERT_NE(series, 0);
    // Asked through the function database's own connection, because the definitions are kept there
    // and not in the portfolio.
    auto definition = m_functions.Connection()->Prepare(
        "SELECT COUNT(*) FROM \"Function Defs\" WHERE \"Name In Selection\" = 'Service Trend'");
    ASSERT_TRUE(definition->Step());
    EXPECT_EQ(definition->ColumnDouble(0), 1.0);
    // The id is looked up by name so that the check below does not depend on a fixed number.
    auto highest = m_functions.Connection()->Prepare(
        "SELECT \"Function Def ID\" FROM \"Function Defs\" WHERE \"Name In Selection\" = 'Highest'");
    ASSERT_TRUE(highest->Step());
    // 16777216 is 0x1000000, again a single bit. The last comparison shows that the field points
    // at the built-in Highest and not at the imported quantiset.
    EXPECT_EQ(Rows("SELECT \"Name\", (\"Origin Flags\" & 16777216) <> 0, \"Function Def ID\" = " +
                   std::to_string(static_cast<long>(highest->ColumnDouble(0))) +
                   " FROM \"Fields\" WHERE \"Data ID\" = " + std::to_string(series) + " AND \"Name\" = 'Fast'"),
              "Fast|1|1\n");
    // Type 1 is the data and type 2 the solution; there is no type 3 because this plan has no
    // notes.
    EXPECT_EQ(Rows("SELECT \"Type\" FROM \"Service Dates\" WHERE \"Data ID\" = " + std::to_string(series) +
                   " ORDER BY \"Type\""),
              "1\n2\n");
}

TEST_F(ServiceUpdateTest, FileWithoutVersionLineFailsWithItsPath)
{
    ServiceFiles files = StandardFiles();
    files.files["Data/MSFT"].body = DataFile(false);
    Serve(files);
    Register();
    CServiceManager engine(m_host);
    ASSERT_TRUE(engine.StartUpdate());
    engine.WaitForWorker();
    const auto errors = Messages(foundation::kMessageError);
    // Asserted, not just expected, because the next check reads errors[0].
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "MSFT: Data/MSFT: The update file was not up-to-date. This typically occurs while the "
                         "service is being updated. Please try again in a few minutes.");
    // The item was skipped: no series; the group's notes still arrived.
    EXPECT_EQ(m_portfolio.FindOrAddSeries("MSFT", 0x20001, false), 0);
    // MSFT's notes were served with a proper version line, yet only the group's note is stored,
    // and no second error is raised for them.
    EXPECT_EQ(Rows("SELECT \"Text\" FROM \"Notes\""), "Market comment\r\nsecond line\n");
}

TEST_F(ServiceUpdateTest, StopDuringSlowDownloadEndsTheWorkerBeforeItemsAreFreed)
{
    ServiceFiles files = StandardFiles();
    files.files["Data/MSFT"].slow = true;
    Serve(files);
    Register();
    CServiceManager engine(m_host);
    ASSERT_TRUE(engine.StartUpdate());
    // Waits until the server has begun the slow reply, so the cancel falls in the middle of a
    // download and not before the worker's first request or after its last.
    while (!m_server->SlowStarted())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(engine.IsUpdateRunning());
    // True: the worker ended inside the cancel's wait, so the items were freed after it.
    EXPECT_TRUE(engine.CancelUpdate(0));
    EXPECT_FALSE(engine.IsUpdateRunning());
    EXPECT_TRUE(engine.Items().empty());
    // A stop the user asked for is told as information, never as an error.
    EXPECT_TRUE(Messages(foundation::kMessageError).empty()) << ::testing::PrintToString(Messages(0));
    const auto infos = Messages(foundation::kMessageInfo);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "The update was cancelled."), infos.end());
}

} // namespace
} // namespace servicetest
