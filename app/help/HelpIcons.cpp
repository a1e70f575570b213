/*
 * Maps an image index of the help tree to an icon, asking the desktop theme first and the
 * application's style second.
 */
#include "app/help/HelpIcons.h"

#include "app/help/HelpContextManager.h"

#include <QApplication>
#include <QStyle>

namespace help {

QIcon HelpTreeIcon(int index)
{
    QStyle* style = QApplication::style();
    // The style's icon is made on each call, even when the theme has the name, because it is
    // passed as an argument. QApplication must exist by then, since the style comes from it.
    auto themed = [&](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
    };
    switch (index) {
    case kHelpIconFolder:
        return themed("folder", QStyle::SP_DirIcon);
    case kHelpIconVideo:
        return themed("video-x-generic", QStyle::SP_MediaPlay);
    case kHelpIconApproach:
        return themed("go-next", QStyle::SP_ArrowRight);
    case kHelpIconInformation:
        return themed("dialog-information", QStyle::SP_MessageBoxInformation);
    case kHelpIconQuestion:
        return themed("help-about", QStyle::SP_MessageBoxQuestion);
    case kHelpIconHand:
        return themed("input-mouse", QStyle::SP_CommandLink);
    case kHelpIconArrow:
        return themed("go-jump", QStyle::SP_ArrowForward);
    default:
        return {};
    }
}

} // namespace help
