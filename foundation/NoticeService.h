#pragma once

#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"

namespace foundation {

// The processing-state code of NoticeService::SetProcessingState that says the display settings
// changed: the open views read them again.
inline constexpr int kProcessingDisplaySettingsChanged = 1;

// The change notices that reach the views, the task manager and automation clients once a change
// is stored. Headless: nobody listens.
class NoticeService {
public:
    virtual ~NoticeService() = default;

    virtual void NotifySeriesChanged(const SeriesNotice& notice) { (void)notice; }
    virtual void NotifyFieldChanged(const FieldNotice& notice) { (void)notice; }
    // A series' designated signal field changed (slot 10 primary, 11 secondary, 12 service; value: the
    // new field, 0 none): the views showing that slot read it again.
    virtual void NotifySignalFieldChanged(int slot, long long dataId, long long value)
    {
        (void)slot, (void)dataId, (void)value;
    }
    virtual void SetProcessingState(int changeCode) { (void)changeCode; }
};

} // namespace foundation
