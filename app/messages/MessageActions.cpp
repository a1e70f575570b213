#include "app/messages/MessageActions.h"

#include "database/common/FieldTypes.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/AppServices.h"
#include "processing/messages/MessageManager.h"

#include <cctype>

namespace app {

namespace {

constexpr int kErrorType = 0;
constexpr int kWarningType = 1;
constexpr int kInfoType = 2;

int LeadingNumber(const std::string& text)
{
    std::size_t i = 0;
    int value = 0;
    bool any = false;
    constexpr int kDecimal = 10;
    constexpr int kMaxRatio = 1000000;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0 && value < kMaxRatio) {
        value = value * kDecimal + (text[i] - '0');
        any = true;
        ++i;
    }
    return any ? value : 0;
}

// The page of the series' settings that the message is about: its trading settings when the
// message asks for them, else the signals of an alert on a signal, the predictions of a prediction.
int DataDialogPage(const MessageFacts& facts)
{
    using dialogs::CDataSheet;
    if ((facts.flags & processing::kMessageDataDialogPage2) != 0)
        return CDataSheet::kTradingPage;
    if (facts.fieldId == 0)
        return CDataSheet::kPropertiesPage;
    const bool alert = facts.type == foundation::kMessageAlert || facts.type == foundation::kMessageAlertOld;
    if (facts.fieldType == kFieldTypeSignal && alert)
        return CDataSheet::kSignalsPage;
    if ((facts.fieldOrigin & kOriginPrediction) != 0)
        return CDataSheet::kPredictionsPage;
    return CDataSheet::kPropertiesPage;
}

} // namespace

SplitRatio ParseSplitRatio(const std::string& text)
{
    const std::size_t a = text.find(" A ");
    if (a == std::string::npos)
        return {};
    const std::size_t start = a + 3;
    const std::size_t forAt = text.find("-for-", start);
    if (forAt == std::string::npos)
        return {};
    SplitRatio ratio;
    // Both sides are whole numbers of any length ("1-for-10" is one for ten).
    ratio.first = LeadingNumber(text.substr(start, forAt - start));
    ratio.second = LeadingNumber(text.substr(forAt + 5));
    if (ratio.first == 0 || ratio.second == 0)
        return {};
    return ratio;
}

SplitDateText FindSplitDate(const std::string& text)
{
    if (const std::size_t after = text.find(" after "); after != std::string::npos) {
        const std::size_t start = after + 7;
        const std::size_t end = text.find(". ", start);
        return {text.substr(start, end == std::string::npos ? std::string::npos : end - start), end};
    }
    if (const std::size_t between = text.find(" between "); between != std::string::npos) {
        const std::size_t start = between + 9;
        const std::size_t end = text.find(' ', start);
        return {text.substr(start, end == std::string::npos ? std::string::npos : end - start), end};
    }
    return {};
}

MessageActionChoice ChooseMessageAction(const MessageFacts& facts, bool sourceOnly)
{
    using namespace processing;
    MessageActionChoice choice;
    if (facts.fieldId != 0 && !sourceOnly && (facts.flags & kMessageDataDialogPage2) == 0) {
        if (facts.fieldExists) {
            choice.action = MessageAction::FieldSheet;
            // A signal opens on its signal analysis, a prediction on its training.
            choice.fieldPage = facts.fieldType == kFieldTypeSignal            ? dialogs::kEditPageSignalAnalysis
                               : (facts.fieldOrigin & kOriginPrediction) != 0 ? dialogs::kEditPageTraining
                                                                              : dialogs::kEditPageFirst;
            return choice;
        }
        if (facts.seriesExists) {
            choice.missing = "field";
            return choice;
        }
    }
    if (facts.dataId != 0) {
        if (!facts.seriesExists) {
            choice.missing = "data";
            return choice;
        }
        if ((facts.flags & kMessagePossibleSplit) != 0) {
            choice.action = MessageAction::SplitWizard;
        } else if ((facts.flags & kMessageNote) != 0) {
            choice.action = MessageAction::SeriesNote;
        } else if ((facts.flags & kMessageImportLog) != 0) {
            choice.action = MessageAction::ImportLog;
        } else {
            choice.action = MessageAction::DataDialog;
            choice.dataPage = DataDialogPage(facts);
        }
        return choice;
    }
    if (facts.groupId <= 0) {
        if (facts.groupId == foundation::kSourceCompact)
            choice.action = MessageAction::Compact;
        else if ((facts.flags & kMessageAbnormalClose) != 0)
            choice.action = MessageAction::AbnormalClose;
        return choice;
    }
    if ((facts.flags & kMessageNote) != 0) {
        choice.action = MessageAction::GroupNote;
        return choice;
    }
    if (!facts.groupExists)
        choice.missing = "group";
    return choice;
}

std::string MessageDetailsHeading(int type, const std::string& owner)
{
    std::string heading;
    if (type == kErrorType)
        heading = "Error";
    else if (type == kWarningType)
        heading = "Warning";
    else if (type == kInfoType)
        heading = "Information";
    return heading + " message" + owner + ":\n\n";
}

std::string MessageDetailsText(const std::string& text, const std::string& missing, bool offerHelp)
{
    std::string result = text.empty() ? std::string("No text was associated with this message.") : text;
    if (!missing.empty())
        result += "\n\n(The " + missing + " associated with this message is not longer available.)";
    if (!offerHelp)
        return result;
    return result + "\n\nWould you like to open the Orvanta documentation for more information?";
}

} // namespace app
