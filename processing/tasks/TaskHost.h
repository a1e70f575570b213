#pragma once

#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioAccess.h"
#include "processing/DiagnosticModeCheck.h"
#include "processing/FieldMessageSink.h"
#include "processing/MainFrameCheck.h"
#include "processing/MainThreadCheck.h"
#include "processing/MessageSink.h"
#include "processing/StreamingCheck.h"

#include <cstdint>
#include <functional>
#include <string>

class CUDBDatabase;

namespace processing {

// What the task manager needs of the application around it: the main thread (posting work to it
// and knowing whether the caller is on it), the global locks, the connection pool, messages, the
// import and data managers' answers, questions to the user and a few settings.
//
// The application implements it over its own services (the main-thread dispatcher, the global lock
// set, the database manager, the message manager); tests use HeadlessTaskHost. Every member may be
// called from any thread unless it says otherwise.
class TaskHost : public virtual MainThreadCheck,
                 public virtual DiagnosticModeCheck,
                 public virtual MessageSink,
                 public virtual FieldMessageSink,
                 public virtual MainFrameCheck,
                 public virtual StreamingCheck,
                 public virtual database::PortfolioAccess {
public:
    virtual ~TaskHost() = default;

    // ---- the main thread ----
    // Runs the work on the main thread later, in posting order; never runs it inside the call.
    virtual void PostToMainThread(std::function<void()> work) = 0;
    // The same after at least the given delay (a timer on the dispatcher).
    virtual void PostToMainThreadAfter(int milliseconds, std::function<void()> work) = 0;
    // Runs what has been posted to the main thread so far (main thread only); the waits of the
    // shut-down call it so that worker-done messages keep flowing.
    virtual void PumpMainThread() = 0;
    // While the application stops its managers, no request is posted.
    virtual bool IsStoppingManagers() const { return false; }

    // ---- global locks 0 to 20 (taken in ascending order only) ----
    virtual bool AcquireGlobalLock(int lockNumber) = 0;
    virtual void ReleaseGlobalLock(int lockNumber) = 0;
    virtual bool HoldsAnyGlobalLock() const = 0;
    // The highest lock the calling thread holds; 21 when none.
    virtual int GetHeldGlobalLock() const = 0;

    // ---- the connection pool ----
    // The task manager's usual portfolio database: an object of the caller's own, closed on
    // release (the workers and the notices each run on a thread that keeps nothing open).
    CUDBDatabase* AcquirePortfolio(const std::string& tag) override
    {
        return AcquirePortfolioWithOptions(tag, kAcquireCloseOnRelease);
    }
    // The same with the pool's own option bits (DatabaseManager.h), for the takes that differ:
    // the task's name lookup asks for no failure box, the detail dialog shares the main thread's
    // open object. Given back through ReleasePortfolio.
    virtual CUDBDatabase* AcquirePortfolioWithOptions(const std::string& tag, unsigned options) = 0;
    // A worker slot keeps its connection from one task to the next (each task runs on a thread of
    // its own): the release keeps the object open for a later take on another thread, answering
    // its id (0: released as usual). Take answers null when the object is gone (the pool closes
    // kept objects at shut-down); drop closes one that was not taken. By default nothing is kept.
    virtual std::uint64_t KeepPortfolioDatabase(const std::string& tag, CUDBDatabase* database)
    {
        ReleasePortfolio(tag, database);
        return 0;
    }
    virtual CUDBDatabase* TakeKeptPortfolioDatabase(const std::string& tag, std::uint64_t id)
    {
        (void)tag, (void)id;
        return nullptr;
    }
    virtual void DropKeptPortfolioDatabase(std::uint64_t id) { (void)id; }
    // The full file name of the external-function library of a function definition ("Function
    // DLLs" row of the function database, acquired under "T:LCFI"); empty when it has none.
    virtual std::string GetFunctionLibraryPath(long definitionId)
    {
        (void)definitionId;
        return {};
    }
    // The "Task Manager Started" setting of the function database ("True" or "False").
    virtual void PublishSetting(const std::string& key, const std::string& value) { (void)key, (void)value; }

    // ---- messages ----
    // "(n) name name" of the running update operations, for hang diagnostics.
    virtual std::string GetUpdateStackText() const { return "(0)"; }

    // ---- other managers ----
    virtual bool IsSeriesStreaming(long seriesId) const
    {
        (void)seriesId;
        return false;
    }
    virtual int GetDataManagerSuspendCount() const { return 0; }
    virtual bool IsAnySeriesRecentlyChanged() const { return false; }
    // Milliseconds until the series' last column change stops counting as recent (a field's
    // output written then is left alone until that span ends); 0 when it is not recent.
    virtual int RecentSeriesChangeLeftMs(long seriesId) const
    {
        (void)seriesId;
        return 0;
    }
    virtual void QueueFieldUpdate(long fieldId) { (void)fieldId; }
    // Whether the data manager holds the field's pending update (queued or being applied).
    virtual bool IsFieldUpdateHeld(long fieldId) const
    {
        (void)fieldId;
        return false;
    }
    virtual void RequestDataUpdate(unsigned bits) { (void)bits; }
    // Announces processing states (7 started, 8 stopped, 9 batch done) to the application.
    virtual void SetProcessingState(int state) { (void)state; }

    // ---- the user ----
    // Answers of Ask: the buttons' codes.
    enum Answer : int { kAnswerYes = 6, kAnswerNo = 7, kAnswerCancel = 2 };
    enum Buttons : int { kButtonsYesNo = 4, kButtonsYesNoCancel = 3 };
    // A question box owned by a task's detail dialog; main thread only. Headless: No.
    virtual int Ask(const std::string& text, const std::string& caption, int buttons)
    {
        (void)text, (void)caption, (void)buttons;
        return kAnswerNo;
    }
    virtual bool IsWelcomeDialogOpen() const { return false; }
};

} // namespace processing
