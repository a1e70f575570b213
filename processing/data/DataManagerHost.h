#pragma once

#include "foundation/AppServices.h"
#include "processing/DiagnosticModeCheck.h"
#include "processing/FieldMessageSink.h"
#include "processing/MainThreadCheck.h"
#include "processing/MessageSink.h"

#include <exception>
#include <string>
#include <vector>

class CUDBDatabase;

namespace processing {

// What the data manager needs of the application, the task manager and the group-field
// machinery. The defaults answer as a program without those parts does; group fields cannot be
// instantiated without the application's implementation.
class DataManagerHost : public virtual MainThreadCheck,
                        public virtual DiagnosticModeCheck,
                        public virtual MessageSink,
                        public virtual FieldMessageSink {
public:
    virtual ~DataManagerHost() = default;
    // Announces a change of the series to the task manager (stopUsers: running users stop).
    virtual void BeginSeriesChange(long dataId, long groupId, bool stopUsers)
    {
        (void)dataId, (void)groupId, (void)stopUsers;
    }
    virtual void EndSeriesChange(long dataId, long groupId) { (void)dataId, (void)groupId; }
    virtual void ReportException(const std::exception& e) { (void)e; }
    virtual foundation::TaskHandle AddTask(foundation::TaskHandle parent, int kind, const std::string& name, int steps)
    {
        (void)parent, (void)kind, (void)name, (void)steps;
        return 0;
    }
    virtual void AdvanceTaskProgress(foundation::TaskHandle task, int steps) { (void)task, (void)steps; }
    virtual void CompleteTask(foundation::TaskHandle task) { (void)task; }
    // Creates or refreshes a group field's instance in every series of its group; false on failure.
    virtual bool ApplyGroupFieldToSeries(CUDBDatabase* database, long fieldId)
    {
        (void)database, (void)fieldId;
        return false;
    }
    // The data manager has tried to carry these fields' pending updates into the database (done,
    // or failed and queued again): their tasks waiting for the update may run again.
    virtual void FieldUpdatesTried(const std::vector<long>& fieldIds) { (void)fieldIds; }
    // Creates the missing instances of the group fields of all the series' groups.
    virtual void ApplyGroupFieldsToSeries(CUDBDatabase* database, long dataId) { (void)database, (void)dataId; }
};

} // namespace processing
