#pragma once

#include <QIcon>
#include <QStyle>

class QPushButton;
class QWidget;

namespace dialogs {

// A freedesktop theme icon, else the style's nearest standard icon: a bare session (offscreen,
// no desktop) has no theme, and an icon-only button would otherwise show an empty box.
QIcon ThemedIcon(const char* name, QStyle::StandardPixmap fallback);

// The "Video Help Available for this Topic" button beside a page's help text (object name
// "video"); the caller connects it to its help topic.
QPushButton* MakeVideoHelpButton(QWidget* parent = nullptr);

} // namespace dialogs
