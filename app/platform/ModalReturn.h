#pragma once

#include <QObject>

namespace app {

// A modal window (a box, a chooser, a dialog the program runs and waits for) gives the window it
// was over its activation back when it closes, as a window manager does. Without one (an X server
// alone) that window stays inactive, and the toolkit then moves its focus without telling its
// controls: a field left by Tab or a click never hears it was left (a typed size is not read, a
// typed date not checked), and OK takes what the window does not show.
class ModalReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace app
