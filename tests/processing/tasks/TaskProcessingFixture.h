#pragma once

// A portfolio of series with calculation and signal fields, processed by the task manager's two
// workers with the real field-processing driver: each worker thread opens its own portfolio and
// function database objects, as the connection pool gives each thread its own.

#include "engine/CalculationTestFixture.h"

#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionPtrList.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldProcessingOperations.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/TaskForwarders.h"
#include "processing/tasks/TaskManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tasktest {

using namespace calctest;

class OpenedPortfolio : public CUDBDatabase {
public:
    explicit OpenedPortfolio(const std::string& path)
    {
        CDaoDatabase::Open(path);
        m_status = kKDBOpen;
    }
};

// Application services whose task calls reach the task manager; series read locks are granted.
// While the driver is called directly (no manager attached) its task is never told to stop.
class TaskServices : public processing::TaskForwarders {
public:
    std::atomic<bool> m_direct{false};
    std::mutex m_lockMutex;
    std::map<long long, int> m_readers;

    int LockSeriesForRead(long long dataId) override
    {
        std::lock_guard guard(m_lockMutex);
        ++m_readers[dataId];
        return 0;
    }
    void UnlockSeriesForRead(long long dataId) override
    {
        std::lock_guard guard(m_lockMutex);
        --m_readers[dataId];
    }
    int LockSeriesForWrite(long long) override { return 1; }
    bool ShouldTaskStop(foundation::TaskHandle task, bool ask) const override
    {
        if (const auto probe = m_stopProbe.load())
            (*probe)(task);
        return !m_direct && TaskForwarders::ShouldTaskStop(task, ask);
    }
    // Called with the task of every stop test of the driver, on the thread that asks (null: none).
    std::atomic<const std::function<void(foundation::TaskHandle)>*> m_stopProbe{nullptr};
    void NotifySeriesChanged(const foundation::SeriesNotice& notice) override { ForwardSeriesChanged(notice); }
    void NotifyFieldChanged(const foundation::FieldNotice& notice) override { ForwardFieldChanged(notice); }
};

// The signal analysis stage: completes the field's code.
struct SignalAnalysis : engine::FieldProcessingOperations {
    int AnalyzeSignal(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle) override
    {
        (void)database.SetFieldProcessingCode(fieldId, kProcessAnalyzeSignal, false, DateTime(0.0), DateTime(0.0), 0,
                                              DateTime(0.0));
        return engine::kProcessDone;
    }
};

// The data manager's rescan of pending fields, as the headless host's owner performs it.
class ScanningHost : public processing::HeadlessTaskHost {
public:
    std::function<void()> m_rescan;
    std::atomic<int> m_queuedUpdates{0};
    void QueueFieldUpdate(long) override { ++m_queuedUpdates; }
    // Fields using definition kSharedLibraryDefinition name one external-function library.
    std::string GetFunctionLibraryPath(long definitionId) override
    {
        return "Functions/VQB_" + std::to_string(definitionId) + ".so";
    }
    void RequestDataUpdate(unsigned) override
    {
        if (m_rescan)
            PostToMainThread(m_rescan);
    }
    // Set from the stop of the managers to their start, as the program's runtime does.
    std::atomic<bool> m_stopping{false};
    bool IsStoppingManagers() const override { return m_stopping.load(); }
    // Called on the main thread before it takes a global lock while it holds none (null: never).
    std::function<void(int lockNumber)> m_beforeMainLock;
    bool AcquireGlobalLock(int lockNumber) override
    {
        if (m_beforeMainLock && IsMainThread() && !HoldsAnyGlobalLock())
            m_beforeMainLock(lockNumber);
        return HeadlessTaskHost::AcquireGlobalLock(lockNumber);
    }
};

// Where a stuck worker waits until the test lets it go; shared with the thread, which may still be
// leaving it when the test ends.
struct StuckGate {
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_left{false};
    std::atomic<bool> m_workerClosed{false}; // the thread gave its connection back

    void Pass()
    {
        m_entered = true;
        {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [&] { return m_open; });
        }
        m_left = true;
    }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
};

constexpr int kMomentum = 20001;
constexpr int kAverage = 20002;
constexpr short kSignalType = 40;
constexpr int kFieldsPerSeries = 10;

class TaskProcessingTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        CUDBFieldDependencyTable dependency(&m_db);
        CUDBFieldUpdatesTable updates(&m_db);
        CUDBFieldAnalysisTable analysis(&m_db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&dependency, &updates, &analysis}) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
        foundation::InstallAppServices(&m_app);
        engine::RegisterCalculationFunction();
        engine::InstallProcessingOperations(&m_analysis);
        AddMomentumAndAverage(kMomentum, kAverage);

        const std::string portfolio = m_db.GetName();
        const std::string functions = m_functions.GetName();
        m_host.SetDatabaseAccess(
            [portfolio](const std::string&) -> CUDBDatabase* { return new OpenedPortfolio(portfolio); },
            [](const std::string&, CUDBDatabase* db) { delete db; });
        engine::SetFunctionDatabaseAccess({[functions](const std::string&) -> CKDBDatabase* {
                                               auto* db = new CMDBDatabase;
                                               db->CDaoDatabase::Open(functions);
                                               return db;
                                           },
                                           [](const std::string&, CKDBDatabase* db) { delete db; }});
        m_manager = std::make_unique<processing::CTaskManager>(m_host);
        m_app.Attach(m_manager.get());
        m_host.m_rescan = [this] {
            for (long f : m_allFields)
                if (Code(f) != 0)
                    m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
        };
    }
    void TearDown() override
    {
        OpenGate();
        if (m_manager) {
            m_manager->DeleteAllThreads(0, false, false);
            m_app.Detach();
            m_manager.reset();
        }
        engine::InstallProcessingOperations(nullptr);
        engine::StreamingFunctionCache().clear();
        engine::SetFunctionCreator(engine::FunctionClass::kCalculation, nullptr);
        foundation::InstallAppServices(&m_services);
        CalculationTest::TearDown();
    }

    static std::string Column(int i) { return "C" + std::to_string(i); }

    // A series with bars and ten fields: calculations on the close, calculations on other fields
    // (they wait for their inputs) and signal fields; every field pending.
    long AddSeriesWithFields(int bars, std::vector<long>& fields)
    {
        std::vector<std::string> columns{"Close"};
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            columns.push_back(Column(i));
        const long series = AddSeries(columns);
        std::vector<double> closes;
        for (int i = 0; i < bars; ++i)
            closes.push_back(100.0 + 10.0 * std::sin(i * 0.1 + series) + i * 0.01);
        AddRows(series, closes);
        m_closes[series] = closes;
        const long close = AddField(series, "Close");
        auto calc = [&](int n, long source, int definition, std::vector<double> constants, bool signal) {
            const long f = AddCalculationOn(series, source, Column(n), definition, constants);
            if (signal)
                m_db.Execute("UPDATE [Fields] SET [Type] = ? WHERE [Field ID] = ?",
                             {DbValue(static_cast<int>(kSignalType)), DbValue(static_cast<std::int32_t>(f))});
            fields.push_back(f);
            m_allFields.push_back(f);
            return f;
        };
        const long c1 = calc(1, close, kMomentum, {}, false);
        const long c2 = calc(2, close, kAverage, {3}, false);
        calc(3, c2, kMomentum, {}, false);
        calc(4, c1, kAverage, {5}, false);
        calc(5, close, kMomentum, {}, true);
        calc(6, c2, kAverage, {4}, true);
        const long c7 = calc(7, close, kAverage, {10}, false);
        calc(8, c7, kMomentum, {}, true);
        calc(9, close, kAverage, {2}, false);
        calc(10, c1, kMomentum, {}, true);
        return series;
    }
    void SetPending(long field)
    {
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = 0, "
                     "[Processing End Date] = 0 WHERE [Field ID] = ?",
                     {DbValue(static_cast<int>(kProcessRecalculate)), DbValue(static_cast<std::int32_t>(field))});
    }
    short Code(long field)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, field);
        row.Open();
        return row.IsEOF() ? -1 : row.m_processingType;
    }
    std::vector<double> Values(long series, const std::string& column)
    {
        CUDBSeriesSet set(&m_db, series, 0);
        set.SelectColumn(column);
        set.Open();
        std::vector<double> values;
        for (; !set.IsEOF(); set.MoveNext())
            values.push_back(set.GetValueAt(1, true));
        set.Close();
        return values;
    }
    void WipeColumns(long series)
    {
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) + " SET [" + Column(i) +
                         "] = NULL");
        m_db.Execute("DELETE FROM [Field Function State]");
    }
    // The same fields processed one after another by the driver on this thread.
    void ProcessDirectly(const std::vector<long>& fields)
    {
        m_app.Detach();
        m_app.m_direct = true;
        for (int round = 0; round < 20; ++round) {
            bool any = false;
            for (long f : fields) {
                if (Code(f) == 0)
                    continue;
                std::int32_t wait = 0;
                engine::ProcessField(m_db, static_cast<std::int32_t>(f), 1, wait);
                any = true;
            }
            if (!any)
                break;
        }
        m_app.m_direct = false;
        m_app.Attach(m_manager.get());
    }
    // Worker threads wait before they get their database until the gate opens.
    void CloseGate()
    {
        const std::string portfolio = m_db.GetName();
        m_host.SetDatabaseAccess(
            [this, portfolio](const std::string& tag) -> CUDBDatabase* {
                if (tag == "TTM") {
                    ++m_entered;
                    std::unique_lock lock(m_gateMutex);
                    m_gate.wait(lock, [&] { return m_gateOpen; });
                }
                return new OpenedPortfolio(portfolio);
            },
            [](const std::string&, CUDBDatabase* db) { delete db; });
    }
    void OpenGate()
    {
        {
            std::lock_guard lock(m_gateMutex);
            m_gateOpen = true;
        }
        m_gate.notify_all();
    }
    bool WaitForWorkers(int entered)
    {
        return m_host.PumpUntil([&] { return m_entered.load() >= entered; }, std::chrono::seconds(10));
    }
    long WorkerField(int slot)
    {
        const processing::TaskRef t = m_manager->GetWorkerTask(slot);
        return t ? t->GetFieldId() : 0;
    }
    // Marks the fields pending, queues them and runs the workers until every one is processed.
    void ProcessAllPending(const std::vector<long>& fields)
    {
        for (long f : fields)
            SetPending(f);
        m_manager->AttachWindow(false);
        for (long f : fields)
            m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
        ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
        for (long f : fields)
            ASSERT_EQ(Code(f), 0) << "field " << f;
    }
    bool RunUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        return m_host.PumpUntil(
            [&] { return m_manager->GetProcessingTaskCount() == 0 && m_manager->GetRunningWorkerCount() == 0; }, limit);
    }

    TaskServices m_app;
    SignalAnalysis m_analysis;
    ScanningHost m_host;
    std::unique_ptr<processing::CTaskManager> m_manager;
    std::map<long, std::vector<double>> m_closes;
    std::vector<long> m_allFields;
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_gateOpen = false;
    std::atomic<int> m_entered{0};
};

} // namespace tasktest
