/*
 * Raises automation events on the application object and compares the text lines that the
 * fixture's sink records for them. Some events go straight through the application's Raise
 * methods, others through a CAutoEventQueue, which holds back what a worker thread fires until
 * FireQueuedEvents runs on the main thread. The sink's m_clients flag, the global lock and the
 * host's m_exiting flag decide whether an event gets out. The sink keeps adding to m_events, so a
 * test clears the list before it compares a further step.
 */
#include "AutomationFixture.h"

#include "automation/app/AutoEventQueue.h"
#include "foundation/AppServices.h"

#include <thread>

namespace automationtest {
namespace {

using namespace automation;
using Events = std::vector<std::string>;

using EventsTest = AutomationTest;

TEST_F(EventsTest, DataChangesFireSeriesOrGroupEventsByFlag)
{
    struct Case {
        long series, group, flags;
        double first, last;
        Events events;
    };
    // Each set bit that fires gives an event of its own, in rising order of its number: 0x370004
    // has six bits set and gives the series events 0 to 5, 0x1000004 has two and gives the group
    // events 0 and 2.
    const Case cases[] = {
        {3,
         0,
         0x20000,
         40000.0,
         40010.0,
         {"SeriesChanged DataSeries/3 0", "SeriesValuesChanged DataSeries/3 40000 40010"}},
        // A first date of 0 fires no values event.
        {3, 0, 0x20000, 0.0, 40010.0, {"SeriesChanged DataSeries/3 0"}},
        {3,
         0,
         0x370004,
         0.0,
         0.0,
         {"SeriesChanged DataSeries/3 0", "SeriesChanged DataSeries/3 1", "SeriesChanged DataSeries/3 2",
          "SeriesChanged DataSeries/3 3", "SeriesChanged DataSeries/3 4", "SeriesChanged DataSeries/3 5"}},
        {0, 3, 0x1000004, 0.0, 0.0, {"GroupChanged Group/3 0", "GroupChanged Group/3 2"}},
        // A series flag-less change goes to the group; created, deleted and display flags fire nothing.
        {3, 5, 0x2000000, 0.0, 0.0, {"GroupChanged Group/5 3"}},
        {3, 5, 0x4000003, 0.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        m_sink.m_events.clear();
        // The result is S_OK even for the rows that fire nothing, so only the recorded events tell
        // them apart.
        EXPECT_EQ(m_application.RaiseDataChangedEvent(c.series, c.group, c.flags, c.first, c.last), S_OK);
        EXPECT_EQ(m_sink.m_events, c.events) << std::hex << c.flags;
    }
}

TEST_F(EventsTest, FieldChangesCarryTheFieldsOwnClass)
{
    const long series = AddSeries("IBM");
    const long field = AddField("Close", kOriginRawData, series);
    EXPECT_EQ(m_application.RaiseFieldChangedEvent(field, 0x1000), S_OK);
    EXPECT_TRUE(m_sink.m_events.empty());
    // Two bits are set, so two events follow, 0 and 1; 0x1000 above is accepted but fires none.
    EXPECT_EQ(m_application.RaiseFieldChangedEvent(field, 0x204), S_OK);
    const std::string ref = "RawDataField/" + std::to_string(field);
    EXPECT_EQ(m_sink.m_events, (Events{"FieldChanged " + ref + " 0", "FieldChanged " + ref + " 1"}));
    m_sink.m_events.clear();
    EXPECT_EQ(m_application.RaiseFieldChangedEvent(field + 50, 0x200), E_OBJECT_REQUIRED);
    EXPECT_TRUE(m_sink.m_events.empty());
}

TEST_F(EventsTest, NothingIsFiredWithoutClientsUnderALockOrWhileExiting)
{
    // The three suppressed events carry 4, 5 and 6, so one that slips through shows which
    // condition failed to hold it back.
    m_sink.m_clients = false;
    m_application.RaiseProcessingStateEvent(4);
    m_sink.m_clients = true;
    ASSERT_TRUE(foundation::App().AcquireGlobalLock(3));
    m_application.RaiseProcessingStateEvent(5);
    foundation::App().ReleaseGlobalLock(3);
    m_host.m_exiting = true;
    m_application.RaiseProcessingStateEvent(6);
    m_host.m_exiting = false;
    // With every condition lifted an event gets out again, which proves that the sink was still
    // listening. Field 0 arrives as null.
    m_application.RaiseAlertEvent(0, 40000.5, "Crossed", 1);
    EXPECT_EQ(m_sink.m_events, (Events{"Alert Crossed null 40000.5 1"}));
}

TEST_F(EventsTest, WorkerEventsWaitForTheMainThreadInOrder)
{
    int posts = 0;
    CAutoEventQueue queue(m_application, [&] { ++posts; });
    std::thread worker([&] {
        queue.FireImport(7, 12, 40000.0);
        queue.FireMessage("Diagnostic", 5, 40001.0, 0, 4);
        queue.FireAlert(9, 40002.0, "Alert", true);
    });
    // The join comes before the main thread reads posts, which the worker's callback increments
    // without a lock.
    worker.join();
    EXPECT_TRUE(m_sink.m_events.empty());
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(queue.QueuedCount(), 3u);
    // Three queued entries give four lines, because one FireMessage sends both Message and
    // MessageEx.
    queue.FireQueuedEvents();
    EXPECT_EQ(m_sink.m_events,
              (Events{"ImportEvent 7 DataSeries/12 40000", "Message Diagnostic 40001 null Group/4",
                      "MessageEx Diagnostic 0 40001 null Group/4", "Alert Alert AlertField/9 40002 1"}));
    for (const auto thread : m_sink.m_threads)
        EXPECT_EQ(thread, std::this_thread::get_id());

    // On the main thread an event goes out at once.
    m_sink.m_events.clear();
    queue.FireProcessingState(9);
    EXPECT_EQ(m_sink.m_events, (Events{"ProcessingStateChanged 9"}));
}

TEST_F(EventsTest, QueuedEventsOfAClientThatLeftAreDropped)
{
    CAutoEventQueue queue(m_application, {});
    std::thread worker([&] {
        queue.FireFieldChanged(5, 0x200);
        // Raised while the worker holds a global lock: never queued.
        foundation::App().AcquireGlobalLock(2);
        queue.FireProcessingState(1);
        foundation::App().ReleaseGlobalLock(2);
    });
    worker.join();
    EXPECT_EQ(queue.QueuedCount(), 1u);
    // The client leaves between queuing and firing. The entry must still be taken off the queue,
    // or a later client would receive it.
    m_sink.m_clients = false;
    queue.FireQueuedEvents();
    EXPECT_EQ(queue.QueuedCount(), 0u);
    EXPECT_TRUE(m_sink.m_events.empty());
}

} // namespace
} // namespace automationtest
