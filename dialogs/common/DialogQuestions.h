#pragma once

#include "dialogs/common/DialogServices.h"
#include "foundation/UserQuestions.h"

namespace dialogs {

// The questions of the lower layers shown as boxes of the dialog services, owned by one window.
class DialogQuestions : public foundation::UserQuestions {
public:
    DialogQuestions(DialogServices& services, QWidget* parent) : m_services(services), m_parent(parent) {}

    Answer Ask(const std::string& title, const std::string& text, Icon icon, Buttons buttons) override
    {
        return ToAnswer(m_services.Ask(m_parent, title, text, ToIcon(icon), ToButtons(buttons)));
    }

    static DialogServices::Icon ToIcon(Icon icon)
    {
        switch (icon) {
        case Icon::Information:
            return DialogServices::Icon::Information;
        case Icon::Warning:
            return DialogServices::Icon::Warning;
        case Icon::Error:
            return DialogServices::Icon::Error;
        case Icon::Question:
            break;
        }
        return DialogServices::Icon::Question;
    }
    static DialogServices::Buttons ToButtons(Buttons buttons)
    {
        switch (buttons) {
        case Buttons::Ok:
            return DialogServices::Buttons::Ok;
        case Buttons::OkCancel:
            return DialogServices::Buttons::OkCancel;
        case Buttons::YesNo:
            return DialogServices::Buttons::YesNo;
        case Buttons::YesNoCancel:
            break;
        }
        return DialogServices::Buttons::YesNoCancel;
    }
    static Answer ToAnswer(DialogServices::Answer answer)
    {
        switch (answer) {
        case DialogServices::Answer::Ok:
            return Answer::Ok;
        case DialogServices::Answer::Yes:
            return Answer::Yes;
        case DialogServices::Answer::No:
            return Answer::No;
        case DialogServices::Answer::Cancel:
            break;
        }
        return Answer::Cancel;
    }

private:
    DialogServices& m_services;
    QWidget* m_parent;
};

} // namespace dialogs
