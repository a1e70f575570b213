#pragma once

#include <cstdint>
#include <string>

namespace app {

// The split an import reported: "... A 1-for-10 ... after <date>. Double-click ...".
struct SplitRatio {
    int first = 0;
    int second = 0;
};

// The two numbers of a possible-split message: the whole numbers before and after "-for-" that
// follows " A "; both 0 when the text has no such ratio.
SplitRatio ParseSplitRatio(const std::string& text);
// The date text of a possible-split message (after " after " up to ". ", else after " between "
// up to the next blank) and where the message is cut when the date is used; empty when none.
struct SplitDateText {
    std::string date;
    std::size_t cutAt = std::string::npos;
};
SplitDateText FindSplitDate(const std::string& text);

// The facts about a message that decide what its action opens.
struct MessageFacts {
    long fieldId = 0;
    long dataId = 0;
    long groupId = 0; // a group, or a source code when 0 or below
    int flags = 0;
    int type = 0;
    short fieldType = 0;           // of an existing field
    std::uint32_t fieldOrigin = 0; // origin flags of an existing field
    bool fieldExists = false;
    bool seriesExists = false;
    bool groupExists = false;
};

enum class MessageAction {
    TextBox,
    FieldSheet,
    SplitWizard,
    SeriesNote,
    GroupNote,
    ImportLog,
    DataDialog,
    Compact,
    AbnormalClose,
};

struct MessageActionChoice {
    MessageAction action = MessageAction::TextBox;
    // What the text box says is gone: "field", "data" or "group"; empty when nothing is.
    std::string missing;
    // The data series dialog's start page (CDataSheet::PageIndex).
    int dataPage = 0;
    // The field sheet's start page (dialogs::EditPageCode).
    int fieldPage = 0;
};

// What performing a message's action opens (the text box when there is nothing to open).
MessageActionChoice ChooseMessageAction(const MessageFacts& facts, bool sourceOnly);

// The text box's heading and text; owner is " for <name>" or " from <source> module" (may be empty).
std::string MessageDetailsHeading(int type, const std::string& owner);
// With offerHelp (a help file is installed) it ends with the question that opens the help's topic
// of messages; without one it asks nothing.
std::string MessageDetailsText(const std::string& text, const std::string& missing, bool offerHelp = true);

} // namespace app
