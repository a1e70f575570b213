#pragma once

#include <string>

namespace database {

// The questions the function database puts to the user while it opens a work directory or
// reads a function file. The application installs an implementation that shows a question box;
// without one (headless, tests) nobody is asked: the sample data are not preloaded and an
// existing file is never replaced.
class MDBUserQuestions {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~MDBUserQuestions() = default;

    // A question box with Yes, No and Cancel and the question icon.
    virtual Answer AskYesNoCancel(const std::string& caption, const std::string& text) = 0;
    // A question box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

// Installs the questions (not owned; nullptr removes them). Returns the previous ones.
MDBUserQuestions* InstallMDBUserQuestions(MDBUserQuestions* questions);
// The installed questions, or nullptr.
MDBUserQuestions* GetMDBUserQuestions();

} // namespace database
