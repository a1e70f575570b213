// The portfolio's operations that show a task in Current Tasks, each left early (a refused write
// that throws out of the operation, a refusal it answers with false, a file that cannot be made):
// every task it added is completed, and the operation's own task is completed as failed.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "foundation/Guarded.h"
#include "platform/WriteScopeMark.h"

#include <functional>
#include <string>

namespace {

struct EarlyEnd {
    const char* operation;
    const char* refusedScope; // empty: no refused scope
    bool seriesLockRefused;   // the series' write lock refused (another writer has it)
    std::function<void()> run;
};

class TasksOnEveryPath : public groupstest::PortfolioFixture {
protected:
    void TearDown() override
    {
        platform::SetWriteScopeFault({});
        PortfolioFixture::TearDown();
    }
    // The tasks added and not completed, by name; empty when every one was completed.
    std::string Running()
    {
        std::string running;
        for (std::size_t task = 1; task <= m_services.m_tasks.size(); ++task)
            if (!m_services.completed.count(static_cast<foundation::TaskHandle>(task)))
                running += m_services.m_tasks[task - 1].name + "; ";
        for (const auto& task : m_services.tasks)
            if (!m_services.completed.count(task.handle))
                running += "field task " + std::to_string(task.subject) + "; ";
        return running;
    }
    // Whether the operation's own task (the first it added) was completed as failed.
    bool OwnTaskFailed()
    {
        const auto ended = m_services.completed.find(1);
        return !m_services.m_tasks.empty() && ended != m_services.completed.end() && ended->second;
    }
};

TEST_F(TasksOnEveryPath, AnOperationLeftEarlyCompletesEveryTaskItAddedItsOwnAsFailed)
{
    const long series = AddSeries("ABC");
    m_db.Execute("INSERT INTO [" + CUDBSeriesTable::TableNameFor(series, 0) +
                 "] ([Date], [Close]) VALUES (45000, 10), (45001, 12)");
    const long close = m_db.FindSeriesFieldId(series, "Close", true);
    // A field of neither a series nor a group: the repair deletes it as stranded.
    AddField(0, 0, "Stranded", kOriginFunction);
    const std::string missingFolder = (m_dir / "no such folder" / "export.txt").string();
    const EarlyEnd cases[] = {
        {"the repair, its deletion of a stranded field refused (the refusal leaves the repair)", "delete_field", false,
         [&] {
             std::string report;
             // As the program calls it: the refusal is reported and the program goes on.
             foundation::Guarded([&] { m_db.VerifyAndRepair(true, report); });
         }},
        {"a series' dates removed, the series' write lock refused", "", true,
         [&] {
             EXPECT_FALSE(m_db.DeleteSeriesValuesInRange(series, 0, foundation::DateTime(45000.0),
                                                         foundation::DateTime(45001.0), 0, false));
         }},
        {"a quantiset exported into a folder that is not there", "", false,
         [&] { EXPECT_NE(m_db.ExportQuantiset(close, missingFolder, false), CUDBDatabase::kQuantisetWritten); }},
    };
    for (const EarlyEnd& c : cases) {
        SCOPED_TRACE(c.operation);
        m_services.m_tasks.clear();
        m_services.tasks.clear();
        m_services.completed.clear();
        int refusals = 0;
        platform::SetWriteScopeFault([&](std::string_view scope) {
            const bool refused = scope == c.refusedScope;
            refusals += refused;
            return refused ? platform::InjectedRefusal::kBusy : platform::InjectedRefusal::kNone;
        });
        m_services.refuseWrite = c.seriesLockRefused;
        c.run();
        m_services.refuseWrite = false;
        platform::SetWriteScopeFault({});
        EXPECT_EQ(refusals, std::string(c.refusedScope).empty() ? 0 : 1);
        ASSERT_FALSE(m_services.m_tasks.empty());
        EXPECT_EQ(Running(), "") << "no task is left running";
        EXPECT_TRUE(OwnTaskFailed());
    }
}

} // namespace
