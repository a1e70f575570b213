#include "dialogs/common/WindowClosing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace dialogs {

namespace {

constexpr int kRecheckMs = 200;
constexpr const char* kReturnLevel = "orvantaModalReturnLevel";

// Notes on every window the level of the loop that shows it.
class ShownLevelRecorder : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            watched->setProperty(kReturnLevel, CurrentLoopLevel());
        return false;
    }
};

} // namespace

int ModalReturnLevel(const QWidget* window)
{
    if (!window || window->windowModality() == Qt::NonModal)
        return -1;
    const QVariant level = window->property(kReturnLevel);
    return level.isValid() ? level.toInt() : -1;
}

void RecordModalReturnLevels()
{
    static QPointer<ShownLevelRecorder> recorder;
    if (recorder || !qApp)
        return;
    recorder = new ShownLevelRecorder(qApp);
    qApp->installEventFilter(recorder);
}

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
