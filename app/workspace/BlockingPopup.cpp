#include "app/workspace/BlockingPopup.h"

#include "foundation/AppServices.h"

#include <QApplication>
#include <QWidget>

namespace reminders {
namespace {

bool IsTaskDetail(const QWidget* window)
{
    return window->property(kTaskDetailProperty).toBool();
}

// A dialog or message box; the frame's floating panes, tool windows and splash pages are not.
bool IsDialog(const QWidget* window)
{
    return window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet;
}

// The frame's last active popup: the modal dialog when there is one, else the active window when
// it is a dialog owned by the frame (a modeless dialog the user has left does not block).
QWidget* LastActivePopup(QWidget* frame)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != frame && IsDialog(modal))
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr || active == frame || !IsDialog(active) || active->parentWidget() == nullptr ||
        active->parentWidget()->window() != frame)
        return nullptr;
    return active;
}

} // namespace

bool GetBlockingPopupTitle(QWidget* frame, std::string& title, bool closeServerBusy)
{
    title.clear();
    QWidget* popup = frame != nullptr ? LastActivePopup(frame) : nullptr;
    if (popup == nullptr || !popup->isWindow())
        return false;
    if (IsTaskDetail(popup)) {
        bool anyModal = false;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (IsTaskDetail(window) && window->isVisible() && window->isModal())
                anyModal = true;
        if (!anyModal)
            return false;
    }
    title = popup->windowTitle().toStdString();
    if (title == kServerBusyTitle && closeServerBusy) {
        foundation::App().AddMessage(foundation::kSourceException, "Closing \"Server Busy\" notification dialog.",
                                     foundation::kMessageWarning);
        if (popup->close()) {
            const bool blocking = GetBlockingPopupTitle(frame, title, false);
            if (title == kServerBusyTitle)
                title += " (Close Acknowledged)";
            return blocking;
        }
        title += " (Could Not Close)";
        return true;
    }
    if (title.empty())
        title = "Untitled Window " + QString::asprintf("%p", static_cast<void*>(popup)).toStdString();
    return true;
}

} // namespace reminders
