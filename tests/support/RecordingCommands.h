#pragma once

#include "dialogs/common/ProgramCommands.h"

#include <vector>

namespace testsupport {

// The program's commands, recorded: how often the task window and the solution service's update
// were asked for and the target group of each import wizard (which runs unless importWizardRuns
// is cleared); a change in screenshot
// mode goes ahead while changesAllowed. A fake host derives from it beside its host interface.
class RecordingCommands : public virtual dialogs::ProgramCommands {
public:
    void ShowTaskDetails() override { ++taskDetailsShown; }
    bool RunImportWizard(long groupId) override
    {
        importGroups.push_back(groupId);
        return importWizardRuns;
    }
    void UpdateSolutionService(QWidget*) override { ++serviceUpdates; }
    bool ConfirmScreenshotChange() override { return changesAllowed; }

    int taskDetailsShown = 0;
    int serviceUpdates = 0;
    std::vector<long> importGroups;
    bool importWizardRuns = true;
    bool changesAllowed = true;
};

} // namespace testsupport
