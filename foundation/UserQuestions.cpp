/*
 * Plays prepared answers through an index into the list and logs each question before answering
 * it.
 */
#include "foundation/UserQuestions.h"

namespace foundation {

UserQuestions::Answer ScriptedQuestions::Ask(const std::string& title, const std::string& text, Icon icon,
                                             Buttons buttons)
{
    m_asked.push_back({title, text, icon, buttons});
    // With two answers, the third question finds m_next at 2 and takes the default below.
    if (m_next < m_answers.size())
        return m_answers[m_next++];
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        break;
    }
    return Answer::Cancel;
}

void ScriptedQuestions::SetBusy(bool busy)
{
    // Counts only switches from off to on: true, true, false, true gives 2.
    if (busy && !m_busy)
        ++m_busyCount;
    m_busy = busy;
}

void ScriptedQuestions::Script(std::vector<Answer> answers)
{
    m_answers = std::move(answers);
    // Earlier questions and the busy count stay.
    m_next = 0;
}

std::vector<std::string> ScriptedQuestions::AskedTitles() const
{
    std::vector<std::string> titles;
    titles.reserve(m_asked.size());
    for (const Question& q : m_asked)
        titles.push_back(q.title);
    return titles;
}

} // namespace foundation
