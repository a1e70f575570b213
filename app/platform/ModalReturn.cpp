#include "app/platform/ModalReturn.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace app {

namespace {

// Once the closed window has let go: the modal still up (the dialog the box came from) or the
// window the closed one was over, unless a window manager or the user made another one active.
void Reactivate(const QPointer<QWidget>& under)
{
    if (const QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return;
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = under;
    if (target && target->isVisible() && !target->isMinimized())
        target->activateWindow();
}

} // namespace

bool ModalReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto* window = static_cast<QWidget*>(watched);
        // Only while the user is in the program: a modal window that closes while another
        // program has the user (a progress window at the end of its work) takes nothing from it.
        if (window->isWindow() && window->isModal() && QGuiApplication::applicationState() == Qt::ApplicationActive) {
            QPointer<QWidget> under(window->parentWidget() ? window->parentWidget()->window() : nullptr);
            QMetaObject::invokeMethod(
                this, [under] { Reactivate(under); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
