#include "dialogs/common/SeriesGoneWatch.h"

#include "database/common/ChangeFlags.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace dialogs {

namespace {
constexpr int kRecheckMs = 200;
} // namespace

SeriesGoneWatch::SeriesGoneWatch(QWidget& window, Setup setup) : m_window(&window), m_setup(std::move(setup))
{
    if (m_setup.notices && m_setup.dataId != 0)
        m_setup.notices->AddChangeListener(this);
}

SeriesGoneWatch::~SeriesGoneWatch()
{
    if (m_setup.notices)
        m_setup.notices->RemoveChangeListener(this);
}

void SeriesGoneWatch::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    if ((notice.flags & kChangeRemoved) && notice.dataId != 0 && notice.dataId == m_setup.dataId)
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

bool SeriesGoneWatch::CheckNow()
{
    if (m_gone || !m_window)
        return m_gone;
    // A box or dialog opened from the open window ends first; the watch looks again after it.
    QWidget* top = QApplication::activeModalWidget();
    if (m_window->isVisible() && top && top != m_window->window()) {
        if (!m_recheckQueued) {
            m_recheckQueued = true;
            QTimer::singleShot(kRecheckMs, this, [this] {
                m_recheckQueued = false;
                ApplyPendingUpdates();
            });
        }
        return false;
    }
    m_heard = false;
    if (!m_setup.seriesExists || m_setup.seriesExists(m_setup.dataId))
        return false;
    m_gone = true;
    if (m_setup.boxes)
        m_setup.boxes->Warn(m_window, kTitle,
                            "This data series was deleted while this dialog was open.\n\n"
                            "The dialog will be closed; changes made in it cannot be saved.");
    if (m_setup.cancel)
        m_setup.cancel();
    return true;
}

int ExecWatchingSeries(QDialog& dialog, SeriesGoneWatch::Setup setup, const std::function<int()>& run)
{
    if (!setup.cancel)
        setup.cancel = [&dialog] { dialog.reject(); };
    const bool watched = setup.notices && setup.dataId != 0;
    SeriesGoneWatch watch(dialog, std::move(setup));
    const int result = run ? run() : dialog.exec();
    // An OK that came before the deletion's notice is looked at again: it counts as the Cancel.
    if (watch.Gone() || (watched && result == QDialog::Accepted && watch.CheckNow()))
        return QDialog::Rejected;
    return result;
}

} // namespace dialogs
