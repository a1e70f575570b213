// A client's field saves over the bus while the program's workers process the fields saved before
// them, against the same saves with the task manager suspended (nothing processed beside them), in
// the same run: saves per second of both and their ratio. Each save's scope takes the write lock
// before its first read, so beside processing it waits for a worker's burst to commit; the ratio
// is the price of that wait, and no save may be refused (refused counts them). The program is the
// real one over a work directory made as the first start makes it, the series imported through the
// import wizard. Target: at most 3x.

#include "BenchQt.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "foundation/AppServices.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 20000;
constexpr int kSavesPerRun = 20;
// The seed's Simple Moving Average (Series, Period).
constexpr long kMovingAverage = 200;
const QString kRoot = QStringLiteral("/com/brelwick/Orvanta");

QVariant Object(const QString& path)
{
    return QVariant::fromValue(QDBusObjectPath(path));
}

// The program with one long series, its automation server on a bus of its own and a client on it.
class Session : public userpath::UserProgram {
public:
    bool Open()
    {
        if (!Start())
            return false;
        std::string bars = "Date,Close\n";
        int written = 0;
        for (int year = 1950; written < kBars; ++year)
            for (int month = 1; month <= 12 && written < kBars; ++month)
                for (int day = 1; day <= 28 && written < kBars; ++day, ++written)
                    bars += std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year) + "," +
                            std::to_string(50.0 + 8.0 * std::sin(written * 0.4)) + "\n";
        m_series = ImportTextSeries("LONG", bars);
        if (m_series == 0 || !WaitUntilIdle())
            return false;
        m_bus = std::make_unique<userpath::BusClient>(App());
        if (!m_bus->Ready())
            return false;
        m_seriesPath = kRoot + "/DataSeries/" + QString::number(m_series);
        m_close = userpath::BusClient::PathOf(m_bus->Call(m_seriesPath, "FindField", {QStringLiteral("Close")}));
        return !m_close.isEmpty();
    }
    void Close()
    {
        m_bus.reset();
        Stop();
    }
    // Seconds for one run of saves, each waited for (the workers processing beside them, or
    // suspended); refused counts the saves answered with an error. The fields are deleted again
    // and the program left idle afterwards, outside the time.
    double TimeSaves(bool processing, int& refused)
    {
        if (!processing)
            foundation::App().SuspendTaskManager();
        std::vector<QString> handles;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kSavesPerRun; ++i) {
            const QString field = userpath::BusClient::PathOf(m_bus->Call(m_seriesPath, "NewCalculationField"));
            m_bus->Call(field, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kMovingAverage))});
            QStringList inputs;
            for (const QDBusObjectPath& path :
                 qdbus_cast<QList<QDBusObjectPath>>(m_bus->Call(field, "GetInputs").arguments().value(0)))
                inputs << path.path();
            if (inputs.size() == 2) {
                m_bus->Call(inputs[0], "SetField", {Object(m_close)});
                m_bus->Call(inputs[1], "SetValue", {double(2 + i)});
            }
            m_bus->Call(field, "SetName", {QStringLiteral("Bench Average %1").arg(++m_named)});
            if (m_bus->Call(field, "Save").type() != QDBusMessage::ReplyMessage)
                ++refused;
            handles.push_back(field);
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!processing)
            foundation::App().ResumeTaskManager();
        WaitUntilIdle();
        for (const QString& field : handles) {
            const long id = m_bus->Call(field, "GetFieldID").arguments().value(0).toInt();
            if (id > 0)
                m_bus->Call(kRoot + "/CalculationField/" + QString::number(id), "Delete");
            m_bus->Call(field, "Release");
        }
        WaitUntilIdle();
        return seconds;
    }

private:
    std::unique_ptr<userpath::BusClient> m_bus;
    long m_series = 0;
    QString m_seriesPath;
    QString m_close;
    int m_named = 0;
};

Session* g_session = nullptr;

void BM_FieldSavesBesideProcessingVsAlone(benchmark::State& state)
{
    if (!g_session) {
        state.SkipWithError("the program did not start with its bus");
        return;
    }
    double alone = 0, beside = 0;
    int refusedAlone = 0, refusedBeside = 0, runs = 0;
    for (auto _ : state) {
        alone += g_session->TimeSaves(false, refusedAlone);
        beside += g_session->TimeSaves(true, refusedBeside);
        ++runs;
    }
    const double saves = static_cast<double>(runs) * kSavesPerRun;
    state.counters["alone_saves_per_s"] = benchmark::Counter(alone > 0 ? saves / alone : 0);
    state.counters["beside_processing_saves_per_s"] = benchmark::Counter(beside > 0 ? saves / beside : 0);
    state.counters["ratio"] = benchmark::Counter(alone > 0 ? beside / alone : 0);
    state.counters["refused"] = benchmark::Counter(refusedAlone + refusedBeside);
}
BENCHMARK(BM_FieldSavesBesideProcessingVsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarksWithSession(argc, argv, g_session);
}
