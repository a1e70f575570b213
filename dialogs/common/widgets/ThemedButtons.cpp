/*
 * Builds icon buttons and ties help buttons to the help service. The Offer functions set the
 * enabled state once, when called, and add a connection on every call, so call them once per
 * button.
 */
#include "dialogs/common/widgets/ThemedButtons.h"

#include "foundation/HelpService.h"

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
    // Keeps Return in a dialog from pressing this button.
    button->setAutoDefault(false);
    return button;
}

void OfferHelpTopic(QAbstractButton* button, foundation::HelpService* help, long topicId)
{
    if (!button)
        return;
    button->setEnabled(help && help->HasHelpTopic(topicId));
    // The button is the connection's context, so the connection ends with it; the help service
    // must live as long.
    if (help)
        QObject::connect(button, &QAbstractButton::clicked, button, [help, topicId] { help->ShowHelpTopic(topicId); });
}

void OfferHelpContext(QAbstractButton* button, foundation::HelpService* help, const std::string& context)
{
    if (!button)
        return;
    button->setEnabled(help && help->HasHelp(context));
    // The context string is captured by copy, so the caller's may go.
    if (help)
        QObject::connect(button, &QAbstractButton::clicked, button, [help, context] { help->ShowHelp(context); });
}

} // namespace dialogs
