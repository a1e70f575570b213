#include "app/frame/ViewWindowClosing.h"

#include "dialogs/common/WindowClosing.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace app {

namespace {

constexpr int kDialogRecheckMs = 200;
// Set on a window whose close waits: later passes of its notices add no second wait.
constexpr const char* kClosePending = "orvantaClosePending";

void CloseOrWait(QMdiSubWindow* sub, int openLevel)
{
    for (const QDialog* dialog : sub->findChildren<QDialog*>())
        if (dialog->isVisible()) {
            QTimer::singleShot(kDialogRecheckMs, sub, [window = QPointer<QMdiSubWindow>(sub), openLevel] {
                if (window)
                    CloseOrWait(window, openLevel);
            });
            return;
        }
    // An ended dialog may still be returning: the window goes once its loop runs again.
    dialogs::CloseOnceBackInItsLoop(sub, openLevel);
}

} // namespace

void CloseOnceNoDialogRuns(QMdiSubWindow* sub, int openLevel)
{
    if (!sub || sub->property(kClosePending).toBool())
        return;
    sub->setProperty(kClosePending, true);
    CloseOrWait(sub, openLevel);
}

} // namespace app
