#pragma once

#include "database/pool/PortfolioAccess.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "dialogs/common/ChangeNotices.h"
#include "dialogs/common/DialogAccess.h"
#include "dialogs/common/GroupChooser.h"
#include "dialogs/common/ProgramCommands.h"
#include "foundation/HelpService.h"
#include "foundation/ProgressService.h"
#include "foundation/SettingsService.h"
#include "foundation/time/DateTime.h"
#include "processing/MessageSink.h"
#include "views/panes/DateTexts.h"
#include "views/panes/ViewWindows.h"

#include <cstdint>
#include <functional>
#include <string>

class CCheckTreeNode;
class CUDBDatabase;
class QWidget;

namespace dialogs {
class DialogServices;
} // namespace dialogs

namespace views {

// What the portfolio pane asks of the program: the progress, settings, help, dialog, group-chooser,
// program-command, view-window and date-text roles, and of its own the portfolio database, the main frame's status bar
// and panes, the dialogs it opens and the commands it hands on. The program implements it over its frame and pool;
// tests give a recording fake. Main thread only, except where a member says otherwise.
class PortfolioPaneHost : public virtual database::PortfolioAccess,
                          public virtual processing::MessageSink,
                          public virtual foundation::ProgressService,
                          public virtual foundation::SettingsService,
                          public virtual foundation::HelpService,
                          public virtual dialogs::DialogAccess,
                          public virtual dialogs::ChangeNotices,
                          public virtual dialogs::GroupChooser,
                          public virtual dialogs::ProgramCommands,
                          public virtual ViewWindows,
                          public virtual DateTexts {
public:
    ~PortfolioPaneHost() override = default;

    // ---- database ----
    // AcquirePortfolio (the access role) gives the calling thread's shared portfolio database. Two
    // takes differ, each given back through ReleasePortfolio under its tag: an object of the pane's
    // own, closed on release (the loading steps keep it between steps, the pending updates read
    // with it while the shared one may change), and the shared one without the failure box (the
    // reload after a data update, which hides the pane instead). A host without a pool has one
    // kind of object only.
    virtual CUDBDatabase* AcquireOwnPortfolio(const std::string& tag) { return AcquirePortfolio(tag); }
    virtual CUDBDatabase* AcquirePortfolioWithoutFailureBox(const std::string& tag) { return AcquirePortfolio(tag); }

    // ---- the main frame ----
    // Whether a key or mouse event reached the program so recently that the user is still at it.
    virtual bool IsUserInputPending() const { return false; }
    // Posts one loading step to the main thread (the frame runs LoadNextRows when it arrives).
    virtual void PostLoadingStep() = 0;
    // Any thread: posts the "View Today" command to the pane's main thread.
    virtual void PostViewToday() = 0;
    virtual void SetStatusPaneText(int pane, const std::string& text) { (void)pane, (void)text; }
    // The frame shows its own status panes again.
    virtual void RestoreStatusBar() {}
    virtual void ShowStatusDate(const foundation::DateTime& date) { (void)date; }
    virtual void PostInfoUpdate(bool force) { (void)force; }
    virtual void ShowPane(bool show) { (void)show; }
    virtual void WidenPane(int width) { (void)width; }
    virtual void WarnScreenshotChange() {}

    // ---- texts (the settings and dates with month names are their roles') ----
    // The user's date (and time) format (strftime-like, see DateTime::Format).
    virtual std::string GetDateTimeFormat(bool withTime, unsigned options) = 0;
    // The current streaming quote of a series (kind 15 to 22); the missing value when none.
    virtual double StreamingQuoteValue(long dataId, long kind);

    // ---- dialogs and commands handed on ----
    // The display-date dialog: true on OK with chosen set to the date (Null for "most recent").
    virtual bool ChooseDisplayDate(QWidget* parent, const foundation::DateTime& current, std::int32_t periodFlags,
                                   foundation::DateTime& chosen) = 0;
    // The group-name question of "Add New Subgroup": only a name the rule accepts (the group name
    // rule for the new subgroup's parent); false when cancelled.
    using GroupNameRule = std::function<database::GroupNameCheck(const std::string& name)>;
    virtual bool AskGroupName(QWidget* parent, const GroupNameRule& rule, std::string& name) = 0;
    // The export's choice of series (fields false) or fields (true) in the check tree below root,
    // with the date range: false when cancelled; start and end hold the chosen range.
    virtual bool ChooseExportSelection(QWidget* parent, CCheckTreeNode& root, bool fields,
                                       const foundation::DateTime& first, const foundation::DateTime& last,
                                       std::int32_t periodFlags, foundation::DateTime& start,
                                       foundation::DateTime& end) = 0;
    // The export's save chooser: the path, empty when cancelled.
    virtual std::string ChooseExportFile(QWidget* parent, const std::string& folder, const std::string& name) = 0;
    // The stock-split wizard of a series, when the program offers it.
    virtual bool CanAdjustForSplit() const { return false; }
    virtual void AdjustForSplit(QWidget* parent, long dataId) { (void)parent, (void)dataId; }
    // "Create Empty Data Series" in a group, when the program offers it: the new series' id, 0 when
    // none was created.
    virtual bool CanCreateSeries() const { return false; }
    virtual long CreateEmptySeries(QWidget* parent, long groupId) { return (void)parent, (void)groupId, 0; }
    // "Modify Data Series" (start page: 0 properties, 1 fields, 2 trading, 3 predictions, 4 signals,
    // 5 views) and "Modify Group" (start page: 0 properties, 1 fields, 2 subgroups, 3 display).
    virtual bool CanOpenProperties() const { return false; }
    virtual void OpenSeriesProperties(QWidget* parent, long dataId, long groupId, int startPage)
    {
        (void)parent, (void)dataId, (void)groupId, (void)startPage;
    }
    virtual void OpenGroupProperties(QWidget* parent, long groupId, int startPage)
    {
        (void)parent, (void)groupId, (void)startPage;
    }
    // The field dialogs, when the program offers them. AddField runs the new-field wizard (kind preset
    // -1 any kind, 0 to 8 one kind) and gives the new field's id, 0 when none; ModifyField opens the
    // modify-field sheet on page pageCode (0 the first, 3 correlations, 5 signal analysis).
    virtual bool CanEditFields() const { return false; }
    virtual long AddField(QWidget* parent, long dataId, long groupId, int kindPreset)
    {
        return (void)parent, (void)dataId, (void)groupId, (void)kindPreset, 0;
    }
    virtual void ModifyField(QWidget* parent, long fieldId, long dataId, long groupId, int pageCode)
    {
        (void)parent, (void)fieldId, (void)dataId, (void)groupId, (void)pageCode;
    }
    // The field chooser: the tree shows the series' (or else the group's) fields as the selection
    // tree's content flags say; the chosen field, 0 when cancelled or none was chosen.
    virtual long ChooseField(QWidget* parent, const std::string& title, const std::string& prompt, long dataId,
                             long groupId, unsigned contentFlags)
    {
        return (void)parent, (void)title, (void)prompt, (void)dataId, (void)groupId, (void)contentFlags, 0;
    }
};

} // namespace views
