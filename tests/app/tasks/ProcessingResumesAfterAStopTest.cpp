// A client stops the managers (a compaction, a repair, a change of work directory and back) or the
// processing while the data manager deletes the fields of a large series: afterwards new fields
// of that series and of another compute, and nothing is left pending.

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "app/setup/ProgramProcessing.h"
#include "app/tasks/TaskDetailDialog.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/dao/DaoSchema.h"
#include "platform/StageMarks.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDate>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kApplicationObject = "/com/brelwick/Orvanta/Application";

// What the client asks for while the fields' deletions run.
struct Stop {
    const char* name;
    std::vector<std::pair<QString, QVariantList>> calls; // Application methods, in order
    bool toAnotherFolderAndBack = false;                 // OpenWorkDirectory there, then here again
};

void PrintTo(const Stop& stop, std::ostream* os)
{
    *os << stop.name;
}

// A client's fields of a series, saved and read as a client does.
class ClientFieldsTest : public userpath::UserPathTest {
protected:
    // A calculation field, Close plus the amount, saved by the client as the README shows.
    QString SaveField(userpath::BusClient& client, const QString& seriesPath, const QString& name, double amount)
    {
        const auto call = [&client](const QString& path, const QString& member, const QVariantList& arguments = {}) {
            return client.Answered(path, member, arguments);
        };
        const auto path = &userpath::BusClient::PathArgument;
        const QString field = userpath::BusClient::PathOf(call(seriesPath, "NewCalculationField"));
        call(field, "SetFunction", {path(call(kApplicationObject, "FindFunction", {QString("Add")}))});
        const QList<QDBusObjectPath> inputs =
            qdbus_cast<QList<QDBusObjectPath>>(call(field, "GetInputs").arguments().value(0));
        EXPECT_EQ(inputs.size(), 2);
        if (inputs.size() != 2)
            return {};
        call(inputs[0].path(), "SetField", {path(call(seriesPath, "FindField", {QString("Close")}))});
        call(inputs[1].path(), "SetValue", {amount});
        call(field, "SetName", {name});
        call(field, "Save");
        return field;
    }
    long ProcessingType(long field)
    {
        return ReadNumber("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field));
    }
};

class ProcessingResumesAfterAStop : public ClientFieldsTest, public testing::WithParamInterface<Stop> {};

TEST_P(ProcessingResumesAfterAStop, WhileTheFieldsOfALargeSeriesAreDeleted)
{
    // Large enough that dropping one field's column takes a moment longer than the stop of the task
    // manager.
    const long large = ImportWaveSeries("LARGE", 40000, QDate(1900, 1, 1)).id;
    const long small = ImportWaveSeries("SMALL", 40, QDate(1900, 1, 1)).id;
    ASSERT_NE(large, 0);
    ASSERT_NE(small, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString largePath = client.SeriesPath("LARGE");
    const QString smallPath = client.SeriesPath("SMALL");
    std::vector<QString> fields;
    for (int i = 1; i <= 6; ++i)
        fields.push_back(SaveField(client, largePath, "Plus " + QString::number(i), i));
    ASSERT_TRUE(WaitUntilIdle());

    // The deletions go to the data manager; the client's stop comes once it has taken the first.
    platform::ResetStageMarks();
    for (const QString& field : fields) {
        const QDBusMessage deleted = client.Call(field, "Delete");
        ASSERT_EQ(deleted.type(), QDBusMessage::ReplyMessage) << deleted.errorMessage().toStdString();
    }
    ASSERT_TRUE(userpath::WaitFor(
        [] { return platform::ReadStageMarks().first[static_cast<int>(platform::Stage::kUpdateTaken)] != 0; }));
    std::vector<std::pair<QString, QVariantList>> calls = GetParam().calls;
    if (GetParam().toAnotherFolderAndBack)
        calls = {{"OpenWorkDirectory", {QString::fromStdString((Scratch() / "Other Work").string()), 0}},
                 {"OpenWorkDirectory", {QString::fromStdString(WorkDirectory().string()), 0}}};
    for (const auto& [member, arguments] : calls)
        client.Answered(kApplicationObject, member, arguments);

    SaveField(client, largePath, "After", 100);
    SaveField(client, smallPath, "Beside", 100);
    ASSERT_TRUE(WaitUntilIdle()) << "nothing is left pending";
    const long after = FieldId("After");
    const long beside = FieldId("Beside");
    ASSERT_NE(after, 0);
    ASSERT_NE(beside, 0);
    EXPECT_EQ(ProcessingType(after), 0) << "the large series' new field computed";
    EXPECT_EQ(ProcessingType(beside), 0) << "the other series' new field computed";
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Fields] WHERE [Processing Type] <> 0 AND [Data ID] = ?",
                         std::to_string(large)),
              0)
        << "no field of the large series is left pending";
    EXPECT_FALSE(Processing().HasTasks()) << "the task list ends empty";
    const QDBusMessage count = client.Call(kApplicationObject, "GetTaskCount");
    EXPECT_EQ(count.arguments().value(0).toInt(), 0);
    EXPECT_TRUE(userpath::WaitFor([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<app::TaskDetailDialog*>(window) && window->isVisible())
                return false;
        return true;
    })) << "the progress window closes";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ProcessingResumesAfterAStop,
    testing::Values(Stop{"CompactPortfolio", {{"CompactPortfolio", {}}}},
                    Stop{"RepairPortfolio", {{"RepairPortfolio", {}}}}, Stop{"AnotherWorkDirectoryAndBack", {}, true},
                    Stop{"StopAndRestartProcessing", {{"StopProcessing", {}}, {"RestartProcessing", {}}}}),
    [](const testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// While the data manager drops a deleted field's column of a long series, the client's next
// deletion, of another field of the same series, is answered between the drop's steps: the
// program's other writers are not kept out for the drop's length. Both columns go; the values
// of the field that stays are untouched.
TEST_F(ClientFieldsTest, AClientsNextDeletionIsAnsweredBetweenTheStepsOfALongSeriesColumnDrop)
{
    const auto large = ImportWaveSeries("LARGE", 20000, QDate(1900, 1, 1));
    ASSERT_NE(large.id, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString largePath = client.SeriesPath("LARGE");
    const QString first = SaveField(client, largePath, "Plus 1", 1);
    const QString second = SaveField(client, largePath, "Plus 2", 2);
    SaveField(client, largePath, "Plus 3", 3);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string table = CUDBSeriesTable::TableNameFor(large.id, 0);
    const auto column = [&](const char* name) {
        return ReadNumber("SELECT count(*) FROM pragma_table_info(?) WHERE name = '" + std::string(name) + "'", table);
    };
    ASSERT_EQ(column("Plus 2"), 1);

    // The drop waits at its third step until the second deletion was answered (or long enough to
    // know it was not).
    foundation::daoschema::SetColumnDropStepRows(500);
    std::mutex mutex;
    std::condition_variable answered;
    bool secondAnswered = false;
    std::atomic<int> stepsBeforeAnswer{-1};
    std::atomic<int> copies{0};
    foundation::daoschema::SetColumnDropStepHook([&](foundation::daoschema::ColumnDropStage stage) {
        if (stage != foundation::daoschema::ColumnDropStage::Copied || ++copies != 3)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait_for(lock, std::chrono::seconds(20), [&] { return secondAnswered; });
    });
    const QDBusMessage deleted = client.Call(first, "Delete");
    ASSERT_EQ(deleted.type(), QDBusMessage::ReplyMessage) << deleted.errorMessage().toStdString();
    ASSERT_TRUE(userpath::WaitFor([&] { return copies.load() >= 3; })) << "the drop goes in steps";
    const QDBusMessage next = client.Call(second, "Delete");
    {
        const std::lock_guard<std::mutex> lock(mutex);
        secondAnswered = true;
        stepsBeforeAnswer = copies.load();
    }
    answered.notify_all();
    EXPECT_EQ(next.type(), QDBusMessage::ReplyMessage) << next.errorMessage().toStdString();
    EXPECT_EQ(stepsBeforeAnswer.load(), 3) << "answered while the first drop stood between its steps";
    ASSERT_TRUE(WaitUntilIdle());
    foundation::daoschema::SetColumnDropStepHook(nullptr);
    foundation::daoschema::SetColumnDropStepRows(0);

    EXPECT_EQ(column("Plus 1"), 0);
    EXPECT_EQ(column("Plus 2"), 0);
    EXPECT_EQ(column("Close"), 1);
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [" + table + "] WHERE [Plus 3] = [Close] + CAST(? AS REAL)", "3"), 20000)
        << "the field that stays keeps its values";
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM sqlite_master WHERE name LIKE ? ", "%column drop%"), 0);
    EXPECT_FALSE(Processing().HasTasks());
}

} // namespace
