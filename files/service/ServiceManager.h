#pragma once

#include "files/service/ServiceAccount.h"
#include "files/service/ServiceFile.h"
#include "files/service/ServiceItem.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CMDBDatabase;
class CUDBDatabase;

namespace files {
class ServiceHost;
}
namespace platform {
struct HttpResponse;
}

// The online solution service: registration requests, and the update that downloads the service
// definition file, plans what each data series needs and, on a worker thread, downloads and
// applies price data, quantisets and notes to the portfolio. One update runs at a time.
class CServiceManager {
public:
    // Request kinds, which word the error texts.
    enum RequestKind : int {
        kKindDownload = 0,
        kKindEmail = 1,
        kKindRegistration = 2,
        kKindReregistration = 3,
        kKindUpdate = 4,
        kKindVerification = 5,
    };
    // Return codes of the requests.
    static constexpr int kCodeNoServer = 1;
    static constexpr int kCodeBadReply = 2;
    static constexpr int kCodeFileWrite = 15;

    static constexpr const char* kDefinitionFile = "ss.def";
    static constexpr const char* kDataFileName = "_Import_Service_Data.asc";
    static constexpr const char* kLibraryPassage = "_Import_KLVDLL.tmp";
    static constexpr const char* kSourceOverrideKey = "Service Source Override";
    static constexpr const char* kHideIntroKey = "Hide Intro Service";
    // An update that has no password to verify the account with: the registration stays.
    static constexpr const char* kPasswordUnavailable =
        "The Solution Service password is not available: the desktop keyring could not be read.\n\n"
        "Please make sure the keyring is available and unlocked, then try again. The registration is kept.";
    // What the registration wizard says after it could not store the password.
    static constexpr const char* kPasswordNotStored =
        "Your Solution Service password could not be stored in the desktop keyring, so Orvanta keeps it only "
        "until it closes.\n\nPlease make sure the keyring is available and unlocked. Should the password be "
        "missing at a later start, press \"Remind Me\" on the first page of the registration to have it sent "
        "to you by e-mail, and enter it there.";
    // Names of the "Service Dates" types.
    static constexpr short kDateData = 1;
    static constexpr short kDateSolution = 2;
    static constexpr short kDateNotes = 3;
    // Bit of a data series' "[Flags]": it belongs to the service; and the service's data source.
    static constexpr std::int32_t kServiceSeriesFlag = 0x10000000;
    static constexpr long kServiceDataSourceId = 1;
    // The update's task kinds.
    static constexpr int kTaskChecking = 28;
    static constexpr int kTaskUpdating = 29;
    static constexpr int kTaskShuttingDown = 30;
    static constexpr int kTaskDownloading = 9;
    static constexpr int kTaskApplying = 3;
    static constexpr int kTaskImporting = 12;

    explicit CServiceManager(files::ServiceHost& host);
    // Stops and joins a running worker before anything is freed.
    ~CServiceManager();
    CServiceManager(const CServiceManager&) = delete;
    CServiceManager& operator=(const CServiceManager&) = delete;

    // ---- the update ----
    void LoadSettings();
    bool StartUpdate();
    bool CancelUpdate(foundation::TaskHandle parentTask);
    bool IsUpdateRunning() const;
    void ClearItems();
    // Waits until a worker has ended (tests, and the destructor after its stop request).
    void WaitForWorker();

    // ---- account and requests ----
    CServiceAccount& Account() { return m_account; }
    files::ServiceHost& Host() { return m_host; }
    int RequestPasswordEmail(const std::string& email, std::string& message);
    int RegisterExistingUser(const std::string& email, const std::string& password, const std::string& sn,
                             const std::string& pl, const std::string& ed, std::string& prefix, std::string& firstName,
                             std::string& lastName, std::string& phone, std::string& notifyText, std::string& message);
    int RegisterNewUser(const std::string& prefix, const std::string& firstName, const std::string& lastName,
                        const std::string& email, const std::string& phone, const std::string& notifyText,
                        const std::string& sn, const std::string& pl, const std::string& ed, std::string& password,
                        std::string& message);
    int UpdateRegisteredUser(const std::string& oldEmail, const std::string& password, const std::string& sn,
                             const std::string& prefix, const std::string& firstName, const std::string& lastName,
                             const std::string& newEmail, const std::string& phone, const std::string& notifyText,
                             std::string& message);
    int VerifyUser(const std::string& email, const std::string& password, const std::string& sn, const std::string& pl,
                   const std::string& ed, std::string& message);
    int DownloadFile(const std::string& name, const std::string& localPath, std::string& message);
    static std::string EscapeQueryValue(const std::string& text);
    static std::string FormatServiceError(int code, const std::string& message, int kind, bool& unregistered);
    // Shows the error; true when the server no longer knows this machine.
    bool ReportServiceError(int code, const std::string& message, int kind);
    void ShowServiceError(const std::string& text, int code, bool overFrame = false);

    // ---- definition file and plan ----
    bool ReadDefinitionFile();
    static foundation::DateTime ParseServiceDate(const std::string& text);
    bool BuildItems(CUDBDatabase& database);
    static foundation::DateTime GetServiceDate(CUDBDatabase* database, long seriesId, long groupId, short type);
    // Whether a path of the definition file stays below the download folder.
    static bool IsSafeServicePath(const std::string& path);

    // ---- steps, open for tests ----
    bool DownloadDefinitionFile();
    bool DownloadServiceFile(const std::string& path);
    bool WriteSchemaSection();
    void ReportMessage(const std::string& text, long seriesId, long groupId, bool isError, int code = 0,
                       unsigned flags = 0);

    const CServiceFilePtrList& Files() const { return m_files; }
    const CServiceItemPtrList& Items() const { return m_items; }
    const std::string& VersionTag() const { return m_versionTag; }
    long ServiceGroupId() const { return m_serviceGroup; }
    const std::string& LastError() const { return m_lastError; }
    const std::string& DownloadFolder() const { return m_downloadFolder; }

private:
    // The reply of one request; 0, 1 or 2.
    int OpenRequest(const std::string& url, platform::HttpResponse& reply, bool download);
    int AccountRequest(const std::string& url, const std::vector<std::string>& fields, std::vector<std::string>& values,
                       std::string& message);
    void RunUpdate();
    bool ShouldStop() const;
    bool DownloadFilesForItem(CServiceItem& item, foundation::TaskHandle task);
    bool DownloadItemFile(CServiceItem& item, const CServiceFile& file, const std::string& suffix, long groupId,
                          foundation::TaskHandle task);
    bool ProcessServiceItem(CServiceItem& item, foundation::TaskHandle task);
    bool ImportServiceData(CServiceItem& item, foundation::TaskHandle task);
    bool AddToServiceGroup(CServiceItem& item, foundation::TaskHandle task);
    bool RemoveFromService(CServiceItem& item, foundation::TaskHandle task);
    bool ApplySolution(CServiceItem& item, foundation::TaskHandle task);
    bool ApplyNotes(CServiceItem& item, foundation::TaskHandle task);
    bool StoreNote(long seriesId, long groupId, const foundation::DateTime& date, const std::string& text);
    void SetServiceDate(long seriesId, long groupId, short type, const foundation::DateTime& date);
    bool SetSeriesServiceFlag(long seriesId, bool member);
    // Copies one embedded library from the raw download into the target, when its signature holds.
    bool CopySignedLibrary(std::istream& in, std::ostream& out, const std::string& header);
    std::string DataFolderPath(const std::string& path) const;

    files::ServiceHost& m_host;
    std::string m_baseUrl;
    CServiceAccount m_account;
    CServiceFilePtrList m_files;
    CServiceItemPtrList m_items;
    CUDBDatabase* m_portfolio = nullptr; // the worker's, under "SS:PU"
    CMDBDatabase* m_functions = nullptr;
    std::string m_downloadFolder;
    long m_serviceGroup = 0;
    std::string m_versionTag;
    std::string m_lastError;
    bool m_messagePosted = false;
    bool m_quiet = false;
    bool m_membershipChanged = false;
    bool m_previousChanged = false;
    // Digests of the libraries whose signature verified in this update; the quantiset import
    // accepts exactly these.
    std::vector<std::string> m_verifiedLibraries;

    // The worker: running from its start until it has finished its last act; the stop request
    // is what Stop sets and the worker polls between steps and during downloads.
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    foundation::TaskHandle m_updateTask = 0;
};
