#include "app/services/AppCommands.h"

#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/setup/ProcessingControl.h"
#include "app/setup/ServiceSetup.h"

namespace app {

void AppCommands::ShowTaskDetails()
{
    m_app.Processing().ShowTaskDetails();
}

bool AppCommands::RunImportWizard(long groupId)
{
    return m_app.RunImportWizard(groupId);
}

void AppCommands::UpdateSolutionService(QWidget* parent)
{
    m_app.Service().UpdateSolutionService(parent);
}

bool AppCommands::ConfirmScreenshotChange()
{
    CMainFrame* frame = m_app.Frame();
    return !frame || !m_app.Options().IsScreenshot() || frame->ConfirmScreenshotChange();
}

} // namespace app
