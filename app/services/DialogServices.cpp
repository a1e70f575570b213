#include "app/services/DialogServices.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>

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

// True once a window of the program has had the focus. Before that the user has just started the
// program and is waiting on it: a box of the start is the user's own, even where no window has the
// focus yet (X without a window manager gives none until a window asks).
bool ProgramHadTheFocus()
{
    static bool had = false;
    static bool watching = false;
    if (!watching && qGuiApp) {
        watching = true;
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [](QWindow* window) {
            if (window)
                had = true;
        });
    }
    if (qGuiApp && QGuiApplication::focusWindow())
        had = true;
    return had;
}

QtDialogServices::QtDialogServices()
{
    ProgramHadTheFocus();
}

DialogServices::Answer QtDialogServices::AskUser(QWidget* parent, const std::string& title, const std::string& text,
                                                 Icon icon, Buttons buttons)
{
    // While no window of the program has the focus (another program has it) the box was not
    // raised by the user's own input (a client's deletion, work that ended): it must not take the
    // keyboard from that program, where the next Return would press its OK. A modal box is given
    // the focus when it maps on some platforms (X without a window manager) whatever it asks, so a
    // box with only OK, whose answer is known, is a notice: not modal, shown without activation,
    // no loop of its own; its OK closes it.
    const bool userElsewhere = !QGuiApplication::focusWindow() && ProgramHadTheFocus();
    if (userElsewhere && buttons == Buttons::Ok) {
        auto* notice = new QMessageBox(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text),
                                       QMessageBox::Ok, LastingParent(parent));
        notice->setTextFormat(Qt::PlainText);
        notice->setWindowModality(Qt::NonModal);
        notice->setAttribute(Qt::WA_ShowWithoutActivating);
        QObject::connect(notice, &QDialog::finished, notice, &QObject::deleteLater);
        notice->show();
        return Answer::Ok;
    }
    QMessageBox box(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text), ToQt(buttons), parent);
    // Outside text (paths, names, messages) never turns into markup or links.
    box.setTextFormat(Qt::PlainText);
    // A question needs its answer: it stays modal, asking not to be activated (not honoured
    // everywhere).
    if (userElsewhere)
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
