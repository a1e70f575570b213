/*
 * Serves the layers below with what the application shell knows, and sorts the messages they send.
 * A message added through AddMessage goes into a bounded plain record, then to the message manager
 * if the portfolio may be written, and last to the listener on the main thread. Alert events take
 * a shorter way and reach their listener on the thread that fired them. Questions about the main
 * window are answered with false while there is no frame.
 */
#include "app/services/ShellServices.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/time/TimeUnits.h"

#include <QObject>

namespace app {

// The progress base gets a function that looks the frame up, since the services may be built
// before the frame; it yields null until then.
ShellServices::ShellServices(COrvantaApp& app, const Parts& parts)
    : ShellServicesBase(parts), FrameProgress([&app]() -> foundation::ProgressService* { return app.Frame(); }),
      m_app(app), m_postContext(std::make_unique<QObject>())
{
}

// Defined here because the unique_ptr needs the full QObject type to delete it, and the header
// only declares that class.
ShellServices::~ShellServices() = default;

void ShellServices::SetMessageListener(std::function<void(const foundation::RecordedMessage&)> listener)
{
    m_listener = std::move(listener);
}

void ShellServices::SetAlertListener(AlertListener listener)
{
    std::lock_guard lock(m_alertMutex);
    m_alertListener = std::move(listener);
}

void ShellServices::FireAlertEvent(long long fieldId, foundation::DateTime date, const std::string& text, bool newest)
{
    // The listener is copied under the lock and called outside it, so it may itself call
    // SetAlertListener without a deadlock. A listener that is being replaced may still receive a
    // call already under way.
    AlertListener listener;
    {
        std::lock_guard lock(m_alertMutex);
        listener = m_alertListener;
    }
    if (listener)
        listener(fieldId, date, text, newest);
}

std::string ShellServices::UpdateStackText() const
{
    std::lock_guard lock(m_updateMutex);
    std::string text;
    // The separator goes before each name but the first: "Import" and "Sort" give "Import, Sort".
    for (const std::string& name : m_updateStack)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

void ShellServices::Record(int source, const std::string& text, int type, int flags)
{
    // Counts up to kRecordLimit: message 1000 is still added, while message 1001 clears the record
    // and becomes the first of the new one, hence the count of 1.
    if (++m_recorded > kRecordLimit) {
        ClearMessages();
        m_recorded = 1;
    }
    // Named by its class so that the call goes to the plain record and not back into the
    // AddMessage override, which would recurse without end.
    foundation::AppServices::AddMessage(source, text, type, flags);
}

// While the portfolio is held for an operation only the main thread may store; a worker gets false
// until the work directory is open.
bool ShellServices::CanStoreMessages() const
{
    // Between the folders of a change of work directory the message manager keeps what comes
    // for the portfolio that opens.
    return m_app.IsWorkDirectoryOpen() ||
           (QtMainThreadDispatcher::IsMainThread() && m_app.IsPortfolioHeldForOperation());
}

void ShellServices::AddSeriesMessage(long long dataId, const std::string& text, int type, int flags,
                                     foundation::DateTime date)
{
    // If storing is not allowed, the call skips the message manager's version and goes to the
    // AppServices one instead.
    if (CanStoreMessages())
        ShellServicesBase::AddSeriesMessage(dataId, text, type, flags, date);
    else
        foundation::AppServices::AddSeriesMessage(dataId, text, type, flags, date);
}

void ShellServices::AddFieldMessage(long long fieldId, const std::string& text, int type, int flags,
                                    foundation::DateTime date)
{
    if (CanStoreMessages())
        ShellServicesBase::AddFieldMessage(fieldId, text, type, flags, date);
    else
        foundation::AppServices::AddFieldMessage(fieldId, text, type, flags, date);
}

void ShellServices::AddMessage(int source, const std::string& text, int type, int flags, foundation::DateTime date)
{
    Record(source, text, type, flags);
    if (CanStoreMessages())
        ShellServicesBase::AddMessage(source, text, type, flags, date);
    if (!m_listener)
        return;
    const foundation::RecordedMessage message{source, text, type, flags, 0, 0};
    if (QtMainThreadDispatcher::IsMainThread())
        m_listener(message);
    else
        QtMainThreadDispatcher::Post(m_postContext.get(), [this, message] {
            // Tested again because the listener may have been removed while the message was
            // queued.
            if (m_listener)
                m_listener(message);
        });
}

std::string ShellServices::GetSetting(const std::string& key, const std::string& defaultValue) const
{
    // The default is returned until there is both a pool and an open work directory.
    CDatabaseManager* pool = m_app.Pool();
    if (!pool || !m_app.IsWorkDirectoryOpen())
        return defaultValue;
    return pool->GetSetting(key, defaultValue);
}

bool ShellServices::GetDataSourceAccount(long long dataSourceId, std::string& user, std::string& password) const
{
    return m_app.Settings().GetDataSourceAccount(static_cast<int>(dataSourceId), user, password);
}

std::string ShellServices::GetMonthName(int month, bool abbreviated) const
{
    if (month < 1 || month > foundation::kMonthsPerYear)
        return {};
    const auto& texts = m_app.Formats().GetTexts();
    // Months count from 1 and the arrays from 0, so March (3) reads entry 2. The range check above
    // keeps 0 and 13 out of the arrays.
    return abbreviated ? texts.shortMonthNames[month - 1] : texts.monthNames[month - 1];
}

std::string ShellServices::NumberForUser(std::string text) const
{
    return dialogs::InUserLocale(std::move(text));
}

foundation::AppServices::ClockConventions ShellServices::GetClockConventions() const
{
    const auto& texts = m_app.Formats().GetTexts();
    // The order is taken from the long date format, not the short one; year-month-day counts as
    // false here although it is not month-first.
    return {.hour24 = texts.hour24,
            .timeSeparator = texts.timeSeparator,
            .dayBeforeMonth = texts.longDateOrder == kOrderDayMonthYear};
}

std::string ShellServices::GetDateTimeFormat(bool withTime, unsigned flags) const
{
    return m_app.Formats().GetDateTimeFormat(withTime, flags);
}

std::string ShellServices::GetUserDataDirectory() const
{
    return m_app.GetDefaultWorkDirectory();
}

bool ShellServices::IsInterfaceReady() const
{
    const CMainFrame* frame = m_app.Frame();
    return frame && frame->IsInterfaceReady();
}

bool ShellServices::HasDockingPanes() const
{
    const CMainFrame* frame = m_app.Frame();
    // The portfolio pane stands for all docking panes in this test.
    return frame && frame->Pane(kPanePortfolio);
}

bool ShellServices::IsHiddenInTray() const
{
    const CMainFrame* frame = m_app.Frame();
    return frame && frame->IsHiddenInTray();
}

} // namespace app
