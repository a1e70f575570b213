#pragma once

#include "database/pool/WorkDirectoryGate.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/WorkDirectoryFolder.h"
#include "import/SolutionImportHost.h"
#include "processing/tasks/ProcessingSwitch.h"
#include "processing/MessageSink.h"
#include "processing/StreamingCheck.h"

#include <cstdint>
#include <string>
#include <vector>

class CDatabaseManager;

// What the automation objects ask of the program around them. The program implements it over
// its application object; tests give a small implementation over fixed databases. Every call
// comes on the main thread.
namespace automation {

class AutomationHost : public virtual processing::MessageSink,
                       public virtual processing::StreamingCheck,
                       public virtual import::SolutionImportHost,
                       public virtual processing::ProcessingSwitch,
                       public virtual database::WorkDirectoryGate,
                       public virtual foundation::WorkDirectoryFolder {
public:
    virtual ~AutomationHost() = default;

    // The databases of the open work directory (null: none can be had).
    virtual fieldmodel::DatabaseAccess* Databases() = 0;
    // The connection pool, for the operations that open connections of their own (null in tests).
    virtual CDatabaseManager* Pool() { return nullptr; }
    // Set as the first step of the program's exit: the objects then refuse work.
    virtual bool IsExiting() const { return false; }

    // Whether a library a client named (a full, resolved path) may be loaded into the program: the
    // user's consent; a copy started by a client has no user to ask and refuses.
    virtual bool ConfirmClientLibrary(const std::string& path)
    {
        (void)path;
        return false;
    }

    // ---- state of the program ----
    virtual bool IsCompactRecommended() { return false; }
    virtual bool CanClosePortfolio() { return true; }
    virtual long GetTaskTableHighWater() { return 0; }
    virtual long GetTaskCount() { return 0; }
    // "Build " and the program file's date as yymmdd.
    virtual std::string GetBuildText() const { return "Build "; }

    // ---- operations, each quiet (no dialog is shown); false when it did not run ----
    // appMode: 0 new copy for this version, 1 update after a backup, 2 update in place, 4 never update.
    virtual bool ChangeWorkDirectory(const std::string& folder, int appMode)
    {
        (void)folder, (void)appMode;
        return false;
    }
    virtual bool CompactPortfolio() { return false; }
    virtual bool RepairPortfolio() { return false; }
    virtual bool StartStreaming() { return false; }
    virtual bool StopStreaming() { return false; }
    // Updates the solution service without a box; false when it could not start.
    virtual bool UpdateSolutionServiceQuietly() { return false; }
    virtual bool SetDefaultExchange(long exchangeId)
    {
        (void)exchangeId;
        return false;
    }
    // The exchange that SetDefaultExchange made the default (the portfolio's until then); 0: none.
    virtual long GetDefaultExchange() { return 0; }
    virtual bool UpdateGroupData(long groupId, bool updateAll, long barsBack)
    {
        (void)groupId, (void)updateAll, (void)barsBack;
        return false;
    }
};

} // namespace automation
