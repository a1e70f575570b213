#pragma once

#include "database/common/FieldReferences.h"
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

// The titles of the one box that says a window's row was deleted elsewhere; a list or a page
// that finds one of its chosen fields gone says kFieldDeletedTitle.
inline constexpr const char* kSeriesDeletedTitle = "Data Series Deleted";
inline constexpr const char* kGroupDeletedTitle = "Group Deleted";
// The store's refusal of a row naming a deleted field carries the same title.
inline constexpr const char* kFieldDeletedTitle = database::kFieldDeletedTitle;
inline constexpr const char* kSeriesDeletedText = "This data series was deleted while this dialog was open.\n\n"
                                                  "The dialog will be closed; changes made in it cannot be saved.";
inline constexpr const char* kFieldDeletedText = "This field was deleted while this dialog was open.\n\n"
                                                 "The dialog will be closed; changes made in it cannot be saved.";
inline constexpr const char* kGroupDeletedText = "This group was deleted while this dialog was open.\n\n"
                                                 "The dialog will be closed; changes made in it cannot be saved.";

// The one watch that ends a window given a series (or a group) once the row is deleted elsewhere
// (another window, an automation client). The removal notice is heard on any thread; on the main
// thread the row is looked up, and when it is gone:
// - every menu of the window (or of a dialog over it) ends unchosen, then every box, question and
//   dialog opened above the window ends, innermost first, as its Escape (a watched one without its
//   own box);
// - the user is told once, by the outermost watched window of the row;
// - the window ends as its Cancel.
// A modal window not opened from the window (another window's box) ends first; the watch looks
// again after it. A deletion refused as busy leaves the row, and the window stays. A question
// asked over a watched window whose row is gone gets its Escape answer (DialogServices::Ask).
class SeriesGoneWatch : public QObject, public DataChangeListener {
public:
    struct Setup {
        ChangeNotices* notices = nullptr;
        DialogServices* boxes = nullptr;
        long dataId = 0;
        // A group's window (dataId 0): the group's row is watched.
        long groupId = 0;
        // A field's window (dataId and groupId 0): the field's row is watched.
        long fieldId = 0;
        // A window of several fields (a chart; no id): the window looks at its fields itself and
        // calls CheckNow once it finds none left; this says whether every one is gone.
        std::function<bool()> everyFieldGone;
        // Whether the watched row is still there (true when it cannot be read).
        std::function<bool(long id)> seriesExists;
        // Ends the window as its Cancel would, without the questions of its own Cancel; none:
        // a dialog is rejected, another window is closed once control is back in the main loop.
        std::function<void()> cancel;
        // A window that holds nothing of the user's (a chart, a spreadsheet) closes without a box
        // unless a dialog or a box over it ended.
        bool quietAlone = false;
    };
    SeriesGoneWatch(QWidget& window, Setup setup);
    ~SeriesGoneWatch() override;
    SeriesGoneWatch(const SeriesGoneWatch&) = delete;
    SeriesGoneWatch& operator=(const SeriesGoneWatch&) = delete;

    // The row was found gone and the window ended.
    bool Gone() const { return m_gone; }
    // Looks now (main thread): true once the row is gone, the window told and ended.
    bool CheckNow();
    // Looks now once the removal was heard, also before the window shows.
    bool CheckIfHeard() { return m_heard ? CheckNow() : m_gone; }

    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void OnFieldChanged(const foundation::FieldNotice& notice) override;
    void ApplyPendingUpdates() override;

    // The series' Data row looked up through the access role (true when no database can be had).
    static std::function<bool(long dataId)> RowLookup(database::PortfolioAccess& access);
    // The id of the watched row: the series', the group's or the field's.
    long RowId() const;
    // Whether a question with this parent stands over a watched window whose row is gone (main
    // thread); its answer is then its Escape.
    static bool RowGoneUnder(const QWidget* parent);

    // The box's title.
    static constexpr const char* kTitle = kSeriesDeletedTitle;

private:
    bool SameRow(const SeriesGoneWatch& other) const;
    bool Encloses(const SeriesGoneWatch& inner) const;
    SeriesGoneWatch* OutermostOfRow();
    bool RowGone() const;
    void LookAgainLater();
    // The number of windows ended (dialogs and boxes; the menus above end first, untold).
    int EndWindowsAbove();
    void EndMenusAbove();
    void EndWindow();

    QPointer<QWidget> m_window;
    Setup m_setup;
    std::atomic<bool> m_heard{false};
    bool m_gone = false;
    bool m_recheckQueued = false;
    bool m_endedAbove = false;      // dialogs or menus over the window ended: they still unwind
    bool m_menuEnded = false;       // a menu of the window was ended
    bool m_innerWindowEnds = false; // a watched window over this one looked and ends with it
};

// Runs the dialog of one series (its Cancel is reject) under a watch for the series' deletion;
// without notices or a series it just runs.
int ExecWatchingSeries(QDialog& dialog, SeriesGoneWatch::Setup setup, const std::function<int()>& run = {});

} // namespace dialogs
