// A client deletes the computed fields of a large intraday series one after another while the
// main loop's turns are timed, against the same span of time with the program idle: the window
// goes on answering while the data manager drops the fields' columns (its longest turn during the
// deletions as a ratio to its longest idle turn; target: under 100 ms). A second client beside
// the first asks for the version all the while, as a user's other tool would. ORVANTA_BENCH_BARS
// sets the series' length (330,000 one-minute bars by default).

#include "BenchQt.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusArgument>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kApplicationObject = "/com/brelwick/Orvanta/Application";
constexpr int kFieldsPerRun = 6;

int BarCount()
{
    const QByteArray given = qgetenv("ORVANTA_BENCH_BARS");
    return given.isEmpty() ? 330000 : given.toInt();
}

// One-minute bars around the clock from 2 January 2023 on.
std::string MinuteBars(int count)
{
    std::string text = "Date,Time,Open,High,Low,Close,Volume\n";
    text.reserve(static_cast<size_t>(count) * 48);
    QDate day(2023, 1, 2);
    char line[96];
    for (int i = 0; i < count; ++i) {
        const int minute = i % 1440;
        if (i > 0 && minute == 0)
            day = day.addDays(1);
        const double close = 100 + (i % 500) * 0.01;
        std::snprintf(line, sizeof line, "%02d/%02d/%04d,%02d:%02d,%.2f,%.2f,%.2f,%.2f,%d\n", day.month(), day.day(),
                      day.year(), minute / 60, minute % 60, close, close + 0.5, close - 0.5, close, 1000 + i % 77);
        text += line;
    }
    return text;
}

// Times the main loop's turns: a zero-length timer that notes the longest gap between its runs.
class TurnClock {
public:
    TurnClock()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double LongestMs() const { return m_longest / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

class Session : public userpath::UserProgram {
public:
    bool Open()
    {
        if (!Start())
            return false;
        m_series = ImportTextSeries("LARGE", MinuteBars(BarCount()));
        if (m_series == 0 || !WaitUntilIdle())
            return false;
        m_bus = std::make_unique<userpath::BusClient>(App());
        if (!m_bus->Ready())
            return false;
        m_seriesPath = m_bus->SeriesPath("LARGE");
        return !m_seriesPath.isEmpty();
    }
    void Close()
    {
        m_bus.reset();
        Stop();
    }
    // A calculation field saved by the client, Close plus the amount; its object path.
    QString SaveField(double amount)
    {
        const auto call = [&](const QString& path, const QString& member, const QVariantList& arguments = {}) {
            return m_bus->Call(path, member, arguments);
        };
        const auto path = [](const QDBusMessage& reply) {
            return QVariant::fromValue(QDBusObjectPath(userpath::BusClient::PathOf(reply)));
        };
        const QString field = userpath::BusClient::PathOf(call(m_seriesPath, "NewCalculationField"));
        call(field, "SetFunction", {path(call(kApplicationObject, "FindFunction", {QString("Add")}))});
        const QList<QDBusObjectPath> inputs =
            qdbus_cast<QList<QDBusObjectPath>>(call(field, "GetInputs").arguments().value(0));
        if (inputs.size() != 2)
            return {};
        call(inputs[0].path(), "SetField", {path(call(m_seriesPath, "FindField", {QString("Close")}))});
        call(inputs[1].path(), "SetValue", {amount});
        call(field, "SetName", {QString("Plus %1").arg(++m_fields)});
        call(field, "Save");
        return field;
    }
    userpath::BusClient& Bus() { return *m_bus; }

private:
    std::unique_ptr<userpath::BusClient> m_bus;
    long m_series = 0;
    QString m_seriesPath;
    int m_fields = 0;
};

Session* g_session = nullptr;

struct Span {
    double longestTurnMs = 0;
    double longestVersionMs = 0;
    double seconds = 0;
};

// Runs the work under the turn clock while a second client asks for the version every 20 ms.
template <class Work> Span Timed(Work&& work)
{
    std::atomic<bool> done{false};
    std::atomic<bool> stopped{false};
    std::atomic<long long> longestVersion{0};
    std::thread other([&] {
        while (!done) {
            const auto start = std::chrono::steady_clock::now();
            g_session->Bus().CallFromAnyThread(kApplicationObject, "GetVersion", 30000);
            const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            longestVersion = std::max(longestVersion.load(), ns);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stopped = true;
    });
    Span span;
    QElapsedTimer clock;
    {
        TurnClock turns;
        clock.start();
        work();
        span.seconds = clock.nsecsElapsed() / 1e9;
        span.longestTurnMs = turns.LongestMs();
    }
    // The main loop answers the last call while the other client ends.
    done = true;
    userpath::WaitFor([&] { return stopped.load(); });
    other.join();
    span.longestVersionMs = longestVersion / 1e6;
    return span;
}

void BM_ClientDeletesAFieldOfALargeSeries(benchmark::State& state)
{
    if (!g_session) {
        state.SkipWithError("the program did not start with its series and bus");
        return;
    }
    Span deleting, idle;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QString> fields;
        for (int i = 0; i < kFieldsPerRun; ++i)
            fields.push_back(g_session->SaveField(i + 1));
        g_session->WaitUntilIdle();
        state.ResumeTiming();
        const Span run = Timed([&] {
            for (const QString& field : fields)
                g_session->Bus().Call(field, "Delete");
            g_session->WaitUntilIdle();
        });
        const Span still = Timed([&] { userpath::WaitFor([] { return false; }, std::chrono::milliseconds(
                                                                   static_cast<long long>(run.seconds * 1000))); });
        deleting.longestTurnMs = std::max(deleting.longestTurnMs, run.longestTurnMs);
        deleting.longestVersionMs = std::max(deleting.longestVersionMs, run.longestVersionMs);
        deleting.seconds += run.seconds;
        idle.longestTurnMs = std::max(idle.longestTurnMs, still.longestTurnMs);
        idle.longestVersionMs = std::max(idle.longestVersionMs, still.longestVersionMs);
    }
    state.counters["bars"] = BarCount();
    state.counters["deletion_s"] = deleting.seconds / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = deleting.longestTurnMs;
    state.counters["idle_longest_turn_ms"] = idle.longestTurnMs;
    state.counters["turn_ratio"] = idle.longestTurnMs > 0 ? deleting.longestTurnMs / idle.longestTurnMs : 0;
    state.counters["longest_version_ms"] = deleting.longestVersionMs;
    state.counters["idle_longest_version_ms"] = idle.longestVersionMs;
}
BENCHMARK(BM_ClientDeletesAFieldOfALargeSeries)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarksWithSession(argc, argv, g_session);
}
