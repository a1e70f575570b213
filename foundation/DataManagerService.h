#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace foundation {

// The data manager's queues and its pauses: a wake-up for its request bits (0x100 drains the field
// update queue), a field or a series queued for it, nested suspension, named updates that hold it
// off, and whether it was stopped (its scans end then). Headless: nothing is queued and it never
// stops; the updates begun and not ended are kept.
class DataManagerService {
public:
    virtual ~DataManagerService() = default;

    virtual void QueueFieldUpdate(long long fieldId) { (void)fieldId; }
    virtual void RequestDataUpdate(unsigned requestBits) { (void)requestBits; }
    virtual void QueueSeriesUpdate(long long dataId) { (void)dataId; }
    virtual void SuspendDataManager() {}
    virtual void ResumeDataManager() {}
    virtual bool IsDataManagerStopped() const { return false; }
    virtual void BeginUpdate(const std::string& name);
    virtual void EndUpdate(const std::string& name, bool flag);

protected:
    mutable std::mutex m_updateMutex;
    std::vector<std::string> m_updateStack;
};

} // namespace foundation
