#pragma once

namespace dialogs {

// An open sheet that wants the program's change notices while it lives. The notices may come on
// any thread (a listener only records them); ApplyPendingUpdates comes on the main thread.
class DataChangeListener {
public:
    virtual ~DataChangeListener() = default;
    virtual void OnSeriesChanged(long dataId, long groupId, unsigned flags)
    {
        (void)dataId, (void)groupId, (void)flags;
    }
    // flags as the processing reports them (0x4000 optimised, 0x200 and 0x400 its analyses).
    virtual void OnFieldChanged(long fieldId, unsigned flags) { (void)fieldId, (void)flags; }
    virtual void ApplyPendingUpdates() {}
};

// Where open sheets register for the program's change notices (and leave again before they
// close). Hosts that offer the notices derive from it (virtually, as the other roles); headless
// nothing is ever told.
class ChangeNotices {
public:
    virtual ~ChangeNotices() = default;
    virtual void AddChangeListener(DataChangeListener* listener) { (void)listener; }
    virtual void RemoveChangeListener(DataChangeListener* listener) { (void)listener; }
};

} // namespace dialogs
