#include "dialogs/common/widgets/ThemedButtons.h"

#include <QApplication>
#include <QPushButton>

namespace dialogs {

QIcon ThemedIcon(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

QPushButton* MakeVideoHelpButton(QWidget* parent)
{
    auto* button = new QPushButton(ThemedIcon("video-x-generic", QStyle::SP_MediaPlay), QString(), parent);
    button->setObjectName(QStringLiteral("video"));
    button->setToolTip(QStringLiteral("Video Help Available for this Topic"));
    button->setAccessibleName(QStringLiteral("Video Help"));
    button->setAutoDefault(false);
    return button;
}

} // namespace dialogs
