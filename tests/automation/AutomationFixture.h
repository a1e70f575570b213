/*
 * Replaces the program around the automation objects with recorders held in memory, so that a test
 * calls the objects and then compares what reached the host and the event sink. Host overrides
 * store their arguments and return a fixed or preset answer, while the sink turns events into text
 * lines. SetUp puts a fresh function database in place before it wires the host to the open
 * databases and the application to the sink. The Add helpers insert rows and return the new id, to
 * which a test can bind an object.
 */
#pragma once

// Fixture of the automation tests: the field model's temporary work directory with a portfolio
// and a function database, and an automation host over them that records what the objects ask
// of the program.

#include "BuildDir.h"
#include "automation/AutomationHost.h"
#include "automation/app/AutoEventSink.h"
#include "automation/app/AutoVQApplication.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "fieldmodel/FieldModelFixture.h"
#include "foundation/dao/DaoTableDef.h"
#include "support/RecordingProcessingSwitch.h"
#include "support/RecordingWorkDirectoryFolder.h"
#include "support/RecordingWorkDirectoryGate.h"
#include "support/RecordingMessageSink.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace automationtest {

namespace fs = std::filesystem;

// Processing runs, and a client's stop or restart is refused.
class TestHost : public automation::AutomationHost,
                 public testsupport::RecordingMessageSink,
                 public testsupport::RecordingProcessingSwitch,
                 public testsupport::RecordingWorkDirectoryGate,
                 public testsupport::RecordingWorkDirectoryFolder {
public:
    TestHost()
    {
        // Assigned in the body because both are inherited members, which this class's initializer
        // list cannot name.
        canStop = false;
        canRestart = false;
    }

    // Null until SetUp stores the fixture's access object, which the host does not own.
    fieldmodel::DatabaseAccess* Databases() override { return m_access; }
    bool IsExiting() const override { return m_exiting; }
    // Only records the request: workDirectory and open keep their values, so later calls still see
    // the fixture's folder. The mode is the one the application passes on, not the client's:
    // OpenWorkDirectory with mode 0 arrives here as 4 and is kept as "/srv/work|4".
    bool ChangeWorkDirectory(const std::string& folder, int appMode) override
    {
        m_changes.push_back(folder + "|" + std::to_string(appMode));
        return true;
    }
    // Succeeds unless a test installs m_compact. That function runs inside the call, so it can
    // call the application again before the first call returns.
    bool CompactPortfolio() override { return m_compact ? m_compact() : true; }
    // Takes whatever id arrives; refusing a bad exchange is left to the application, before it
    // calls the host.
    bool SetDefaultExchange(long exchangeId) override
    {
        m_defaultExchange = exchangeId;
        return true;
    }
    long GetDefaultExchange() override { return m_defaultExchange; }
    bool ImportDataFromFile(long groupId, const std::vector<std::string>& files, bool overwrite, long,
                            std::string*) override
    {
        // The bool prints as 1 or 0: group 5 with a.txt and b.txt, overwriting, gives "files 5
        // a.txt b.txt 1". The unnamed long is not recorded and the string behind the pointer is
        // left as it was.
        std::string line = "files " + std::to_string(groupId);
        for (const std::string& file : files)
            line += " " + file;
        m_imports.push_back(line + " " + std::to_string(overwrite));
        return true;
    }
    bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& tickers,
                              std::int32_t periodicity, const foundation::DateTime&,
                              const foundation::DateTime&) override
    {
        // The two dates are left out of the line, so a test cannot check them here. Group 4,
        // source type 2, tickers AAA and BBB and periodicity 1 give "source 4 2 AAA BBB 1".
        std::string line = "source " + std::to_string(groupId) + " " + std::to_string(sourceType);
        for (const std::string& ticker : tickers)
            line += " " + ticker;
        m_imports.push_back(line + " " + std::to_string(periodicity));
        return true;
    }
    bool UpdateGroupData(long groupId, bool updateAll, long barsBack) override
    {
        m_imports.push_back("update " + std::to_string(groupId) + " " + std::to_string(updateAll) + " " +
                            std::to_string(barsBack));
        return true;
    }

    CDatabaseManager* Pool() override { return m_pool; }
    bool ConfirmClientLibrary(const std::string& path) override
    {
        // Recorded before the callback runs, so a question raised by a nested call comes later in
        // the list.
        m_libraryQuestions.push_back(path);
        // The question waits in a nested event loop, where further calls can arrive.
        if (m_whileAsking)
            m_whileAsking();
        // Read after the callback, so an answer it sets during the wait still counts. Without one
        // the default refuses the library.
        return m_libraryConsent;
    }

    fieldmodel::DatabaseAccess* m_access = nullptr;
    CDatabaseManager* m_pool = nullptr; // for the operations that open connections of their own
    // The user's answer to a library a client names, and the paths asked about.
    bool m_libraryConsent = false;
    std::vector<std::string> m_libraryQuestions;
    std::function<void()> m_whileAsking;
    bool m_exiting = false;
    std::function<bool()> m_compact;
    std::vector<std::string> m_changes;
    long m_defaultExchange = 0;
    std::vector<std::string> m_imports;
};

// Records the events as text lines: "SeriesChanged /DataSeries/3 0".
class RecordingSink : public automation::AutoEventSink {
public:
    // Only the answer to the question: the sink does not filter by it, and an event that arrives
    // while m_clients is false is still recorded.
    bool HasClients() const override { return m_clients; }
    void Alert(const std::string& text, automation::AutoObjectRef field, double date, short latest) override
    {
        Add("Alert " + text + " " + Ref(field) + " " + Num(date) + " " + std::to_string(latest));
    }
    void ImportEvent(long code, automation::AutoObjectRef series, double date) override
    {
        Add("ImportEvent " + std::to_string(code) + " " + Ref(series) + " " + Num(date));
    }
    void Message(const std::string& text, double date, automation::AutoObjectRef series,
                 automation::AutoObjectRef group) override
    {
        Add("Message " + text + " " + Num(date) + " " + Ref(series) + " " + Ref(group));
    }
    void SeriesValuesChanged(automation::AutoObjectRef series, double first, double last) override
    {
        Add("SeriesValuesChanged " + Ref(series) + " " + Num(first) + " " + Num(last));
    }
    void ProcessingStateChanged(long state) override { Add("ProcessingStateChanged " + std::to_string(state)); }
    void SeriesChanged(automation::AutoObjectRef series, long change) override
    {
        Add("SeriesChanged " + Ref(series) + " " + std::to_string(change));
    }
    void FieldChanged(automation::AutoObjectRef field, long change) override
    {
        Add("FieldChanged " + Ref(field) + " " + std::to_string(change));
    }
    void GroupChanged(automation::AutoObjectRef group, long change) override
    {
        Add("GroupChanged " + Ref(group) + " " + std::to_string(change));
    }
    void MessageEx(const std::string& text, long type, double date, automation::AutoObjectRef series,
                   automation::AutoObjectRef group) override
    {
        Add("MessageEx " + text + " " + std::to_string(type) + " " + Num(date) + " " + Ref(series) + " " + Ref(group));
    }

    bool m_clients = true;
    std::vector<std::string> m_events;
    // Parallel to m_events: entry i is the thread that delivered event i.
    std::vector<std::thread::id> m_threads;

private:
    // The one place that fills both vectors, which keeps their indexes in step. The thread id is
    // taken here, on the caller's thread. No lock guards the vectors, so events have to arrive one
    // at a time.
    void Add(std::string line)
    {
        m_events.push_back(std::move(line));
        m_threads.push_back(std::this_thread::get_id());
    }
    static std::string Ref(automation::AutoObjectRef ref)
    {
        if (ref.IsNull())
            return "null";
        // The path segment brings the leading slash: "/DataSeries" with id 3 gives
        // "/DataSeries/3".
        return std::string(automation::ClassEntry(ref.classId).pathSegment) + "/" + std::to_string(ref.id);
    }
    // Shortens the six decimals of std::to_string so that expected lines stay readable; anything
    // finer than a millionth is rounded away.
    static std::string Num(double value)
    {
        std::string text = std::to_string(value);
        // The search stops at the decimal point, so zeros before it survive: "45000.500000"
        // becomes "45000.5", and "45000.000000" becomes "45000." and loses the point below.
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
};

class AutomationTest : public fieldmodeltest::FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        // The function database of a new work directory: the seed, with room for user definitions.
        m_functions.Close();
        // Done between Close and OpenExisting, so that the connection reads the copied file.
        // Without overwrite_existing, copy_file throws if the target is already there.
        fs::copy_file(testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb", m_dir / "BWVQMain.mdb",
                      fs::copy_options::overwrite_existing);
        m_functions.OpenExisting();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // function database that did not open.
        ASSERT_EQ(m_functions.GetStatus(), kKDBOpen) << m_functions.GetFailureReason();
        CDaoTableDef table(&m_functions);
        table.Open("Function Defs");
        // Definitions added later are numbered from kFirstUserFunctionDefId on, apart from those
        // the seed brings.
        table.SetFieldAutoIncrementSeed("[Function Def ID]", kFirstUserFunctionDefId);
        table.Close();
        m_host.m_access = &m_access;
        // The closing slash is part of the value, and tests compare the folder with it included.
        m_host.workDirectory = m_dir.string() + "/";
        m_application.SetEventSink(&m_sink);
    }

    long AddTradingStyle(const std::string& name, short marketType)
    {
        m_db.Execute("INSERT INTO [Trading Styles] ([Name], [Market Type]) VALUES (?, ?)",
                     {name, static_cast<int>(marketType)});
        // The insert names no id, so the database assigns one; the largest id is read back as that
        // of the new row.
        return std::stol(Value("SELECT MAX([Trading Style ID]) FROM [Trading Styles]"));
    }
    // A user definition of the type in a function group of its own.
    long AddUserDefinition(const std::string& name, const std::string& formula, short type = 0)
    {
        CMDBFunctionGroupsSet group(&m_functions);
        group.Open();
        group.AddNew();
        group.m_name = "Group of " + name;
        group.m_type = type;
        // Has to come before Update, so that the order is stored with the new row.
        group.AssignNextOrder();
        group.Update();
        // Read once Update has stored the group, because the definition below needs the group's
        // id.
        const auto groupId = static_cast<std::int32_t>(group.SelectMinMax("[Function Group ID]", true).AsInt());
        CMDBFunctionDefsSet set(&m_functions);
        set.Open();
        set.AddNew();
        set.m_functionGroupId = groupId;
        set.m_type = type;
        set.m_nameInSelection = name;
        set.m_nameInFormula = formula;
        set.Update();
        return static_cast<long>(set.SelectMinMax("[Function Def ID]", true).AsInt());
    }

    long AddExchange(const std::string& name)
    {
        m_db.Execute("INSERT INTO [Exchanges] ([Name]) VALUES (?)", std::vector<foundation::DbValue>{name});
        return std::stol(Value("SELECT MAX([Exchange ID]) FROM [Exchanges]"));
    }

    TestHost m_host;
    RecordingSink m_sink;
    // Declared after m_host and m_sink: it is constructed from the host, and members are destroyed
    // in reverse order, so both outlive it.
    automation::CAutoVQApplication m_application{m_host};
};

} // namespace automationtest
