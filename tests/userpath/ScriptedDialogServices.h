#pragma once

#include "app/services/DialogServices.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Dialog services for tests: every box and chooser is recorded, and answered from a script
// queued beforehand. A box without a scripted answer gets its safe default (Cancel, No or Ok);
// a chooser without one is cancelled.
class ScriptedDialogServices : public DialogServices {
public:
    struct Shown {
        std::string title;
        std::string text;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        Answer answer = Answer::Ok;
        // Whether the program's boxes show it as a notice (DialogServices::IsNotice), not as a
        // modal box.
        bool notice = false;
    };

    void QueueAnswer(Answer answer) { m_answers.push_back(answer); }
    void QueueChoice(const std::string& path) { m_choices.push_back(path); }
    // Takes back the answer queued last (a question that may not be asked after all).
    void DropQueuedAnswer()
    {
        if (!m_answers.empty())
            m_answers.pop_back();
    }

    // Runs while each box is up, as the time a real box waits for the user (its event loop runs
    // meanwhile); not for the boxes the hook itself leads to.
    void WhileShown(std::function<void(const Shown&)> hook) { m_whileShown = std::move(hook); }
    // Every box from now on is the program's own (shown by `boxes`, answered by the user there),
    // and recorded with the answer it gave; null goes back to the script.
    void ShowThrough(DialogServices* boxes) { m_through = boxes; }

    const std::vector<Shown>& Boxes() const { return m_boxes; }
    const std::vector<std::string>& ChooserTitles() const { return m_chooserTitles; }
    // The recorded boxes whose title is the given one.
    int CountTitled(const std::string& title) const;
    void Clear();

    Answer AskUser(QWidget* parent, const std::string& title, const std::string& text, Icon icon,
                   Buttons buttons) override;
    std::string ChooseFolder(QWidget* parent, const std::string& title, const std::string& startFolder) override;
    std::string ChooseOpenFile(QWidget* parent, const std::string& title, const std::string& folder,
                               const std::string& filter) override;
    std::string ChooseSaveFile(QWidget* parent, const std::string& title, const std::string& path,
                               const std::string& filter) override;
    // One queued choice answers for several files: its paths one a line.
    std::vector<std::string> ChooseOpenFiles(QWidget* parent, const std::string& title, const std::string& folder,
                                             const std::string& filter) override;

private:
    std::string NextChoice(const std::string& title);

    std::deque<Answer> m_answers;
    std::deque<std::string> m_choices;
    std::vector<Shown> m_boxes;
    std::vector<std::string> m_chooserTitles;
    std::function<void(const Shown&)> m_whileShown;
    bool m_inWhileShown = false;
    DialogServices* m_through = nullptr;
};

} // namespace app
