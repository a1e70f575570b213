#include "files/service/ServiceManager.h"

#include "database/common/ChangeFlags.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceSignature.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "import/text/SchemaFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCheckTag = "SS:U";
constexpr const char* kUpdateTag = "SS:PU";
constexpr const char* kServiceName = "Solution Service";
constexpr const char* kCancelled = "The update was cancelled.";
constexpr const char* kLibraryLine = "S_KLVDLL: ";
constexpr const char* kLibraryEnd = "S_KLVDLL_END";
// The signature of an embedded library, between its bytes and its end line, in the download only.
constexpr const char* kLibrarySignature = "S_KLVDLL_SIG: ";
// The largest library the service may carry (held in memory while its signature is checked).
constexpr std::int64_t kMaxServiceLibrary = 64LL << 20;
// The message source of service messages without a group.
constexpr int kServiceSource = -7;
constexpr unsigned kInfoFlag = 0x10;

const char* const kSchemaLines[] = {
    "[_Import_Service_Data.asc]", "ColNameHeader=True",        "Format=CSVDelimited",  "MaxScanRows=25",
    "CharacterSet=OEM",           "DateTimeFormat=mm/dd/yyyy", "DecimalSymbol=.",      "Col1=\"Ticker\" text",
    "Col2=\"Date\" datetime",     "Col3=\"Close\" double",     "Col4=\"High\" double", "Col5=\"Low\" double",
    "Col6=\"Open\" double",       "Col7=\"Volume\" double",
};

// Whether a path below the folder passes through a symbolic link (or is one).
// Beside a download's target: its checked copy until it replaces the target.
constexpr const char* kCheckedSuffix = "_NEW";

bool passesThroughLink(const fs::path& folder, const std::string& relative)
{
    fs::path current = folder;
    for (const auto& part : fs::path(relative)) {
        current /= part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(current, error)))
            return true;
    }
    return false;
}

} // namespace

CServiceManager::CServiceManager(files::ServiceHost& host) : m_host(host)
{
    LoadSettings();
}

CServiceManager::~CServiceManager()
{
    m_stopRequested = true;
    WaitForWorker();
}

void CServiceManager::WaitForWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CServiceManager::LoadSettings()
{
    m_baseUrl = m_host.BaseUrl();
    if (!m_baseUrl.empty() && m_baseUrl.back() != '/')
        m_baseUrl += '/';
    m_downloadFolder = m_host.DownloadFolder();
    if (!m_downloadFolder.empty() && m_downloadFolder.back() != '/')
        m_downloadFolder += '/';
    m_serviceGroup = 0;
    m_membershipChanged = false;
    m_previousChanged = false;
    m_account.Load(m_host);
    m_messagePosted = false;
}

bool CServiceManager::IsUpdateRunning() const
{
    return m_running.load();
}

void CServiceManager::ClearItems()
{
    if (IsUpdateRunning())
        return;
    WaitForWorker();
    m_items.clear();
    LoadSettings();
}

void CServiceManager::ReportMessage(const std::string& text, long seriesId, long groupId, bool isError, int code,
                                    unsigned flags)
{
    if (!isError)
        flags |= kInfoFlag;
    const int type = isError ? foundation::kMessageError : foundation::kMessageInfo;
    if (seriesId != 0) {
        foundation::App().AddSeriesMessage(seriesId, text, type, static_cast<int>(flags));
    } else {
        foundation::App().AddMessage(groupId != 0 ? static_cast<int>(groupId) : kServiceSource, text, type,
                                     static_cast<int>(flags));
        if (isError)
            ShowServiceError(text, code, true);
    }
    m_messagePosted = true;
}

bool CServiceManager::WriteSchemaSection()
{
    const fs::path schema = fs::path(foundation::App().GetWorkDirectory()) / "schema.ini";
    const auto hold = import::HoldSchemaFile();
    std::error_code error;
    if (fs::exists(schema, error)) {
        std::ifstream in(schema, std::ios::binary);
        if (!in)
            return false;
        std::string line;
        while (database::ReadTextLine(in, line)) {
            if (line == kSchemaLines[0])
                return true;
        }
    }
    std::ofstream out(schema, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    if (fs::file_size(schema, error) > 0)
        out << '\n';
    for (const char* line : kSchemaLines)
        out << line << '\n';
    return static_cast<bool>(out);
}

bool CServiceManager::DownloadDefinitionFile()
{
    std::string message;
    const int code = DownloadFile(kDefinitionFile, m_downloadFolder + kDefinitionFile, message);
    if (code != 0) {
        bool flag = false;
        m_lastError = FormatServiceError(code, message, kKindDownload, flag);
        return false;
    }
    return true;
}

std::string CServiceManager::DataFolderPath(const std::string& path) const
{
    return m_downloadFolder + path;
}

bool CServiceManager::CopySignedLibrary(std::istream& in, std::ostream& out, const std::string& header)
{
    std::string countLine;
    if (!database::ReadTextLine(in, countLine))
        return false;
    long long count = 0;
    try {
        size_t used = 0;
        count = std::stoll(countLine, &used);
        if (used != countLine.size())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    if (count <= 0 || count > kMaxServiceLibrary)
        return false;
    std::string bytes(static_cast<size_t>(count), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    if (in.gcount() != static_cast<std::streamsize>(count))
        return false;
    // The bytes end without a line break of their own; the signature follows on the next line.
    std::string line;
    if (!database::ReadTextLine(in, line))
        return false;
    if (line.empty() && !database::ReadTextLine(in, line))
        return false;
    if (line.rfind(kLibrarySignature, 0) != 0)
        return false;
    const std::string signature = line.substr(std::string(kLibrarySignature).size());
    const std::string name = header.substr(std::string(kLibraryLine).size());
    if (!files::VerifyServiceSignature(m_host.PublisherKey(), name + "\n" + bytes, signature))
        return false;
    out << countLine << "\r\n";
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_verifiedLibraries.push_back(files::Sha256Hex(bytes));
    return true;
}

bool CServiceManager::DownloadServiceFile(const std::string& path)
{
    bool ok = true;
    std::string error;
    if (m_versionTag.empty()) {
        error = "Internal Error. Version tag not available from def file.";
        ok = false;
    }
    const fs::path folder(m_downloadFolder);
    if (ok && (!IsSafeServicePath(path) || passesThroughLink(folder, path) || passesThroughLink(folder, path + "_DL") ||
               passesThroughLink(folder, path + kCheckedSuffix))) {
        error = "The update file could not be copied.";
        ok = false;
    }
    if (ok) {
        std::error_code ignored;
        fs::create_directories((folder / path).parent_path(), ignored);
        if (passesThroughLink(folder, path)) {
            error = "The update file could not be copied.";
            ok = false;
        }
    }
    if (ok) {
        std::string message;
        const int code = DownloadFile(path, DataFolderPath(path) + "_DL", message);
        if (code != 0) {
            bool flag = false;
            error = FormatServiceError(code, message, kKindDownload, flag);
            ok = false;
        }
    }
    if (ok) {
        // The checked copy is written beside the target and takes its place only once every
        // library in it has passed its signature check and the version line was found: a file
        // that fails keeps the target as the last good update left it.
        const std::string checked = DataFolderPath(path) + kCheckedSuffix;
        std::ifstream in(DataFolderPath(path) + "_DL", std::ios::binary);
        std::ofstream out;
        if (!in) {
            error = "The update file could not be processed.";
            ok = false;
        } else {
            out.open(checked, std::ios::binary | std::ios::trunc);
            if (!out) {
                error = "The update file could not be copied.";
                ok = false;
            }
        }
        bool tagFound = false;
        std::string line;
        while (ok && database::ReadTextLine(in, line)) {
            if (line == m_versionTag) {
                tagFound = true;
                break;
            }
            out << line << '\n';
            if (line.size() > std::string(kLibraryLine).size() && line.rfind(kLibraryLine, 0) == 0) {
                if (!CopySignedLibrary(in, out, line)) {
                    error = "Internal Error. DLL processing failed.";
                    ok = false;
                    break;
                }
                if (!database::ReadTextLine(in, line) || line != kLibraryEnd) {
                    error = "Internal Error. DLL processing failed.";
                    ok = false;
                    break;
                }
                out << line << '\n';
            }
        }
        out.flush();
        if (ok && !out) {
            error = "The update file could not be copied.";
            ok = false;
        }
        out.close();
        if (ok && !tagFound) {
            error = "The update file was not up-to-date. This typically occurs while the service is being updated. "
                    "Please try again in a few minutes.";
            ok = false;
        }
        std::error_code renameError;
        if (ok) {
            fs::rename(checked, DataFolderPath(path), renameError);
            if (renameError) {
                error = "The update file could not be copied.";
                ok = false;
            }
        }
        if (!ok) {
            std::error_code ignored;
            fs::remove(checked, ignored);
        }
    }
    if (!ok)
        m_lastError = path + ": " + error;
    return ok;
}

bool CServiceManager::StartUpdate()
{
    m_lastError.clear();
    m_messagePosted = false;
    if (IsUpdateRunning() || !m_account.registered)
        return false;
    WaitForWorker();
    m_stopRequested = false;
    m_verifiedLibraries.clear();
    const database::PortfolioHold portfolio(m_host, kCheckTag);
    if (!portfolio)
        return false;
    bool started = false;
    bool failed = false;
    m_quiet = false;
    m_serviceGroup = portfolio->GetServiceGroupId(1, false);
    if (m_serviceGroup == 0) {
        m_quiet = true;
        m_serviceGroup = portfolio->GetServiceGroupId(1, true);
        if (m_serviceGroup == 0) {
            m_lastError = "Internal Error. The Solution Service group could not be created.";
            failed = true;
        }
    } else if (!portfolio->GroupHasSeries(m_serviceGroup)) {
        m_quiet = true;
    }
    if (!failed)
        m_host.SelectServiceGroup(m_serviceGroup);
    std::error_code error;
    if (!failed && !fs::is_directory(m_downloadFolder, error) && !fs::create_directories(m_downloadFolder, error)) {
        m_lastError = "Internal Error. Directory could not be created.";
        failed = true;
    }
    if (!failed && !WriteSchemaSection()) {
        m_lastError = "Internal Error. Schema.ini could not be updated.";
        failed = true;
    }
    if (!failed) {
        auto& app = foundation::App();
        bool checked = false;
        {
            foundation::TaskScope task(app.AddTask(0, kTaskChecking, kServiceName, 3));
            checked = DownloadDefinitionFile();
            app.AdvanceTaskProgress(task, 1);
            checked = checked && ReadDefinitionFile();
            app.AdvanceTaskProgress(task, 1);
            checked = checked && BuildItems(*portfolio.get());
            app.AdvanceTaskProgress(task, 1);
            if (!checked)
                task.Fail();
        }
        if (!checked) {
            failed = true;
        } else if (m_items.GetTotalStepCount() == 0) {
            ReportMessage("The Solution Service is currently up-to-date.", 0, m_serviceGroup, false);
        } else if (m_account.password.empty()) {
            // The program lost the password (no keyring at this start): asking the server with
            // none would only have it answer that this machine is not registered.
            ReportMessage(kPasswordUnavailable, 0, 0, true);
        } else {
            std::string message;
            const int code = VerifyUser(m_account.email, m_account.password, m_host.MachineValue('s'),
                                        m_host.MachineValue('p'), m_host.MachineValue('e'), message);
            if (code != 0) {
                bool unregistered = true;
                const std::string text = FormatServiceError(code, message, kKindVerification, unregistered);
                if (unregistered) {
                    m_account.registered = false;
                    m_account.Save(m_host);
                }
                ReportMessage(text, 0, 0, true, code);
            } else {
                if (!message.empty())
                    ReportMessage(message, 0, 0, false);
                try {
                    m_running = true;
                    m_worker = std::thread([this] {
                        RunUpdate();
                        m_running = false;
                    });
                    started = true;
                } catch (const std::system_error&) {
                    m_running = false;
                    ReportMessage("The Solution Service update could not be started.", 0, 0, true);
                }
            }
        }
    }
    if (failed) {
        ReportMessage(m_lastError, 0, 0, true);
        m_lastError.clear();
    }
    if (!m_account.registered && m_host.IsMainThread())
        m_host.RunSignupWizard(*this);
    if (!started)
        m_items.clear();
    return started;
}

bool CServiceManager::ShouldStop() const
{
    return m_stopRequested.load() || (m_updateTask != 0 && foundation::App().ShouldTaskStop(m_updateTask, true));
}

void CServiceManager::RunUpdate()
{
    auto& app = foundation::App();
    const foundation::DataManagerSuspension suspension;
    database::PortfolioHold portfolio(m_host, kUpdateTag);
    m_portfolio = portfolio.get();
    m_functions = m_host.AcquireFunctions(kUpdateTag);
    if (m_portfolio && m_functions) {
        foundation::TaskScope update(app.AddTask(0, kTaskUpdating, kServiceName, m_items.GetTotalStepCount()));
        m_updateTask = update;
        for (auto& item : m_items) {
            if (ShouldStop())
                break;
            DownloadFilesForItem(*item, m_updateTask);
        }
        for (auto& item : m_items) {
            if (ShouldStop())
                break;
            ProcessServiceItem(*item, m_updateTask);
        }
        foundation::Guarded([&] { m_portfolio->UpdateAllGroupDateRanges(false); });
        const bool stopped = ShouldStop();
        if (stopped)
            ReportMessage(kCancelled, 0, 0, false);
        update.Complete(m_messagePosted);
        if (!m_messagePosted)
            ReportMessage("The update completed successfully.", 0, m_serviceGroup, false);
        m_updateTask = 0;
        m_items.clear();
    }
    if (m_membershipChanged) {
        app.NotifySeriesChanged({.groupId = m_serviceGroup, .flags = kChangeMembership});
        m_membershipChanged = false;
    }
    if (m_previousChanged && m_portfolio) {
        const long previous = m_portfolio->GetServiceGroupId(2, false);
        if (previous != 0)
            app.NotifySeriesChanged({.groupId = previous, .flags = kChangeMembership});
        m_previousChanged = false;
    }
    if (m_functions)
        m_host.ReleaseFunctions(kUpdateTag, m_functions);
    portfolio.Release();
    m_functions = nullptr;
    m_portfolio = nullptr;
}

bool CServiceManager::CancelUpdate(foundation::TaskHandle parentTask)
{
    auto& app = foundation::App();
    bool result = true;
    foundation::TaskScope task(parentTask != 0 ? app.AddTask(parentTask, kTaskShuttingDown, kServiceName, 1) : 0);
    if (IsUpdateRunning()) {
        m_stopRequested = true;
        for (int wait = 0; wait < 2100 && IsUpdateRunning(); wait += 100) {
            m_host.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        // A worker that is still running keeps its items; it frees them itself at its end.
        result = !IsUpdateRunning();
    }
    if (!IsUpdateRunning()) {
        WaitForWorker();
        m_items.clear();
    }
    if (task != 0) {
        app.AdvanceTaskProgress(task, 1);
        task.Complete(false);
    }
    return result;
}

bool CServiceManager::DownloadItemFile(CServiceItem& item, const CServiceFile& file, const std::string& suffix,
                                       long groupId, foundation::TaskHandle task)
{
    auto& app = foundation::App();
    foundation::TaskScope sub(
        groupId != 0 && item.seriesId == 0
            ? app.AddGroupTask(task, kTaskDownloading, groupId, 1, item.GetDisplayName() + suffix)
            : app.AddSeriesTask(task, kTaskDownloading, item.seriesId, 1, item.GetDisplayName() + suffix));
    const bool ok = DownloadServiceFile(file.path);
    app.AdvanceTaskProgress(sub, 1);
    if (!ok)
        sub.Fail();
    return ok;
}

bool CServiceManager::DownloadFilesForItem(CServiceItem& item, foundation::TaskHandle task)
{
    bool ok = true;
    if (item.needData) {
        if (item.dataFile) {
            item.dataOk = DownloadItemFile(item, *item.dataFile, " Data", 0, task);
            ok = item.dataOk;
        } else {
            m_lastError = "Internal Error. File pointer missing.";
            ok = false;
        }
    }
    if (ShouldStop())
        ok = false;
    else if (ok && item.solutionFile) {
        item.solutionOk = DownloadItemFile(item, *item.solutionFile, " Solution", 0, task);
        ok = item.solutionOk;
    }
    if (ShouldStop())
        ok = false;
    else if (ok && item.notesFile) {
        item.notesOk = DownloadItemFile(item, *item.notesFile, " Notes", item.groupId, task);
        ok = item.notesOk;
    }
    if (ok && !ShouldStop())
        return true;
    // A download that a stop broke off is part of the cancel, not an error of its own.
    const bool cancelled = ShouldStop();
    if (m_lastError.empty())
        m_lastError = cancelled ? kCancelled : "Internal Error. DownloadFilesForItem() - Unknown cause.";
    if (!cancelled)
        ReportMessage(item.GetDisplayName() + ": " + m_lastError, item.seriesId, item.groupId, true);
    m_lastError.clear();
    return false;
}
