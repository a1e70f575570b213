/*
 * Runs the checks and reminders due when a work directory has been opened, and opens that
 * directory from the welcome screen. OpenWorkDirectoryFromWelcome leads into RunStartOfDayTasks,
 * which offers new system functions first and then works on the portfolio database. The free
 * functions hold the date and text decisions, while the class methods talk to the user and the
 * databases through m_host. A flag passed from step to step keeps a later reminder from following
 * an earlier one in the same run. m_portfolio is set only while RunStartOfDayTasks holds the
 * database, so the two reminder methods that use it depend on being called from there.
 */
#include "app/workspace/StartOfDayTasks.h"

#include "app/workspace/ReminderHost.h"
#include "database/pool/PortfolioHold.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "foundation/time/DateTime.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>

#include <charconv>

namespace reminders {
namespace {

// Days of the year counted back to the last trading day at a weekend.
constexpr int kSundayBack = 2;
// Both weekend days lead back to Friday: a Sunday that is day 102 and a Saturday that is day 101
// both give 100.
constexpr int kSaturdayBack = 1;
// Days past the last data after which the update is due, and after which it is "several days".
constexpr int kDueAfterDays = 1;
constexpr int kSeveralDays = 5;
// The welcome menu, shown again after a new work directory was chosen.
constexpr int kWelcomeMenuPage = 1005;

// A reminder setting has three states: empty before the first showing, "True" after one, and
// "False" once the user wants no more. The comparison is exact.
constexpr const char* kFalse = "False";
constexpr const char* kTrue = "True";

using dialogs::WaitCursor;

} // namespace

// Decides whether to offer the import, from the file's time and the stored date, both in seconds
// since the epoch. With no stored date, an existing file is due at once.
bool IsSystemFunctionUpdateDue(bool fileExists, const std::string& storedDate, long long fileTimeSeconds)
{
    if (!fileExists)
        return false;
    if (storedDate.empty())
        return true;
    long long stored = 0;
    const auto [end, error] = std::from_chars(storedDate.data(), storedDate.data() + storedDate.size(), stored);
    if (error != std::errc() || end != storedDate.data() + storedDate.size())
        return true; // an unreadable date is no date
    // A file exactly one day newer than the stored date is not yet due; one second more makes it
    // due.
    return fileTimeSeconds > stored + foundation::kDaySeconds;
}

// Compares days of the year, with today moved back to Friday at a weekend, so that Friday's data
// are not called late on days without trading.
ServiceUpdate ServiceUpdateDue(const QDate& lastDataDate, const QDate& today)
{
    int reference = today.dayOfYear();
    if (today.dayOfWeek() == Qt::Sunday)
        reference -= kSundayBack;
    else if (today.dayOfWeek() == Qt::Saturday)
        reference -= kSaturdayBack;
    // Without this, data from day 365 in December would seem later than day 2 in January and no
    // update would be due.
    if (lastDataDate.year() < today.year())
        reference += foundation::kDaysPerYear;
    const int lastDay = lastDataDate.dayOfYear();
    // With a reference of 100, last data from day 99 are not due, days 98 to 95 are due, and day
    // 94 or earlier counts as several days.
    if (lastDay + kDueAfterDays >= reference)
        return ServiceUpdate::NotDue;
    return lastDay + kSeveralDays < reference ? ServiceUpdate::SeveralDays : ServiceUpdate::Due;
}

// Chooses the wording from the stored setting. The first showing uses the text alone; later ones
// need a preface as their reason and stay silent without it. An update that is merely due
// therefore prompts once, and after that only when several days have passed.
std::optional<std::string> ReminderText(const std::string& setting, const std::string& preface, const std::string& text)
{
    if (setting == kFalse)
        return std::nullopt;
    if (setting.empty())
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
    if (preface.empty())
        return std::nullopt;
    return preface + text;
}

void StartOfDayTasks::RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet)
{
    // Starting as shown makes a quiet run pass over every reminder, while the time zone and size
    // steps still run.
    bool shown = quiet;
    if (!skipFunctionUpdate && !quiet)
        shown = CheckSystemFunctionUpdate();
    // The hold is taken after the function question, so the portfolio is not held while that box
    // waits for the user. If it cannot be had, the remaining steps are skipped.
    const database::PortfolioHold portfolio(m_host, kStartOfDayTag);
    if (!portfolio)
        return;
    m_portfolio = portfolio.get();
    m_host.UpdateExchangeTimeZones(m_portfolio);
    if (!shown)
        shown = RemindSolutionService();
    // This call does not depend on whether a reminder was shown, and its outcome does not hold
    // back the message reminder.
    m_host.CheckSizeAndRemindCompact(m_portfolio);
    if (!shown)
        RemindUncheckedMessages();
    // The pointer is cleared before the hold ends on return, so no stale database stays in the
    // member.
    m_portfolio = nullptr;
}

// Returns true once the question has been put, whatever the answer and even if the import fails,
// which silences the later reminders of this run. Each path after a successful acquire must reach
// the release at the end.
bool StartOfDayTasks::CheckSystemFunctionUpdate()
{
    if (!m_host.IsInterfaceReady() || m_host.IsHiddenInTray())
        return false;
    if (!m_host.AcquireFunctionDatabase())
        return false;
    bool asked = false;
    const std::string stored = m_host.GetFunctionSetting(kFunctionSeedDateKey, "");
    const std::string path = m_host.InstallDirectory() + kSystemFunctionFile;
    const QFileInfo file(QString::fromStdString(path));
    const long long fileTime = file.exists() ? file.lastModified().toSecsSinceEpoch() : 0;
    if (IsSystemFunctionUpdateDue(file.isFile(), stored, fileTime)) {
        const bool wasRunning = !m_host.IsProcessingStopped();
        // Processing must be stopped before the question is asked. If it is running and cannot be
        // stopped, nothing is asked and the check returns false.
        if (!wasRunning || m_host.StopProcessing()) {
            asked = true;
            if (m_host.AskYesNo("Update System Functions?",
                                "The Orvanta system function file has been updated. This file\ncontains updates to "
                                "the functions provided with Orvanta.\n\nWould you like to import the updated "
                                "system functions at this time?",
                                ReminderHost::BoxIcon::Question)) {
                std::string error;
                bool imported = false;
                {
                    WaitCursor wait;
                    imported = m_host.ImportSystemFunctions(path, error);
                }
                if (imported) {
                    m_host.Information("Update Complete", "The system functions have been updated.");
                } else {
                    std::string text = "Internal Error. The system functions could not be updated.";
                    if (!error.empty())
                        text += "\n\n" + error;
                    m_host.Warning("Internal Error", text);
                }
            }
            // Processing that was already stopped on entry is left stopped; otherwise it restarts
            // after a refusal or a failed import as well.
            if (wasRunning)
                m_host.RestartProcessing();
        }
    }
    m_host.ReleaseFunctionDatabase();
    return asked;
}

// Asks users with an account to update and others to register. Returns true only when the dialog
// was run. Needs m_portfolio to be set.
bool StartOfDayTasks::RemindSolutionService()
{
    if (!m_host.IsInterfaceReady())
        return false;
    std::string key;
    std::string caption;
    std::string text;
    std::string preface;
    if (m_host.HasServiceAccount()) {
        const std::optional<QDate> last = m_host.ActiveSolutionsLastDate(m_portfolio);
        // Without a solutions group or a valid date there is nothing to measure lateness by, so no
        // reminder appears.
        if (!last || !last->isValid())
            return false;
        const ServiceUpdate due = ServiceUpdateDue(*last, m_host.Today());
        if (due == ServiceUpdate::NotDue)
            return false;
        key = kRemindUpdateKey;
        caption = "Update the Solution Service Reminder";
        text = "The Orvanta Solution Service is most useful when you update it after each trading day."
               "  This allows you to see the trading signals when they change and read the updated commentary."
               "\n\nWould you like to update the Solution Service now?";
        if (due == ServiceUpdate::SeveralDays)
            preface = "It appears to have been several days since you last updated the Solution Service.\n\n";
    } else {
        key = kRemindSignupKey;
        caption = "Register for the Solution Service Reminder";
        text = "The Orvanta Solution Service is a great way to learn more about Orvanta."
               "  It provides you with updated signals and commentary after each trading day."
               "\n\nWould you like to register for this free service now?";
        // The sign-up case always has a preface, so it comes back on later runs until the user
        // declines further reminders.
        preface = "You have yet to register for the Solution Service.\n\n";
    }
    const std::optional<std::string> shown =
        ReminderText(m_host.GetPortfolioSetting(m_portfolio, key, ""), preface, text);
    if (!shown)
        return false;
    const ReminderHost::ReminderAnswer answer = m_host.RunServiceReminder(caption, *shown);
    // Stored after a No as well, so the next run no longer takes this for a first showing. Update
    // and sign-up use separate keys, so silencing one leaves the other active.
    m_host.SetPortfolioSetting(m_portfolio, key, answer.neverAgain ? kFalse : kTrue);
    if (answer.yes)
        m_host.UpdateSolutionService();
    return true;
}

// Stores the message counts and shows at most one box: a notice about waiting messages, or else an
// offer to remove the handled ones.
bool StartOfDayTasks::RemindUncheckedMessages()
{
    if (!m_host.IsInterfaceReady() || m_host.IsHiddenInTray())
        return false;
    const long unchecked = m_host.CountMessages(m_portfolio, false);
    m_host.SetPortfolioSetting(m_portfolio, kMessagesUncheckedKey, std::to_string(unchecked));
    // Reaching kUncheckedReminderCount is enough for the notice. The early return then leaves the
    // checked count unread and its setting unchanged for this run.
    if (unchecked >= kUncheckedReminderCount) {
        m_host.Information("Messages Waiting",
                           "You currently have " + std::to_string(unchecked) +
                               " messages that require attention.\n\n"
                               "To indicate that you have handled the message displayed in the toolbar,\n"
                               "click on the check icon next to the message.\n\n"
                               "To indicate that you have handled a message in the Messages and Alerts\n"
                               "window, click on the checkbox on the line containing that message.\n\n");
        return false;
    }
    const long checked = m_host.CountMessages(m_portfolio, true);
    m_host.SetPortfolioSetting(m_portfolio, kMessagesCheckedKey, std::to_string(checked));
    // The count must exceed the limit; a count equal to it asks nothing. Because the limit is
    // tested first, the box opens only when needed.
    if (checked > kCheckedReminderLimit &&
        m_host.AskYesNo("Delete Handled Messages?",
                        "You currently have " + std::to_string(checked) +
                            " messages that you have checked, but not removed.\n\n"
                            "After messages are checked, they remain in the Messages and Alerts window\n"
                            "until you remove them. This allows you to retrieve them if needed.\n\n"
                            "Would you like all of your current handled messages to be removed?",
                        ReminderHost::BoxIcon::Information))
        m_host.PostRemoveCheckedMessages();
    return false;
}

// If the directory cannot be opened, the user may choose another and returns to the welcome menu;
// with none chosen, the frame is destroyed and the program ends.
void StartOfDayTasks::OpenWorkDirectoryFromWelcome()
{
    if (!m_host.EnsureWorkDirectoryOpen()) {
        m_host.HideAllPanes();
        if (m_host.ChooseWorkDirectory()) {
            m_host.ShowWelcomePage(kWelcomeMenuPage);
        } else {
            m_host.Warning("Initialization Error",
                           "Orvanta was not able to open the current Work directory.\n\nIt is now going to close.");
            m_host.DestroyFrame();
        }
        return;
    }
    if (m_host.ArePanesPending() && m_host.IsInterfaceReady()) {
        m_host.ShowPortfolioView();
        // The pending mark is cleared before the tasks start, so a further call finds it gone and
        // does not run them twice.
        m_host.ClearPanesPending();
        RunStartOfDayTasks(false);
    }
}

} // namespace reminders
