#pragma once

#include "app/services/DialogServices.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <Qt>
#include <functional>
#include <string>
#include <vector>

class QMessageBox;

namespace app {
class ScriptedDialogServices;
}

namespace userpath {

// The program's boxes as the user meets them on the screen: while it lives, every box goes through
// the program's own box services (modal boxes in loops of their own, notices) instead of the
// script, and each box, once up, is noted and answered from the keyboard: the key goes to the
// window that has the keyboard focus, as a key typed then would. A box that never has the keyboard
// is noted so and closed by its button after the deadline, so that no test waits forever. After a
// box closes by its key no window has the focus for a moment, as on an X server.
class BoxesOnTheScreen : public QObject {
public:
    struct Met {
        std::string title;
        bool modal = false;    // it held the program in a loop of its own
        bool keyboard = false; // it had the keyboard focus
        bool closedByTheKey = false;
    };
    // key: the key the user presses on each box (by its title); whileUp: runs once on each box
    // before it is answered (a client's calls meanwhile).
    explicit BoxesOnTheScreen(app::ScriptedDialogServices& dialogs,
                              std::function<Qt::Key(const std::string& title)> key = {},
                              std::function<void(const std::string& title)> whileUp = {});
    ~BoxesOnTheScreen() override;
    BoxesOnTheScreen(const BoxesOnTheScreen&) = delete;
    BoxesOnTheScreen& operator=(const BoxesOnTheScreen&) = delete;

    // The boxes met so far, each as it stands now.
    const std::vector<Met>& Boxes();

private:
    void Look();
    // Notes the boxes that have closed since.
    void NoteClosed();
    // The moment after a box closed by its key, as an X server gives it (with or without a window
    // manager): no window of the program has the focus until the next one asks for it.
    void FocusGap();

    app::ScriptedDialogServices& m_dialogs;
    app::QtDialogServices m_boxes;
    std::function<Qt::Key(const std::string&)> m_key;
    std::function<void(const std::string&)> m_whileUp;
    QTimer m_look;
    struct Up {
        QPointer<QMessageBox> box;
        std::size_t met = 0; // its entry in m_met
        int looks = 0;       // looks without the keyboard
        bool pressed = false;
    };
    std::vector<Up> m_up;
    std::vector<Met> m_met;
    bool m_inWhileUp = false;
};

} // namespace userpath
