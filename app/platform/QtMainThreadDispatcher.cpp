#include "app/platform/QtMainThreadDispatcher.h"

#include "foundation/GlobalLockState.h"
#include "platform/WriteScopeMark.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <utility>

namespace app {

namespace {

// Main thread only: the posted work that waits, and whether its flush is on its way.
std::deque<std::function<void()>> g_deferred;
bool g_flushPosted = false;

bool MustWait()
{
    // With a write scope open no loop runs: what it served (a click that starts a question, a
    // client's call) would meet the lock this thread holds. The progress shows again after it.
    return foundation::ServesInputOnly() || foundation::HoldsAnyGlobalLock() || !platform::OpenWriteScopes().empty();
}

void ScheduleFlush();

// Runs what waited, in the order posted; a run that finds the thread busy again waits once more.
void Flush()
{
    g_flushPosted = false;
    if (MustWait()) {
        ScheduleFlush();
        return;
    }
    // Taken as a whole: work that runs its own event loop meets an empty queue, so that what is
    // posted meanwhile runs there as usual.
    std::deque<std::function<void()>> waiting;
    waiting.swap(g_deferred);
    for (auto& work : waiting)
        work();
}

void ScheduleFlush()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (g_flushPosted || !application)
        return;
    // An input-only run schedules the flush itself as it ends.
    if (foundation::ServesInputOnly() && !foundation::HoldsAnyGlobalLock())
        return;
    g_flushPosted = true;
    // While a lock is held (across a nested event loop), retried on a timer rather than posted
    // again at once, which would spin in the same loop.
    if (foundation::HoldsAnyGlobalLock())
        QTimer::singleShot(QtMainThreadDispatcher::kPumpSliceMs, application, Flush);
    else
        QMetaObject::invokeMethod(application, Flush, Qt::QueuedConnection);
}

void RunOrWait(std::function<void()> work)
{
    // Work posted behind waiting work waits too, so that the order holds.
    if (MustWait() || !g_deferred.empty()) {
        g_deferred.push_back(std::move(work));
        ScheduleFlush();
        return;
    }
    work();
}

// Lets through the user's input and what the windows need to show it; holds back timers and
// socket activity (they come again) while the main thread serves input only. Posted work is held
// back by RunOrWait. A press or a key ends the input-only run: what it starts (a question box, a
// dialog of its own) runs its own event loop, which serves everything as usual.
class InputOnlyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!foundation::ServesInputOnly())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::ZeroTimerEvent:
        case QEvent::SockAct:
        case QEvent::SockClose:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            foundation::SetServesInputOnly(false);
            [[fallthrough]];
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void QtMainThreadDispatcher::Post(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !work)
        return;
    QMetaObject::invokeMethod(
        application, [work = std::move(work)]() mutable { RunOrWait(std::move(work)); }, Qt::QueuedConnection);
}

void QtMainThreadDispatcher::Post(QObject* context, std::function<void()> work)
{
    if (!context || !work)
        return;
    QMetaObject::invokeMethod(
        context,
        [context = QPointer<QObject>(context), work = std::move(work)]() mutable {
            RunOrWait([context, work = std::move(work)] {
                if (context)
                    work();
            });
        },
        Qt::QueuedConnection);
}

bool QtMainThreadDispatcher::IsMainThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void QtMainThreadDispatcher::PumpPending(int milliseconds)
{
    if (!IsMainThread() || MustWait())
        return;
    if (milliseconds > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    else
        QCoreApplication::processEvents();
}

void QtMainThreadDispatcher::PumpInput()
{
    if (!IsMainThread() || MustWait())
        return;
    QCoreApplication* application = QCoreApplication::instance();
    InputOnlyFilter filter;
    application->installEventFilter(&filter);
    foundation::SetServesInputOnly(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    foundation::SetServesInputOnly(false);
    application->removeEventFilter(&filter);
    if (!g_deferred.empty())
        ScheduleFlush();
}

} // namespace app
