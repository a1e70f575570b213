#pragma once

#include "foundation/GlobalLockState.h"

#include <string>
#include <vector>

class QWidget;

namespace dialogs {

// Every box, question and file chooser that the program's logic, dialogs and sheets put to the user
// goes through this interface, so that tests drive them headless with scripted answers. The
// program installs an implementation over its own boxes; texts are plain text, never markup: they
// may carry paths, field names and messages from outside.
class DialogServices {
public:
    enum class Icon { Information, Warning, Error, Question };
    // The buttons a box offers; the answer is the button pressed (Cancel also for Esc/close).
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~DialogServices() = default;

    // The answer of the box; a question over a window whose row was deleted meanwhile gets its
    // Escape answer (No where there is no Cancel), whatever was pressed.
    Answer Ask(QWidget* parent, const std::string& title, const std::string& text, Icon icon, Buttons buttons)
    {
        const Answer answer = AskUser(parent, title, text, icon, buttons);
        if (answer == Answer::Ok && buttons == Buttons::Ok)
            return answer;
        return QuestionOverDeletedRow(parent) ? (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel) : answer;
    }
    // A folder chooser; empty when cancelled.
    virtual std::string ChooseFolder(QWidget* parent, const std::string& title, const std::string& startFolder) = 0;
    // File choosers; filter as Qt writes it ("Wave files (*.wav)"); empty when cancelled.
    virtual std::string ChooseOpenFile(QWidget* parent, const std::string& title, const std::string& folder,
                                       const std::string& filter) = 0;
    virtual std::string ChooseSaveFile(QWidget* parent, const std::string& title, const std::string& path,
                                       const std::string& filter) = 0;
    // Several existing files at once; none when cancelled. Without a chooser of its own, the
    // single-file chooser's answer.
    virtual std::vector<std::string> ChooseOpenFiles(QWidget* parent, const std::string& title,
                                                     const std::string& folder, const std::string& filter)
    {
        std::string path = ChooseOpenFile(parent, title, folder, filter);
        return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(path)};
    }

    // The one rule of notices: a box is a notice exactly when it only tells (OK) and its cause is
    // outside the user's own work: it is raised while a client's call is served, or by the watch
    // that ends a window whose row was deleted from outside it (foundation::ClientCaused). A
    // notice takes no loop of its own (the call returns before it is closed), leaves the keyboard
    // where it is unless the program holds it, and stays reachable over any modal window. Every
    // other box (the user's command, question or paste) is an ordinary modal box that takes the
    // keyboard, whichever window has the focus.
    static bool IsNotice(Buttons buttons) { return buttons == Buttons::Ok && foundation::ClientCaused(); }

    // Shorthands for the common boxes.
    void Tell(QWidget* parent, const std::string& title, const std::string& text, Icon icon = Icon::Information)
    {
        Ask(parent, title, text, icon, Buttons::Ok);
    }
    void Warn(QWidget* parent, const std::string& title, const std::string& text)
    {
        Ask(parent, title, text, Icon::Warning, Buttons::Ok);
    }
    bool AskYesNo(QWidget* parent, const std::string& title, const std::string& text, Icon icon = Icon::Question)
    {
        return Ask(parent, title, text, icon, Buttons::YesNo) == Answer::Yes;
    }

protected:
    // The box itself, as the implementation shows it.
    virtual Answer AskUser(QWidget* parent, const std::string& title, const std::string& text, Icon icon,
                           Buttons buttons) = 0;

private:
    static bool QuestionOverDeletedRow(const QWidget* parent);
};

} // namespace dialogs
