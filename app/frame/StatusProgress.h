#pragma once

// moc cannot read the standard library's concepts that the date header brings in.
#ifndef Q_MOC_RUN
#include "foundation/SeriesNotice.h"
#endif

namespace app {

// The most positions the status-bar progress control moves, however many steps an operation has.
inline constexpr unsigned kMaxProgressPositions = 100;

// Scales an operation's steps onto the progress control: up to 100 steps move it once per step,
// more steps move it only when the scaled position changes, so it moves at most 100 times.
class ProgressScale {
public:
    void Begin(unsigned total)
    {
        m_total = total;
        m_done = 0;
        m_range = total < kMaxProgressPositions ? total : kMaxProgressPositions;
    }
    // Counts one step; true when the control moves by one position.
    bool Step()
    {
        if (m_total == 0)
            return false;
        if (m_range == m_total) {
            ++m_done;
            return m_done <= m_total;
        }
        const unsigned long long before = static_cast<unsigned long long>(m_range) * m_done / m_total;
        ++m_done;
        const unsigned long long after = static_cast<unsigned long long>(m_range) * m_done / m_total;
        return before != after && m_done <= m_total;
    }
    unsigned Total() const { return m_total; }
    unsigned Range() const { return m_range; }
    unsigned Done() const { return m_done; }

private:
    unsigned m_total = 0;
    unsigned m_range = 0;
    unsigned m_done = 0;
};

// What the user has selected: in the portfolio pane, or in the active chart or spreadsheet.
struct CCurrentSelection {
    enum ViewKind : int { kPane = 0, kChart = 1, kSpreadsheet = 2 };

    long groupId = 0;
    long dataId = 0;
    long fieldId = 0;
    int viewKind = kPane;
    bool valid = false;

    void Clear() { *this = CCurrentSelection(); }
    void CopyFrom(const CCurrentSelection& other) { *this = other; }
};

// A pane or view that can say what is selected in it (the portfolio pane, charts, spreadsheets).
class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    virtual void GetSelectionInfo(CCurrentSelection& selection) const = 0;
};

// A window that wants the frame's data-change notifications. Every operation is empty here. The
// notices may come on any thread (the window only records them); ApplyPendingUpdates and the
// streaming tick come on the main thread.
class CNotificationWindow {
public:
    virtual ~CNotificationWindow() = default;
    // notice.sender: the window that made the change (its own value), 0 for none.
    virtual void OnSeriesChanged(const foundation::SeriesNotice& notice) { (void)notice; }
    // notice.first: the first changed date (0: from the start); the last date is not passed on.
    virtual void OnFieldDataChanged(const foundation::FieldNotice& notice) { (void)notice; }
    virtual void ApplyPendingUpdates() {}
    virtual void OnSettingsChanged(int what) { (void)what; }
    // slot: the designated signal that changed (10 primary, 11 secondary, 12 service).
    virtual void OnSignalFieldChanged(long dataId, long slot, long value) { (void)dataId, (void)slot, (void)value; }
    // A processing-state code of the application (5 streaming started, 6 stopped, 1 settings).
    virtual void OnProcessingStateChanged(int code) { (void)code; }
    // A streaming tick of a series (tick flags: 1 trade, 2 quote).
    virtual void OnStreamingTick(long dataId, long tickFlags) { (void)dataId, (void)tickFlags; }
};

} // namespace app
