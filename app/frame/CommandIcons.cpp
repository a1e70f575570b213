#include "app/frame/CommandIcons.h"

#include "app/frame/FrameCommands.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace app {

namespace {

constexpr int kBadgeSize = 24;
constexpr int kBadgeRadius = 5;
constexpr int kBadgeMargin = 1;
constexpr int kBadgeFontPixels = 10;
constexpr int kProgramIconSize = 64;
constexpr int kProgramFontPixels = 40;
constexpr int kHueCount = 360;
constexpr int kBadgeSaturation = 140;
constexpr int kBadgeValue = 170;
constexpr int kHueStep = 37;
// Program colour: a deep teal.
constexpr QRgb kProgramColour = 0xff1f6f78;

// Up to two initials of the command's words ("Add Calculation Field" gives "AC").
QString Initials(const char* name)
{
    QString initials;
    const QStringList words = QString::fromLatin1(name).split(' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (initials.size() == 2)
            break;
        if (word[0].isLetterOrNumber())
            initials += word[0].toUpper();
    }
    return initials;
}

QPixmap Badge(const QString& text, QColor colour, int size, int fontPixels)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(kBadgeMargin, kBadgeMargin, size - 2 * kBadgeMargin, size - 2 * kBadgeMargin),
                            kBadgeRadius * size / kBadgeSize, kBadgeRadius * size / kBadgeSize);
    QFont font = painter.font();
    font.setPixelSize(fontPixels);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

QIcon CommandIcon(const CommandInfo& command)
{
    if (command.iconName && QIcon::hasThemeIcon(QString::fromLatin1(command.iconName)))
        return QIcon::fromTheme(QString::fromLatin1(command.iconName));
    const QColor colour = QColor::fromHsv((command.id * kHueStep) % kHueCount, kBadgeSaturation, kBadgeValue);
    return QIcon(Badge(Initials(command.name), colour, kBadgeSize, kBadgeFontPixels));
}

QIcon ProgramIcon()
{
    return QIcon(Badge("O", QColor::fromRgb(kProgramColour), kProgramIconSize, kProgramFontPixels));
}

} // namespace app
