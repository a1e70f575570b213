/*
 * Forwards help requests: HasHelp asks the frame about video help only, and HasHelpTopic ignores
 * the number, so true means a help file, not that topic.
 */
#include "app/frame/FrameHelp.h"

#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"

namespace app {

void FrameHelp::ShowHelp(const std::string& context)
{
    m_frame.ShowHelpContext(&m_frame, context);
}

bool FrameHelp::HasHelp(const std::string& context)
{
    return m_frame.HasVideoHelp(context);
}

bool FrameHelp::HasHelpTopic(long)
{
    return m_app.HasHelpFile();
}

void FrameHelp::ShowHelpTopic(long topicId)
{
    m_app.WinHelp(static_cast<unsigned long>(topicId), COrvantaApp::kHelpContext);
}

} // namespace app
