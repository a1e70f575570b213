#pragma once

#include "dialogs/common/ChangeNotices.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>

class QDialog;
class QWidget;

namespace database {
class PortfolioAccess;
} // namespace database

namespace dialogs {

class DialogServices;

// Closes a window that shows one series once the series is deleted elsewhere (another window, an
// automation client): the series' removed notice is heard (on any thread), then on the main thread,
// once no box or dialog runs on top of the window, the series' Data row is looked up. When it is
// gone the user is told once ("Data Series Deleted") and the window is ended as its Cancel; a
// deletion refused as busy leaves the row, and the window stays. It registers with the notices for
// as long as it lives.
class SeriesGoneWatch : public QObject, public DataChangeListener {
public:
    struct Setup {
        ChangeNotices* notices = nullptr;
        DialogServices* boxes = nullptr;
        long dataId = 0;
        // Whether the series' Data row is still there (true when it cannot be read).
        std::function<bool(long dataId)> seriesExists;
        // Ends the window as its Cancel would.
        std::function<void()> cancel;
    };
    SeriesGoneWatch(QWidget& window, Setup setup);
    ~SeriesGoneWatch() override;
    SeriesGoneWatch(const SeriesGoneWatch&) = delete;
    SeriesGoneWatch& operator=(const SeriesGoneWatch&) = delete;

    // The series was found gone and the window ended.
    bool Gone() const { return m_gone; }
    // Looks now (main thread): true once the series is gone, the window told and ended.
    bool CheckNow();

    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void ApplyPendingUpdates() override;

    // The series' Data row looked up through the access role (true when no database can be had).
    static std::function<bool(long dataId)> RowLookup(database::PortfolioAccess& access);

    // The box's title.
    static constexpr const char* kTitle = "Data Series Deleted";

private:
    QPointer<QWidget> m_window;
    Setup m_setup;
    std::atomic<bool> m_heard{false};
    bool m_gone = false;
    bool m_recheckQueued = false;
};

// Runs the dialog of one series (its Cancel is reject) under a watch for the series' deletion;
// without notices or a series it just runs.
int ExecWatchingSeries(QDialog& dialog, SeriesGoneWatch::Setup setup, const std::function<int()>& run = {});

} // namespace dialogs
