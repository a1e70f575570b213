#pragma once

#include <QIcon>
#include <QStyle>

#include <string>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace foundation {
class HelpService;
}

namespace dialogs {

// A freedesktop theme icon, else the style's nearest standard icon: a bare session (offscreen,
// no desktop) has no theme, and an icon-only button would otherwise show an empty box.
QIcon ThemedIcon(const char* name, QStyle::StandardPixmap fallback);

// The "Video Help Available for this Topic" button beside a page's help text (object name
// "video"); the caller connects it to its help topic.
QPushButton* MakeVideoHelpButton(QWidget* parent = nullptr);

// The topic a dialog's Help button opens: the help file's command help of the dialog's resource.
constexpr long DialogHelpTopic(int resource)
{
    return 0x20000 + resource;
}

// One rule for every Help and video button: it opens its topic (a number in the help file, or a
// help context's videos) where that help is installed, and stands disabled where none is or no
// help service is given.
void OfferHelpTopic(QAbstractButton* button, foundation::HelpService* help, long topicId);
void OfferHelpContext(QAbstractButton* button, foundation::HelpService* help, const std::string& context);

} // namespace dialogs
