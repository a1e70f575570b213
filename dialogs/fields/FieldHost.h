#pragma once

#include "foundation/HelpService.h"
#include "foundation/ProgressService.h"
#include "foundation/SettingsService.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace dialogs {

// Starts the download of symbols into a group of the portfolio (the program's import manager);
// the quantiset data page imports the symbols its quantiset needs through it.
class SolutionImportHost {
public:
    virtual ~SolutionImportHost() = default;
    // True when a request was queued; the import itself runs in the background.
    virtual bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                                      std::int32_t periodicity, foundation::DateTime first,
                                      foundation::DateTime last) = 0;
};

// A window that the main frame tells about changes of fields while it is open (the modify-field
// sheet registers one for its lifetime).
class FieldNotificationTarget {
public:
    virtual ~FieldNotificationTarget() = default;
    // A field changed; changeFlags as the processing reports them (0x4000 optimised, 0x200 and
    // 0x400 its analyses).
    virtual void OnFieldChanged(long fieldId, unsigned changeFlags) = 0;
    // Called on the main thread after the notifications were passed on.
    virtual void ApplyPendingUpdates() = 0;
};

// What the field dialogs ask of the main frame: profile settings, the task details, the frame's
// progress bar (the progress role), help, the notification list, charts, the import of a function
// file and downloads of missing symbols. The program implements it once; tests record. Every call
// has a harmless default so that a headless caller may leave it out.
class FieldHost : public SolutionImportHost,
                  public virtual foundation::ProgressService,
                  public virtual foundation::SettingsService,
                  public virtual foundation::HelpService {
public:
    ~FieldHost() override = default;

    // Brings the task window forward after work was queued.
    virtual void ShowTaskDetails() {}
    virtual void AddNotificationWindow(FieldNotificationTarget* target) { (void)target; }
    virtual void RemoveNotificationWindow(FieldNotificationTarget* target) { (void)target; }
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
    bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                              std::int32_t periodicity, foundation::DateTime first, foundation::DateTime last) override
    {
        (void)groupId, (void)sourceType, (void)symbols, (void)periodicity, (void)first, (void)last;
        return false;
    }
};

} // namespace dialogs
