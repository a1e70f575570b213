#include "app/messages/MessageDetails.h"

#include "app/OrvantaApp.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/messages/ImportLogViewer.h"
#include "app/messages/MessageActions.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/setup/ProcessingControl.h"
#include "database/common/FieldTypes.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/Guarded.h"
#include "processing/messages/MessageManager.h"

#include <QMetaObject>
#include <QPointer>

#include <filesystem>

namespace app {

namespace {

constexpr const char* kCaption = "Message Details";

struct MessageRowFacts {
    long fieldId = 0;
    long dataId = 0;
    long groupId = 0;
    int type = 0;
    int flags = 0;
    std::string text;
};

} // namespace

bool MessageDetails::IsFrameUp() const
{
    const CMainFrame* frame = m_app.Frame();
    return frame && frame->IsInterfaceReady() && !frame->IsHiddenInTray();
}

void MessageDetails::Show(long messageId, bool sourceOnly, bool performAction)
{
    database::PortfolioHold hold(m_app.Pool(), nullptr, "MM:DD");
    if (!hold)
        return;
    CUDBDatabase& database = *hold.get();
    if (messageId == 0)
        messageId = m_manager.GetPendingMessage();

    // A row that cannot be read leaves what was read; the box shows that.
    MessageRowFacts row;
    foundation::Guarded([&] {
        const auto stored = database.ReadMessageRow(messageId);
        if (!stored)
            return;
        row.fieldId = stored->fieldId;
        row.dataId = stored->dataId;
        row.groupId = stored->groupId;
        row.type = stored->type;
        row.flags = stored->flags;
        row.text = stored->text;
    });

    MessageFacts facts;
    facts.fieldId = row.fieldId;
    facts.flags = row.flags;
    facts.type = row.type;
    facts.fieldExists = row.fieldId != 0 && database.FieldExists(row.fieldId, true);
    if (facts.fieldExists) {
        // The field's own series and group replace those of the row.
        long dataId = row.dataId;
        long groupId = row.groupId;
        CUDBFieldTypeInfo info;
        foundation::Guarded([&] { database.GetFieldNameAndTypeInfo(row.fieldId, info, &dataId, &groupId); });
        // An alert is about what its alert field watches: the alert's first input is opened.
        if ((info.originFlags & kOriginAlert) &&
            (row.type == foundation::kMessageAlert || row.type == foundation::kMessageAlertOld)) {
            CIDList inputs;
            // Inputs that do not resolve are left out of the list, which is all that is used.
            foundation::Guarded([&] { (void)database.GetFieldInputIds(row.fieldId, &inputs, 0); });
            if (!inputs.empty() && database.FieldExists(inputs.front(), true)) {
                CUDBFieldTypeInfo input;
                long inputData = dataId;
                long inputGroup = groupId;
                foundation::Guarded(
                    [&] { database.GetFieldNameAndTypeInfo(inputs.front(), input, &inputData, &inputGroup); });
                row.fieldId = facts.fieldId = inputs.front();
                dataId = inputData;
                groupId = inputGroup;
                info = input;
            }
        }
        row.dataId = dataId;
        row.groupId = groupId;
        facts.fieldType = info.type;
        facts.fieldOrigin = info.originFlags;
    }
    facts.dataId = row.dataId;
    facts.groupId = row.groupId;
    facts.seriesExists = row.dataId != 0 && database.SeriesExists(row.dataId);
    facts.groupExists = row.groupId > 0 && database.GroupExists(row.groupId);

    if (!performAction) {
        ShowTextBox(database, row.fieldId, row.dataId, row.groupId, row.type, row.text, {});
        return;
    }
    const MessageActionChoice choice = ChooseMessageAction(facts, sourceOnly);
    switch (choice.action) {
    case MessageAction::SeriesNote:
        ShowNote(database, messageId, row.dataId, 0);
        return;
    case MessageAction::GroupNote:
        ShowNote(database, messageId, 0, row.groupId);
        return;
    case MessageAction::Compact:
        // The command asks first; its compaction checks the message off when it succeeds.
        m_manager.SetPendingCompactionMessage(messageId);
        if (CMainFrame* frame = m_app.Frame())
            QMetaObject::invokeMethod(
                frame,
                [frame = QPointer<CMainFrame>(frame)] {
                    if (frame)
                        frame->RunCommand(kCmdCompactPortfolio);
                },
                Qt::QueuedConnection);
        return;
    case MessageAction::FieldSheet:
        // The sheet opens once the message's database use has ended.
        if (CMainFrame* frame = m_app.Frame())
            QMetaObject::invokeMethod(
                frame,
                [frame = QPointer<CMainFrame>(frame), fieldId = row.fieldId, dataId = row.dataId, groupId = row.groupId,
                 page = choice.fieldPage] {
                    if (frame)
                        frame->Fields().ModifyField(fieldId, dataId, groupId, page);
                },
                Qt::QueuedConnection);
        return;
    case MessageAction::SplitWizard:
        ShowSplitMessage(database, messageId, row.text, row.dataId, (row.flags & processing::kMessageChecked) != 0);
        return;
    case MessageAction::DataDialog:
        // The dialog opens once the message's database use has ended.
        if (CMainFrame* frame = m_app.Frame())
            QMetaObject::invokeMethod(
                frame,
                [&app = m_app, frame = QPointer<CMainFrame>(frame), dataId = row.dataId, groupId = row.groupId,
                 page = choice.dataPage] {
                    if (frame)
                        app.DataDialogs().RunSeriesDialog(frame, dataId, groupId, page);
                },
                Qt::QueuedConnection);
        return;
    case MessageAction::AbnormalClose:
        ShowAbnormalCloseNotice(database, messageId);
        return;
    case MessageAction::ImportLog:
        ImportLogViewer::Open(m_app.GetWorkDirectory(), m_app.Dialogs(), m_app.Frame());
        return;
    default:
        break;
    }
    ShowTextBox(database, row.fieldId, row.dataId, row.groupId, row.type, row.text, choice.missing);
}

void MessageDetails::ShowTextBox(CUDBDatabase& database, long fieldId, long dataId, long groupId, int type,
                                 const std::string& text, const std::string& missing)
{
    if (!IsFrameUp())
        return;
    std::string owner;
    foundation::Guarded([&] {
        if (fieldId != 0)
            owner = " for " + database.GetQualifiedFieldName(fieldId, false, true);
        else if (dataId != 0 || groupId > 0)
            owner = " for " + database.GetSeriesOrGroupName(dataId, groupId, true, false);
        else if (groupId < 0 && -groupId < static_cast<long>(database::StoredMessageRow::kSourceNames.size()))
            owner = std::string(" from ") +
                    database::StoredMessageRow::kSourceNames[static_cast<std::size_t>(-groupId)] + " module";
    });
    if (owner == " for ")
        owner.clear();
    // The help is offered only where it is installed: a question that can only end in "not found"
    // would be no help.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_app.GetHelpFile(), ec)) {
        m_app.Dialogs().Tell(m_app.Frame(), kCaption,
                             MessageDetailsHeading(type, owner) + MessageDetailsText(text, missing, false),
                             DialogServices::Icon::Information);
        return;
    }
    if (m_app.Dialogs().AskYesNo(m_app.Frame(), kCaption,
                                 MessageDetailsHeading(type, owner) + MessageDetailsText(text, missing),
                                 DialogServices::Icon::Information))
        m_app.WinHelp(kMessageHelpContext, COrvantaApp::kHelpContext);
}

void MessageDetails::ShowNote(CUDBDatabase& database, long messageId, long dataId, long groupId)
{
    if (messageId == 0 || (dataId == 0 && groupId == 0))
        return;
    bool found = false;
    foundation::DateTime date;
    std::string note;
    foundation::Guarded([&] {
        if (const auto newest = database.ReadNewestNote(dataId, groupId)) {
            found = true;
            date = newest->created;
            note = newest->text;
        }
    });
    if (IsFrameUp()) {
        std::string text = "The referenced notes are no longer available.";
        if (found) {
            std::string name;
            foundation::Guarded([&] { name = database.GetSeriesOrGroupName(dataId, groupId, true, false); });
            text = "Most recent note for " + name + ":\n\n" + m_app.Formats().FormatDate(date, 0) + "\n" + note +
                   "\n\n(Additional notes available in Information Window.)";
        }
        m_app.Dialogs().Tell(m_app.Frame(), kCaption, text, DialogServices::Icon::Information);
    }
    m_manager.SetMessageChecked(messageId, true, &database);
}

void MessageDetails::ShowSplitMessage(CUDBDatabase& database, long messageId, const std::string& text, long dataId,
                                      bool checked)
{
    if (messageId == 0 || text.empty() || dataId == 0 || !IsFrameUp())
        return;
    // The import wrote the ratio and the first unadjusted date; a date that is read ends the text.
    SplitRatio ratio = ParseSplitRatio(text);
    foundation::DateTime date = foundation::DateTime::Invalid();
    std::string message = text;
    if (ratio.first != 0 && ratio.second != 0) {
        const SplitDateText found = FindSplitDate(text);
        if (!found.date.empty() && m_app.Formats().ParseDate(found.date, date))
            message = text.substr(0, found.cutAt) + ".";
    }
    std::string name;
    std::string ticker;
    foundation::Guarded([&] {
        name = database.GetSeriesOrGroupName(dataId, 0, true, false);
        ticker = database.GetSeriesTicker(dataId);
    });
    message += "\n\nThe newly imported data for the " + name + " (" + ticker +
               ")\ndata series has price data that significantly jumps in price from"
               "\nthe existing data. This is often due to data being split-adjusted.";
    if (checked) {
        m_app.Dialogs().Tell(m_app.Frame(), "Data May Have Split",
                             message + "\n\nThis message is checked as having already been handled.",
                             DialogServices::Icon::Information);
        return;
    }
    message += "\n\nTo match the old and the new data, would you like to adjust";
    if (ratio.first != 0 && ratio.second != 0 && date.IsValid() && date.Value() != 0.0) {
        message += "\nthe data on and prior to " + date.Format(m_app.Formats().DateFormat(false)) + " for a " +
                   std::to_string(ratio.first) + "-for-" + std::to_string(ratio.second) +
                   " split?"
                   "\n\nNote: This date may not be the date of the actual stock split."
                   "\nThe indicated date is the first unadjusted date in your current"
                   "\ndata and is at the start or end of the newly imported data.";
    } else {
        message += "\nthe data using the split adjustment wizard?";
        if (ratio.first == 0 || ratio.second == 0)
            ratio = {2, 1};
        if (!date.IsValid() || date.Value() == 0.0)
            date = foundation::DateTime::Now().DatePart();
    }
    if (!m_app.Dialogs().AskYesNo(m_app.Frame(), "Adjust Data For Possible Split?", message))
        return;
    // The wizard opens once the message's database use has ended; finishing it handles the message.
    CMainFrame* frame = m_app.Frame();
    QMetaObject::invokeMethod(
        frame,
        [this, frame = QPointer<CMainFrame>(frame), messageId, dataId, date, ratio] {
            if (frame && m_app.DataDialogs().RunSplitAdjustSheet(frame, dataId, date, ratio.first, ratio.second))
                m_manager.SetMessageChecked(messageId, true, nullptr);
        },
        Qt::QueuedConnection);
}

void MessageDetails::ShowAbnormalCloseNotice(CUDBDatabase& database, long messageId)
{
    if (!IsFrameUp())
        return;
    std::string text = "Orvanta was closed abnormally the last time this portfolio was used.\n\n"
                       "It is possible this was caused by an error while processing field updates.\n"
                       "In order to ensure that Orvanta could be started without problems,\n"
                       "this portfolio was opened with its processing stopped.\n\n"
                       "If Orvanta continues to close abnormally each time you restart\n"
                       "processing, please contact Brelwick technical support for assistance.\n\n";
    ProcessingControl& processing = m_app.Processing();
    if (!processing.IsProcessingStopped()) {
        m_app.Dialogs().Tell(m_app.Frame(), kCaption, text + "Processing has since been restarted.",
                             DialogServices::Icon::Information);
        return;
    }
    if (!m_app.Dialogs().AskYesNo(m_app.Frame(), kCaption, text + "Would you like to restart the processing now?"))
        return;
    processing.ToggleProcessing();
    m_manager.SetMessageChecked(messageId, true, &database);
}

} // namespace app
