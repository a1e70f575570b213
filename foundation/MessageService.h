#pragma once

#include "foundation/time/DateTime.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

class CDaoException;

namespace foundation {

// Message types of the message list.
enum MessageType : int {
    kMessageError = 0,
    kMessageWarning = 1,
    kMessageInfo = 2,
    kMessageAlert = 3,
    kMessageAlertOld = 4,
    kMessageDiagnostic = 5,
};

// The source of a message, stored in place of a group id (the message list names each).
enum MessageSource : int {
    kSourceUnknown = 0,
    kSourceException = -1,
    kSourceDiagnostic = -2,
    kSourceCompact = -3,
    kSourceDelete = -4,
    kSourceImport = -5,
    kSourceProcessing = -6,
    kSourceService = -7,
    kSourceExternal = -8,
};

// A message as the headless services keep it (tests read them back).
struct RecordedMessage {
    int source = 0;
    std::string text;
    int type = 0;
    int flags = 0;
    long long dataId = 0;
    long long fieldId = 0;
};

// The message list and the automation events that go with it, and the reporters that word a
// failure for it. Headless: messages are kept in memory, oldest first, and no event reaches anyone.
class MessageService {
public:
    virtual ~MessageService() = default;

    // ---- reporters (texts fixed here so that every implementation words them alike) ----
    // Each builds its text, adds it as a message when post is true and returns it (empty when
    // nothing is reported); none throws. Database and general exceptions are errors from -1.
    // "Database Exception <n>: <description>", or "Database Exception No information available.".
    std::string ReportDaoException(const CDaoException* e, bool post = true);
    // "General Exception: <what>"; "General Exception: No information available." without one.
    std::string ReportException(const std::exception* e, bool post = true);
    // Either of the two above, chosen by the exception's type.
    std::string ReportAnyException(const std::exception& e, bool post = true);
    // "Processing of <file> failed because <cause>" (always; "a file" without a name).
    std::string ReportFileException(const std::string& fileName, const std::string& cause);
    // When start is not 0 and 60 s or more have passed: the compaction hint, a warning from -3.
    std::string ReportSlowProcessing(double startSeconds, const std::string& tag);
    // "<operation> cancelled. Portfolio too large." and the advice, a warning from source -3.
    std::string ReportPortfolioTooLarge(const std::string& operation, bool compactRecommended);
    // The compaction hint after a wait of the given seconds (truncated) at the tagged place.
    static std::string SlowProcessingText(const std::string& tag, double elapsedSeconds);
    static constexpr double kSlowSeconds = 60.0;

    virtual void AddMessage(int source, const std::string& text, int type, int flags = 0,
                            DateTime date = DateTime::Null());
    virtual void AddSeriesMessage(long long dataId, const std::string& text, int type, int flags = 0,
                                  DateTime date = DateTime::Null());
    virtual void AddFieldMessage(long long fieldId, const std::string& text, int type, int flags = 0,
                                 DateTime date = DateTime::Null());
    virtual void FireMessageEvent(const std::string& text) { (void)text; }
    // The automation alert event of a field's alert; nothing without automation clients.
    virtual void FireAlertEvent(long long fieldId, DateTime date, const std::string& text, bool newest)
    {
        (void)fieldId, (void)date, (void)text, (void)newest;
    }
    // Whether automation clients are connected.
    virtual bool HasAuto() const { return false; }

    // Messages kept by the headless implementation, oldest first.
    std::vector<RecordedMessage> Messages() const;
    void ClearMessages();

protected:
    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_messages;
};

// Seconds since 1 January 1970 with milliseconds as the fraction, for slow-operation reports.
double GetCurrentTimeSeconds();

} // namespace foundation
