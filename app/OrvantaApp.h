#pragma once

#include "app/CommandLine.h"
#include "app/platform/LocaleFormats.h"
#include "app/platform/WorkDirectoryLock.h"
#include "app/services/DialogServices.h"
#include "app/setup/ProcessingControl.h"

#include <QObject>

namespace platform {
class ProgramEnd;
}

#include <atomic>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDatabaseManager;

namespace foundation {
class AppServices;
} // namespace foundation

namespace app {

class AppSettings;
class AutomationSetup;
class SessionServerClaim;
class EndSignals;
class CMainFrame;
class HelpViewer;
class LibraryLoadConsent;
class LowerLayerServices;
class FieldModelSetup;
class ImportSetup;
class FrameHosts;
class SolutionService;
class ProcessingControl;
class ProgramDataDialogs;
class Profile;
class SecretStore;
class ShellServices;
class SoundPlayer;
class UserInputRequests;
class WelcomeScreenHost;
class WorkspaceFileHost;
struct COrvantaAppHelpers;

// Open flags of the work directory's validation (the pool's bits).
enum WorkDirectoryOpenFlags : unsigned {
    kOpenCreateMissing = 0x2,
    kOpenAllowConversion = 0x4,
    kOpenRunUpgrade = 0x8,
    kOpenNoMessageBox = 0x1000,
    kOpenOfferSampleData = 0x2000,
    kOpenOfferSampleDataAtFirstStart = 0x4000,
    kOpenAtStartup = kOpenNoMessageBox | kOpenRunUpgrade | kOpenCreateMissing, // 0x100A
    kOpenWithUser = kOpenAtStartup | kOpenOfferSampleData,                     // 0x300A
    kOpenCheckOnly = kOpenNoMessageBox | kOpenRunUpgrade,                      // 0x1008
};

// Conversion modes of a work-directory change.
// What a change does with a folder of an earlier version: convert a new copy of it (which is then
// opened), convert it in place after a backup copy, convert it in place, refuse it, or ask.
enum ConversionMode : unsigned {
    kCopyThenConvert = 0,
    kBackupThenConvert = 1,
    kConvert = 2,
    kNeverConvert = 4,
    kAskToConvert = 5
};

// What the application is built from: the registry, the user's dialogs, the keyring, the sounds
// and the background managers. The program uses the real ones; tests give their own.
struct AppEnvironment {
    std::unique_ptr<Profile> profile;
    std::unique_ptr<DialogServices> dialogs;
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<SoundPlayer> sounds;
    // Null: the program's own managers, whose task-manager stop waits so long.
    std::unique_ptr<ProcessingControl> processing;
    ProcessingWaits processingWaits;
    // The installation's data folder; empty: the program's own.
    std::string installDirectory;
    // The engine libraries' folder; empty: the installation's own.
    std::string topologyDirectory;
    // Serve automation clients on the session bus and register the server there (the program;
    // tests leave the bus and the user's service files alone).
    bool automationServer = false;
    // The session's automation role, claimed before the application object was made (the program).
    std::unique_ptr<SessionServerClaim> serverClaim;
    // SIGTERM, SIGINT and SIGHUP end the program as File > Exit does (the program; a test binary
    // keeps them, so that Ctrl+C still stops its run).
    bool endOnSignals = false;

    AppEnvironment();
    ~AppEnvironment();
    AppEnvironment(AppEnvironment&&) noexcept;
    AppEnvironment& operator=(AppEnvironment&&) noexcept;

    static AppEnvironment ForProgram();
};

// The program's application object: owns the folders, the registry, the database pool, the
// managers' control and the main frame; starts and stops everything in order; chooses, opens,
// claims and changes the work directory.
class COrvantaApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWorkValueName = "Work 4.0";
    static constexpr const char* kVersionText = "4.0";
    static constexpr int kRecentCount = 10;

    COrvantaApp(AppEnvironment environment, CommandLine commandLine);
    ~COrvantaApp() override;
    COrvantaApp(const COrvantaApp&) = delete;
    COrvantaApp& operator=(const COrvantaApp&) = delete;

    // The start-up; false ends the program (exit code from ExitCode).
    bool InitInstance();
    // The shut-down; returns the exit code.
    int ExitInstance();
    int ExitCode() const { return m_exitCode; }

    // ---- managers ----
    bool StartManagers();
    bool StopManagers(bool temporary, bool quiet, std::string* reason);
    bool AreManagersStopped() const { return m_managersStopped; }

    // ---- work directory ----
    // Chooses the work directory of this start (and asks on the first start); false: end.
    bool ChooseWorkDirectory();
    bool EnsureWorkDirectoryOpen(unsigned flags);
    bool IsWorkDirectoryOpen() const { return m_workDirectoryOpen; }
    // Whether an opening of the work directory is under way (one of its questions is up).
    bool IsOpeningWorkDirectory() const { return m_openingWorkDirectory; }
    // why, when given, says why a change that did not happen was refused ("" when it says no more).
    bool ChangeWorkDirectory(std::string folder, unsigned mode, bool atStartup, bool nested, bool quiet,
                             std::string* why = nullptr);
    bool SwitchWorkDirectory(std::string folder, unsigned mode, bool atStartup, bool nested, bool quiet);
    bool HandleDatabaseError(bool atStartup, unsigned mode, bool quiet, bool nested);
    bool IsDirectoryInUseByOther(const std::string& folder) const;
    // While the portfolio files are rewritten, a command that would close or change the portfolio
    // is refused with a word (a box, or a message when quiet): true when it was.
    bool RefuseWhileRewriting(const std::string& title, bool quiet, std::string* why = nullptr);
    bool CompactPortfolio(bool recovery, bool quiet, std::string* text);
    // Verifies and mends the portfolio with the managers stopped. The work runs on a thread of its
    // own while the interface stays usable; returns once it ended, with its one-sentence report
    // added as a message (and handed back when asked).
    bool RepairPortfolio(bool quiet, std::string* text = nullptr);
    bool IsRepairing() const { return m_repairing; }
    // A compaction or repair of the portfolio files is under way (its event loop runs).
    bool IsRewritingPortfolio() const { return m_repairing || m_compacting; }
    // A compaction, repair or change of work directory is under way: what is not the user's own
    // command (a client's call, a message) must not wait inside it nor open a box.
    bool IsPortfolioHeldForOperation() const { return IsRewritingPortfolio() || m_changingWorkDirectory; }
    void OnOpenRecentFile(int index);
    std::vector<std::string> RecentWorkDirectories() const;
    void AddRecentWorkDirectory(const std::string& folder);

    // ---- folders (with a trailing "/") ----
    std::string GetWorkDirectory() const;
    std::string GetDefaultWorkDirectory() const { return m_defaultWorkDirectory; }
    std::string GetInstallDirectory() const;
    std::string GetSoundDirectory() const;
    static float GetVersionNumber() { return 4.0F; }

    // ---- services ----
    // Whether automation clients are connected (the services of the automation server answer).
    bool HasAuto() const;
    bool IsExiting() const { return m_exiting; }
    const CommandLine& Options() const { return m_options; }
    Profile& GetProfile() { return *m_profile; }
    DialogServices& Dialogs() { return *m_dialogs; }
    // Runs the conversion question for a folder and answers its choice (tests script it; empty:
    // the program's own dialog).
    void SetMigrateDialogRunner(std::function<int(const std::string& folder)> runner)
    {
        m_migrateDialogRunner = std::move(runner);
    }
    // The consent asked before a library Orvanta did not install is loaded.
    LibraryLoadConsent& LibraryConsent();
    ProcessingControl& Processing() { return *m_processing; }
    // The solution service, made on first use.
    SolutionService& Service();
    AppSettings& Settings() { return *m_settings; }
    const LocaleFormats& Formats() const { return m_formats; }
    ShellServices& Services() { return *m_services; }
    SoundPlayer& Sounds() { return *m_sounds; }
    // The program's answers to the interfaces of the layers below (options pages, date ranges, ...).
    LowerLayerServices& LowerLayers() { return *m_lowerLayers; }
    // ---- import ----
    // The import services and the import manager (null without a pool).
    ImportSetup* Import() { return m_import.get(); }
    // Shows the import wizard for the group (0: the group of the current selection, else 1).
    bool RunImportWizard(long groupId);
    // What the series, group, exchange and data-source dialogs ask of the program.
    ProgramDataDialogs& DataDialogs();
    CDatabaseManager* Pool() { return m_pool.get(); }
    CMainFrame* Frame() { return m_frame.get(); }
    void PlayEventSound(int event);
    // Help commands of the framework: context help of a topic id (0 the default topic), the
    // index, the table of contents.
    enum HelpCommand : int { kHelpContext = 1, kHelpIndex = 3, kHelpFinder = 11 };
    // The program's help file (an HTML file of the data folder).
    std::string GetHelpFile() const { return m_installDirectory + "Help/Orvanta.html"; }
    // Whether the help file is installed: a numbered help topic can open.
    bool HasHelpFile() const;
    // Opens the help at the topic; a topic that cannot be shown is reported.
    bool WinHelp(unsigned long contextId, int command);
    // The welcome screen and the workspace file (installed before InitInstance; not owned).
    void SetWelcomeHost(WelcomeScreenHost* host) { m_welcome = host; }
    void SetWorkspaceFileHost(WorkspaceFileHost* host) { m_workspace = host; }

    // Posts work for the main thread (from any thread).
    static void PostToMainThread(std::function<void()> work);

private:
    // A signal asked the program to end (see EndSignals): once the start is over, the frame ends it.
    void OnEndSignal();
    // While the start runs after an end was asked, its dialogs go as their Cancel, one after the other.
    void CancelStartDialogs();
    // The start went through: an end asked for meanwhile goes ahead. True.
    bool Started();
    void ReportWorkDirectoryFallback();
    int RunMigrateDialog(const std::string& folder);
    bool AskFirstWorkDirectory();
    std::string ReadStoredWorkDirectory() const;
    bool CreateFolder(const std::string& folder) const;

    std::unique_ptr<Profile> m_profile;
    std::unique_ptr<DialogServices> m_dialogs;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<SoundPlayer> m_sounds;
    std::unique_ptr<ProcessingControl> m_processing;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ShellServices> m_services;
    foundation::AppServices* m_previousServices = nullptr;
    // The boxes the database layer shows through the dialogs; they outlive the pool.
    std::unique_ptr<COrvantaAppHelpers> m_helpers;
    // Installed from the construction to the end; outlives the managers, whose workers bind libraries.
    std::unique_ptr<LowerLayerServices> m_lowerLayers;
    // Made when a data dialog first opens; outlives the import services that hand it on.
    std::unique_ptr<ProgramDataDialogs> m_dataDialogs;
    std::unique_ptr<CDatabaseManager> m_pool;
    // The field edit model over the pool, from the pool's creation to the shut-down.
    std::unique_ptr<FieldModelSetup> m_fieldModel;
    // The import services and manager, from the pool's creation to the shut-down.
    std::unique_ptr<ImportSetup> m_import;
    // This program's claim on serving the session bus's automation name, from the first step of
    // the start to the end.
    std::unique_ptr<SessionServerClaim> m_serverClaim;
    // The automation server on the session bus, from the start-up to the exit.
    std::unique_ptr<AutomationSetup> m_automation;
    bool m_automationServer = false;
    bool m_endOnSignals = false;
    // The frame's welcome screen, workspace file and start-of-day tasks (outlive the frame).
    std::unique_ptr<FrameHosts> m_frameHosts;
    std::unique_ptr<SolutionService> m_solutionService;
    // Before the frame: the user's input during a client's call is the user's from the first window on.
    std::unique_ptr<UserInputRequests> m_userInput;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<HelpViewer> m_helpViewer;
    // From the start to the end of the application object.
    std::unique_ptr<EndSignals> m_endSignals;
    WelcomeScreenHost* m_welcome = nullptr;
    WorkspaceFileHost* m_workspace = nullptr;
    std::function<int(const std::string&)> m_migrateDialogRunner;
    CommandLine m_options;
    LocaleFormats m_formats;
    WorkDirectoryLock m_lock;

    std::string m_installDirectory;
    std::string m_defaultWorkDirectory;
    std::string m_workDirectory;
    // Read by the services on any thread (messages go into the portfolio only while it is open).
    std::atomic<bool> m_workDirectoryOpen{false};
    bool m_openingWorkDirectory = false;
    bool m_managersStopped = true;
    // The first start's question chose a folder other than the default one.
    bool m_firstStartChoseOther = false;
    // The last stop ended every manager (nothing of theirs still runs, the import included).
    bool m_managersStoppedCompletely = true;
    bool m_exiting = false;
    bool m_started = false;
    bool m_endAsked = false;
    // From the request to end (a signal) or the exit's first step: the end waits for the
    // portfolio's lock once in all.
    std::unique_ptr<platform::ProgramEnd> m_ending;
    bool m_repairing = false;
    bool m_compacting = false;
    bool m_changingWorkDirectory = false;
    bool m_symbolFailureAccepted = false;
    // Why the last switch of work directory was refused, in words, for a caller that shows no box.
    std::string m_switchRefusal;
    // The default folder could not be made and the install folder's "Work" was used (or both failed).
    bool m_fallbackUsed = false;
    bool m_fallbackFailed = false;
    int m_exitCode = 0;
};

} // namespace app
