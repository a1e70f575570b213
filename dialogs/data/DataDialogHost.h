#pragma once

#include "database/pool/PortfolioAccess.h"
#include "dialogs/common/ChangeNotices.h"
#include "dialogs/common/DataSourceLookup.h"
#include "dialogs/common/DialogAccess.h"
#include "dialogs/common/ProgramCommands.h"
#include "foundation/HelpService.h"
#include "foundation/SettingsService.h"
#include "foundation/WorkDirectoryFolder.h"
#include "import/SolutionImportHost.h"
#include "processing/DiagnosticModeCheck.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace foundation {
class DateTime;
}

class CTDBDatabase;
class CTimeZonePtrList;
class CUDBDatabase;
class QWidget;

namespace dialogs {

// What the data-series, group, exchange and data-source dialogs ask of the program: the portfolio,
// settings, help, dialog, data-source, program-command and change-notice roles, and of its own the symbol database, web
// pages and programs, accounts, imports and change notifications. The program implements it over
// its pool and frame; tests give a recording fake. Main thread only.
class DataDialogHost : public virtual database::PortfolioAccess,
                       public virtual foundation::SettingsService,
                       public virtual processing::DiagnosticModeCheck,
                       public virtual foundation::HelpService,
                       public virtual DialogAccess,
                       public virtual DataSourceLookup,
                       public virtual ProgramCommands,
                       public virtual ChangeNotices,
                       public virtual import::SolutionImportHost,
                       public virtual foundation::WorkDirectoryFolder {
public:
    ~DataDialogHost() override = default;

    // ---- databases: every acquisition is given back under the same owner tag ----
    virtual CTDBDatabase* AcquireSymbols(const std::string& tag) { return (void)tag, nullptr; }
    virtual void ReleaseSymbols(const std::string& tag, CTDBDatabase* database) { (void)tag, (void)database; }

    // Opens an http:// or https:// address in the user's browser; false for anything else or when
    // the desktop refused.
    virtual bool OpenWebPage(const std::string& address) = 0;
    // Starts the executable file without a shell and without arguments in the working folder;
    // false when it could not be started.
    virtual bool StartProgram(const std::string& path, const std::string& workingFolder) = 0;
    // The machine's time zones; false with a text for the user when there is no catalogue.
    virtual bool LoadTimeZones(CTimeZonePtrList& zones, std::string& error);

    // ---- data sources ----
    // The stored account of a source: true when both user name and password are there.
    virtual bool GetDataSourceAccount(long sourceId, std::string& user, std::string& password) = 0;
    // Stores the account in the keyring; false when the keyring refused (nothing is written elsewhere).
    virtual bool SetDataSourceAccount(long sourceId, const std::string& user, const std::string& password) = 0;
    // Drops the import manager's client of that source so that the next use reads the new settings.
    virtual void ReleaseDataSource(long sourceId) { (void)sourceId; }

    // ---- the rest of the program ----
    // Displays a saved chart or spreadsheet view of a series; false when it did not open.
    virtual bool OpenView(long dataId, long viewId, bool chart)
    {
        return (void)dataId, (void)viewId, (void)chart, false;
    }
    // Opens the series in a new chart (or spreadsheet); false when it did not open.
    virtual bool CanOpenSeriesViews() const { return false; }
    virtual bool OpenSeriesView(long dataId, long groupId, bool chart)
    {
        return (void)dataId, (void)groupId, (void)chart, false;
    }
    // The view name dialog in its rename mode for a saved view of the series (source: not 0 a
    // chart); true with the entered name after OK.
    virtual bool RunViewRename(QWidget* parent, long dataId, short source, const std::string& current,
                               std::string& entered)
    {
        return (void)parent, (void)dataId, (void)source, (void)current, (void)entered, false;
    }
    // ---- the field dialogs, when the program offers them ----
    virtual bool CanOpenFieldSheets() const { return false; }
    // The new-field wizard (kind preset: a WizardFieldKind, or a kind the type page proposes), with
    // the field its first page proposes (0 none); the created field's id, 0 for none.
    virtual long RunNewFieldSheet(QWidget* parent, long dataId, long groupId, int kindPreset, long presetFieldId = 0)
    {
        return (void)parent, (void)dataId, (void)groupId, (void)kindPreset, (void)presetFieldId, 0;
    }
    // The field's sheet, opened on the page of the code (an EditFieldPageCode).
    virtual void RunEditFieldSheet(QWidget* parent, long fieldId, long dataId, long groupId, int pageCode)
    {
        (void)parent, (void)fieldId, (void)dataId, (void)groupId, (void)pageCode;
    }
    // "Modify Multiple Fields" on the fields.
    virtual void RunMultiFieldDialog(QWidget* parent, const std::vector<long>& fieldIds)
    {
        (void)parent, (void)fieldIds;
    }
    // The signal-analysis options of a series; true when they changed.
    virtual bool CanChangeSignalOptions() const { return false; }
    virtual bool RunSignalOptions(QWidget* parent, long dataId, long groupId)
    {
        return (void)parent, (void)dataId, (void)groupId, false;
    }
    // The solution service's own account dialogs, when the program offers them: its settings once
    // the user is registered, else its sign-up wizard.
    virtual bool CanConfigureSolutionService() const { return false; }
    virtual void ConfigureSolutionService(QWidget* parent) { (void)parent; }
};

} // namespace dialogs
