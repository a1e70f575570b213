#pragma once

#include "dialogs/common/ChangeNotices.h"
#include "dialogs/common/ProgramCommands.h"
#include "foundation/HelpService.h"
#include "foundation/ProgressService.h"
#include "foundation/SettingsService.h"
#include "foundation/time/DateTime.h"
#include "import/SolutionImportHost.h"

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace dialogs {

// What the field dialogs ask of the main frame: the progress, settings, help, program-command and
// change-notice roles (profile settings, the task details and the notification list among them),
// and of its own charts, the import of a function file and downloads of missing symbols. The program implements
// it once; tests record. Every call has a harmless default so that a headless caller may leave it
// out.
class FieldHost : public virtual import::SolutionImportHost,
                  public virtual foundation::ProgressService,
                  public virtual foundation::SettingsService,
                  public virtual foundation::HelpService,
                  public virtual ProgramCommands,
                  public virtual ChangeNotices {
public:
    ~FieldHost() override = default;

    // Whether the program has the chart (or spreadsheet) view OpenFieldView opens.
    virtual bool CanOpenFieldView(bool spreadsheet)
    {
        (void)spreadsheet;
        return false;
    }
    // Opens a chart (or a spreadsheet) showing the field of the series or group; true when a view
    // opened.
    virtual bool OpenFieldView(long fieldId, long dataId, long groupId, bool spreadsheet)
    {
        (void)fieldId, (void)dataId, (void)groupId, (void)spreadsheet;
        return false;
    }
    // Runs the function-file import (quantiset files when quantisets is set); the id of a
    // definition it imported, 0 when none.
    virtual long ImportDefinitionFile(QWidget* parent, bool quantisets)
    {
        (void)parent, (void)quantisets;
        return 0;
    }
    // Whether ImportFromDataSource reaches an import manager (else the import command is hidden).
    virtual bool CanImportFromDataSource() { return false; }
};

} // namespace dialogs
