#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

// A question box put to the user by code below the user interface (storage, computation). The
// caller that owns a window hands one in; without one (automation, headless runs) nothing is asked
// and each operation takes the default it documents. The program implements it over its dialog
// services; texts are plain text, never markup.
class UserQuestions {
public:
    enum class Icon { Information, Warning, Error, Question };
    // The buttons a box offers; the answer is the button pressed (Cancel also for Esc/close).
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~UserQuestions() = default;

    virtual Answer Ask(const std::string& title, const std::string& text, Icon icon, Buttons buttons) = 0;
    // A wait cursor over the owning window while a long look-up runs between two questions.
    virtual void SetBusy(bool busy) { (void)busy; }
};

// Answers given in advance, in order, for tests and scripted runs; every question is recorded.
// Once the script has run out a box answers with its least committal button: Ok for Ok, Cancel
// for OkCancel and YesNoCancel, No for YesNo.
class ScriptedQuestions : public UserQuestions {
public:
    struct Question {
        std::string title;
        std::string text;
        Icon icon;
        Buttons buttons;
    };

    explicit ScriptedQuestions(std::vector<Answer> answers = {}) : m_answers(std::move(answers)) {}

    Answer Ask(const std::string& title, const std::string& text, Icon icon, Buttons buttons) override;
    void SetBusy(bool busy) override;

    // The answers still to give, first one first.
    void Script(std::vector<Answer> answers);
    const std::vector<Question>& Asked() const { return m_asked; }
    // The titles of the questions asked, in order.
    std::vector<std::string> AskedTitles() const;
    // How often the busy state was switched on, and whether it is on now.
    int BusyCount() const { return m_busyCount; }
    bool IsBusy() const { return m_busy; }

private:
    std::vector<Answer> m_answers;
    std::size_t m_next = 0;
    std::vector<Question> m_asked;
    int m_busyCount = 0;
    bool m_busy = false;
};

} // namespace foundation
