#pragma once

#include "app/workspace/FrameShell.h"
#include "database/pool/PortfolioAccess.h"
#include "database/pool/WorkDirectoryGate.h"
#include "processing/tasks/ProcessingSwitch.h"

#include <QDate>

#include <optional>
#include <string>

class CUDBDatabase;

// What the start-of-day tasks and reminders need of the main frame, the application object and
// the databases; the frame implements it. The start-of-day run holds the portfolio database from
// the access role under the tag "MF:HUDR" and hands it to the members that read or write it
// (null: none is held, settings read as the fallback and nothing is written).
class ReminderHost : public virtual FrameShell,
                     public virtual processing::ProcessingSwitch,
                     public virtual database::WorkDirectoryGate,
                     public virtual database::PortfolioAccess {
public:
    // The answer of the solution-service reminder dialog.
    struct ReminderAnswer {
        bool yes = false;        // "&Yes"
        bool neverAgain = false; // "Do not show me this &reminder again." was ticked
    };
    virtual ~ReminderHost() = default;

    virtual QDate Today() const { return QDate::currentDate(); }

    // ---- function database ----
    virtual bool AcquireFunctionDatabase() = 0;
    virtual void ReleaseFunctionDatabase() = 0;
    virtual std::string GetFunctionSetting(const std::string& key, const std::string& fallback) = 0;
    // Reads the function file and imports every definition; false with the error text (which may
    // be empty) on failure.
    virtual bool ImportSystemFunctions(const std::string& path, std::string& error) = 0;

    // ---- portfolio database (held by the caller) ----
    virtual std::string GetPortfolioSetting(CUDBDatabase* portfolio, const std::string& key,
                                            const std::string& fallback) = 0;
    virtual void SetPortfolioSetting(CUDBDatabase* portfolio, const std::string& key, const std::string& value) = 0;
    virtual void UpdateExchangeTimeZones(CUDBDatabase* portfolio) = 0;
    // Lets the portfolio database decide whether to recommend compacting.
    virtual void CheckSizeAndRemindCompact(CUDBDatabase* portfolio) = 0;

    // ---- solution service ----
    virtual bool HasServiceAccount() = 0;
    // The last data date of the active solutions group; nothing when the group does not exist.
    virtual std::optional<QDate> ActiveSolutionsLastDate(CUDBDatabase* portfolio) = 0;
    virtual ReminderAnswer RunServiceReminder(const std::string& caption, const std::string& text) = 0;
    virtual void UpdateSolutionService() = 0;

    // ---- messages ----
    virtual long CountMessages(CUDBDatabase* portfolio, bool checked) = 0;
    // Posts the removal of the checked messages.
    virtual void PostRemoveCheckedMessages() = 0;

    // ---- work directory from the welcome screen (opened through the gate) ----
    virtual void HideAllPanes() = 0;
    // Lets the user choose a work directory; true when one was opened.
    virtual bool ChooseWorkDirectory() = 0;
    virtual void ShowWelcomePage(int page) = 0;
    // Destroys the frame window, which ends the program.
    virtual void DestroyFrame() = 0;
    virtual bool ArePanesPending() const = 0;
    virtual void ClearPanesPending() = 0;
    virtual void ShowPortfolioView() = 0;
};
