/*
 * Calls the application object as an automation client would, then checks the result code, the
 * objects handed out and what the recording host received. Tests shape the situation first, by
 * adding portfolio rows through the fixture or by changing the host's state, such as closing the
 * work directory. Several refusals are checked twice: by their code, and by the host's records
 * having stayed as they were. Output variables often start with the opposite of the expected
 * value, so that a call which leaves them alone is noticed.
 */
#include "AutomationFixture.h"

#include "automation/ClientFiles.h"
#include "automation/objects/AutoVQConstants.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"

#include <algorithm>
#include <fstream>

namespace automationtest {
namespace {

using namespace automation;

using ApplicationTest = AutomationTest;

// Records the tasks added while it is installed.
class TaskRecorder : public fieldmodeltest::RecordingServices {
public:
    foundation::TaskHandle AddTask(foundation::TaskHandle, int kind, const std::string& name, int steps) override
    {
        m_tasks.push_back(name + "|" + std::to_string(kind) + "|" + std::to_string(steps));
        // Handles follow the number of recorded tasks, so the first task gets 501, the key the
        // import test looks for among the completed ones.
        return 500 + static_cast<foundation::TaskHandle>(m_tasks.size());
    }
    std::vector<std::string> m_tasks;
};

TEST_F(ApplicationTest, GuardedMethodsAnswerHandleWhenTheWorkDirectoryCannotOpen)
{
    m_host.open = false;
    // Starts false although true is expected: the method must write its result even when it
    // answers E_HANDLE.
    bool stopped = false;
    EXPECT_EQ(m_application.get_ProcessingStopped(stopped), E_HANDLE);
    EXPECT_TRUE(stopped);
    bool open = true;
    // This one answers S_OK with the directory closed, since telling a client that it is closed is
    // its purpose.
    EXPECT_EQ(m_application.get_WorkDirectoryOpen(open), S_OK);
    EXPECT_FALSE(open);
    std::shared_ptr<CAutoVQDataSeriesCollection> series;
    EXPECT_EQ(m_application.get_DataSeries(series), E_HANDLE);
    EXPECT_EQ(series, nullptr);
    EXPECT_EQ(m_application.AddMessage("x", 2), E_HANDLE);
    EXPECT_EQ(m_application.CompactPortfolio(), E_HANDLE);
    // Methods without the guard still answer.
    float version = 0;
    short revision = 0, interfaceVersion = 0;
    std::string folder;
    EXPECT_EQ(m_application.get_Version(version), S_OK);
    // Exact comparison is fine here, because 4.0 has an exact float representation.
    EXPECT_EQ(version, 4.0F);
    m_application.get_InterfaceRevision(revision);
    m_application.get_InterfaceVersion(interfaceVersion);
    EXPECT_EQ(revision, 14);
    EXPECT_EQ(interfaceVersion, 4);
    EXPECT_EQ(m_application.get_WorkDirectory(folder), S_OK);
    EXPECT_EQ(folder, m_dir.string() + "/");
    std::shared_ptr<CAutoVQConstants> constants;
    EXPECT_EQ(m_application.get_Constants(constants), S_OK);
    EXPECT_NE(constants, nullptr);
}

TEST_F(ApplicationTest, GroupsListTheRootFirstThenItsTreeDepthFirst)
{
    const long a = AddGroup("A");
    const long b = AddGroup("B");
    // Makes B a child of A. In a depth-first list B must then come directly after A, which the
    // position check below relies on.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Parent ID] = ? WHERE [Group ID] = ?", {a, b});
    std::shared_ptr<CAutoVQGroupCollection> groups;
    ASSERT_EQ(m_application.get_Groups(groups), S_OK);
    std::vector<long> ids;
    for (const auto& item : groups->Items())
        ids.push_back(item->BoundId());
    // A lower bound, for the root, A and B; the check does not depend on which other groups the
    // portfolio holds.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), 1);
    const auto at = [&](long id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_EQ(at(b), at(a) + 1);
    CAutoVQGroupCollection::ItemPtr found;
    // The group was stored as "B", so this also shows that the lookup ignores case.
    EXPECT_EQ(groups->FindByName("b", found), S_OK);
    EXPECT_EQ(found->BoundId(), b);

    std::shared_ptr<CAutoVQGroup> root;
    ASSERT_EQ(m_application.get_RootGroup(root), S_OK);
    EXPECT_EQ(root->BoundId(), 1);
}

TEST_F(ApplicationTest, DataSeriesAreOrderedByNameAndATickerMatchWinsOverAName)
{
    const long first = AddSeries("ZZZ");
    const long second = AddSeries("AAA");
    // After the two updates the first series has ticker ZZZ and name AAA, the second ticker AAA
    // and name Bravo. Order by name puts the first series in front; order by ticker would put the
    // second there.
    m_db.Execute("UPDATE [Data] SET [Name] = ? WHERE [Data ID] = ?", {"AAA", first});
    m_db.Execute("UPDATE [Data] SET [Name] = ? WHERE [Data ID] = ?", {"Bravo", second});
    std::shared_ptr<CAutoVQDataSeriesCollection> series, again;
    ASSERT_EQ(m_application.get_DataSeries(series), S_OK);
    ASSERT_EQ(m_application.get_DataSeries(again), S_OK);
    EXPECT_NE(series, again); // a new collection at every call
    ASSERT_EQ(series->Items().size(), 2u);
    EXPECT_EQ(series->Items()[0]->BoundId(), first);
    CAutoVQDataSeriesCollection::ItemPtr found;
    // "AAA" is the name of the first series and the ticker of the second: the ticker wins.
    EXPECT_EQ(series->get_Item(AutoIndex::Name("AAA"), found), S_OK);
    EXPECT_EQ(found->BoundId(), second);
    EXPECT_EQ(series->FindByName("bravo", found), S_OK);
    EXPECT_EQ(found->BoundId(), second);
    EXPECT_EQ(series->FindByName("nothing", found), E_SUBSCRIPT_OUT_OF_RANGE);
    // A name that would change a pasted filter is only a value.
    EXPECT_EQ(series->FindByName("x' OR 1=1 --", found), E_SUBSCRIPT_OUT_OF_RANGE);
}

TEST_F(ApplicationTest, DefaultExchangeTakesOnlyABoundExchangeObject)
{
    const long xetra = AddExchange("Xetra");
    CAutoVQExchange exchange(m_host);
    exchange.SetID(xetra);
    EXPECT_EQ(m_application.put_DefaultExchange(&exchange), S_OK);
    // The host received the id of the exchange, not the object.
    EXPECT_EQ(m_host.m_defaultExchange, xetra);
    // Read back from where it was set (the import manager's default), not from the portfolio.
    std::shared_ptr<CAutoVQExchange> current;
    ASSERT_EQ(m_application.get_DefaultExchange(current), S_OK);
    long currentId = 0;
    current->GetID(currentId);
    EXPECT_EQ(currentId, xetra);
    CAutoVQExchange unbound(m_host);
    CAutoVQGroup group(m_host);
    // Carries the id of an existing exchange, so only the type of the object can be the reason for
    // the refusal.
    group.SetID(xetra);
    CAutoVQExchange missing(m_host);
    // Bound, but to an id without a row: being bound is not enough, the exchange must exist.
    missing.SetID(xetra + 100);
    EXPECT_EQ(m_application.put_DefaultExchange(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_application.put_DefaultExchange(&unbound), E_INVALIDARG);
    EXPECT_EQ(m_application.put_DefaultExchange(&group), E_INVALIDARG);
    EXPECT_EQ(m_application.put_DefaultExchange(&missing), E_INVALIDARG);
    // Still the exchange set at the start, so none of the four refused calls put another id or 0
    // in its place.
    EXPECT_EQ(m_host.m_defaultExchange, xetra);

    std::shared_ptr<CAutoVQExchangeCollection> exchanges;
    ASSERT_EQ(m_application.get_Exchanges(exchanges), S_OK);
    CAutoVQExchangeCollection::ItemPtr found;
    EXPECT_EQ(exchanges->FindByName("XETRA", found), S_OK);
    EXPECT_EQ(found->BoundId(), xetra);
}

TEST_F(ApplicationTest, WorkDirectoryModesAndFoldersAreChecked)
{
    struct Case {
        const char* folder;
        long mode;
        HRESULT result;
    };
    // Client modes run from 0 to 3, and the values on either side are refused. The folder must be
    // absolute, not empty and free of ".." steps; those rows use the valid mode 0, so the folder
    // alone decides.
    const Case cases[] = {
        {"/srv/work", 0, S_OK},
        {"/srv/work", 1, S_OK},
        {"/srv/work", 2, S_OK},
        {"/srv/work", 3, S_OK},
        {"/srv/work", 4, E_INVALIDARG},
        {"/srv/work", -1, E_INVALIDARG},
        {"", 0, E_INVALIDARG},
        {"relative/work", 0, E_INVALIDARG},
        {"/srv/../etc", 0, E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_application.OpenWorkDirectory(c.folder, c.mode), c.result) << c.folder << " " << c.mode;
    // Client modes 0, 1, 2 and 3 reach the host as 4, 2, 0 and 1. Only four entries for nine
    // calls: the five refused ones never got as far as the host.
    EXPECT_EQ(m_host.m_changes, (std::vector<std::string>{"/srv/work|4", "/srv/work|2", "/srv/work|0", "/srv/work|1"}));

    // Reopening an open directory changes nothing; a closed one is opened again with the mode.
    EXPECT_EQ(m_application.ReopenWorkDirectory(3), S_OK);
    EXPECT_EQ(m_host.m_changes.size(), 4u);
    m_host.open = false;
    // The mode is checked once the directory is closed and a reopening is really due.
    EXPECT_EQ(m_application.ReopenWorkDirectory(9), E_INVALIDARG);
    EXPECT_EQ(m_application.ReopenWorkDirectory(1), S_OK);
    // The folder is the fixture's own, not "/srv/work", because the host only recorded the earlier
    // changes. Mode 1 is translated to 2, as in OpenWorkDirectory.
    EXPECT_EQ(m_host.m_changes.back(), m_dir.string() + "/|2");
}

TEST_F(ApplicationTest, LongOperationsRefuseNestedCalls)
{
    // Starts as S_OK, so the test fails if the nested call is never made.
    HRESULT nested = S_OK;
    bool busyInside = false;
    // Runs while CompactPortfolio is still waiting for the host, which makes the repair a nested
    // call on the same application object.
    m_host.m_compact = [&] {
        busyInside = m_application.IsBusy();
        nested = m_application.RepairPortfolio();
        return true;
    };
    EXPECT_EQ(m_application.CompactPortfolio(), S_OK);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(nested, RPC_E_CALL_REJECTED);
    // The busy state must end with the operation, or every later long operation would be rejected
    // too.
    EXPECT_FALSE(m_application.IsBusy());
    m_host.m_compact = [] { return false; };
    // The host's false becomes E_FAIL, and the busy state must end on this path as well.
    EXPECT_EQ(m_application.CompactPortfolio(), E_FAIL);
    EXPECT_FALSE(m_application.IsBusy());
}

TEST_F(ApplicationTest, MessagesFromClientsNeedText)
{
    EXPECT_EQ(m_application.AddMessage("", 1), E_INVALIDARG);
    EXPECT_EQ(m_application.AddMessage("Nightly import done", 2), S_OK);
    const auto posted = m_host.PostedMessages();
    // One message after two calls: the empty text was refused before anything was posted.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].source, foundation::kSourceExternal) << "a client's message comes from outside";
    EXPECT_EQ(posted[0].text, "Nightly import done");
    EXPECT_EQ(posted[0].type, 2);
}

TEST_F(ApplicationTest, FunctionFileImportTicksExistingDefinitionsOnlyWhenAsked)
{
    const long id = AddUserDefinition("Average", "AVG");
    CAutoVQFunction function(m_host);
    function.put_ID(id);
    // Writes the file that the imports below read back, so its single definition is already in the
    // database.
    ASSERT_EQ(function.Export("average.vqf"), S_OK);

    EXPECT_EQ(m_application.ImportFunctionFile("missing.vqf", false), E_INVALIDARG);
    // The file exists in the client folder, but a name that leads out of that folder is refused
    // with the same code as a missing file.
    EXPECT_EQ(m_application.ImportFunctionFile("../average.vqf", false), E_INVALIDARG);
    // Every definition of the file exists already and is left unticked: nothing is imported.
    TaskRecorder recorder;
    EXPECT_EQ(m_application.ImportFunctionFile("average.vqf", false), S_OK);
    EXPECT_TRUE(recorder.m_tasks.empty());
    EXPECT_EQ(m_application.ImportFunctionFile("average.vqf", true), S_OK);
    // Name, kind and steps of the task. A single entry also shows that the first import started no
    // task.
    EXPECT_EQ(recorder.m_tasks, std::vector<std::string>{"Selected Functions|12|2"});
    // 501 is the handle AddTask returned for the only task, so the task that was added is the one
    // that was ended.
    EXPECT_EQ(recorder.completed, (std::map<foundation::TaskHandle, bool>{{501, false}}));
    EXPECT_TRUE(recorder.m_openUpdates.empty());
}

TEST_F(ApplicationTest, QuantisetImportOfAFileThatIsNoQuantisetFails)
{
    // An output stream does not create directories, so the folder has to exist before the file is
    // written.
    fs::create_directories(ClientFileDirectory(m_host));
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the import reads it.
    std::ofstream(ClientFileDirectory(m_host) + "broken.vqs") << "not a quantiset\r\n";
    std::shared_ptr<CAutoVQFunction> quantiset;
    // The name is acceptable and the file exists, so the content is what fails: E_FAIL, where the
    // empty name below gives E_INVALIDARG.
    EXPECT_EQ(m_application.ImportQuantisetFile("broken.vqs", true, quantiset), E_FAIL);
    EXPECT_EQ(quantiset, nullptr);
    EXPECT_EQ(m_application.ImportQuantisetFile("", true, quantiset), E_INVALIDARG);
}

} // namespace
} // namespace automationtest
