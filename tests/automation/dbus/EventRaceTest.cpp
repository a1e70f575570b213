// Two-sided: processing workers raise events, asking whether any client listens, while the main
// thread lets clients come and go and the server takes its place as the receiver of the events.
// scripts/tsan runs it; a race on the client set or on the receiver fails that run.
#include "AutomationFixture.h"

#include "automation/app/AutoEventQueue.h"
#include "automation/dbus/DBusServer.h"

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace automationtest {
namespace {

using namespace automation;

class EventRaceTest : public AutomationTest {};

TEST_F(EventRaceTest, WorkersRaiseEventsWhileClientsComeAndGo)
{
    dbus::DBusServer server(m_application);
    std::atomic<int> posts{0};
    CAutoEventQueue queue(m_application, [&posts] { posts.fetch_add(1, std::memory_order_relaxed); });
    constexpr int kWorkers = 3;
    constexpr int kEventsPerWorker = 5000;
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&queue, &running, w] {
            for (int e = 0; e < kEventsPerWorker; ++e)
                queue.FireProcessingState(w);
            running.fetch_sub(1);
        });
    // The main thread's side for as long as the workers raise.
    for (int round = 0; running.load() > 0; ++round) {
        // Enough names that the set grows and shrinks through its reallocations.
        const QString client = QStringLiteral(":1.%1").arg(round % 40);
        if (round % 80 < 40)
            server.Connect(client);
        else
            server.Disconnect(client);
        if (round % 100 == 0)
            m_application.SetEventSink(round % 200 == 0 ? static_cast<AutoEventSink*>(&server) : &m_sink);
    }
    for (std::thread& worker : workers)
        worker.join();
    m_application.SetEventSink(&m_sink);
    queue.FireQueuedEvents();
    EXPECT_EQ(queue.QueuedCount(), 0U);
    EXPECT_GT(posts.load(), 0) << "the workers saw clients";
}

} // namespace
} // namespace automationtest
