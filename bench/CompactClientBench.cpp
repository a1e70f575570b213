// A client's call on the bus while the user compacts the portfolio (File > Compact Portfolio Files)
// against the same call beside it with the program idle: during the compaction the main loop
// answers the client at once (the busy answer) instead of holding it behind the files or a box.
// The compaction is held at its start (the pool's lock taken as its progress shows, given back
// once the calls were answered), so that every call of the run falls inside it. The program is the
// real one over a work directory made as the first start makes it, with series imported through
// the import wizard. Target: at most 2x.

#include "BenchQt.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "database/pool/DatabaseManager.h"

#include <QApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kCallsPerRun = 40;
constexpr int kSeries = 20;

// Runs an action once when the status bar's progress shows the text.
class WhenProgressShows : public QObject {
public:
    WhenProgressShows(app::CMainFrame& frame, QString text, std::function<void()> action)
        : m_label(frame.findChild<QLabel*>("StatusProgressLabel")), m_text(std::move(text)), m_action(std::move(action))
    {
        if (m_label)
            m_label->installEventFilter(this);
    }
    ~WhenProgressShows() override
    {
        if (m_label)
            m_label->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Show && m_action && m_label->text() == m_text)
            std::exchange(m_action, nullptr)();
        return false;
    }

private:
    QPointer<QLabel> m_label;
    QString m_text;
    std::function<void()> m_action;
};

// The program with a portfolio of a few series, its automation server on a bus of its own and a
// client on that bus.
class Session : public userpath::UserProgram {
public:
    bool Open()
    {
        if (!Start())
            return false;
        std::string bars = "Date,Open,High,Low,Close,Volume\n";
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 28; ++day)
                bars += std::to_string(month) + "/" + std::to_string(day) + "/2024,10,11,9," +
                        std::to_string(10 + day * 0.1) + ",1000\n";
        for (int i = 0; i < kSeries; ++i)
            if (ImportTextSeries("S" + std::to_string(i), bars) == 0)
                return false;
        if (!WaitUntilIdle())
            return false;
        m_bus = std::make_unique<userpath::BusClient>(App());
        return m_bus->Ready();
    }
    void Close()
    {
        m_bus.reset();
        Stop();
    }
    // Seconds for the client's AddMessage calls, each waited for; errors counts the busy answers.
    double TimeCalls(int& errors)
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kCallsPerRun; ++i) {
            const QDBusMessage reply = m_bus->Call("/com/brelwick/Orvanta/Application", "AddMessage",
                                                   {QString("bench note %1").arg(++m_note), 0});
            if (reply.type() == QDBusMessage::ErrorMessage)
                ++errors;
        }
        return clock.nsecsElapsed() / 1e9;
    }
    // The same calls from inside the user's compaction.
    double TimeCallsDuringCompact(int& errors)
    {
        CDatabaseManager& pool = *App().Pool();
        double seconds = 0;
        bool ran = false;
        WhenProgressShows compacting(Frame(), "Compacting:", [&] {
            pool.Lock();
            QTimer::singleShot(0, &Frame(), [&] {
                seconds = TimeCalls(errors);
                ran = true;
                pool.Unlock();
            });
        });
        Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
        Trigger(app::kCmdCompactPortfolio);
        WaitUntilIdle();
        return ran ? seconds : 0;
    }

private:
    std::unique_ptr<userpath::BusClient> m_bus;
    int m_note = 0;
};

Session* g_session = nullptr;

void BM_ClientCallDuringCompactVsIdle(benchmark::State& state)
{
    if (!g_session) {
        state.SkipWithError("the program did not start with its bus");
        return;
    }
    double idle = 0, during = 0;
    int idleErrors = 0, busyAnswers = 0, runs = 0;
    for (auto _ : state) {
        idle += g_session->TimeCalls(idleErrors);
        during += g_session->TimeCallsDuringCompact(busyAnswers);
        ++runs;
    }
    if (idleErrors != 0 || busyAnswers != runs * kCallsPerRun || during <= 0)
        state.SkipWithError("the calls were not answered as expected");
    const double calls = static_cast<double>(runs) * kCallsPerRun;
    state.counters["idle_ms"] = benchmark::Counter(idle * 1000 / calls);
    state.counters["during_compact_ms"] = benchmark::Counter(during * 1000 / calls);
    state.counters["ratio"] = benchmark::Counter(idle > 0 ? during / idle : 0);
}
BENCHMARK(BM_ClientCallDuringCompactVsIdle)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarksWithSession(argc, argv, g_session);
}
