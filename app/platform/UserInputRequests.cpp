#include "app/platform/UserInputRequests.h"

#include "foundation/GlobalLockState.h"

#include <QCoreApplication>
#include <QEvent>

namespace app {

namespace {

bool IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::Close:
        return event.spontaneous();
    default:
        return false;
    }
}

} // namespace

UserInputRequests::UserInputRequests()
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool UserInputRequests::eventFilter(QObject* watched, QEvent* event)
{
    if (!foundation::AnswersClientCall())
        return false;
    // Input enters at its window (a shortcut at its action) and reaches the widgets from there:
    // delivered again under the user's mark, it goes the whole way once, and this filter lets it
    // pass the second time.
    const bool entry = (watched->isWindowType() && IsUserInput(*event)) || event->type() == QEvent::Shortcut;
    if (!entry)
        return false;
    const foundation::UserRequestScope user;
    QCoreApplication::instance()->notify(watched, event);
    return true;
}

} // namespace app
