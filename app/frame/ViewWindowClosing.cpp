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

void CloseOrWait(QMdiSubWindow* sub)
{
    for (const QDialog* dialog : sub->findChildren<QDialog*>())
        if (dialog->isVisible()) {
            QTimer::singleShot(kDialogRecheckMs, sub, [window = QPointer<QMdiSubWindow>(sub)] {
                if (window)
                    CloseOrWait(window);
            });
            return;
        }
    // An ended dialog may still be returning: the window goes once it has.
    dialogs::CloseOnceNothingOfItRuns(sub);
}

} // namespace

void CloseOnceNoDialogRuns(QMdiSubWindow* sub)
{
    if (!sub || sub->property(kClosePending).toBool())
        return;
    sub->setProperty(kClosePending, true);
    CloseOrWait(sub);
}

} // namespace app
