#pragma once

// Dialog services for the dialog tests: every box is recorded and answered from a script queued
// beforehand; without a scripted answer a box gets its safe default (No, Cancel or Ok) and a
// chooser is cancelled.

#include "dialogs/common/DialogServices.h"
#include "platform/WriteScopeMark.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace dialogs::test {

class ScriptedDialogs : public DialogServices {
public:
    struct Shown {
        std::string title;
        std::string text;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
    };

    void QueueAnswer(Answer answer) { m_answers.push_back(answer); }
    void QueueChoice(const std::string& path) { m_choices.push_back(path); }
    const std::vector<Shown>& Boxes() const { return m_boxes; }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const Shown& box : m_boxes)
            titles.push_back(box.title);
        return titles;
    }

    Answer AskUser(QWidget*, const std::string& title, const std::string& text, Icon icon, Buttons buttons) override
    {
        // A box stands for its event loop: none may be up with a write scope open.
        platform::CheckEventLoopAllowed("The box \"" + title + "\"");
        m_boxes.push_back({title, text, icon, buttons});
        if (!m_answers.empty()) {
            const Answer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
    std::string ChooseOpenFile(QWidget*, const std::string& title, const std::string& folder,
                               const std::string&) override
    {
        return Choose(title, folder);
    }
    std::string ChooseFolder(QWidget*, const std::string& title, const std::string& start) override
    {
        return Choose(title, start);
    }
    // One queued choice answers for several files: its paths one a line.
    std::vector<std::string> ChooseOpenFiles(QWidget*, const std::string& title, const std::string& folder,
                                             const std::string&) override
    {
        std::vector<std::string> paths;
        const std::string choice = Choose(title, folder);
        for (std::size_t start = 0; start < choice.size();) {
            const std::size_t end = std::min(choice.find('\n', start), choice.size());
            if (end > start)
                paths.push_back(choice.substr(start, end - start));
            start = end + 1;
        }
        return paths;
    }
    std::string ChooseSaveFile(QWidget*, const std::string& title, const std::string& path, const std::string&) override
    {
        return Choose(title, path);
    }

private:
    // A chooser is recorded as a box whose text is the folder or path it was opened on.
    std::string Choose(const std::string& title, const std::string& start)
    {
        platform::CheckEventLoopAllowed("The chooser \"" + title + "\"");
        m_boxes.push_back({title, start, Icon::Information, Buttons::OkCancel});
        if (m_choices.empty())
            return {};
        std::string choice = m_choices.front();
        m_choices.pop_front();
        return choice;
    }

    std::deque<Answer> m_answers;
    std::deque<std::string> m_choices;
    std::vector<Shown> m_boxes;
};

} // namespace dialogs::test
