#include "dialogs/common/SeriesGoneWatch.h"

#include "database/common/ChangeFlags.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/WindowClosing.h"
#include "foundation/GlobalLockState.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace dialogs {

namespace {

constexpr int kRecheckMs = 200;

// The live watches, all made and ended on the main thread.
std::vector<SeriesGoneWatch*>& LiveWatches()
{
    static std::vector<SeriesGoneWatch*> watches;
    return watches;
}

bool Holds(const QWidget* outer, const QWidget* inner)
{
    for (const QWidget* w = inner; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

// How many windows stand between the window and the watched one, the window counted: the opener
// chain runs through the pages and windows between; 0 when it was not opened from it.
int DepthAbove(const QWidget* watched, const QWidget* window)
{
    int depth = 0;
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w == watched)
            return depth;
        if (w->isWindow())
            ++depth;
    }
    return 0;
}

// A modal window on top that was not opened from the watched one (nor is the watched one's own).
bool ForeignOnTop(const QWidget* watched)
{
    const QWidget* top = QApplication::activeModalWidget();
    return top && !Holds(top, watched) && DepthAbove(watched, top) == 0;
}

} // namespace

SeriesGoneWatch::SeriesGoneWatch(QWidget& window, Setup setup) : m_window(&window), m_setup(std::move(setup))
{
    MarkShownWindowLevels();
    LiveWatches().push_back(this);
    if (m_setup.notices && RowId() != 0)
        m_setup.notices->AddChangeListener(this);
}

SeriesGoneWatch::~SeriesGoneWatch()
{
    if (m_setup.notices)
        m_setup.notices->RemoveChangeListener(this);
    std::erase(LiveWatches(), this);
}

long SeriesGoneWatch::RowId() const
{
    return m_setup.dataId != 0 ? m_setup.dataId : m_setup.groupId != 0 ? m_setup.groupId : m_setup.fieldId;
}

void SeriesGoneWatch::OnFieldChanged(const foundation::FieldNotice& notice)
{
    if (m_setup.dataId == 0 && m_setup.groupId == 0 && m_setup.fieldId != 0 &&
        (notice.flags & CUDBDatabase::kChangeFieldDeleted) && notice.fieldId == m_setup.fieldId)
        m_heard = true;
}

void SeriesGoneWatch::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    if (!(notice.flags & kChangeRemoved) || (m_setup.dataId == 0 && m_setup.groupId == 0))
        return;
    if (m_setup.dataId != 0 ? notice.dataId == m_setup.dataId
                            : m_setup.groupId != 0 && notice.dataId == 0 && notice.groupId == m_setup.groupId)
        m_heard = true;
}

void SeriesGoneWatch::ApplyPendingUpdates()
{
    // Not before the window shows: ending it then would not keep it from running.
    if (m_heard && QThread::currentThread() == qApp->thread() && m_window && m_window->isVisible())
        CheckNow();
}

std::function<bool(long dataId)> SeriesGoneWatch::RowLookup(database::PortfolioAccess& access)
{
    return [&access](long dataId) {
        database::PortfolioHold held(access, "SGW");
        CUDBDatabase* database = held.get();
        return !database || foundation::GuardedAllOr(true, [&] { return database->SeriesExists(dataId); });
    };
}

bool SeriesGoneWatch::SameRow(const SeriesGoneWatch& other) const
{
    // The fields of one window are no other window's row.
    if (m_setup.everyFieldGone || other.m_setup.everyFieldGone)
        return &other == this;
    return other.m_setup.dataId == m_setup.dataId && other.m_setup.groupId == m_setup.groupId &&
           other.m_setup.fieldId == m_setup.fieldId;
}

bool SeriesGoneWatch::Encloses(const SeriesGoneWatch& inner) const
{
    return &inner != this && m_window && inner.m_window && m_window != inner.m_window &&
           Holds(m_window, inner.m_window);
}

SeriesGoneWatch* SeriesGoneWatch::OutermostOfRow()
{
    SeriesGoneWatch* outer = this;
    for (SeriesGoneWatch* other : LiveWatches())
        if (!other->m_gone && SameRow(*other) && other->Encloses(*outer))
            outer = other;
    return outer;
}

bool SeriesGoneWatch::RowGone() const
{
    if (m_setup.everyFieldGone)
        return m_setup.everyFieldGone();
    const long id = RowId();
    return id != 0 && m_setup.seriesExists && !m_setup.seriesExists(id);
}

void SeriesGoneWatch::LookAgainLater()
{
    if (m_recheckQueued)
        return;
    m_recheckQueued = true;
    QTimer::singleShot(kRecheckMs, this, [this] {
        m_recheckQueued = false;
        m_heard = true;
        ApplyPendingUpdates();
    });
}

bool SeriesGoneWatch::CheckNow()
{
    if (m_gone || !m_window)
        return m_gone;
    // A window opened from another window of the same row leaves it to that one, which ends both
    // and tells the user once.
    if (SeriesGoneWatch* outer = OutermostOfRow(); outer != this) {
        outer->m_heard = outer->m_heard || m_heard;
        // This window ends with the outer one (also when it has closed already): the user is told.
        outer->m_innerWindowEnds = true;
        return outer->CheckNow() || m_gone;
    }
    if (m_window->isVisible() && ForeignOnTop(m_window)) {
        LookAgainLater();
        return false;
    }
    m_heard = false;
    if (!RowGone()) {
        m_innerWindowEnds = false;
        return false;
    }
    m_gone = true;
    const int ended = EndWindowsAbove();
    m_endedAbove = ended > 0 || m_menuEnded;
    if (m_setup.boxes && (ended > 0 || m_innerWindowEnds || !m_setup.quietAlone)) {
        // The row went from under the window: nobody in it asked for this box, which is a notice.
        const foundation::ClientCauseScope outsideCause;
        m_setup.boxes->Warn(m_window,
                            m_setup.dataId != 0    ? kSeriesDeletedTitle
                            : m_setup.groupId != 0 ? kGroupDeletedTitle
                                                   : kFieldDeletedTitle,
                            m_setup.dataId != 0    ? kSeriesDeletedText
                            : m_setup.groupId != 0 ? kGroupDeletedText
                                                   : kFieldDeletedText);
    }
    EndWindow();
    return true;
}

void SeriesGoneWatch::EndMenusAbove()
{
    // A menu of the window (a context menu of a cell, a header, a chart, a list in a dialog) ends
    // unchosen: its command would run on the row that is gone. It holds nothing of the user's, so
    // the user is not told for it; it returns into its caller's loop, so the window closes after.
    std::vector<std::pair<int, QPointer<QMenu>>> menus;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible())
            if (const int depth = DepthAbove(m_window, menu); depth > 0)
                menus.emplace_back(depth, menu);
    std::stable_sort(menus.begin(), menus.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, menu] : menus)
        if (menu && menu->isVisible()) {
            menu->close();
            m_menuEnded = true;
        }
}

int SeriesGoneWatch::EndWindowsAbove()
{
    EndMenusAbove();
    int ended = 0;
    std::vector<std::pair<int, QPointer<QDialog>>> above;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible() && dialog != m_window)
            if (const int depth = DepthAbove(m_window, dialog); depth > 0)
                above.emplace_back(depth, dialog);
    std::stable_sort(above.begin(), above.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, dialog] : above) {
        if (!dialog || !dialog->isVisible())
            continue;
        // A watched window ends as its own Cancel, silently: this watch tells.
        SeriesGoneWatch* own = nullptr;
        for (SeriesGoneWatch* other : LiveWatches())
            if (other != this && other->m_window == dialog && !other->m_gone)
                own = other;
        if (own) {
            own->m_gone = true;
            own->EndWindow();
        } else {
            // Its Escape: a box gives its Escape answer, a dialog its Cancel result.
            dialog->done(QDialog::Rejected);
        }
        ++ended;
    }
    return ended;
}

void SeriesGoneWatch::EndWindow()
{
    if (m_setup.cancel) {
        m_setup.cancel();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(m_window.data())) {
        dialog->reject();
        return;
    }
    if (!m_window)
        return;
    // A window that runs no loop of its own closes once the dialogs ended over it have returned
    // (closing it under them would destroy them while they run).
    if (m_endedAbove)
        QMetaObject::invokeMethod(
            m_window, [window = m_window] { CloseOnceNothingOfItRuns(window); }, Qt::QueuedConnection);
    else
        CloseOnceNothingOfItRuns(m_window);
}

bool SeriesGoneWatch::RowGoneUnder(const QWidget* parent)
{
    if (!parent || QThread::currentThread() != qApp->thread())
        return false;
    for (SeriesGoneWatch* watch : LiveWatches())
        if (watch->m_window && Holds(watch->m_window, parent) &&
            (watch->m_gone || (watch->m_heard && watch->RowGone())))
            return true;
    return false;
}

int ExecWatchingSeries(QDialog& dialog, SeriesGoneWatch::Setup setup, const std::function<int()>& run)
{
    if (!setup.cancel)
        setup.cancel = [&dialog] { dialog.reject(); };
    const bool watched = setup.notices && (setup.dataId != 0 || setup.fieldId != 0);
    SeriesGoneWatch watch(dialog, std::move(setup));
    const int result = run ? run() : dialog.exec();
    // An OK that came before the deletion's notice is looked at again: it counts as the Cancel.
    if (watch.Gone() || (watched && result == QDialog::Accepted && watch.CheckNow()))
        return QDialog::Rejected;
    return result;
}

bool DialogServices::QuestionOverDeletedRow(const QWidget* parent)
{
    return SeriesGoneWatch::RowGoneUnder(parent);
}

} // namespace dialogs
