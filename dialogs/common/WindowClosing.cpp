#include "dialogs/common/WindowClosing.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace dialogs {

namespace {

constexpr int kRecheckMs = 200;

} // namespace

int CurrentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

void CloseOnceBackInItsLoop(QWidget* window, int openLevel)
{
    if (!window)
        return;
    if (CurrentLoopLevel() <= openLevel) {
        window->close();
        return;
    }
    QTimer::singleShot(kRecheckMs, window, [window = QPointer<QWidget>(window), openLevel] {
        CloseOnceBackInItsLoop(window, openLevel);
    });
}

} // namespace dialogs
