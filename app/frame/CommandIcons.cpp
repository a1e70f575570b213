#include "app/frame/CommandIcons.h"

#include "app/frame/FrameCommands.h"
#include "app/widgets/SimpleSvg.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

// The resources of a static library are linked only when asked for by name.
static void LoadCommandDrawings()
{
    Q_INIT_RESOURCE(CommandIcons);
}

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
// The theme whose names the commands use, where the desktop's own theme lacks one.
constexpr const char* kIconTheme = "Adwaita";
// The sizes a drawing is rendered at: menus, toolbars, large toolbars.
constexpr int kDrawingSizes[] = {16, 22, 24, 32, 48};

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

QIcon DrawingIcon(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray svg = file.readAll();
    QIcon icon;
    for (int size : kDrawingSizes) {
        const QPixmap pixmap = widgets::RenderSimpleSvg(svg, size);
        if (pixmap.isNull())
            return {};
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

CommandIconKind CommandIconSource(const CommandInfo& command)
{
    static const bool ready = [] {
        LoadCommandDrawings();
        // A bare session (no desktop, or one with only the base theme) gets Adwaita's icons.
        const auto bare = [](const QString& theme) { return theme.isEmpty() || theme == QLatin1String("hicolor"); };
        if (bare(QIcon::themeName()))
            QIcon::setThemeName(QString::fromLatin1(kIconTheme));
        if (bare(QIcon::fallbackThemeName()))
            QIcon::setFallbackThemeName(QString::fromLatin1(kIconTheme));
        // Without a desktop platform (offscreen) Qt knows no theme folders: the data folders'.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::locateAll(
                 QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    (void)ready;
    if (command.iconName == nullptr)
        return CommandIconKind::Badge;
    const QString name = QString::fromLatin1(command.iconName);
    if (name.startsWith(QLatin1Char(':')))
        return QFile::exists(name) ? CommandIconKind::Drawing : CommandIconKind::Badge;
    return QIcon::hasThemeIcon(name) ? CommandIconKind::Theme : CommandIconKind::Badge;
}

QIcon CommandIcon(const CommandInfo& command)
{
    switch (CommandIconSource(command)) {
    case CommandIconKind::Theme:
        return QIcon::fromTheme(QString::fromLatin1(command.iconName));
    case CommandIconKind::Drawing:
        if (QIcon icon = DrawingIcon(QString::fromLatin1(command.iconName)); !icon.isNull())
            return icon;
        break;
    case CommandIconKind::Badge:
        break;
    }
    const QColor colour = QColor::fromHsv((command.id * kHueStep) % kHueCount, kBadgeSaturation, kBadgeValue);
    return QIcon(Badge(Initials(command.name), colour, kBadgeSize, kBadgeFontPixels));
}

QIcon ProgramIcon()
{
    return QIcon(Badge("O", QColor::fromRgb(kProgramColour), kProgramIconSize, kProgramFontPixels));
}

} // namespace app
