#pragma once

#include "database/pool/WorkDirectoryGate.h"
#include "foundation/time/DateTime.h"
#include "processing/MainFrameCheck.h"
#include "processing/MainThreadCheck.h"

#include <cstdint>
#include <string>
#include <vector>

class CDaoException;

namespace processing {

// One row of the Messages table as the displays show it.
struct MessageRow {
    std::int32_t messageId = 0;
    std::string text;
    foundation::DateTime dateTime;
    int type = 0;
    std::int32_t fieldId = 0;
    std::int32_t dataId = 0;
    std::int32_t groupId = 0; // a group, or a message source code when 0 or below
    std::int32_t flags = 0;
    std::string sourceName; // the series, group or program area the message comes from
};

// The Messages and Alerts window and the main toolbar's message list, as the message manager
// drives them. Called on the main thread only.
class MessageListView {
public:
    virtual ~MessageListView() = default;
    // The grid: a full fill announces its row count, hands every row with its index and ends; a
    // single message's refresh passes index -1.
    virtual void BeginFill(int rows) = 0;
    virtual void UpdateMessageRow(const MessageRow& row, int index) = 0;
    virtual void EndFill() = 0;
    // The toolbar list's new content; the first item is selected.
    virtual void SetComboItems(const std::vector<std::string>& items) = 0;
    // Removes the checked messages (the window's own operation, bracketed by the batch calls).
    virtual void RemoveCheckedMessages() {}
};

// What the message manager needs of the application and the main frame beside the work-directory
// gate (which it asks before it refreshes the window, and on the main thread whether a message must
// wait for a held portfolio). The defaults answer as a program without a main frame does.
class MessageHost : public virtual database::WorkDirectoryGate,
                    public virtual MainThreadCheck,
                    public virtual MainFrameCheck {
public:
    virtual ~MessageHost() = default;
    // The main frame is ready and not hidden in the system tray.
    virtual bool IsMainFrameVisible() const { return false; }
    virtual bool HasAuto() const { return false; }
    virtual void FireMessageEvent(const std::string& text, int type, foundation::DateTime date, long long dataId,
                                  long long groupId)
    {
        (void)text, (void)type, (void)date, (void)dataId, (void)groupId;
    }
    virtual void ShowErrorBox(const std::string& text, const std::string& caption) { (void)text, (void)caption; }
    virtual bool IsProgressActive() const { return false; }
    virtual void BeginProgress(const std::string& text, int steps) { (void)text, (void)steps; }
    virtual void StepProgress() {}
    virtual void EndProgress() {}
    // A database failure; post false asks for no message of its own.
    virtual void ReportDaoException(const CDaoException& e, bool post) { (void)e, (void)post; }
};

} // namespace processing
