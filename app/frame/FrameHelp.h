#pragma once

#include "foundation/HelpService.h"

#include <string>

namespace app {

class COrvantaApp;
class CMainFrame;

// The help role of the program's hosts and services: a context name goes to the frame's help
// contexts, a topic number to the help file. A host class derives from it beside its host
// interface, and it answers for that interface's help.
class FrameHelp : public virtual foundation::HelpService {
public:
    FrameHelp(COrvantaApp& app, CMainFrame& frame) : m_app(app), m_frame(frame) {}

    void ShowHelp(const std::string& context) override;
    void ShowHelpTopic(long topicId) override;
    bool HasHelp(const std::string& context) override;
    bool HasHelpTopic(long topicId) override;

private:
    COrvantaApp& m_app;
    CMainFrame& m_frame;
};

} // namespace app
