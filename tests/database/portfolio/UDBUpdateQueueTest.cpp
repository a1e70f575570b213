// The "Field Updates" queue: rows added with their wake-up, applied oldest first on the fields'
// "[Priority Flags]" and passed on to required fields; and the data manager's three scans.

#include "UDBUpdateQueueTestFixture.h"

#include "database/common/FieldTypes.h"

namespace queuetest {
namespace {

// Drives the [Field Updates] queue from both ends: AddFieldUpdate puts rows in, and
// ApplyNextFieldUpdate takes the oldest one out, changes the field's priority bits and may queue
// further rows for its inputs. Drain applies what is left, so tests use single steps to see
// passed-on rows and Drain to see the final bits. A bit reaches the inputs in a passed-on form:
// 0x4 as 0x8, 0x40 as 0x80, kPriorityInUse as 0x800000. The last two tests cover the scans that
// hand pending work to the services.
class UpdateQueue : public QueueFixture {
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        m_series = AddSeries("S");
    }
    long m_series = 0;
};

// The cases build on each other: each starts with the queue the one before left, and its expected
// rows are the whole queue, not just the new row. Reordering them changes the results.
TEST_F(UpdateQueue, AddingSkipsOnlyAnEqualQueuedRowAndAlwaysWakesTheDataManager)
{
    const long f = AddCalculation(m_series, "F", {});
    struct Case {
        const char* what;
        long field, bits, action;
        bool skip;
        std::vector<Row> after;
        bool woken;
    };
    const std::vector<Case> cases = {
        {"first row", f, 0x4, kPrioritySet, true, {{f, kPrioritySet, 0x4}}, true},
        {"same bits and action skipped", f, 0x4, kPrioritySet, true, {{f, kPrioritySet, 0x4}}, true},
        {"another action is a row of its own",
         f,
         0x4,
         kPriorityRelease,
         true,
         {{f, kPrioritySet, 0x4}, {f, kPriorityRelease, 0x4}},
         true},
        {"duplicates kept without the check",
         f,
         0x4,
         kPrioritySet,
         false,
         {{f, kPrioritySet, 0x4}, {f, kPriorityRelease, 0x4}, {f, kPrioritySet, 0x4}},
         true},
        {"no field with bits: nothing",
         0,
         0x40,
         kPrioritySet,
         false,
         {{f, kPrioritySet, 0x4}, {f, kPriorityRelease, 0x4}, {f, kPrioritySet, 0x4}},
         false},
        {"no field without bits: queued",
         0,
         0,
         kPrioritySet,
         false,
         {{f, kPrioritySet, 0x4}, {f, kPriorityRelease, 0x4}, {f, kPrioritySet, 0x4}, {0, kPrioritySet, 0}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Only the wake-up of this one call counts. A skipped duplicate still wakes the data
        // manager, while bits without a field neither queue nor wake.
        m_services.m_requests.clear();
        m_db.AddFieldUpdate(k.field, k.bits, k.action, k.skip);
        EXPECT_EQ(Queue(), k.after);
        EXPECT_EQ(m_services.m_requests, k.woken ? std::vector<unsigned>{0x100} : std::vector<unsigned>{});
    }
}

// F is set by the first row and released by the third, so it ends at 0; applying the newest first
// would leave 0x40 set.
TEST_F(UpdateQueue, RowsAreAppliedOldestFirstAndNotified)
{
    const long f = AddCalculation(m_series, "F", {});
    const long g = AddCalculation(m_series, "G", {});
    m_db.AddFieldUpdate(f, 0x40, kPrioritySet, false);
    m_db.AddFieldUpdate(g, 0x10, kPrioritySet, false);
    m_db.AddFieldUpdate(f, 0x40, kPriorityRelease, false);

    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_EQ(Priority(f), 0x40u);
    EXPECT_EQ(Priority(g), 0u) << "one row per call";
    ASSERT_EQ(m_services.fieldNotices.size(), 1u);
    EXPECT_EQ(m_services.fieldNotices[0].fieldId, f);
    EXPECT_EQ(m_services.fieldNotices[0].flags, unsigned{CUDBDatabase::kChangePriorityFlags});
    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_EQ(Priority(f), 0u);
    EXPECT_EQ(Priority(g), 0x10u);
    EXPECT_FALSE(m_db.ApplyNextFieldUpdate()) << "the queue is empty";
    EXPECT_TRUE(Queue().empty());

    // A row that changes nothing visible is taken without a notice.
    m_services.fieldNotices.clear();
    // G already has 0x10, so its flags stay as they are. The call still returns true because a row
    // was taken; false means the queue was empty.
    m_db.AddFieldUpdate(g, 0x10, kPrioritySet, false);
    EXPECT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_TRUE(m_services.fieldNotices.empty());
}

// The alert's 0x4 becomes 0x8 on both inputs, one row each. Applying those two rows queues nothing
// more, which is why Drain returns 2.
TEST_F(UpdateQueue, AnAlertPassesItsBitOnToItsInputsOnce)
{
    const long in1 = AddCalculation(m_series, "In1", {});
    const long in2 = AddCalculation(m_series, "In2", {});
    const long alert = AddCalculation(m_series, "Alert", {in1, in2});
    // The driver asks on every run; the queue keeps one row.
    m_db.AddFieldUpdate(alert, 0x4, kPrioritySet, true);
    m_db.AddFieldUpdate(alert, 0x4, kPrioritySet, true);
    ASSERT_EQ(Queue().size(), 1u);

    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_EQ(Priority(alert), 0x4u);
    EXPECT_EQ(Queue(), (std::vector<Row>{{in1, kPrioritySet, 0x8}, {in2, kPrioritySet, 0x8}}));
    EXPECT_EQ(Drain(), 2);
    EXPECT_EQ(Priority(in1), 0x8u);
    EXPECT_EQ(Priority(in2), 0x8u);
    EXPECT_TRUE(Queue().empty()) << "a passed-on bit goes no further";
}

// Each set of kPriorityInUse adds one kPriorityUseStep to the count held in the flags, and each
// release takes one off. Two views give a count of 2, the first release leaves 1 with the bit
// still set, and the second clears both and passes the release on.
TEST_F(UpdateQueue, ViewUsersAreCountedAndTheLastOneReleasesTheInputs)
{
    const long input = AddCalculation(m_series, "In", {});
    const long shown = AddCalculation(m_series, "Shown", {input});
    constexpr std::uint32_t kInUse = kPriorityInUse;
    constexpr std::uint32_t kCount = kPriorityUseCountMask;

    // Duplicates must be kept here (last argument false): skipping the second row would count two
    // views as one.
    m_db.AddFieldUpdate(shown, kInUse, kPrioritySet, false);
    m_db.AddFieldUpdate(shown, kInUse, kPrioritySet, false);
    Drain();
    EXPECT_EQ(Priority(shown) & (kInUse | kCount), kInUse | 2 * kPriorityUseStep);
    EXPECT_EQ(Priority(input), 0x800000u) << "passed on once, when the bit appeared";

    m_db.AddFieldUpdate(shown, kInUse, kPriorityRelease, false);
    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_EQ(Priority(shown) & (kInUse | kCount), kInUse | kPriorityUseStep);
    EXPECT_TRUE(Queue().empty()) << "one chart still shows it";

    m_db.AddFieldUpdate(shown, kInUse, kPriorityRelease, false);
    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_EQ(Priority(shown), 0u);
    EXPECT_EQ(Queue(), (std::vector<Row>{{input, kPriorityRelease, 0x800000}}));
    Drain();
    EXPECT_EQ(Priority(input), 0u);
}

// Second's release of 0x40 leads to a release of 0x80 on In, which takes effect only if no other
// user needs it. First still holds 0x40, so 0x80 stays until First is released too.
TEST_F(UpdateQueue, APassedOnBitStaysWhileAnotherUserStillHoldsItFirstHand)
{
    const long input = AddCalculation(m_series, "In", {}, 0x80);
    const long first = AddCalculation(m_series, "First", {input}, 0x40);
    const long second = AddCalculation(m_series, "Second", {input}, 0x40);

    m_db.AddFieldUpdate(second, 0x40, kPriorityRelease, false);
    Drain();
    EXPECT_EQ(Priority(second), 0u);
    EXPECT_EQ(Priority(input), 0x80u) << "First is still a display column";

    m_db.AddFieldUpdate(first, 0x40, kPriorityRelease, false);
    Drain();
    EXPECT_EQ(Priority(input), 0u);

    // A user pending deletion needs nothing any more.
    SetPriority(input, 0x80);
    // With 0x40 back, First would hold the bit on In as before; the pending type 3 set next is
    // what lets the release through.
    SetPriority(first, 0x40);
    Exec("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(first)});
    m_db.AddFieldUpdate(input, 0x80, kPriorityRelease, false);
    Drain();
    EXPECT_EQ(Priority(input), 0u);
}

// kPriorityReleaseAll drops the count of 3 in one row, where a plain release would leave 2. The
// input gets an ordinary release row, which Other's own use then holds back.
TEST_F(UpdateQueue, ADeletedFieldIsReleasedWhateverItsViewCount)
{
    const long input = AddCalculation(m_series, "In", {}, 0x800000);
    const long other = AddCalculation(m_series, "Other", {input}, kPriorityInUse | kPriorityUseStep);
    const long shown = AddCalculation(m_series, "Shown", {input}, kPriorityInUse | 3 * kPriorityUseStep);

    m_db.AddFieldUpdate(shown, kPriorityInUse, kPriorityReleaseAll, false);
    ASSERT_TRUE(m_db.ApplyNextFieldUpdate());
    EXPECT_EQ(Priority(shown), 0u) << "count and bit cleared at once";
    EXPECT_EQ(Queue(), (std::vector<Row>{{input, kPriorityRelease, 0x800000}})) << "inputs are released as by one user";
    Drain();
    EXPECT_EQ(Priority(input), 0x800000u) << "still in a chart through Other";
    EXPECT_EQ(Priority(other), kPriorityInUse | kPriorityUseStep);
}

// Each row is taken off the queue without touching flags or sending a notice, so a row for such a
// field does not block the ones behind it.
TEST_F(UpdateQueue, FieldsThatCarryNoBitsAreLeftAlone)
{
    const long group = AddGroup("G", 0);
    struct Case {
        const char* what;
        NewFieldRow row;
        bool exists = true;
    };
    const Case cases[] = {
        {"group field", {.groupId = group, .name = "GF"}},
        {"raw data", {.dataId = m_series, .name = "Close", .origin = kOriginRawData}},
        {"fixed", {.dataId = m_series, .name = "Fixed", .origin = kOriginFixed | kOriginPrimaryOutput}},
        {"pending deletion", {.dataId = m_series, .name = "Gone", .pending = 3}},
        {"missing row", {.dataId = m_series, .name = "Missing"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const long id = AddField(k.row);
        // The id belonged to a real row that is now gone, as when a field is deleted while its
        // update still waits.
        if (!k.exists)
            Exec("DELETE FROM [Fields] WHERE [Field ID] = ?", {DbValue(id)});
        m_services.fieldNotices.clear();
        m_db.AddFieldUpdate(id, 0x40, kPrioritySet, false);
        EXPECT_TRUE(m_db.ApplyNextFieldUpdate()) << "the row is taken";
        EXPECT_TRUE(Queue().empty());
        // Priority answers 0xFFFFFFFF when the field row does not exist.
        EXPECT_EQ(Priority(id), k.exists ? 0u : 0xFFFFFFFFu);
        EXPECT_TRUE(m_services.fieldNotices.empty());
    }
}

// ScanFieldsForProcessing hands over series fields with a processing code, leaving out fixed
// fields, group fields and pending deletions. ScanPendingFieldUpdates picks fields with a pending
// update, and ScanDataSeriesForUpdates picks series with flag 0x1000.
TEST_F(UpdateQueue, ScansHandPendingFieldsAndSeriesOver)
{
    const long streamingSeries = AddSeries("Live");
    const long flagged = AddSeries("Flagged", 0x1000 | 0x4);
    m_services.streaming.insert(streamingSeries);
    const long group = AddGroup("G", 0);

    auto field = [&](long dataId, long groupId, const char* name, short processing, std::uint32_t extraOrigin = 0,
                     short pending = 0) {
        // The origin is left out here so that it keeps the default of NewFieldRow; the extra bits
        // are added to it afterwards.
        NewFieldRow row{
            .dataId = dataId, .groupId = groupId, .name = name, .processing = processing, .pending = pending};
        row.origin |= extraOrigin;
        return AddField(row);
    };
    const long due = field(m_series, 0, "Due", 1152);
    const long lowCode = field(m_series, 0, "Low", 576);
    // On a streaming series 1600 is handed over, while LiveLow with 576 stays behind although the
    // same code passes on an ordinary series.
    const long liveHigh = field(streamingSeries, 0, "LiveHigh", 1600);
    field(streamingSeries, 0, "LiveLow", 576);
    field(m_series, 0, "Fixed", 1152, kOriginFixed);
    field(0, group, "GroupField", 1152);
    // This field has a processing code as well, yet only the pending scan reports it.
    const long deleted = field(m_series, 0, "Deleted", 1152, 0, 3);
    field(m_series, 0, "Idle", 0);
    const long renamed = field(m_series, 0, "Renamed", 0, 0, 2);

    m_db.ScanFieldsForProcessing();
    EXPECT_EQ(m_services.m_handed, (std::vector<long long>{due, lowCode, liveHigh}));
    EXPECT_TRUE(m_services.m_handedWhileSuspended) << "the task manager waits while fields are handed over";

    m_db.ScanPendingFieldUpdates();
    EXPECT_EQ(m_services.queuedFields, (std::vector<long long>{deleted, renamed}));

    m_db.ScanDataSeriesForUpdates();
    EXPECT_EQ(m_services.queuedSeries, (std::vector<long long>{flagged}));
}

// The scan asks once per row whether to stop. The series from SetUp comes first and has no flag,
// so five rows give four queued series.
TEST_F(UpdateQueue, ScansEndWhenTheDataManagerStops)
{
    for (int i = 0; i < 12; ++i)
        AddSeries("X" + std::to_string(i), 0x1000);
    m_services.m_stopAfterChecks = 5;
    m_db.ScanDataSeriesForUpdates();
    EXPECT_EQ(m_services.queuedSeries.size(), 4u) << "five rows read, the first without the flag";

    AddField({.dataId = m_series, .name = "Due", .processing = 1152});
    // The limit drops to 0 and the counter restarts, so the field scan stops before handing
    // anything over, even though Due is ready.
    m_services.m_stopAfterChecks = 0;
    m_services.m_stopChecks = 0;
    m_db.ScanFieldsForProcessing();
    EXPECT_TRUE(m_services.m_handed.empty());
    // A scan that left early without giving back its hold would keep the task manager waiting.
    EXPECT_EQ(m_services.taskManagerHolds, 0) << "resumed on the early end too";
}

} // namespace
} // namespace queuetest
