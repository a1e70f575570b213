// Setting and clearing a field's processing code: what stays pending, what reaches the task
// manager, which change bits are announced and whether the dependants are marked.

#include "UDBMarkingTestFixture.h"
#include "database/common/FieldTypes.h"
#include "platform/SqliteConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace markingtest {
namespace {

constexpr std::uint32_t kCalc = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
constexpr std::uint32_t kPrediction = kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput;

struct CodeCase {
    const char* name;
    std::uint32_t origin;
    short type;
    short pending;
    double pendingStart, pendingEnd;
    bool hasTask;
    bool streaming;
    double trainedTo; // latest end of the optimisation ranges; 0 for none
    // the request
    short code;
    bool set;
    double start, end;
    long flags;
    double firstChanged;
    // what follows
    bool result;
    short codeAfter;
    double startAfter, endAfter;
    int bits;
    bool queued;
    double dependantStart; // -1: the dependant is not marked
};

class ProcessingCodeTest : public MarkingFixture, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ProcessingCodeTest, RowBitsQueueAndDependants)
{
    const CodeCase& c = GetParam();
    const long data = AddSeries("AAA");
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    const long field = AddCalculation(data, 0, "F", {close}, 0, c.type);
    Exec("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
         {DbValue(static_cast<long>(c.origin)), DbValue(field)});
    SetPending(field, c.pending, c.pendingStart, c.pendingEnd);
    const long dependant = AddCalculation(data, 0, "D", {field});
    AddDependency(dependant, field);
    if (c.trainedTo != 0)
        Insert("Field OptimizationRange", {{"Field ID", DbValue(field)},
                                           {"Subset", DbValue(0L)},
                                           {"Start Date", DbValue(10.0)},
                                           {"End Date", DbValue(c.trainedTo)}});
    if (c.hasTask)
        m_services.m_fieldsWithTask.insert(field);
    if (c.streaming)
        m_services.streaming.insert(data);

    const bool result = m_db.SetFieldProcessingCode(field, c.code, c.set, DateTime(c.start), DateTime(c.end), c.flags,
                                                    c.firstChanged < 0 ? DateTime::Null() : DateTime(c.firstChanged));

    EXPECT_EQ(result, c.result);
    const Pending after = Read(field);
    EXPECT_EQ(after.code, c.codeAfter);
    EXPECT_EQ(after.start, c.startAfter);
    EXPECT_EQ(after.end, c.endAfter);
    EXPECT_EQ(m_services.FieldChangeKinds(field), c.bits);
    const bool queued =
        std::find(m_services.m_queued.begin(), m_services.m_queued.end(), field) != m_services.m_queued.end();
    EXPECT_EQ(queued, c.queued);
    const Pending dep = Read(dependant);
    if (c.dependantStart < 0) {
        EXPECT_EQ(dep.code, 0);
    } else {
        EXPECT_EQ(dep.code, kProcessRecalculate);
        EXPECT_EQ(dep.start, c.dependantStart);
    }
}

// clang-format off
const CodeCase kCodeCases[] = {
    // A recalculation asked for under pending training keeps the training and widens the range.
    {"RecalculationUnderTraining", kPrediction, 30, 2624, 110, 120, true, false, 0,
     1152, true, 100, 130, 0, -1, true, 2624, 100, 130, 0x800, false, 100},
    // A new request: handed to the task manager, announced as moving to a high code.
    {"NewRecalculation", kCalc, 30, 0, 0, 0, false, false, 0,
     1152, true, 100, 0, 0, -1, true, 1152, 100, 0, 0x200, true, 100},
    // Nothing pending before on a signal field: an analysis will follow the new high code.
    {"NewRecalculationOfSignal", kCalc, 40, 0, 0, 0, false, false, 0,
     1152, true, 100, 0, 0, -1, true, 1152, 100, 0, 0x600, true, 100},
    // Widened while its task runs: set while pending, nothing handed over again.
    {"WidenedWithTask", kCalc, 30, 1152, 100, 0, true, false, 0,
     1152, true, 90, 0, 0, -1, true, 1152, 90, 0, 0x800, false, 90},
    // Widened after its task was dropped: handed over as if new.
    {"WidenedWithoutTask", kCalc, 30, 1152, 100, 0, false, false, 0,
     1152, true, 90, 0, 0, -1, true, 1152, 90, 0, 0x200, true, 90},
    // The same range again changes nothing: false, no notice, no marks.
    {"SameRangeAgain", kCalc, 30, 1152, 100, 0, true, false, 0,
     1152, true, 100, 0, 0, -1, false, 1152, 100, 0, 0, false, -1},
    // Bars arrived after the training range (the request starts at them) and only they changed:
    // the prediction's analysis is skipped, and the dependants are marked from the first changed
    // date.
    {"ClearAppendedOnly", kPrediction, 30, 1152, 155, 0, true, false, 150,
     1152, false, 100, 200, 0, 160, true, 0, 0, 0, 0x200, false, 160},
    // The recalculation of the whole series that follows a training is analysed even where only
    // bars after the training range changed: the training dropped the analysis.
    {"ClearWholeSeriesAfterTraining", kPrediction, 30, 1152, 0, 0, true, false, 150,
     1152, false, 100, 200, 0, 160, true, 640, 0, 0, 0x200, false, 160},
    // Changes inside the training range: the prediction is analysed again.
    {"ClearInsideTraining", kPrediction, 30, 1152, 0, 0, true, false, 150,
     1152, false, 100, 200, 0, 140, true, 640, 0, 0, 0x200, false, 140},
    // A finished signal analysis: the result is ready; codes below 1152 mark no dependants.
    {"ClearSignalAnalysis", kCalc, 40, 576, 0, 0, true, false, 0,
     576, false, 0, 0, 0, -1, true, 0, 0, 0, 0x400, false, -1},
    // A signal analysis asked for on a streaming series waits for the stream to pause.
    {"AnalysisWhileStreaming", kCalc, 40, 0, 0, 0, false, true, 0,
     576, true, 0, 0, 0, -1, true, 576, 0, 0, 0, false, -1},
    {"AnalysisNotStreaming", kCalc, 40, 0, 0, 0, false, false, 0,
     576, true, 0, 0, 0, -1, true, 576, 0, 0, 0, true, -1},
    // A failed field asked to recalculate with clearing errors is handed over again.
    {"ClearErrorsRequeues", kCalc | kOriginHeldBack, 30, 1152, 100, 0, true, false, 0,
     1152, true, 100, 0, 0x2, -1, true, 1152, 100, 0, 0x800, true, 100},
    // Fixed fields never get work.
    {"Fixed", kCalc | kOriginFixed, 30, 0, 0, 0, false, false, 0,
     1152, true, 100, 0, 0, -1, false, 0, 0, 0, 0, false, -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ProcessingCodeTest, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ProcessingCodeRefusals = MarkingFixture;

TEST_F(ProcessingCodeRefusals, MissingDeletedAndClosedRowsChangeNothing)
{
    const long data = AddSeries("AAA");
    const long field = AddCalculation(data, 0, "F", {});
    Exec("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(field)});

    EXPECT_FALSE(
        m_db.SetFieldProcessingCode(0, kProcessRecalculate, true, DateTime(0.0), DateTime(0.0), 0, DateTime::Null()));
    EXPECT_FALSE(m_db.SetFieldProcessingCode(field + 100, kProcessRecalculate, true, DateTime(0.0), DateTime(0.0), 0,
                                             DateTime::Null()));
    EXPECT_FALSE(m_db.SetFieldProcessingCode(field, kProcessRecalculate, true, DateTime(0.0), DateTime(0.0), 0,
                                             DateTime::Null()));
    EXPECT_EQ(Read(field).code, 0);

    CUDBFieldsSet closed(&m_db);
    EXPECT_FALSE(m_db.SetRecordProcessingCode(closed, kProcessRecalculate, true, DateTime(0.0), DateTime(0.0), 0,
                                              DateTime::Null(), false));
    EXPECT_TRUE(m_services.fieldNotices.empty());
    EXPECT_TRUE(m_services.m_queued.empty());
}

TEST_F(ProcessingCodeRefusals, NoPropagationLeavesDependantsAlone)
{
    const long data = AddSeries("AAA");
    const long field = AddCalculation(data, 0, "F", {});
    const long dependant = AddCalculation(data, 0, "D", {field});
    AddDependency(dependant, field);

    CUDBFieldsSet row(&m_db);
    row.SetFilterId(CUDBFieldsTable::kFieldID, field);
    row.Open();
    EXPECT_TRUE(m_db.SetRecordProcessingCode(row, kProcessRecalculate, true, DateTime(5.0), DateTime(0.0), 0,
                                             DateTime::Null(), true));
    row.Close();
    EXPECT_EQ(Read(field).code, kProcessRecalculate);
    EXPECT_EQ(Read(dependant).code, 0);
}

// Another connection's write, begun from a thread of its own the moment the watched connection
// starts its first statement that changes [Fields]: the narrowest window between a read and the
// write that follows it. The watched statement goes on once that write has committed, or once it
// waits for the file's lock (which the watched connection then holds since before its read).
class WriteBesideTheUpdate {
public:
    WriteBesideTheUpdate(sqlite3* watched, std::string file, std::string write)
        : m_watched(watched), m_file(std::move(file)), m_write(std::move(write))
    {
        sqlite3_trace_v2(m_watched, SQLITE_TRACE_STMT, &WriteBesideTheUpdate::OnStatement, this);
    }
    ~WriteBesideTheUpdate()
    {
        sqlite3_trace_v2(m_watched, 0, nullptr, nullptr);
        if (m_writer.joinable())
            m_writer.join();
    }
    WriteBesideTheUpdate(const WriteBesideTheUpdate&) = delete;
    WriteBesideTheUpdate& operator=(const WriteBesideTheUpdate&) = delete;

    // Waits for the other write's end; whether it committed.
    bool Committed()
    {
        if (m_writer.joinable())
            m_writer.join();
        return m_committed;
    }
    bool Started() const { return m_started; }

private:
    static int OnStatement(unsigned, void* self, void* statement, void*)
    {
        auto& watch = *static_cast<WriteBesideTheUpdate*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        const std::string text = sql ? sql : "";
        if (text.rfind("UPDATE", 0) != 0 || text.find("Fields") == std::string::npos || watch.m_started)
            return 0;
        watch.m_started = true;
        watch.m_writer = std::thread([&watch] { watch.Write(); });
        std::unique_lock lock(watch.m_mutex);
        watch.m_changed.wait(lock, [&] { return watch.m_ended || watch.m_waiting; });
        return 0;
    }
    static int OnBusy(void* self, int)
    {
        auto& watch = *static_cast<WriteBesideTheUpdate*>(self);
        {
            std::lock_guard lock(watch.m_mutex);
            watch.m_waiting = true;
        }
        watch.m_changed.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
    void Write()
    {
        sqlite3* other = nullptr;
        bool committed = false;
        if (sqlite3_open_v2(m_file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_handler(other, &WriteBesideTheUpdate::OnBusy, this);
            committed = sqlite3_exec(other, m_write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close_v2(other);
        {
            std::lock_guard lock(m_mutex);
            m_committed = committed;
            m_ended = true;
        }
        m_changed.notify_all();
    }

    sqlite3* m_watched;
    std::string m_file;
    std::string m_write;
    bool m_started = false;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_waiting = false;
    bool m_ended = false;
    bool m_committed = false;
};

// A request another connection commits between the code's read of the row and its write is kept:
// the write is not made from what the read saw before it (the whole series asked for, a code
// above the one being set).
TEST_F(MarkingFixture, ARequestCommittedBetweenTheReadAndTheWriteOfTheCodeIsKept)
{
    const long data = AddSeries("AAA");
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    struct Case {
        const char* what;
        const char* write; // of the field's row, its id appended
        long type, start, end;
    };
    const Case cases[] = {
        {"a recalculation of the whole series",
         "UPDATE [Fields] SET [Processing Type] = 1152, [Processing Start Date] = 0, [Processing End Date] = 0 "
         "WHERE [Field ID] = ",
         kProcessRecalculate, 0, 0},
        {"a higher code", "UPDATE [Fields] SET [Processing Type] = 1600 WHERE [Field ID] = ", kProcessPostprocess, 300,
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long field = AddCalculation(data, 0, std::string("F") + std::to_string(c.type), {close});
        const auto read = [&](const char* column) {
            return ScalarLong(std::string("SELECT ") + column + " FROM [Fields]", "[Field ID] = ?", {DbValue(field)});
        };
        ASSERT_EQ(read("[Processing Type]"), kProcessNone);
        WriteBesideTheUpdate other(m_db.Connection()->Handle(), m_db.GetName(), c.write + std::to_string(field));
        EXPECT_TRUE(m_db.SetFieldProcessingCode(field, kProcessRecalculate, true, DateTime(300.0), DateTime(400.0), 0,
                                                DateTime::Null()));
        ASSERT_TRUE(other.Started());
        ASSERT_TRUE(other.Committed());
        EXPECT_EQ(read("[Processing Type]"), c.type);
        EXPECT_EQ(read("[Processing Start Date]"), c.start);
        EXPECT_EQ(read("[Processing End Date]"), c.end);
    }
}

} // namespace
} // namespace markingtest
