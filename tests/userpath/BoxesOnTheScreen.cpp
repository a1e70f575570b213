/*
 * Polls the top-level windows on a short timer, records the message boxes it finds and presses one
 * key on a box once its window has the keyboard focus. The constructor sends the scripted dialogs
 * through real boxes before the timer starts, and the timer can fire inside a modal box's own
 * loop, so a box is answered while its opener still waits. m_up follows the live widgets and
 * refers by index into m_met, the lasting record.
 */
#include "userpath/BoxesOnTheScreen.h"

#include "userpath/ScriptedDialogServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace userpath {

namespace {

constexpr int kLookMs = 5;
// Looks (of kLookMs) a box may go without the keyboard before the test closes it: five seconds.
constexpr int kKeyboardLooks = 1000;

} // namespace

BoxesOnTheScreen::BoxesOnTheScreen(app::ScriptedDialogServices& dialogs, std::function<Qt::Key(const std::string&)> key,
                                   std::function<void(const std::string&)> whileUp)
    : m_dialogs(dialogs), m_key(std::move(key)), m_whileUp(std::move(whileUp))
{
    m_dialogs.ShowThrough(&m_boxes);
    m_look.setInterval(kLookMs);
    QObject::connect(&m_look, &QTimer::timeout, this, [this] { Look(); });
    m_look.start();
}

BoxesOnTheScreen::~BoxesOnTheScreen()
{
    // The timer stops first so that no look runs during the teardown. m_dialogs must then let go
    // of m_boxes, which dies with this object.
    m_look.stop();
    m_dialogs.ShowThrough(nullptr);
    for (Up& up : m_up)
        if (up.box && up.box->isVisible())
            up.box->done(QMessageBox::Cancel);
}

const std::vector<BoxesOnTheScreen::Met>& BoxesOnTheScreen::Boxes()
{
    NoteClosed();
    return m_met;
}

void BoxesOnTheScreen::NoteClosed()
{
    // A null QPointer is a deleted box, an invisible one a closed box; either way, pressed tells
    // whether the key had been sent.
    for (const Up& up : m_up)
        if (!up.box || !up.box->isVisible())
            m_met[up.met].closedByTheKey = up.pressed;
}

void BoxesOnTheScreen::FocusGap()
{
    // A window of its own has the focus and goes: none has it until the program's next window
    // asks for it.
    QWindow moment;
    moment.resize(1, 1);
    moment.show();
    moment.requestActivate();
    QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &moment; }, 1000);
    moment.destroy();
}

void BoxesOnTheScreen::Look()
{
    if (m_inWhileUp)
        return;
    // New boxes: the modal one on top and every notice.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || !box->isVisible() ||
            std::any_of(m_up.begin(), m_up.end(), [&](const Up& up) { return up.box == box; }))
            continue;
        // A modal box beneath another cannot take input, so it is left for a look after the upper
        // one has gone.
        if (box->isModal() && QApplication::activeModalWidget() != box)
            continue;
        m_met.push_back({box->windowTitle().toStdString(), box->isModal(), false, false});
        m_up.push_back({box, m_met.size() - 1});
        if (m_whileUp) {
            // While the hook runs, any Look returns at once, so m_met cannot grow under the title
            // passed by reference.
            m_inWhileUp = true;
            m_whileUp(m_met.back().title);
            m_inWhileUp = false;
        }
    }
    NoteClosed();
    for (Up& up : m_up) {
        Met& met = m_met[up.met];
        if (!up.box || !up.box->isVisible() || up.pressed)
            continue;
        QWindow* keyboard = QGuiApplication::focusWindow();
        if (keyboard && keyboard == up.box->windowHandle()) {
            met.keyboard = true;
            up.pressed = true;
            QTest::keyClick(keyboard, m_key ? m_key(met.title) : Qt::Key_Return);
            if (!up.box || !up.box->isVisible())
                FocusGap();
            return;
        }
        // A box closed here has pressed still false, so NoteClosed leaves closedByTheKey false.
        if (++up.looks >= kKeyboardLooks) {
            up.looks = 0;
            up.box->done(QMessageBox::Cancel);
        }
    }
}

} // namespace userpath
