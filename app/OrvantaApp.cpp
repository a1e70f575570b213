#include "app/OrvantaApp.h"

#include "app/AppSettings.h"
#include "app/frame/FrameHosts.h"
#include "app/frame/FrameSeams.h"
#include "app/frame/HelpViewer.h"
#include "app/frame/MainFrame.h"
#include "app/platform/EndSignals.h"
#include "app/platform/ModalReturn.h"
#include "app/platform/Profile.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/platform/SecretStore.h"
#include "app/platform/SoundPlayer.h"
#include "app/platform/UserInputRequests.h"
#include "app/services/DialogServices.h"
#include "app/services/LibraryLoadConsent.h"
#include "app/services/LowerLayerServices.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/services/ShellServices.h"
#include "app/setup/AutomationSetup.h"
#include "app/setup/FieldModelSetup.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "app/setup/ProgramProcessing.h"
#include "app/setup/ServiceSetup.h"
#include "app/setup/SessionServerClaim.h"
#include "app/welcome/WelcomeDialog.h"
#include "app/workdir/MigratePortfolioDialog.h"
#include "app/workdir/WorkDirectoryCopy.h"
#include "database/common/CompactionFiles.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBUserQuestions.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/DatabaseManagerMessageBox.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "engine/EngineServices.h"
#include "fieldmodel/FieldModelServices.h"
#include "files/function/FunctionImportTypes.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLockState.h"
#include "foundation/Guarded.h"
#include "import/text/WorkingCopies.h"
#include "platform/FileLock.h"
#include "platform/WriteGate.h"
#include "prediction/PredictionServices.h"
#include "processing/data/DataManager.h"
#include "processing/messages/MessageManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace app {

namespace {

// The profile values of the work directory, newest version first.
constexpr const char* kWorkValueNames[] = {"Work 4.0", "Work 3.2", "Work 3.1", "Work 3.0",
                                           "Work 2.2", "Work 2.1", "Work"};
constexpr const char* kRecentValuePrefix = "File";
constexpr int kAbnormalCloseFlag = 0x40000;
constexpr int kClosingSteps = 5;
// Processing states announced to the automation clients and the panes.
constexpr int kStateWorkDirectoryChanged = 0;
constexpr int kStateStopped = 3;
constexpr int kStateStarted = 4;
// Database statuses.
constexpr int kStatusNeedsConversion = 1;
constexpr int kStatusOpen = 2;
// The acquisition of a database for the recovery's look: any status, full check, no box.
constexpr unsigned kInspectOptions = 0x1009;
// How long a compaction waits for the closed windows and the stopped managers to give the
// portfolio back before it says the file is still in use.
constexpr int kCompactReleaseWaitMs = 10000;

// A test's hold of a start where its start-up work is done, before its window and its work
// directory: when ORVANTA_TEST_START_HOLD names a file, the start makes "<file>.reached" and goes
// on once the file is gone (after a minute at the latest).
void HoldStartForTest()
{
    const char* hold = std::getenv("ORVANTA_TEST_START_HOLD");
    if (!hold || !*hold)
        return;
    std::ofstream(std::string(hold) + ".reached");
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::error_code error;
    while (fs::exists(hold, error) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Waits until every database is back or the time is up, keeping the main thread's requests moving;
// ends as soon as the last one came back.
void PumpUntilReleased(CDatabaseManager& pool, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end && !pool.AreAllReleased()) {
        QtMainThreadDispatcher::PumpPending(QtMainThreadDispatcher::kPumpSliceMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(QtMainThreadDispatcher::kPumpSliceMs));
    }
}

// The lock files the program keeps beside its databases and the import's schema file: gone when
// it lets go of the work directory (one still claimed stays). The symbol database's lies in the
// installation folder, which other copies of the program may use as well: theirs stays claimed.
void RemoveOwnLockFiles(const std::string& folder, const std::string& installFolder)
{
    for (const std::string name : {std::string(CMDBDatabase::kFileName), std::string("BWVQPort.mdb")})
        platform::FileLock::RemoveIfUnclaimed(folder + name + ".lock");
    platform::FileLock::RemoveIfUnclaimed(folder + "schema.lock");
    if (!installFolder.empty())
        platform::FileLock::RemoveIfUnclaimed(installFolder + CTDBDatabase::kFileName + ".lock");
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Absolute(const std::string& folder)
{
    std::error_code ec;
    const fs::path path = fs::absolute(folder, ec);
    return WithSlash(ec ? folder : path.lexically_normal().generic_string());
}

// The function database's questions (sample data, replacing files, the repair's stranded fields)
// as boxes of the program. A question from another thread is put to the main thread while that
// serves the asking work; otherwise it gets the safe answer.
class DialogQuestions : public database::MDBUserQuestions {
public:
    explicit DialogQuestions(DialogServices& dialogs) : m_dialogs(dialogs) {}

    // Set while the main thread's event loop waits for work that may ask.
    std::atomic<bool> m_serving{false};

    Answer AskYesNoCancel(const std::string& caption, const std::string& text) override
    {
        return OnMainThread(Answer::Cancel, [this, caption, text] {
            switch (m_dialogs.Ask(nullptr, caption, text, DialogServices::Icon::Question,
                                  DialogServices::Buttons::YesNoCancel)) {
            case DialogServices::Answer::Yes:
                return Answer::Yes;
            case DialogServices::Answer::No:
                return Answer::No;
            default:
                break;
            }
            return Answer::Cancel;
        });
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        return OnMainThread(false, [this, caption, text] { return m_dialogs.AskYesNo(nullptr, caption, text); });
    }

private:
    template <typename T, typename Ask> T OnMainThread(T fallback, Ask ask)
    {
        if (QtMainThreadDispatcher::IsMainThread())
            return ask();
        auto answer = std::make_shared<std::promise<T>>();
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        std::future<T> future = answer->get_future();
        QtMainThreadDispatcher::Post([answer, abandoned, ask] {
            if (!*abandoned)
                answer->set_value(ask());
        });
        // The main thread may stop serving (the program ends): then the question goes unasked.
        while (future.wait_for(std::chrono::milliseconds(QtMainThreadDispatcher::kPumpSliceMs)) !=
               std::future_status::ready)
            if (!m_serving) {
                *abandoned = true;
                return fallback;
            }
        return future.get();
    }

    DialogServices& m_dialogs;
};

// The pool's failure box.
class DialogMessageBox : public database::DatabaseManagerMessageBox {
public:
    explicit DialogMessageBox(DialogServices& dialogs) : m_dialogs(dialogs) {}
    // The compaction opens its files on a thread of its own: its box is shown by the main thread.
    void ShowError(const std::string& text, const std::string& caption) override
    {
        if (QtMainThreadDispatcher::IsMainThread())
            m_dialogs.Tell(nullptr, caption, text, DialogServices::Icon::Error);
        else
            QtMainThreadDispatcher::Post([&dialogs = m_dialogs, text, caption] {
                dialogs.Tell(nullptr, caption, text, DialogServices::Icon::Error);
            });
    }

private:
    DialogServices& m_dialogs;
};

// The field edit model's questions as boxes of the program.
class FieldModelDialogQuestions : public fieldmodel::FieldModelQuestions {
public:
    FieldModelDialogQuestions(DialogServices& dialogs, LibraryLoadConsent& consent)
        : m_dialogs(dialogs), m_consent(consent)
    {
    }
    bool AskYesNo(const std::string& title, const std::string& text) override
    {
        return m_dialogs.AskYesNo(nullptr, title, text);
    }
    // Native code that the program did not install runs only with the user's explicit consent.
    // The consent also covers the later loads of that library by the field's network.
    bool ConfirmForeignLibrary(const std::string& path) override { return m_consent.AskOnMainThread(path); }

private:
    DialogServices& m_dialogs;
    LibraryLoadConsent& m_consent;
};

// The libraries a function or quantiset file carries are installed only after the user saw them.
class FileLibraryQuestion : public files::LibraryConfirmation {
public:
    explicit FileLibraryQuestion(DialogServices& dialogs) : m_dialogs(dialogs) {}
    bool ConfirmLibraries(const std::string& fileName, const std::vector<files::EmbeddedLibrary>& libraries) override
    {
        // Imports that run on workers have nobody to ask, and a client's import nobody who asked
        // for it: both refuse the file as a headless import does.
        if (!QtMainThreadDispatcher::IsMainThread() || foundation::AnswersClientCall())
            return false;
        std::string text = "The file " + fileName + " carries the following function libraries:\n";
        for (const auto& library : libraries)
            text +=
                "\n\t" + library.name + " (" + std::to_string(library.size) + " bytes, SHA-256 " + library.sha256 + ")";
        text += "\n\nInstalling them lets their code run inside Orvanta. Install them only when you trust where "
                "the file came from.\n\nInstall these libraries?";
        return m_dialogs.AskYesNo(nullptr, "Install Function Libraries?", text, DialogServices::Icon::Warning);
    }

private:
    DialogServices& m_dialogs;
};

} // namespace

struct COrvantaAppHelpers {
    // The managers' main-thread queue, frame and sounds; they outlive the services.
    std::unique_ptr<QtProcessingDispatcher> dispatcher;
    std::unique_ptr<ProgramMessageHost> messageHost;
    std::unique_ptr<ProgramMessageSound> messageSound;
    std::unique_ptr<DialogQuestions> questions;
    std::unique_ptr<DialogMessageBox> messageBox;
    std::unique_ptr<FieldModelDialogQuestions> fieldQuestions;
    fieldmodel::FieldModelQuestions* previousFieldQuestions = nullptr;
    std::unique_ptr<FileLibraryQuestion> fileLibraries;
    files::LibraryConfirmation* previousFileLibraries = nullptr;
    std::unique_ptr<LibraryLoadConsent> libraryConsent;
    prediction::LibraryLoadConfirmation* previousLibraryConsent = nullptr;
    std::unique_ptr<ModalReturn> modalReturn;
};

AppEnvironment::AppEnvironment() = default;
AppEnvironment::~AppEnvironment() = default;
AppEnvironment::AppEnvironment(AppEnvironment&&) noexcept = default;
AppEnvironment& AppEnvironment::operator=(AppEnvironment&&) noexcept = default;

AppEnvironment AppEnvironment::ForProgram()
{
    AppEnvironment environment;
    environment.profile = std::make_unique<IniProfile>();
    environment.dialogs = std::make_unique<QtDialogServices>();
    environment.secrets = std::make_unique<KeychainSecretStore>();
    environment.sounds = std::make_unique<QtSoundPlayer>();
    environment.automationServer = true;
    environment.endOnSignals = true;
    // No processing of the caller's: the program runs its own managers.
    return environment;
}

COrvantaApp::COrvantaApp(AppEnvironment environment, CommandLine commandLine)
    : m_profile(std::move(environment.profile)), m_dialogs(std::move(environment.dialogs)),
      m_secrets(std::move(environment.secrets)), m_sounds(std::move(environment.sounds)),
      m_processing(std::move(environment.processing)), m_options(std::move(commandLine)),
      m_formats(LocaleFormats::FromLocale(QLocale()))
{
    if (!m_profile)
        m_profile = std::make_unique<IniProfile>();
    if (!m_dialogs)
        m_dialogs = std::make_unique<QtDialogServices>();
    if (!m_secrets)
        m_secrets = std::make_unique<KeychainSecretStore>();
    if (!m_sounds)
        m_sounds = std::make_unique<QtSoundPlayer>();

    m_helpers = std::make_unique<COrvantaAppHelpers>();
    m_helpers->questions = std::make_unique<DialogQuestions>(*m_dialogs);
    m_helpers->messageBox = std::make_unique<DialogMessageBox>(*m_dialogs);
    m_helpers->dispatcher = std::make_unique<QtProcessingDispatcher>();
    m_helpers->messageHost = std::make_unique<ProgramMessageHost>(*this);
    m_helpers->messageSound = std::make_unique<ProgramMessageSound>(*this);
    if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_helpers->modalReturn = std::make_unique<ModalReturn>();
        widgets->installEventFilter(m_helpers->modalReturn.get());
    }
    database::InstallMDBUserQuestions(m_helpers->questions.get());

    // The pool comes first: the services' managers keep it.
    m_pool = std::make_unique<CDatabaseManager>();
    m_pool->SetUserInterfaceThread(std::this_thread::get_id());
    m_pool->SetMessageBox(m_helpers->messageBox.get());
    // Waiting for workers to give their databases back keeps the main thread's requests moving,
    // and ends as soon as the last one came back rather than at the end of the pool's step.
    m_pool->SetWaitFunction([pool = m_pool.get()](int milliseconds) { PumpUntilReleased(*pool, milliseconds); });

    ShellServices::Parts parts;
    parts.pool = m_pool.get();
    parts.dispatcher = m_helpers->dispatcher.get();
    parts.messageHost = m_helpers->messageHost.get();
    parts.sound = m_helpers->messageSound.get();
    m_services = std::make_unique<ShellServices>(*this, parts);
    m_services->SetInstallDirectory(environment.installDirectory);
    if (!environment.topologyDirectory.empty())
        m_services->SetTopologyDirectory(WithSlash(environment.topologyDirectory));
    m_automationServer = environment.automationServer;
    m_serverClaim = std::move(environment.serverClaim);
    m_endOnSignals = environment.endOnSignals;
    m_installDirectory = WithSlash(m_services->GetInstallDirectory());
    m_defaultWorkDirectory = WithSlash(m_services->GetDefaultWorkDirectory());
    m_workDirectory = m_defaultWorkDirectory;
    m_services->SetWorkDirectory(m_workDirectory);
    m_services->SetDiagnosticMode(m_options.IsDiagnostic());
    m_previousServices = foundation::InstallAppServices(m_services.get());
    m_settings = std::make_unique<AppSettings>(*m_profile, *m_secrets, *m_sounds, GetSoundDirectory());
    m_settings->SetPool(m_pool.get());
    m_lowerLayers = std::make_unique<LowerLayerServices>(*this);
    // The engine's creators and look-ups over the pool, and the genetic search optimisation uses.
    engine::InstallEngineServices(*m_pool);
    prediction::InstallPredictionServices();
    m_helpers->fileLibraries = std::make_unique<FileLibraryQuestion>(*m_dialogs);
    m_helpers->previousFileLibraries = files::InstallLibraryConfirmation(m_helpers->fileLibraries.get());
    m_helpers->libraryConsent = std::make_unique<LibraryLoadConsent>(*m_dialogs);
    m_helpers->previousLibraryConsent = prediction::InstallLibraryLoadConfirmation(m_helpers->libraryConsent.get());
    m_helpers->fieldQuestions = std::make_unique<FieldModelDialogQuestions>(*m_dialogs, *m_helpers->libraryConsent);
    m_helpers->previousFieldQuestions = fieldmodel::InstallQuestions(m_helpers->fieldQuestions.get());
    m_fieldModel = std::make_unique<FieldModelSetup>(*m_pool);
    m_import = std::make_unique<ImportSetup>(*this, *m_pool, *m_helpers->dispatcher);

    // Without managers of the caller's, the program's own run behind the services.
    if (!m_processing) {
        auto processing =
            std::make_unique<ProgramProcessing>(*this, *m_helpers->dispatcher, environment.processingWaits);
        CDataManager* data = m_services->DataManager();
        // A field name that a queued column change still holds counts as taken.
        m_fieldModel->Processing().SetPendingNameCheck([data](CUDBDatabase* database, const std::string& name) {
            return data->IsFieldNamePending(database, name);
        });
        m_processing = std::move(processing);
    }
}

COrvantaApp::~COrvantaApp()
{
    ExitInstance();
    m_endSignals.reset();
    m_solutionService.reset();
    m_helpViewer.reset();
    m_processing->DetachWindows();
    m_frame.reset();
    m_frameHosts.reset();
    m_import.reset();
    m_fieldModel.reset();
    if (fieldmodel::GetQuestions() == m_helpers->fieldQuestions.get())
        fieldmodel::InstallQuestions(m_helpers->previousFieldQuestions);
    m_helpers->libraryConsent->SetParent(nullptr);
    engine::RemoveEngineServices();
    if (m_processing->HasLiveThreads()) {
        // A manager's threads outlived their stop: what they reach (the managers, the services,
        // the pool and the hosts) stays until the process ends.
        (void)m_processing.release();
        (void)m_services.release();
        (void)m_pool.release();
        (void)m_helpers.release();
        (void)m_lowerLayers.release();
        database::InstallMDBUserQuestions(nullptr);
        return;
    }
    m_processing.reset();
    m_lowerLayers.reset();
    // Swapped back only when no other program installed its own meanwhile.
    prediction::LibraryLoadConfirmation* current =
        prediction::InstallLibraryLoadConfirmation(m_helpers->previousLibraryConsent);
    if (current != m_helpers->libraryConsent.get())
        prediction::InstallLibraryLoadConfirmation(current);
    if (files::GetLibraryConfirmation() == m_helpers->fileLibraries.get())
        files::InstallLibraryConfirmation(m_helpers->previousFileLibraries);
    foundation::InstallAppServices(m_previousServices);
    m_services.reset();
    m_pool.reset();
    database::InstallMDBUserQuestions(nullptr);
    // What the windows and managers held until now is closed too.
    if (!m_workDirectory.empty())
        RemoveOwnLockFiles(m_workDirectory, m_installDirectory);
}

// ---- start-up and shut-down ----

bool COrvantaApp::InitInstance()
{
    // "/regserver" and "/unregserver" (un)register the automation server and end the start; every
    // other start not made by a client registers it again, quietly.
    if (m_options.unregisterServer || m_options.registerServer) {
        if (m_automationServer && m_options.unregisterServer)
            AutomationSetup::UnregisterServer();
        else if (m_automationServer)
            AutomationSetup::RegisterServer();
        return false;
    }
    if (m_automationServer)
        HoldStartForTest();
    if (m_automationServer && !m_options.automationStart)
        AutomationSetup::RegisterServer();
    if (m_endOnSignals)
        m_endSignals = std::make_unique<EndSignals>([this](int) { OnEndSignal(); });
    if (!ChooseWorkDirectory())
        return false;
    m_profile->SetString(kMachineSection, "LastRunBuild", AppSettings::GetBuildText(false));
    m_profile->SetString(kMachineSection, "LastRunDirectory", m_installDirectory);

    m_userInput = std::make_unique<UserInputRequests>();
    m_frame = std::make_unique<CMainFrame>(*this, *m_dialogs);
    // Hosts installed before the start (by a test) take the place of the program's own.
    m_frameHosts = std::make_unique<FrameHosts>(*this, *m_frame, *m_dialogs);
    if (!m_welcome)
        m_welcome = m_frameHosts.get();
    if (!m_workspace)
        m_workspace = m_frameHosts.get();
    m_frame->SetWelcomeHost(m_welcome);
    m_frame->SetWorkspaceFileHost(m_workspace);
    // From now on a library that Orvanta did not install may be offered to the user; an
    // automation start has nobody to ask.
    m_helpers->libraryConsent->SetParent(m_frame.get());
    m_helpers->libraryConsent->SetAsking(!m_options.automationStart);
    connect(
        m_frame.get(), &CMainFrame::applicationClosed, this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    m_services->SetMessageListener([this](const foundation::RecordedMessage& message) {
        if (m_automation)
            m_automation->OnMessage(message.text, message.type, message.dataId);
        if (m_frame)
            if (MessageListPane* pane = m_frame->DefaultMessagePane())
                pane->Append(message);
    });

    if (!m_options.automationStart) {
        ReportWorkDirectoryFallback();
        if (m_fallbackFailed) {
            m_exitCode = 1;
            return false;
        }
        m_frame->ShowWelcome(kWelcomeSplash);
    } else if (m_fallbackFailed) {
        m_exitCode = 1;
        return false;
    }
    if (m_options.automationStart) {
        // The frame went to the tray (or, without a tray, stays in view).
        if (!m_frame->IsHiddenInTray())
            m_frame->show();
    } else if (m_options.IsScreenshot() || m_options.IsVideo()) {
        m_frame->show();
    } else {
        m_frame->ShowMaximisedOnScreen();
    }
    m_frame->RefreshRecentDirectories();

    // Clients reach the program from here on; without a session bus it works on without them.
    if (m_automationServer) {
        m_automation = std::make_unique<AutomationSetup>(*this);
        m_automation->Start();
    }

    // A folder of the user's own at the first start is offered the sample portfolio, as the
    // default folder gets it.
    const unsigned startFlags = m_firstStartChoseOther
                                    ? kOpenAtStartup | kOpenOfferSampleData | kOpenOfferSampleDataAtFirstStart
                                    : kOpenAtStartup;
    if (EnsureWorkDirectoryOpen(startFlags)) {
        if (!m_options.automationStart)
            AddRecentWorkDirectory(m_workDirectory);
        m_frame->CreatePanes();
        StartManagers();
        if (m_options.RestoresWorkspace())
            m_frame->LoadWorkspace();
        m_frame->OfferNewToolbarButtons();
        m_frame->ShowPane(kPanePortfolio, true);
        if (m_options.RestoresWorkspace())
            m_frame->RestoreViews(false);
        const std::string startup = m_services->GetSetting("Startup Option", "");
        if (!m_options.automationStart) {
            // Without the welcome menu the user may work while the splash runs out.
            if (startup == "None")
                m_frame->setEnabled(true);
            else
                m_frame->ShowWelcome(kWelcomeMenu);
        }
        m_frame->RefreshRecentDirectories();
        return Started();
    }
    if (m_options.automationStart) {
        m_symbolFailureAccepted = true;
        m_pool->SetSymbolDatabaseWaived(true);
        StartManagers();
        return Started();
    }
    // The recovery the welcome screen runs when it reports back: find out why and offer a way out.
    // It runs here, so the splash goes first: running out behind the recovery's questions it would
    // report back and start the same recovery a second time.
    m_frame->ShowWelcome(kWelcomeClose);
    if (!HandleDatabaseError(true, kAskToConvert, false, false)) {
        m_dialogs->Tell(m_frame.get(), "Orvanta",
                        "Orvanta was not able to open the current Work directory.\n\nIt is now going to close.",
                        DialogServices::Icon::Error);
        m_exitCode = 1;
        return false;
    }
    // Another folder opened: the welcome menu as after any start.
    if (m_services->GetSetting("Startup Option", "") != "None")
        m_frame->ShowWelcome(kWelcomeMenu);
    m_frame->RefreshRecentDirectories();
    return Started();
}

bool COrvantaApp::Started()
{
    m_started = true;
    // The splash opened before the frame was shown, and a window manager stacks the frame that
    // mapped after it above it: once the start is over it comes on top with the keyboard.
    if (m_frameHosts)
        if (CWelcomeDialog* welcome = m_frameHosts->Welcome())
            QTimer::singleShot(0, welcome, [welcome] { welcome->TakeInput(); });
    if (m_endAsked)
        QTimer::singleShot(0, this, [this] { OnEndSignal(); });
    return true;
}

void COrvantaApp::OnEndSignal()
{
    const bool first = !m_endAsked;
    m_endAsked = true;
    if (!m_ending)
        m_ending = std::make_unique<platform::ProgramEnd>();
    // An exit under way goes on; a start under way takes the request at its end, its dialogs
    // (the work directory's question, the workspace's warning, a reminder) taken as their Cancel.
    if (m_exiting)
        return;
    if (!m_started || !m_frame) {
        if (first && !m_started)
            CancelStartDialogs();
        return;
    }
    m_frame->EndAsAsked();
}

void COrvantaApp::CancelStartDialogs()
{
    if (m_started || m_exiting)
        return;
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    else if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    // A dialog the start opens next goes the same way; Started() hands over to the frame's end.
    constexpr int kCancelRetryMs = 50;
    QTimer::singleShot(kCancelRetryMs, this, [this] { CancelStartDialogs(); });
}

int COrvantaApp::ExitInstance()
{
    if (m_exiting)
        return m_exitCode;
    m_exiting = true;
    if (!m_ending)
        m_ending = std::make_unique<platform::ProgramEnd>();
    // Clients are refused from the first step of the exit; the server itself goes once the
    // managers, whose workers raise its events, have stopped.
    if (m_automation)
        m_automation->Stop();
    // A worker waiting for the user's answer on a library gets the refusal and can stop.
    m_helpers->libraryConsent->SetAsking(false);
    if (!m_managersStopped) {
        // A task's modal progress dialog would hold the closing: the end closes them first.
        m_processing->CloseAllTaskDetailDialogs();
        StopManagers(false, true, nullptr);
    }
    // What the message manager kept goes into the portfolio if it is free now, or waits beside it
    // for the next start.
    if (m_workDirectoryOpen) {
        m_processing->StoreKeptMessages();
        m_processing->WriteOutKeptMessages(m_workDirectory);
    }
    m_automation.reset();
    if (m_workDirectoryOpen)
        m_profile->SetString(kMachineSection, "LastRunWorkDirectory", m_workDirectory);
    if (m_workDirectoryOpen && m_managersStoppedCompletely)
        import::RemoveWorkingCopies(m_workDirectory);
    m_profile->Flush();
    if (m_pool)
        m_pool->CloseIdleEntries();
    if (m_workDirectoryOpen)
        RemoveOwnLockFiles(m_workDirectory, m_installDirectory);
    m_lock.Release();
    m_services->SetMessageListener({});
    return m_exitCode;
}

// ---- managers ----

bool COrvantaApp::RunImportWizard(long groupId)
{
    return m_import && m_import->RunImportWizard(groupId);
}

ProgramDataDialogs& COrvantaApp::DataDialogs()
{
    if (!m_dataDialogs)
        m_dataDialogs = std::make_unique<ProgramDataDialogs>(*this);
    return *m_dataDialogs;
}

bool COrvantaApp::StartManagers()
{
    if (!m_managersStopped)
        return false;
    m_managersStopped = false;
    m_managersStoppedCompletely = false;
    bool processingStopped = false;
    if (m_services->GetSetting("Task Manager Started", "") == "True" && m_processing->HasPendingProcessing()) {
        m_services->AddMessage(foundation::kSourceProcessing,
                               "Orvanta was closed abnormally. Opening with processing stopped.",
                               foundation::kMessageWarning, kAbnormalCloseFlag);
        processingStopped = true;
    }
    m_processing->Start(processingStopped);
    // The messages an earlier run (or this one, before a change of work directory) could not store
    // into this portfolio.
    m_processing->ReadInKeptMessages(m_workDirectory);
    m_processing->StoreKeptMessages();
    if (m_import)
        m_import->ClearShutdown();
    if (m_frame)
        m_frame->OnManagersStarted();
    m_services->SetProcessingState(kStateStarted);
    return true;
}

bool COrvantaApp::StopManagers(bool temporary, bool quiet, std::string* reason)
{
    if (m_managersStopped)
        return false;
    if (m_frame) {
        std::string why;
        if (!m_frame->PrepareClosePortfolio(quiet, &why)) {
            if (reason)
                *reason = why.empty() ? "Main Interface" : why;
            return false;
        }
    }
    m_managersStopped = true;
    const bool progress = m_frame && !m_frame->IsProgressShown();
    if (progress)
        m_frame->BeginProgress(kProgressClosing, kClosingSteps);
    auto step = [&] {
        if (progress)
            m_frame->StepProgress();
    };
    std::string names;
    bool aborting = false;
    auto failed = [&](const char* name) {
        names += (names.empty() ? "" : ", ") + std::string(name);
        // A temporary stop leaves the later managers running once one refused.
        aborting = temporary;
    };
    if (!m_processing->StopSolutionService() || (m_solutionService && !m_solutionService->Stop()))
        failed("Solution Service");
    step();
    if (!aborting && (!m_processing->StopImportManager(temporary) || (m_import && !m_import->Shutdown(temporary))))
        failed("Import Manager");
    step();
    if (!aborting && !m_processing->StopTaskManager(temporary))
        failed("Task Manager");
    step();
    if (!aborting && !m_processing->StopDataManager())
        failed("Data Manager");
    step();
    if (!aborting) {
        const std::string stack = m_services->UpdateStackText();
        if (m_options.IsDiagnostic() && !stack.empty())
            m_services->AddMessage(foundation::kSourceDiagnostic,
                                   "BWMode: VQApp Shutdown: Potential Hanging Problem: Update Stack: " + stack,
                                   foundation::kMessageDiagnostic);
        m_processing->StopMessageManager();
    }
    if (progress) {
        m_frame->StepProgress();
        m_frame->EndProgress();
    }
    if (!aborting)
        m_services->SetProcessingState(kStateStopped);
    if (reason)
        *reason = names;
    m_managersStoppedCompletely = names.empty();
    return names.empty();
}

// ---- work directory ----

std::string COrvantaApp::GetWorkDirectory() const
{
    return m_workDirectory;
}

std::string COrvantaApp::GetInstallDirectory() const
{
    return m_installDirectory;
}

std::string COrvantaApp::GetSoundDirectory() const
{
    return m_installDirectory + "Sound/";
}

std::string COrvantaApp::ReadStoredWorkDirectory() const
{
    for (const char* name : kWorkValueNames) {
        const std::string value = m_profile->GetString(kSettingsSection, name);
        if (!value.empty())
            return WithSlash(value);
    }
    return {};
}

bool COrvantaApp::CreateFolder(const std::string& folder) const
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (!fs::create_directories(folder, ec) || ec)
        return false;
    // The work directory holds the user's data: readable by its owner only.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

bool COrvantaApp::AskFirstWorkDirectory()
{
    for (;;) {
        const DialogServices::Answer answer =
            m_dialogs->Ask(nullptr, "Choose a Work Directory",
                           "Orvanta keeps your portfolio, your functions and your settings in a work "
                           "directory.\n\nWould you like to use the following folder?\n" +
                               m_defaultWorkDirectory + "\n\nChoose No to select another folder.",
                           DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Yes) {
            m_workDirectory = m_defaultWorkDirectory;
            break;
        }
        if (answer != DialogServices::Answer::No)
            return false;
        // The end asked while the user chose is the question's Cancel.
        if (m_endAsked)
            return false;
        const std::string chosen =
            m_dialogs->ChooseFolder(nullptr, "Please select a work directory.", m_defaultWorkDirectory);
        if (m_endAsked)
            return false;
        if (!chosen.empty()) {
            m_workDirectory = Absolute(chosen);
            m_firstStartChoseOther = m_workDirectory != m_defaultWorkDirectory;
            break;
        }
    }
    m_profile->SetString(kSettingsSection, kWorkValueName, m_workDirectory);
    return true;
}

bool COrvantaApp::ChooseWorkDirectory()
{
    if (m_options.IsScreenshot()) {
        m_defaultWorkDirectory = m_installDirectory + "Work (Screenshots)/";
        m_workDirectory = m_defaultWorkDirectory;
    } else if (!m_options.workDirectory.empty()) {
        // A folder given for this start only: used as it is and not remembered.
        m_workDirectory = Absolute(m_options.workDirectory);
        if (!CreateFolder(m_workDirectory)) {
            m_dialogs->Tell(nullptr, "Orvanta Could Not Open Portfolio",
                            "The following work directory could not be created:\n" + m_workDirectory,
                            DialogServices::Icon::Error);
            m_exitCode = 1;
            return false;
        }
        m_services->SetWorkDirectory(m_workDirectory);
        return true;
    } else {
        const std::string stored = ReadStoredWorkDirectory();
        std::error_code ec;
        if (stored.empty()) {
            if (!m_options.skipFirstStartQuestions && !m_options.automationStart) {
                if (!AskFirstWorkDirectory())
                    return false;
            } else {
                m_workDirectory = m_defaultWorkDirectory;
                m_profile->SetString(kSettingsSection, kWorkValueName, m_workDirectory);
            }
        } else if (stored != m_defaultWorkDirectory && !fs::is_directory(stored, ec)) {
            m_workDirectory = m_defaultWorkDirectory;
            m_profile->SetString(kSettingsSection, kWorkValueName, m_workDirectory);
        } else {
            m_workDirectory = stored;
        }
    }
    if (m_workDirectory == m_defaultWorkDirectory && !CreateFolder(m_defaultWorkDirectory)) {
        const std::string fallback = m_installDirectory + "Work/";
        if (CreateFolder(fallback)) {
            m_defaultWorkDirectory = fallback;
            m_workDirectory = fallback;
            m_profile->SetString(kSettingsSection, kWorkValueName, m_workDirectory);
            m_fallbackUsed = true;
        } else {
            m_fallbackFailed = true;
        }
    } else if (!CreateFolder(m_workDirectory)) {
        // A chosen folder that cannot be made is handled by the recovery once the frame exists.
    }
    m_services->SetWorkDirectory(m_workDirectory);
    return true;
}

void COrvantaApp::ReportWorkDirectoryFallback()
{
    if (!m_fallbackUsed && !m_fallbackFailed)
        return;
    std::string text = "The user portfolio could not be created in the default location.\n\nThe following location "
                       "could not be created/accessed:\n" +
                       WithSlash(m_services->GetDefaultWorkDirectory()) + "\n\n";
    if (m_fallbackUsed)
        text += "The following location is being used instead:\n" + m_workDirectory + "\n\n";
    else
        text += "The following location was also tried:\n" + m_installDirectory + "Work/\n\n";
    text += "If you are logged in using a guest or similar account,\nplease close Orvanta and log in with another "
            "account.";
    m_dialogs->Tell(m_frame.get(), "Orvanta Could Not Open Portfolio", text, DialogServices::Icon::Error);
}

bool COrvantaApp::IsDirectoryInUseByOther(const std::string& folder) const
{
    return WorkDirectoryLock::IsClaimedByOther(folder, &m_lock);
}

bool COrvantaApp::EnsureWorkDirectoryOpen(unsigned flags)
{
    if (m_workDirectoryOpen)
        return true;
    // Asked again from the event loop of one of the opening's own questions (the sample offer):
    // a second opening would create the databases the first is still deciding about.
    if (m_openingWorkDirectory)
        return false;
    // The claim comes first, so that no database of a folder another copy uses is ever opened.
    if (IsDirectoryInUseByOther(m_workDirectory) || !m_lock.Claim(m_workDirectory))
        return false;
    // A compaction that was killed leaves a second copy of a file beside the intact one.
    database::RemoveCompactionLeftovers(m_workDirectory + CMDBDatabase::kFileName);
    database::RemoveCompactionLeftovers(CUDBDatabase::GetPortfolioPath());
    // A run killed after an import leaves its working copies and their schema sections.
    import::RemoveDeadRunsCopies(m_workDirectory);
    m_openingWorkDirectory = true;
    m_workDirectoryOpen = m_pool->ValidateDatabases(flags);
    m_openingWorkDirectory = false;
    if (!m_workDirectoryOpen)
        m_lock.Release();
    return m_workDirectoryOpen;
}

bool COrvantaApp::HandleDatabaseError(bool atStartup, unsigned mode, bool quiet, bool nested)
{
    std::string reason;
    std::string title = "Initialization Error";
    bool proceed = true;
    bool result = false;
    bool askOther = true;
    bool corrupt = false;
    // Set when the folder is converted after a copy or a backup of it is made.
    std::optional<WorkDirectoryCopy::Kind> copyFirst;
    const bool withWindow = m_frame && !quiet;

    const auto refused = [this](std::string why) {
        // One line: the box's paragraphs are the client's sentence parts.
        for (size_t at = why.find('\n'); at != std::string::npos; at = why.find('\n', at)) {
            const size_t end = why.find_first_not_of('\n', at);
            why.replace(at, (end == std::string::npos ? why.size() : end) - at, " ");
        }
        m_switchRefusal = std::move(why);
    };
    if (IsDirectoryInUseByOther(m_workDirectory)) {
        title = "Work Directory in Use";
        reason = "Another copy of Orvanta is currently open.\n\nThe following Orvanta work directory is currently in "
                 "use:\n" +
                 m_workDirectory + "\n\nWork directories can only be used by one copy of Orvanta at a time.";
    } else if (m_lock.Claim(m_workDirectory)) {
        CKDBDatabase* symbols = m_pool->AcquireDatabase("App:HDE", kSymbolDatabase, kAcquireNoMessageBox);
        CKDBDatabase* functions = m_pool->AcquireDatabase("App:HDE", kFunctionDatabase, kInspectOptions);
        CKDBDatabase* portfolio = m_pool->AcquireDatabase("App:HDE", kPortfolioDatabase, kInspectOptions);
        const int functionStatus = functions ? functions->GetStatus() : 0;
        const int portfolioStatus = portfolio ? portfolio->GetStatus() : 0;
        auto usable = [](int status) { return status == kStatusNeedsConversion || status == kStatusOpen; };
        auto failure = [](CKDBDatabase* database, const char* fallback) {
            const std::string text = database ? database->GetFailureReason() : std::string();
            return text.empty() ? std::string(fallback) : text;
        };
        constexpr const char* kCreateFailed =
            "The function database could not be created.\n\nThis is typically due to the work directory not being "
            "available.";
        if (!usable(functionStatus)) {
            reason = failure(functions, kCreateFailed);
            corrupt = functions && functionStatus == kKDBFailed && functions->IsCorrupt();
            if (functions && functionStatus == kKDBFailed && functions->HasExceptionMark()) {
                // Another folder would fail the same way: the reason is all there is to say.
                if (withWindow)
                    m_dialogs->Tell(m_frame.get(), title, reason, DialogServices::Icon::Error);
                proceed = false;
                askOther = false;
            }
        } else if (!portfolio) {
            reason = failure(portfolio, "The portfolio database could not be opened.");
        } else if (!usable(portfolioStatus)) {
            reason = failure(portfolio, "The portfolio database could not be opened.");
            corrupt = portfolioStatus == kKDBFailed && portfolio->IsCorrupt();
        } else if (functionStatus == kStatusOpen && portfolioStatus == kStatusOpen) {
            // Both open: the failure is the symbol database's.
            askOther = false;
            if (!withWindow || m_symbolFailureAccepted ||
                m_dialogs->AskYesNo(m_frame.get(), "Symbol Database Could Not Be Opened",
                                    "The symbol database could not be opened.\n\nThe program will function normally, "
                                    "except that symbol names will not be looked up\nautomatically when you import "
                                    "data.\n\nContinue opening Orvanta?",
                                    DialogServices::Icon::Warning)) {
                m_symbolFailureAccepted = true;
                m_pool->SetSymbolDatabaseWaived(true);
                result = true;
            }
            proceed = result;
        } else if (mode != kConvert) {
            // An older version's databases: converted as the caller chose beforehand (a client's
            // open mode) or as the user answers. A quiet switch never shows the question.
            if (mode == kCopyThenConvert || mode == kBackupThenConvert) {
                askOther = false;
                copyFirst = mode == kCopyThenConvert ? WorkDirectoryCopy::Kind::Copy : WorkDirectoryCopy::Kind::Backup;
                mode = kConvert;
            } else if (quiet) {
                if (mode == kAskToConvert)
                    mode = kNeverConvert;
                refused("the work directory holds the databases of an earlier version of Orvanta, and this open "
                        "mode does not convert them: open it with a mode that converts it in place, a copy of it "
                        "or after a backup of it");
                proceed = false;
            } else {
                askOther = false;
                switch (RunMigrateDialog(m_workDirectory)) {
                case CMigratePortfolioDialog::kAnswerCopy:
                    copyFirst = WorkDirectoryCopy::Kind::Copy;
                    mode = kConvert;
                    break;
                case CMigratePortfolioDialog::kAnswerBackup:
                    copyFirst = WorkDirectoryCopy::Kind::Backup;
                    mode = kConvert;
                    break;
                case CMigratePortfolioDialog::kAnswerConvert:
                    mode = kConvert;
                    break;
                case CMigratePortfolioDialog::kAnswerSelectOther:
                    askOther = true;
                    mode = quiet ? kNeverConvert : kAskToConvert;
                    break;
                default:
                    proceed = false;
                    break;
                }
            }
        } else {
            // The conversion was asked for and did not succeed.
            refused("the databases of the earlier version could not be converted");
            if (withWindow)
                m_dialogs->Tell(m_frame.get(), "Databases Could Not Be Converted",
                                "An error occurred while trying to convert the database.", DialogServices::Icon::Error);
            proceed = false;
        }
        m_pool->ReleaseDatabase("App:HDE", symbols);
        m_pool->ReleaseDatabase("App:HDE", functions);
        m_pool->ReleaseDatabase("App:HDE", portfolio);
        m_pool->CloseIdleEntries();
        m_lock.Release();
    } else {
        reason = "The work directory could not be claimed:\n" + m_workDirectory;
    }

    // A damaged or oversized file: compacting often brings it back.
    if (corrupt && proceed) {
        if (!withWindow) {
            proceed = false;
        } else {
            const DialogServices::Answer answer = m_dialogs->Ask(
                m_frame.get(), "Compact the Portfolio?",
                "The portfolio database is either too large or could not be opened.\n\nCompacting the database can "
                "often resolve these problems.\n\nWould you like to compact the database at this time?",
                DialogServices::Icon::Error, DialogServices::Buttons::YesNoCancel);
            if (answer == DialogServices::Answer::Yes) {
                std::string text;
                const bool compacted = CompactPortfolio(true, quiet, &text);
                reason = text;
                if (compacted) {
                    m_dialogs->Tell(m_frame.get(), "Compact Successful", text, DialogServices::Icon::Information);
                    askOther = false;
                }
            } else if (answer == DialogServices::Answer::Cancel) {
                proceed = false;
            }
        }
    }

    // What ends the switch here (no one to ask for another folder, or nothing to go on with) is its reason.
    if (!result && m_switchRefusal.empty() && (!proceed || (askOther && !withWindow)))
        refused(!reason.empty() ? reason : "the databases of the work directory could not be opened");
    std::string target = m_workDirectory;
    if (proceed && askOther) {
        if (!withWindow)
            return result;
        if (!reason.empty())
            reason += std::string("\n\nPlease select a new work directory at this time or press cancel ") +
                      (atStartup ? "to exit the program." : "to return to the previous work directory.");
        if (m_dialogs->Ask(m_frame.get(), title, reason, DialogServices::Icon::Warning,
                           DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
            return result;
        target = m_dialogs->ChooseFolder(m_frame.get(), "Please select a work directory.", m_workDirectory);
        if (target.empty())
            return result;
        target = Absolute(target);
    }
    if (!proceed)
        return result;

    const bool stoppedBefore = m_managersStopped;
    if (withWindow)
        m_frame->ToggleAllDockedViews(false);
    if (!m_managersStopped)
        StopManagers(false, quiet, nullptr);
    if (copyFirst) {
        // The copy is converted, or the folder after its backup was made.
        const WorkDirectoryCopy::Kind kind = *copyFirst;
        const std::string destination = WorkDirectoryCopy::Destination(target, kind);
        if (!WorkDirectoryCopy::CopyFiles(target, destination, kind, quiet, *m_services)) {
            refused(kind == WorkDirectoryCopy::Kind::Copy ? "the work directory could not be copied"
                                                          : "the backup copy of the work directory could not be made");
            if (withWindow)
                m_dialogs->Tell(m_frame.get(), "Copy Failed", "The work directory could not be copied.",
                                DialogServices::Icon::Error);
            return false;
        }
        if (kind == WorkDirectoryCopy::Kind::Copy)
            target = destination;
    }
    if (quiet && nested)
        return true;
    result = SwitchWorkDirectory(target, mode, atStartup, true, quiet);
    if (result && !nested) {
        if (m_frame) {
            m_frame->StartInterface(quiet);
            m_frame->PostInfoUpdate(true);
        }
        if (atStartup || !stoppedBefore)
            StartManagers();
        if (atStartup && !m_options.automationStart)
            AddRecentWorkDirectory(m_workDirectory);
    }
    return result;
}

bool COrvantaApp::SwitchWorkDirectory(std::string folder, unsigned mode, bool atStartup, bool nested, bool quiet)
{
    folder = Absolute(folder);
    const bool visible = m_frame && m_frame->isVisible();
    // A holder that lets go within the pool's wait (about 23 s) lets the switch go on; only one
    // that does not is reported, and the folder that stays open accepts acquisitions again.
    if (!m_pool->WaitForAllReleased()) {
        m_pool->ClearShutdownState();
        m_switchRefusal = "one or more processes using the database did not stop in a reasonable period of time";
        if (!quiet && visible)
            m_dialogs->Tell(m_frame.get(), "Change Work Directory Failed",
                            "The current work directory could not be closed.\n\nOne or more processes using the "
                            "database did not\nstop in a reasonable period of time.\n\nTry changing the work "
                            "directory again in a few\nmoments or stop and restart the program.",
                            DialogServices::Icon::Warning);
        return false;
    }
    m_pool->CloseIdleEntries();
    if (!CreateFolder(folder)) {
        m_switchRefusal = "the requested work directory could not be created";
        if (!quiet)
            m_dialogs->Tell(m_frame.get(), "Change Work Directory Failed",
                            "The requested work directory could not be created.\n\n", DialogServices::Icon::Warning);
        m_pool->ClearShutdownState();
        return false;
    }
    if (m_workDirectoryOpen && m_managersStoppedCompletely)
        import::RemoveWorkingCopies(m_workDirectory);
    // Kept messages of this portfolio stay with it: beside it until it opens again.
    m_processing->WriteOutKeptMessages(m_workDirectory);
    RemoveOwnLockFiles(m_workDirectory, m_installDirectory);
    m_lock.Release();
    m_workDirectory = folder;
    m_services->SetWorkDirectory(folder);
    m_workDirectoryOpen = false;
    m_pool->ClearShutdownState();
    unsigned flags = quiet ? kOpenAtStartup : kOpenWithUser;
    if (mode == kConvert)
        flags |= kOpenAllowConversion;
    if (!EnsureWorkDirectoryOpen(flags))
        return HandleDatabaseError(atStartup, mode, quiet, nested);
    m_profile->SetString(kSettingsSection, kWorkValueName, folder);
    return true;
}

bool COrvantaApp::ChangeWorkDirectory(std::string folder, unsigned mode, bool atStartup, bool nested, bool quiet,
                                      std::string* why)
{
    folder = Absolute(folder);
    if (folder == m_workDirectory && EnsureWorkDirectoryOpen(kOpenCheckOnly))
        return true;
    if (RefuseWhileRewriting("Change Work Directory Failed", quiet, why))
        return false;
    m_switchRefusal.clear();
    const bool changingBefore = std::exchange(m_changingWorkDirectory, true);
    const auto changed = qScopeGuard([&] { m_changingWorkDirectory = changingBefore; });
    const bool wereStopped = m_managersStopped;
    std::string reasons;
    bool closed = true;
    // Kept messages go into the portfolio they came from while it is still open.
    m_processing->StoreKeptMessages();
    if (!wereStopped) {
        if (m_frame && !m_frame->ClosePortfolioViews(true, true, quiet, &reasons)) {
            closed = false;
            if (reasons.empty())
                reasons = "Open Views";
        } else if (!StopManagers(true, quiet, &reasons)) {
            closed = false;
        }
    }
    bool result = false;
    if (!closed) {
        if (why)
            *why = "the current work directory could not be closed due to the following: " + reasons;
        if (!quiet && m_frame && m_frame->isVisible())
            m_dialogs->Tell(m_frame.get(), "Change Work Directory Failed",
                            "The current work directory could not be closed due to the following:\n\n" + reasons +
                                "\n\nIf this problem persists, close Orvanta and reopen it to continue.",
                            DialogServices::Icon::Warning);
        else
            m_services->AddMessage(foundation::kSourceException,
                                   "The current work directory could not be closed due to the following: " + reasons,
                                   foundation::kMessageError);
    } else {
        const std::string previous = m_workDirectory;
        // The wait for the databases and the opening of the other folder show in the status bar.
        const bool progress = m_frame && m_frame->isVisible() && !m_frame->IsProgressShown();
        if (progress)
            m_frame->BeginBusyProgress(kProgressOpening);
        result = SwitchWorkDirectory(folder, mode, atStartup, nested, quiet);
        if (result) {
            m_services->SetProcessingState(kStateWorkDirectoryChanged);
            if (!quiet)
                AddRecentWorkDirectory(m_workDirectory);
        } else if (!m_workDirectoryOpen) {
            SwitchWorkDirectory(previous, kNeverConvert, atStartup, nested, quiet);
        }
        if (progress)
            m_frame->EndProgress();
    }
    if (m_frame && m_frame->isVisible()) {
        m_frame->LoadWorkspace();
        m_frame->ShowPane(kPanePortfolio, true);
        m_frame->RestoreViews(false);
        // The pane's selection may read the same ids in the other portfolio: it reloads anyway.
        m_frame->PostInfoUpdate(true);
        m_frame->RefreshRecentDirectories();
    }
    if (!wereStopped) {
        StartManagers();
        if (m_frame && m_frame->isVisible())
            m_frame->RunStartOfDayTasks(quiet, quiet);
    }
    m_processing->StoreKeptMessages();
    if (!result && why && why->empty())
        *why = m_switchRefusal.empty() ? "the work directory could not be opened" : m_switchRefusal;
    return result;
}

bool COrvantaApp::RefuseWhileRewriting(const std::string& title, bool quiet, std::string* why)
{
    if (!IsRewritingPortfolio())
        return false;
    const std::string doing = std::string(m_repairing ? "repaired" : "compacted");
    if (why)
        *why = "the portfolio files are being " + doing + " at this time";
    const std::string text = "The portfolio files are being " + doing +
                             " at this time.\n\nPlease try again once that operation has finished.";
    if (!quiet && m_frame && m_frame->isVisible())
        m_dialogs->Tell(m_frame.get(), title, text, DialogServices::Icon::Warning);
    else
        m_services->AddMessage(foundation::kSourceException, title + ": " + text, foundation::kMessageWarning);
    return true;
}

bool COrvantaApp::CompactPortfolio(bool recovery, bool quiet, std::string* text)
{
    // A compaction or repair under way holds the portfolio until it ends.
    if (!recovery && RefuseWhileRewriting("Compact Portfolio Files", quiet, text))
        return false;
    if (!recovery)
        m_compacting = true;
    bool stoppedHere = false;
    if (!recovery && !m_managersStopped) {
        std::string reasons;
        if (!StopManagers(true, quiet, &reasons)) {
            const std::string message =
                reasons.empty() ? "The compact operation could not be started since processing could not be shut "
                                  "down."
                                : "The compact operation could not be started since the following processing could "
                                  "not be shut down: " +
                                      reasons;
            StartManagers();
            m_compacting = false;
            m_services->AddMessage(foundation::kSourceCompact, message, foundation::kMessageError);
            if (text)
                *text = message;
            return false;
        }
        stoppedHere = true;
    }
    std::string message;
    bool succeeded = false;
    if (recovery) {
        succeeded = m_pool->CompactOrRepairPortfolio(message, false);
    } else {
        // The files are rewritten on a thread of their own while the event loop keeps the window
        // painted and the status bar's progress moving.
        const bool progress = m_frame && !m_frame->IsProgressShown();
        if (progress)
            m_frame->BeginBusyProgress(kProgressCompacting);
        // From before the wait until both files are swapped the pool lets in only the compaction's
        // worker: what the event loop runs meanwhile (a pane's refresh, the Information View) gets
        // its in-use answer instead of taking the files between the wait and the work.
        if (m_pool->BeginExclusiveUse()) {
            PumpUntilReleased(*m_pool, kCompactReleaseWaitMs);
            QEventLoop loop;
            std::thread worker([&] {
                m_pool->HandExclusiveUseTo(std::this_thread::get_id());
                succeeded = m_pool->CompactOrRepairPortfolio(message, false);
                // Ended by the worker itself: a thread made after it ends may get its id.
                m_pool->EndExclusiveUse();
                QtMainThreadDispatcher::Post(&loop, [&loop] { loop.quit(); });
            });
            loop.exec();
            // The loop also ends when the program is asked to end: the compaction still finishes first.
            worker.join();
        } else {
            // Another operation has the files: the pool gives its in-use answer.
            succeeded = m_pool->CompactOrRepairPortfolio(message, false);
        }
        if (progress)
            m_frame->EndProgress();
    }
    if (recovery) {
        if (text)
            *text = message;
        return succeeded;
    }
    m_compacting = false;
    if (stoppedHere)
        StartManagers();
    m_processing->AcknowledgePendingMessage(succeeded);
    m_services->AddMessage(foundation::kSourceCompact, message,
                           succeeded ? foundation::kMessageInfo : foundation::kMessageError);
    if (CUDBDatabase* portfolio = m_pool->AcquirePortfolioDatabase("App:HCD", kAcquireNoMessageBox)) {
        foundation::Guarded([&] { portfolio->SetSetting("Remind Compact Last Date", "0"); });
        m_pool->ReleaseDatabase("App:HCD", portfolio);
    }
    if (text)
        *text = message;
    if (m_frame)
        m_frame->OnPortfolioRewritten();
    return succeeded;
}

bool COrvantaApp::RepairPortfolio(bool quiet, std::string* text)
{
    if (RefuseWhileRewriting("Repair Portfolio Files", quiet, text))
        return false;
    if (!m_workDirectoryOpen) {
        if (text)
            *text = "no work directory is open";
        return false;
    }
    m_repairing = true;
    const bool wereStopped = m_managersStopped;
    std::string message;
    bool succeeded = true;
    if (!wereStopped) {
        std::string reasons;
        if (!StopManagers(true, quiet, &reasons)) {
            message = "The repair operation could not be started since the following processes could not be shut "
                      "down: " +
                      reasons;
            succeeded = false;
        }
    }
    if (succeeded) {
        const bool progress = m_frame && !m_frame->IsProgressShown();
        if (progress)
            m_frame->BeginBusyProgress(kProgressVerifying);
        std::string report;
        bool opened = false;
        // The event loop keeps serving the interface (and the repair's questions) meanwhile; as
        // for the compaction, from before the wait until the repair ends only its worker may
        // take the portfolio.
        const bool exclusive = m_pool->BeginExclusiveUse();
        if (exclusive)
            PumpUntilReleased(*m_pool, kCompactReleaseWaitMs);
        QEventLoop loop;
        m_helpers->questions->m_serving = true;
        std::thread worker([&] {
            if (exclusive)
                m_pool->HandExclusiveUseTo(std::this_thread::get_id());
            if (CUDBDatabase* portfolio =
                    exclusive ? m_pool->AcquirePortfolioDatabase("App:HRD", kAcquireNoMessageBox) : nullptr) {
                opened = true;
                foundation::Guarded([&] { portfolio->VerifyAndRepair(quiet, report); });
                m_pool->ReleaseDatabase("App:HRD", portfolio);
            }
            if (exclusive)
                m_pool->EndExclusiveUse();
            QtMainThreadDispatcher::Post(&loop, [&loop] { loop.quit(); });
        });
        loop.exec();
        m_helpers->questions->m_serving = false;
        // The loop also ends when the program is asked to end: the repair still finishes first.
        worker.join();
        if (progress)
            m_frame->EndProgress();
        if (!opened) {
            message = "The repair operation could not be started since the portfolio database could not be opened.";
            succeeded = false;
        } else {
            message = report.empty() ? std::string("The repair completed successfully.") : report;
        }
    }
    if (!wereStopped)
        StartManagers();
    m_services->AddMessage(foundation::kSourceProcessing, message,
                           succeeded ? foundation::kMessageInfo : foundation::kMessageError);
    m_repairing = false;
    m_processing->StoreKeptMessages();
    if (text)
        *text = message;
    if (m_frame)
        m_frame->OnPortfolioRewritten();
    return succeeded;
}

std::vector<std::string> COrvantaApp::RecentWorkDirectories() const
{
    std::vector<std::string> recent;
    for (int i = 1; i <= kRecentCount; ++i) {
        const std::string value = m_profile->GetString(kRecentSection, kRecentValuePrefix + std::to_string(i));
        if (!value.empty())
            recent.push_back(value);
    }
    return recent;
}

void COrvantaApp::AddRecentWorkDirectory(const std::string& folder)
{
    std::vector<std::string> recent = RecentWorkDirectories();
    std::erase(recent, folder);
    recent.insert(recent.begin(), folder);
    if (recent.size() > static_cast<std::size_t>(kRecentCount))
        recent.resize(kRecentCount);
    for (int i = 1; i <= kRecentCount; ++i) {
        const std::string name = kRecentValuePrefix + std::to_string(i);
        if (i <= static_cast<int>(recent.size()))
            m_profile->SetString(kRecentSection, name, recent[i - 1]);
        else
            m_profile->Remove(kRecentSection, name);
    }
}

void COrvantaApp::OnOpenRecentFile(int index)
{
    std::vector<std::string> recent = RecentWorkDirectories();
    if (index < 0 || index >= static_cast<int>(recent.size()))
        return;
    const std::string entry = recent[index];
    // Refused for a while, not for good: the entry stays.
    if (RefuseWhileRewriting("Change Work Directory Failed", false))
        return;
    if (!entry.empty() && ChangeWorkDirectory(entry, kAskToConvert, false, false, false))
        return;
    // A folder that still exists stays listed: the switch may fail for a while (windows that
    // would not close, another copy on it) and the user tries it again later. Only an entry
    // that leads nowhere leaves the list.
    std::error_code ec;
    if (!entry.empty() && fs::is_directory(entry, ec))
        return;
    std::erase(recent, entry);
    for (int i = 1; i <= kRecentCount; ++i) {
        const std::string name = kRecentValuePrefix + std::to_string(i);
        if (i <= static_cast<int>(recent.size()))
            m_profile->SetString(kRecentSection, name, recent[i - 1]);
        else
            m_profile->Remove(kRecentSection, name);
    }
}

void COrvantaApp::PlayEventSound(int event)
{
    const bool allowed = m_frame && m_frame->IsInterfaceReady() && !m_frame->IsHiddenInTray();
    m_settings->PlayEventSound(event, allowed, [this](int source, const std::string& text, int type) {
        m_services->AddMessage(source, text, type);
    });
}

bool COrvantaApp::HasAuto() const
{
    return m_services->HasAuto();
}

bool COrvantaApp::HasHelpFile() const
{
    std::error_code ec;
    return fs::is_regular_file(GetHelpFile(), ec);
}

bool COrvantaApp::WinHelp(unsigned long contextId, int command)
{
    std::string anchor;
    if (command == kHelpContext && contextId != 0)
        anchor = "topic-" + std::to_string(contextId);
    const bool known = command == kHelpContext || command == kHelpIndex || command == kHelpFinder;
    if (known && m_frame) {
        if (!m_helpViewer)
            m_helpViewer = std::make_unique<HelpViewer>();
        if (m_helpViewer->ShowTopic(GetHelpFile(), anchor))
            return true;
    }
    std::string text = "Requested help topic";
    if (command == kHelpContext && contextId != 0)
        text += " (ID#" + std::to_string(contextId) + ")";
    text += " could not be found in the help file.\n\nPlease contact Orvanta technical support to report this "
            "problem.";
    m_dialogs->Tell(m_frame.get(), "Orvanta Help Topic Not Found", text, DialogServices::Icon::Error);
    return false;
}

void COrvantaApp::PostToMainThread(std::function<void()> work)
{
    QtMainThreadDispatcher::Post(std::move(work));
}

int COrvantaApp::RunMigrateDialog(const std::string& folder)
{
    if (m_migrateDialogRunner)
        return m_migrateDialogRunner(folder);
    CMigratePortfolioDialog dialog(folder, m_frame.get());
    if (HasHelpFile())
        dialog.SetHelpHandler([this](unsigned long context) { WinHelp(context, kHelpContext); });
    dialog.exec();
    return dialog.GetAnswer();
}

LibraryLoadConsent& COrvantaApp::LibraryConsent()
{
    return *m_helpers->libraryConsent;
}

} // namespace app

namespace app {

SolutionService& COrvantaApp::Service()
{
    if (!m_solutionService)
        m_solutionService = std::make_unique<SolutionService>(*this);
    return *m_solutionService;
}

} // namespace app
