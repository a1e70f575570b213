#pragma once

namespace foundation {

// The data manager's locks on a series and what it knows of the series' users. A lock call
// answers 0 when granted, else the series is busy. Headless: no data manager, so every series is
// busy, none in use and none streaming.
class SeriesLockService {
public:
    virtual ~SeriesLockService() = default;

    virtual int LockSeriesForRead(long long dataId)
    {
        (void)dataId;
        return 1;
    }
    virtual void UnlockSeriesForRead(long long dataId) { (void)dataId; }
    virtual int LockSeriesForWrite(long long dataId)
    {
        (void)dataId;
        return 1;
    }
    virtual void UnlockSeriesForWrite(long long dataId) { (void)dataId; }
    virtual bool IsSeriesInUse(long long dataId) const
    {
        (void)dataId;
        return false;
    }
    virtual bool IsSeriesStreaming(long long dataId) const
    {
        (void)dataId;
        return false;
    }
    // Whether any data source streams at all.
    virtual bool IsStreaming() const { return false; }
    virtual int MarkSeriesDeleted(long long dataId)
    {
        (void)dataId;
        return 0;
    }
    // Takes the mark back: the deletion it was made for did not happen.
    virtual void UnmarkSeriesDeleted(long long dataId) { (void)dataId; }
};

} // namespace foundation
