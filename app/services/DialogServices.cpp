#include "app/services/DialogServices.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace app {

namespace {

QMessageBox::Icon ToQt(DialogServices::Icon icon)
{
    switch (icon) {
    case DialogServices::Icon::Warning:
        return QMessageBox::Warning;
    case DialogServices::Icon::Error:
        return QMessageBox::Critical;
    case DialogServices::Icon::Question:
        return QMessageBox::Question;
    case DialogServices::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

QMessageBox::StandardButtons ToQt(DialogServices::Buttons buttons)
{
    switch (buttons) {
    case DialogServices::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case DialogServices::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case DialogServices::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case DialogServices::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// The outermost window the box can stay over once its caller went on: a dialog may be ended right
// after (the window of a deleted series), so the notice then stands alone.
QWidget* LastingParent(QWidget* parent)
{
    QWidget* outer = parent;
    while (outer && outer->parentWidget())
        outer = outer->parentWidget();
    return outer && !qobject_cast<QDialog*>(outer) ? outer : nullptr;
}

} // namespace

namespace {

// A notice stands over whatever is modal beneath it: its window's transient parent follows the
// topmost modal window (a window is not blocked by a modal window it stands over), so its OK takes
// a click and its Escape reaches it while a sheet runs, and again once that sheet ends over
// another. It asks for the keyboard the first time the program holds it (at once when a window of
// the program has the focus), never while another program has it: the next key typed there would
// otherwise press its OK. Notices shown together are stepped, so that each is seen.
class NoticeWindow : public QObject {
public:
    NoticeWindow(QMessageBox& notice, QWidget* lasting) : QObject(&notice), m_notice(notice), m_lasting(lasting)
    {
        notice.installEventFilter(this);
        Notices().push_back(&notice);
    }
    ~NoticeWindow() override { std::erase(Notices(), &m_notice); }

    void Show()
    {
        m_notice.winId();
        Follow();
        m_notice.show();
        Step();
        if (QGuiApplication::focusWindow())
            m_notice.activateWindow();
        m_keyboard = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (!window)
                return;
            if (window == m_notice.windowHandle() || !m_notice.isVisible())
                QObject::disconnect(m_keyboard);
            else
                m_notice.activateWindow();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A modal window shown after the notice: the notice stands over it too.
        if (watched == &m_notice && event->type() == QEvent::WindowBlocked)
            Follow();
        return false;
    }

private:
    static std::vector<QMessageBox*>& Notices()
    {
        static std::vector<QMessageBox*> notices;
        return notices;
    }

    void Follow()
    {
        QWindow* own = m_notice.windowHandle();
        if (!own)
            return;
        QWindow* over = QGuiApplication::modalWindow();
        // A modal window that is hiding now hands over to the one it stands over.
        while (over && !over->isVisible())
            over = over->transientParent();
        if (!over && m_lasting)
            over = m_lasting->window()->windowHandle();
        if (over == own)
            over = nullptr;
        if (own->transientParent() != over)
            own->setTransientParent(over);
        if (over == m_followed)
            return;
        QObject::disconnect(m_followedGone);
        QObject::disconnect(m_followedHidden);
        m_followed = over;
        if (!over)
            return;
        // The window it stands over ends or hides: the next modal one (or the lasting parent).
        m_followedGone = QObject::connect(over, &QObject::destroyed, this, [this] { FollowLater(); });
        m_followedHidden = QObject::connect(over, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                Follow();
        });
    }
    void FollowLater()
    {
        QMetaObject::invokeMethod(
            this, [this] { Follow(); }, Qt::QueuedConnection);
    }

    // Off the place of every other notice that is up.
    void Step()
    {
        constexpr int kStep = 28;
        QPoint at = m_notice.pos();
        const auto taken = [&](const QPoint& point) {
            return std::any_of(Notices().begin(), Notices().end(), [&](const QMessageBox* other) {
                return other != &m_notice && other->isVisible() && other->pos() == point;
            });
        };
        while (taken(at))
            at += QPoint(kStep, kStep);
        if (at != m_notice.pos())
            m_notice.move(at);
    }

    QMessageBox& m_notice;
    QPointer<QWidget> m_lasting;
    QPointer<QWindow> m_followed;
    QMetaObject::Connection m_followedGone;
    QMetaObject::Connection m_followedHidden;
    QMetaObject::Connection m_keyboard;
};

} // namespace

DialogServices::Answer QtDialogServices::AskUser(QWidget* parent, const std::string& title, const std::string& text,
                                                 Icon icon, Buttons buttons)
{
    // A box of a client's act is a notice: nobody at the screen waits on it, and the window it
    // was raised over may end right after. Not modal, no loop of its own; its OK closes it.
    if (IsNotice(buttons)) {
        QWidget* lasting = LastingParent(parent);
        auto* notice = new QMessageBox(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text),
                                       QMessageBox::Ok, lasting);
        notice->setTextFormat(Qt::PlainText);
        notice->setWindowModality(Qt::NonModal);
        notice->setAttribute(Qt::WA_ShowWithoutActivating);
        QObject::connect(notice, &QDialog::finished, notice, &QObject::deleteLater);
        (new NoticeWindow(*notice, lasting))->Show();
        return Answer::Ok;
    }
    QMessageBox box(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text), ToQt(buttons), parent);
    // Outside text (paths, names, messages) never turns into markup or links.
    box.setTextFormat(Qt::PlainText);
    // A client's question needs its answer: it stays modal, asking not to be activated (not
    // honoured everywhere). The user's own box takes the keyboard.
    if (foundation::ClientCaused())
        box.setAttribute(Qt::WA_ShowWithoutActivating);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        break;
    }
    // Esc or the close button: No where there is no Cancel.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

std::string QtDialogServices::ChooseFolder(QWidget* parent, const std::string& title, const std::string& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(startFolder))
        .toStdString();
}

std::string QtDialogServices::ChooseOpenFile(QWidget* parent, const std::string& title, const std::string& folder,
                                             const std::string& filter)
{
    return QFileDialog::getOpenFileName(parent, QString::fromStdString(title), QString::fromStdString(folder),
                                        QString::fromStdString(filter))
        .toStdString();
}

std::vector<std::string> QtDialogServices::ChooseOpenFiles(QWidget* parent, const std::string& title,
                                                           const std::string& folder, const std::string& filter)
{
    std::vector<std::string> paths;
    for (const QString& path : QFileDialog::getOpenFileNames(
             parent, QString::fromStdString(title), QString::fromStdString(folder), QString::fromStdString(filter)))
        paths.push_back(path.toStdString());
    return paths;
}

std::string QtDialogServices::ChooseSaveFile(QWidget* parent, const std::string& title, const std::string& path,
                                             const std::string& filter)
{
    return QFileDialog::getSaveFileName(parent, QString::fromStdString(title), QString::fromStdString(path),
                                        QString::fromStdString(filter))
        .toStdString();
}

} // namespace app
