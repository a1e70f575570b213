#include "app/frame/FrameHelp.h"

#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"

namespace app {

void FrameHelp::ShowHelp(const std::string& context)
{
    m_frame.ShowHelpContext(&m_frame, context);
}

void FrameHelp::ShowHelpTopic(long topicId)
{
    m_app.WinHelp(static_cast<unsigned long>(topicId), COrvantaApp::kHelpContext);
}

} // namespace app
