#pragma once

#include <QDate>

#include <optional>
#include <string>

class CUDBDatabase;
class ReminderHost;

namespace reminders {

// The owner tag of the databases the start-of-day run holds.
inline constexpr const char* kStartOfDayTag = "MF:HUDR";
inline constexpr const char* kSystemFunctionFile = "BWVQSeed.vqf";
inline constexpr const char* kFunctionSeedDateKey = "Function Seed File Date";
inline constexpr const char* kRemindSignupKey = "Remind Service Signup";
inline constexpr const char* kRemindUpdateKey = "Remind Service Update";
inline constexpr const char* kMessagesUncheckedKey = "Messages Last Unchecked";
inline constexpr const char* kMessagesCheckedKey = "Messages Last Checked";
// Unchecked messages from which the user is told that messages wait.
inline constexpr long kUncheckedReminderCount = 100;
// Checked messages above which their removal is offered.
inline constexpr long kCheckedReminderLimit = 100;

// An update of the system functions is due when the file exists and no date is stored, or the
// file is more than a day newer than the stored date (seconds as decimal text).
bool IsSystemFunctionUpdateDue(bool fileExists, const std::string& storedDate, long long fileTimeSeconds);

// How overdue the solution service's update is.
enum class ServiceUpdate { NotDue, Due, SeveralDays };
// Weekends do not count: a Friday's data are not late on Saturday or Sunday.
ServiceUpdate ServiceUpdateDue(const QDate& lastDataDate, const QDate& today);

// The reminder text to show for the stored setting, or nothing: "False" never again; after a
// first reminder only with a preface.
std::optional<std::string> ReminderText(const std::string& setting, const std::string& preface,
                                        const std::string& text);

// The frame's start-of-day chain and reminders.
class StartOfDayTasks {
public:
    explicit StartOfDayTasks(ReminderHost& host) : m_host(host) {}

    // Offers the system functions, refreshes the exchanges' zones, reminds of the solution
    // service, lets the portfolio recommend compacting and reminds of unhandled messages; at most
    // one of the three questions per run. A quiet run (a change of work directory that no user
    // watches, such as a client's) asks nothing: it skips the function offer and the reminders.
    void RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet = false);
    // Each answers whether it showed its question (the messages reminder always answers false).
    bool CheckSystemFunctionUpdate();
    bool RemindSolutionService();
    bool RemindUncheckedMessages();
    // "Start Working" on the welcome screen.
    void OpenWorkDirectoryFromWelcome();

private:
    ReminderHost& m_host;
    CUDBDatabase* m_portfolio = nullptr; // held by the run
};

} // namespace reminders
