/*
 * Supplies the headless behaviour of the service roles and the thread-local state that goes with
 * them. App() hands out the installed services, or one shared headless object while none are
 * installed. The reporters build a text, pass it to AddMessage and return it; the message list is
 * guarded by a mutex. Depth counters kept per thread record which global locks a thread holds and
 * whether it works for a client. The scope objects change and restore the client counters, so they
 * must end on the thread that made them.
 */
#include "foundation/AppServices.h"
#include "foundation/GlobalLockState.h"

#include "platform/ProcessPaths.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace foundation {

namespace {

// Built on first use; the language guarantees a single construction even if several threads get
// here at once.
AppServices& headless()
{
    static AppServices services;
    return services;
}

std::atomic<AppServices*> g_installed{nullptr};

constexpr int kGlobalLockCount = 21;

std::array<std::recursive_mutex, kGlobalLockCount>& globalLocks()
{
    static std::array<std::recursive_mutex, kGlobalLockCount> locks;
    return locks;
}

// How often the current thread holds each numbered lock.
thread_local std::array<int, kGlobalLockCount> t_lockDepth{};

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

AppServices& App()
{
    // Acquire pairs with the exchange in InstallAppServices(), so a thread that sees the new
    // pointer also sees everything written to the object before it was installed.
    AppServices* s = g_installed.load(std::memory_order_acquire);
    return s ? *s : headless();
}

AppServices* InstallAppServices(AppServices* services)
{
    return g_installed.exchange(services, std::memory_order_acq_rel);
}

bool HoldsAnyGlobalLock()
{
    for (const int depth : t_lockDepth)
        if (depth > 0)
            return true;
    return false;
}

namespace {
thread_local bool t_servesInputOnly = false;
// Calls nest: a client's call may wait in a loop that answers the next one.
thread_local int t_clientCallDepth = 0;
thread_local int t_clientCauseDepth = 0;
} // namespace

bool AnswersClientCall()
{
    return t_clientCallDepth > 0;
}

ClientCallScope::ClientCallScope()
{
    ++t_clientCallDepth;
}

ClientCallScope::~ClientCallScope()
{
    --t_clientCallDepth;
}

ClientCauseScope::ClientCauseScope()
{
    ++t_clientCauseDepth;
}

ClientCauseScope::~ClientCauseScope()
{
    --t_clientCauseDepth;
}

// Wider than AnswersClientCall(): also true within a ClientCauseScope when no call is being
// answered.
bool ClientCaused()
{
    return t_clientCallDepth > 0 || t_clientCauseDepth > 0;
}

// Sets the thread's client counters aside, so that work in this scope doesn't count as a client's
// even if it runs inside a client's call. With a call depth of 2, AnswersClientCall() turns false
// here and the destructor puts the 2 back.
UserRequestScope::UserRequestScope() : m_outerCalls(t_clientCallDepth), m_outerCauses(t_clientCauseDepth)
{
    t_clientCallDepth = 0;
    t_clientCauseDepth = 0;
}

UserRequestScope::~UserRequestScope()
{
    t_clientCallDepth = m_outerCalls;
    t_clientCauseDepth = m_outerCauses;
}

bool ServesInputOnly()
{
    return t_servesInputOnly;
}

// The flag is per thread and doesn't nest, so code that sets it for a while has to put the earlier
// value back itself.
void SetServesInputOnly(bool serving)
{
    t_servesInputOnly = serving;
}

// Wall-clock time cut to whole milliseconds. It can jump when the system clock is set, so a
// difference of two calls isn't strictly elapsed time.
double GetCurrentTimeSeconds()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms) / 1000.0;
}

std::string MessageService::ReportException(const std::exception* e, bool post)
{
    std::string text = "General Exception: ";
    if (!e) {
        text += "No information available.";
    } else {
        const char* what = nullptr;
        // An overridden what() may throw; the pointer then stays null and the fallback text is
        // used.
        try {
            what = e->what();
        } catch (...) {
        }
        text += what && *what ? std::string(what) : std::string("Error message could not be retrieved.");
    }
    if (post)
        AddMessage(kSourceException, text, kMessageError);
    return text;
}

std::string MessageService::ReportFileException(const std::string& fileName, const std::string& cause)
{
    std::string text =
        "Processing of " + (fileName.empty() ? std::string("a file") : fileName) + " failed because " + cause;
    AddMessage(kSourceException, text, kMessageError);
    return text;
}

std::string MessageService::SlowProcessingText(const std::string& tag, double elapsedSeconds)
{
    return "Compacting the portfolio files may resolve processing delays (" + tag + ":" +
           std::to_string(static_cast<long long>(elapsedSeconds)) + ").";
}

// startSeconds must be on the scale of GetCurrentTimeSeconds(); 0.0 means no start was taken. An
// empty result tells the caller that nothing was reported.
std::string MessageService::ReportSlowProcessing(double startSeconds, const std::string& tag)
{
    if (startSeconds == 0.0)
        return {};
    const double elapsed = GetCurrentTimeSeconds() - startSeconds;
    if (elapsed < kSlowSeconds)
        return {};
    std::string text = SlowProcessingText(tag, elapsed);
    AddMessage(kSourceCompact, text, kMessageWarning);
    return text;
}

std::string MessageService::ReportPortfolioTooLarge(const std::string& operation, bool compactRecommended)
{
    std::string text = (operation.empty() ? std::string("Operation") : operation) + " cancelled. Portfolio too large." +
                       (compactRecommended ? " Please compact database now."
                                           : " Please remove unused data or split this Work directory.");
    AddMessage(kSourceCompact, text, kMessageWarning);
    return text;
}

void MessageService::AddMessage(int source, const std::string& text, int type, int flags, DateTime)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back({source, text, type, flags, 0, 0});
}

void MessageService::AddSeriesMessage(long long dataId, const std::string& text, int type, int flags, DateTime)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back({0, text, type, flags, dataId, 0});
}

void MessageService::AddFieldMessage(long long fieldId, const std::string& text, int type, int flags, DateTime)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back({0, text, type, flags, 0, fieldId});
}

std::vector<RecordedMessage> MessageService::Messages() const
{
    // The copy is made under the lock, so callers can walk it while other threads add messages.
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void MessageService::ClearMessages()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

std::string FolderService::GetInstallDirectory() const
{
    // The program's data files (the symbol database, the "Seed" folder, sounds) live in the data
    // folder of the installed tree; the build tree has the same layout.
    if (!m_installDirectory.empty())
        return m_installDirectory;
    return withSlash((platform::installationRoot() / "share/orvanta").generic_string());
}

std::string FolderService::GetTopologyDirectory() const
{
    return withSlash((platform::installationRoot() / "lib/orvanta/Topology").generic_string());
}

void FolderService::SetInstallDirectory(const std::string& dir)
{
    // Empty must stay empty, as GetInstallDirectory() takes that to mean no override; withSlash()
    // would turn it into "/".
    m_installDirectory = dir.empty() ? std::string() : withSlash(dir);
}

std::string FolderService::GetDefaultWorkDirectory() const
{
    // A variable that is set but empty counts as unset. With only HOME=/home/user the result is
    // "/home/user/.local/share/orvanta/Work/".
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (data && *data)
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local/share";
    else
        base = std::filesystem::temp_directory_path();
    return withSlash((base / "orvanta/Work").generic_string());
}

std::string FolderService::GetUserFunctionDllDirectory() const
{
    return withSlash((std::filesystem::path(GetWorkDirectory()) / "Functions").generic_string());
}

void FolderService::SetWorkDirectory(const std::string& dir)
{
    m_workDirectory = withSlash(dir);
}

bool AppServices::DeleteFileIfExists(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    if (std::filesystem::remove(path, ec) && !ec)
        return true;
    ReportFileException(path, ec.message() + " (for delete)");
    return false;
}

std::string ConfigurationService::GetSetting(const std::string&, const std::string& defaultValue) const
{
    return defaultValue;
}

bool ConfigurationService::GetDataSourceAccount(long long, std::string&, std::string&) const
{
    return false;
}

std::string ConfigurationService::GetDateTimeFormat(bool withTime, unsigned flags) const
{
    (void)flags;
    return withTime ? "%m/%d/%Y %H:%M" : "%m/%d/%Y";
}

std::string ConfigurationService::FormatDate(const DateTime& date, unsigned flags) const
{
    // Midnight can't be told from a date without a time, so it prints without one; seconds alone
    // don't bring the time in either.
    const bool withTime = date.GetHour() != 0 || date.GetMinute() != 0;
    return date.Format(GetDateTimeFormat(withTime, flags));
}

std::string ConfigurationService::GetMonthName(int month, bool abbreviated) const
{
    static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return {};
    std::string name = kNames[month - 1];
    return abbreviated ? name.substr(0, 3) : name;
}

// This and the three adders below start nothing and return 0, as there is no task manager here.
TaskHandle TaskService::AddTask(TaskHandle, int, const std::string&, int)
{
    return 0;
}
TaskHandle TaskService::AddSeriesTask(TaskHandle, int, long long, int, const std::string&)
{
    return 0;
}
TaskHandle TaskService::AddGroupTask(TaskHandle, int, long long, int, const std::string&)
{
    return 0;
}
TaskHandle TaskService::AddFieldProcessingTask(long long, void*, bool, bool)
{
    return 0;
}

void DataManagerService::BeginUpdate(const std::string& name)
{
    std::lock_guard lock(m_updateMutex);
    m_updateStack.push_back(name);
}

// Updates may end out of order: the latest entry of that name goes, so A, B, A becomes A, B after
// ending A. An unknown name changes nothing.
void DataManagerService::EndUpdate(const std::string& name, bool)
{
    std::lock_guard lock(m_updateMutex);
    for (auto it = m_updateStack.rbegin(); it != m_updateStack.rend(); ++it) {
        if (*it == name) {
            // A reverse iterator's base() is one element further on, so it is advanced first to
            // reach the element itself. The erase invalidates the iterators, hence the break.
            m_updateStack.erase(std::next(it).base());
            break;
        }
    }
}

// Locks must be taken in ascending order, which keeps two threads from waiting on each other.
// Holding #5, a thread may take #8, or #5 again, but #3 is refused with a message, even if it
// already holds #3. Each true result needs one ReleaseGlobalLock().
bool AppServices::AcquireGlobalLock(int lockNumber)
{
    if (lockNumber < 0 || lockNumber >= kGlobalLockCount)
        return false;
    for (int higher = kGlobalLockCount - 1; higher > lockNumber; --higher) {
        if (t_lockDepth[higher] > 0) {
            AddMessage(kSourceException,
                       "Internal error. Global lock #" + std::to_string(lockNumber) + " requested under #" +
                           std::to_string(higher) + ".",
                       kMessageError);
            return false;
        }
    }
    globalLocks()[lockNumber].lock();
    ++t_lockDepth[lockNumber];
    return true;
}

void AppServices::ReleaseGlobalLock(int lockNumber)
{
    // Unlocking a mutex the thread doesn't own is undefined behaviour, so a release without a
    // matching acquire is ignored.
    if (lockNumber < 0 || lockNumber >= kGlobalLockCount || t_lockDepth[lockNumber] == 0)
        return;
    --t_lockDepth[lockNumber];
    globalLocks()[lockNumber].unlock();
}

} // namespace foundation
