/*
 * Answers the program's boxes and file choosers from two queues filled beforehand, and records
 * what was asked. AskUser either takes the next scripted answer or, while ShowThrough has set a
 * target, hands the box on and records the answer that comes back. The choosers share NextChoice
 * and its single queue, so choices must be queued in the order the choosers open.
 */
#include "userpath/ScriptedDialogServices.h"

#include "platform/WriteScopeMark.h"

#include <algorithm>
#include <sstream>

namespace app {

int ScriptedDialogServices::CountTitled(const std::string& title) const
{
    return static_cast<int>(
        std::count_if(m_boxes.begin(), m_boxes.end(), [&](const Shown& box) { return box.title == title; }));
}

// Empties the script and the records, but keeps the WhileShown hook and the ShowThrough target.
void ScriptedDialogServices::Clear()
{
    m_answers.clear();
    m_choices.clear();
    m_boxes.clear();
    m_chooserTitles.clear();
}

DialogServices::Answer ScriptedDialogServices::AskUser(QWidget* parent, const std::string& title,
                                                       const std::string& text, Icon icon, Buttons buttons)
{
    // A box stands for its event loop: none may be up with a write scope open.
    platform::CheckEventLoopAllowed("The box \"" + title + "\"");
    if (m_through) {
        // Recorded before Ask, with Ok as a placeholder, so that the box is listed while it is up.
        // Boxes opened meanwhile can move the vector's storage, hence the index; Clear must not
        // run until Ask returns.
        m_boxes.push_back({title, text, icon, buttons, Answer::Ok, IsNotice(buttons)});
        const std::size_t at = m_boxes.size() - 1;
        const Answer answer = m_through->Ask(parent, title, text, icon, buttons);
        m_boxes[at].answer = answer;
        return answer;
    }
    Answer answer = Answer::Ok;
    if (!m_answers.empty()) {
        // The front answer goes to whichever box comes next, a notice included, without a check
        // that its buttons offer it.
        answer = m_answers.front();
        m_answers.pop_front();
    } else if (buttons == Buttons::YesNo) {
        answer = Answer::No;
    } else if (buttons != Buttons::Ok) {
        answer = Answer::Cancel;
    }
    m_boxes.push_back({title, text, icon, buttons, answer, IsNotice(buttons)});
    // Boxes opened by the hook are recorded and answered but do not call it again, which would
    // recurse. The answer is already fixed, so one queued by the hook serves a later box.
    if (m_whileShown && !m_inWhileShown) {
        m_inWhileShown = true;
        // A copy, since a box opened by the hook may reallocate m_boxes.
        const Shown shown = m_boxes.back();
        m_whileShown(shown);
        m_inWhileShown = false;
    }
    return answer;
}

std::string ScriptedDialogServices::NextChoice(const std::string& title)
{
    platform::CheckEventLoopAllowed("The chooser \"" + title + "\"");
    m_chooserTitles.push_back(title);
    // An empty string is how a chooser reports being cancelled; the title is recorded all the
    // same.
    if (m_choices.empty())
        return {};
    std::string choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}

std::string ScriptedDialogServices::ChooseFolder(QWidget*, const std::string& title, const std::string&)
{
    return NextChoice(title);
}

std::string ScriptedDialogServices::ChooseOpenFile(QWidget*, const std::string& title, const std::string&,
                                                   const std::string&)
{
    return NextChoice(title);
}

std::vector<std::string> ScriptedDialogServices::ChooseOpenFiles(QWidget*, const std::string& title, const std::string&,
                                                                 const std::string&)
{
    std::vector<std::string> paths;
    // "a\n\nb" gives the two paths a and b; a cancelled chooser gives an empty list.
    std::istringstream lines(NextChoice(title));
    for (std::string path; std::getline(lines, path);)
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

std::string ScriptedDialogServices::ChooseSaveFile(QWidget*, const std::string& title, const std::string&,
                                                   const std::string&)
{
    return NextChoice(title);
}

} // namespace app
