#pragma once

#include "foundation/ConfigurationService.h"
#include "foundation/DataManagerService.h"
#include "foundation/FolderService.h"
#include "foundation/GlobalLockService.h"
#include "foundation/MessageService.h"
#include "foundation/NoticeService.h"
#include "foundation/ProgressService.h"
#include "foundation/SeriesLockService.h"
#include "foundation/TaskService.h"
#include "foundation/WindowStateService.h"

#include <string>

namespace foundation {

// What storage and computation need of the application object and the main frame, as the roles
// its callers use: messages and reporters, folders, configuration, tasks, series locks, the data
// manager, global locks, change notices, the main window's states and progress. A caller that
// needs one role takes that role; App() is for the code that reaches them through the program.
//
// The lower layers only see these roles. The application installs its own services at start-up;
// until then (and in tests without a fake) this class is the headless implementation: messages are
// kept in memory, there is no task manager, no data manager and no main window, and every
// operation answers the way the program does when that part is absent.
class AppServices : public virtual MessageService,
                    public virtual FolderService,
                    public virtual ConfigurationService,
                    public virtual TaskService,
                    public virtual SeriesLockService,
                    public virtual DataManagerService,
                    public virtual GlobalLockService,
                    public virtual NoticeService,
                    public virtual WindowStateService,
                    public virtual ProgressService {
public:
    AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;
    ~AppServices() override = default;

    // The two headless answers that report through the message list.
    bool DeleteFileIfExists(const std::string& path) override;
    bool AcquireGlobalLock(int lockNumber) override;
    void ReleaseGlobalLock(int lockNumber) override;

    // The status-bar progress is the progress role's; the storage layers count in int, and a
    // count below one shows nothing.
    using ProgressService::BeginProgress;
    void BeginProgress(const std::string& text, int steps)
    {
        if (steps > 0)
            BeginProgress(text, static_cast<unsigned>(steps));
    }
    bool IsProgressActive() const { return IsProgressShown(); }
};

// The installed services; the headless base until the application installs its own.
AppServices& App();
// Installs services (not owned; nullptr goes back to the headless ones). Returns the previous.
AppServices* InstallAppServices(AppServices* services);

} // namespace foundation
