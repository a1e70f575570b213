#include "app/services/DialogServices.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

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

} // namespace

DialogServices::Answer QtDialogServices::AskUser(QWidget* parent, const std::string& title, const std::string& text,
                                             Icon icon, Buttons buttons)
{
    QMessageBox box(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text), ToQt(buttons), parent);
    // Outside text (paths, names, messages) never turns into markup or links.
    box.setTextFormat(Qt::PlainText);
    // While no window of the program has the focus (another program has it) the box was not
    // raised by the user's own input (a client's deletion, work that ended): it asks to be shown
    // without taking the keyboard from that program, where the next Return would press its OK.
    // Not every platform honours it for a modal box: on a bare X server it is still activated.
    if (!QGuiApplication::focusWindow())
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
