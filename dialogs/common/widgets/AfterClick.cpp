#include "dialogs/common/widgets/AfterClick.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace dialogs {

namespace {

// Waits for the last mouse button to come up, then runs the function after the release's own
// handling (the button's command).
class ReleaseWatch : public QObject {
public:
    explicit ReleaseWatch(std::function<void()> released) : m_released(std::move(released)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && QGuiApplication::mouseButtons() == Qt::NoButton) {
            QMetaObject::invokeMethod(
                this, [this] { Done(); }, Qt::QueuedConnection);
            qApp->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Done()
    {
        m_released();
        deleteLater();
    }
    std::function<void()> m_released;
};

} // namespace

void AfterMouseRelease(QObject* owner, std::function<void()> released)
{
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        QMetaObject::invokeMethod(owner, std::move(released), Qt::QueuedConnection);
        return;
    }
    auto* watch = new ReleaseWatch(std::move(released));
    watch->setParent(owner);
    qApp->installEventFilter(watch);
}

void BoxAfterClick::Raise(QObject* owner, std::function<void()> box)
{
    // One box at a time, in the order raised.
    Flush();
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        box();
        return;
    }
    m_waiting = std::move(box);
    AfterMouseRelease(owner, [this, window = QPointer<QObject>(owner)] {
        // The click closed the window (Cancel): the box goes with it.
        if (const auto* widget = qobject_cast<const QWidget*>(window.data()); widget && !widget->isVisible()) {
            m_waiting = nullptr;
            return;
        }
        Flush();
    });
}

void BoxAfterClick::Flush()
{
    if (!m_waiting)
        return;
    // Taken first: the box may move the focus, which can raise another.
    const std::function<void()> box = std::exchange(m_waiting, nullptr);
    box();
}

} // namespace dialogs
