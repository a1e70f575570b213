#pragma once

#include <QObject>

namespace app {

// The user's input is the user's request. A client's call that waits in an event loop (a client's
// Compact) lets the user click and type meanwhile; each input event that reaches a window then, and
// each shortcut, is handled outside the client's mark, so that the user's command opens its
// windows and asks its questions as at any other time.
class UserInputRequests : public QObject {
public:
    // Watches every event of the application from now on, until it is destroyed.
    UserInputRequests();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace app
