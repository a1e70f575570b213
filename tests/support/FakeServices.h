#pragma once

#include "foundation/AppServices.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// The application services as a test wants them: series locks granted (unless refused), and every
// task, progress step, queued update, pause and change notice recorded for the test to read back;
// what is not recorded answers as the headless services do. A test installs it for its own scope
// (InstalledFakeServices below does so for its lifetime); a fixture with an answer of its own
// derives from it and overrides that call alone.
class FakeServices : public foundation::AppServices {
public:
    // ---- series locks: granted, counted per series while held ----
    int LockSeriesForRead(long long dataId) override
    {
        std::lock_guard lock(m_record);
        if (refuseRead != 0)
            return refuseRead;
        ++readers[dataId];
        ++readLocksTaken;
        return 0;
    }
    void UnlockSeriesForRead(long long dataId) override
    {
        std::lock_guard lock(m_record);
        --readers[dataId];
    }
    int LockSeriesForWrite(long long dataId) override
    {
        std::lock_guard lock(m_record);
        if (refuseWrite)
            return 1;
        ++writers[dataId];
        ++writeLocksTaken;
        return 0;
    }
    void UnlockSeriesForWrite(long long dataId) override
    {
        std::lock_guard lock(m_record);
        --writers[dataId];
    }
    bool IsSeriesStreaming(long long dataId) const override
    {
        std::lock_guard lock(m_record);
        return streaming.contains(dataId);
    }
    // The read and write locks taken and not yet given back, over every series.
    int HeldReadLocks() const
    {
        std::lock_guard lock(m_record);
        return held(readers);
    }
    int HeldWriteLocks() const
    {
        std::lock_guard lock(m_record);
        return held(writers);
    }

    // ---- tasks: numbered from firstTask on, each kept with what it was added for ----
    struct Task {
        foundation::TaskHandle handle = 0;
        foundation::TaskHandle parent = 0;
        int kind = 0;
        long long subject = 0; // the series, group or field the task is for; 0 for a plain task
        int steps = 0;
        std::string name;
    };
    foundation::TaskHandle AddTask(foundation::TaskHandle parent, int kind, const std::string& name, int steps) override
    {
        std::lock_guard lock(m_record);
        return add({0, parent, kind, 0, steps, name});
    }
    foundation::TaskHandle AddSeriesTask(foundation::TaskHandle parent, int kind, long long dataId, int steps,
                                         const std::string& name) override
    {
        std::lock_guard lock(m_record);
        return add({0, parent, kind, dataId, steps, name});
    }
    foundation::TaskHandle AddGroupTask(foundation::TaskHandle parent, int kind, long long groupId, int steps,
                                        const std::string& name) override
    {
        std::lock_guard lock(m_record);
        return add({0, parent, kind, groupId, steps, name});
    }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle parent, int kind, long long fieldId, int steps) override
    {
        std::lock_guard lock(m_record);
        return add({0, parent, kind, fieldId, steps, {}});
    }
    // A field's processing task (batch and flag as the field tables hand them over).
    struct ProcessingTask {
        long long fieldId = 0;
        bool batch = false;
        bool flag = false;
    };
    foundation::TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag) override
    {
        std::lock_guard lock(m_record);
        (void)portfolio;
        processingTasks.push_back({fieldId, batch, flag});
        return add({0, 0, 0, fieldId, 0, {}});
    }
    void AdvanceTaskProgress(foundation::TaskHandle task, int steps) override
    {
        std::lock_guard lock(m_record);
        progress[task] += steps;
    }
    void CompleteTask(foundation::TaskHandle task, bool failed) override
    {
        std::lock_guard lock(m_record);
        completed[task] = failed;
    }
    bool IsTaskStopRequested(foundation::TaskHandle task) const override
    {
        std::lock_guard lock(m_record);
        return stopAll || stopRequested.contains(task);
    }
    void RequestTaskRestart(foundation::TaskHandle task) override
    {
        std::lock_guard lock(m_record);
        restarted.push_back(task);
    }
    void AddTaskOpenSeries(foundation::TaskHandle task, long long dataId) override
    {
        std::lock_guard lock(m_record);
        openSeries[task] = dataId;
    }
    void RemoveTaskOpenSeries(foundation::TaskHandle task, long long dataId) override
    {
        std::lock_guard lock(m_record);
        (void)dataId;
        openSeries.erase(task);
    }
    void BeginSeriesChange(long long dataId, long long groupId, bool flag) override
    {
        std::lock_guard lock(m_record);
        (void)groupId, (void)flag;
        ++seriesChanges[dataId];
    }
    void EndSeriesChange(long long dataId, long long groupId) override
    {
        std::lock_guard lock(m_record);
        (void)groupId;
        --seriesChanges[dataId];
    }
    void SuspendTaskManager() override
    {
        std::lock_guard lock(m_record);
        ++taskManagerHolds;
    }
    void ResumeTaskManager() override
    {
        std::lock_guard lock(m_record);
        --taskManagerHolds;
    }

    // ---- the data manager ----
    void QueueFieldUpdate(long long fieldId) override
    {
        std::lock_guard lock(m_record);
        queuedFields.push_back(fieldId);
    }
    void QueueSeriesUpdate(long long dataId) override
    {
        std::lock_guard lock(m_record);
        queuedSeries.push_back(dataId);
    }
    void RequestDataUpdate(unsigned requestBits) override
    {
        std::lock_guard lock(m_record);
        requestedBits |= requestBits;
    }
    void SuspendDataManager() override
    {
        std::lock_guard lock(m_record);
        ++dataManagerHolds;
    }
    void ResumeDataManager() override
    {
        std::lock_guard lock(m_record);
        --dataManagerHolds;
    }

    // ---- change notices ----
    using FieldNotice = foundation::FieldNotice;
    struct SignalNotice {
        int slot = 0;
        long long dataId = 0;
        long long value = 0;
    };
    void NotifySeriesChanged(const foundation::SeriesNotice& notice) override
    {
        std::lock_guard lock(m_record);
        seriesNotices.push_back(notice);
        if (onSeriesNotice)
            onSeriesNotice(notice);
    }
    void NotifyFieldChanged(const foundation::FieldNotice& notice) override
    {
        std::lock_guard lock(m_record);
        fieldNotices.push_back(notice);
    }
    void NotifySignalFieldChanged(int slot, long long dataId, long long value) override
    {
        std::lock_guard lock(m_record);
        signalNotices.push_back({slot, dataId, value});
    }
    void SetProcessingState(int changeCode) override
    {
        std::lock_guard lock(m_record);
        processingStates.push_back(changeCode);
    }
    // Every change kind a field was told of, or-ed together.
    int FieldChangeKinds(long long fieldId) const
    {
        int kinds = 0;
        for (const FieldNotice& notice : fieldNotices)
            if (notice.fieldId == fieldId)
                kinds |= static_cast<int>(notice.flags);
        return kinds;
    }

    // ---- configuration ----
    std::string GetSetting(const std::string& key, const std::string& defaultValue) const override
    {
        std::lock_guard lock(m_record);
        const auto found = settings.find(key);
        return found == settings.end() ? defaultValue : found->second;
    }
    // A date format given by the test, followed by timeFormat when a time is asked for; else the
    // headless format.
    std::string GetDateTimeFormat(bool withTime, unsigned flags) const override
    {
        std::lock_guard lock(m_record);
        if (dateFormat.empty())
            return AppServices::GetDateTimeFormat(withTime, flags);
        return withTime ? dateFormat + timeFormat : dateFormat;
    }
    bool GetDataSourceAccount(long long dataSourceId, std::string& user, std::string& password) const override
    {
        std::lock_guard lock(m_record);
        const auto found = accounts.find(dataSourceId);
        if (found == accounts.end())
            return false;
        user = found->second.first;
        password = found->second.second;
        return true;
    }

    // ---- the main window ----
    bool IsInterfaceReady() const override
    {
        std::lock_guard lock(m_record);
        return interfaceReady;
    }

    // What the test sets.
    int refuseRead = 0; // the answer of a refused read lock: 1 busy, 2 being deleted; 0 grants
    bool refuseWrite = false;
    std::set<long long> streaming;
    foundation::TaskHandle firstTask = 1;
    bool stopAll = false;
    std::set<foundation::TaskHandle> stopRequested;
    std::function<void(const foundation::SeriesNotice&)> onSeriesNotice; // run as each series notice arrives
    std::map<std::string, std::string> settings;
    std::string dateFormat;
    std::string timeFormat = " %H:%M";
    std::map<long long, std::pair<std::string, std::string>> accounts; // data source -> user, password
    bool interfaceReady = false;

    // What the test reads back.
    std::map<long long, int> readers, writers;
    int readLocksTaken = 0;
    int writeLocksTaken = 0;
    std::vector<Task> tasks;
    std::vector<ProcessingTask> processingTasks;
    std::map<foundation::TaskHandle, int> progress;
    std::map<foundation::TaskHandle, bool> completed; // task -> whether it failed
    std::vector<foundation::TaskHandle> restarted;
    std::map<foundation::TaskHandle, long long> openSeries;
    std::map<long long, int> seriesChanges; // series -> changes begun and not ended
    int taskManagerHolds = 0;
    std::vector<long long> queuedFields;
    std::vector<long long> queuedSeries;
    unsigned requestedBits = 0;
    int dataManagerHolds = 0;
    std::vector<foundation::SeriesNotice> seriesNotices;
    std::vector<FieldNotice> fieldNotices;
    std::vector<SignalNotice> signalNotices;
    std::vector<int> processingStates;

private:
    // Workers of the code under test call in from their own threads.
    mutable std::recursive_mutex m_record;

    foundation::TaskHandle add(Task task)
    {
        task.handle = firstTask + static_cast<foundation::TaskHandle>(tasks.size());
        tasks.push_back(task);
        return task.handle;
    }
    static int held(const std::map<long long, int>& counts)
    {
        int n = 0;
        for (const auto& [id, count] : counts)
            n += count;
        return n;
    }
};

// The fake installed for its own lifetime, the services it replaced put back when it goes.
class InstalledFakeServices : public FakeServices {
public:
    InstalledFakeServices() : m_previous(foundation::InstallAppServices(this)) {}
    ~InstalledFakeServices() override { foundation::InstallAppServices(m_previous); }

private:
    foundation::AppServices* m_previous;
};

} // namespace testsupport
