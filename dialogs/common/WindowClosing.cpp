#include "dialogs/common/WindowClosing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <atomic>

namespace dialogs {

namespace {

std::atomic<int> g_recheckMs{static_cast<int>(kCloseRecheckInterval.count())};
constexpr const char* kShownAtLevel = "orvantaShownAtLevel";

int LoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Stamps each window as it shows: an exec'ed dialog shows before its own loop starts, so the
// stamp is the level of the loop its caller returns into.
class ShownLevelMarker : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType())
            if (auto* widget = static_cast<QWidget*>(object); widget->isWindow())
                widget->setProperty(kShownAtLevel, LoopLevel());
        return false;
    }
};

// A window of the given one that still runs, or is still returning into a deeper loop.
bool SomethingOfItRuns(const QWidget* window)
{
    const int level = LoopLevel();
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (child->isWindow())
            if (const QVariant shown = child->property(kShownAtLevel); shown.isValid() && level > shown.toInt())
                return true;
    return false;
}

} // namespace

void MarkShownWindowLevels()
{
    static ShownLevelMarker* marker = nullptr;
    if (marker || !qApp)
        return;
    marker = new ShownLevelMarker;
    marker->setParent(qApp);
    qApp->installEventFilter(marker);
}

void SetCloseRecheckInterval(std::chrono::milliseconds interval)
{
    g_recheckMs.store(static_cast<int>(std::max<long long>(1, interval.count())), std::memory_order_relaxed);
}

void CloseOnceNothingOfItRuns(QWidget* window)
{
    if (!window)
        return;
    if (!SomethingOfItRuns(window)) {
        window->close();
        return;
    }
    QTimer::singleShot(g_recheckMs.load(std::memory_order_relaxed), window, [window = QPointer<QWidget>(window)] { CloseOnceNothingOfItRuns(window); });
}

} // namespace dialogs
