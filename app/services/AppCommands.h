#pragma once

#include "dialogs/common/ProgramCommands.h"

namespace app {

class COrvantaApp;

// The program-commands role of the program's hosts: the processing's task window, the import
// manager's wizard, the solution service's update and the frame's screenshot confirmation (every change goes ahead
// outside screenshot mode or while there is no frame). A host class derives from it beside its host interface.
class AppCommands : public virtual dialogs::ProgramCommands {
public:
    explicit AppCommands(COrvantaApp& app) : m_app(app) {}

    void ShowTaskDetails() override;
    bool RunImportWizard(long groupId) override;
    void UpdateSolutionService(QWidget* parent) override;
    bool ConfirmScreenshotChange() override;

private:
    COrvantaApp& m_app;
};

} // namespace app
