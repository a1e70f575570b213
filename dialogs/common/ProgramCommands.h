#pragma once

class QWidget;

namespace dialogs {

// The program's commands that dialogs and panes of several families hand on: the task window, the
// import wizard, the solution service's update and the screenshot mode's guard on changes. Hosts that offer them derive
// from it (virtually, as the other roles); the headless defaults do nothing and allow every change.
class ProgramCommands {
public:
    virtual ~ProgramCommands() = default;
    // Lets the task windows follow newly marked work.
    virtual void ShowTaskDetails() {}
    // The import wizard with the group as its target; true when it ran.
    virtual bool RunImportWizard(long groupId) { return (void)groupId, false; }
    // Updates the groups kept by the solution service; its boxes and sign-up sheet open over parent.
    virtual void UpdateSolutionService(QWidget* parent) { (void)parent; }
    // Screenshot mode: true when a change of stored data may go ahead.
    virtual bool ConfirmScreenshotChange() { return true; }
};

} // namespace dialogs
