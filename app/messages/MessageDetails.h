#pragma once

#include <string>

class CMessageManager;
class CUDBDatabase;

namespace app {

class COrvantaApp;

// What a message of the Messages table has to say or do, on the main thread: its text in a box
// with the offer of the help, the field's property sheet, the data series dialog, the split
// wizard after asking, the compaction it asks for, the abnormal-close notice, the newest note of
// its series or group, the import log.
class MessageDetails {
public:
    // The help context of the text box's "Yes".
    static constexpr unsigned long kMessageHelpContext = 0x20258;

    MessageDetails(COrvantaApp& app, CMessageManager& manager) : m_app(app), m_manager(manager) {}

    // Message id 0: the pending message. Without performAction only the text box.
    void Show(long messageId, bool sourceOnly, bool performAction);

private:
    bool IsFrameUp() const;
    void ShowTextBox(CUDBDatabase& database, long fieldId, long dataId, long groupId, int type, const std::string& text,
                     const std::string& missing);
    void ShowNote(CUDBDatabase& database, long messageId, long dataId, long groupId);
    void ShowSplitMessage(CUDBDatabase& database, long messageId, const std::string& text, long dataId, bool checked);
    void ShowAbnormalCloseNotice(CUDBDatabase& database, long messageId);

    COrvantaApp& m_app;
    CMessageManager& m_manager;
};

} // namespace app
