/*
 * Paints the welcome pictures into fresh white images with QPainter, so no picture files are read.
 * The banner and both emblem sizes share one drawing routine, which takes its measures from the
 * box it is given. Text sizes are set in pixels and derived from the picture heights, so the
 * lettering keeps its proportion to the picture whatever the screen resolution.
 */
#include "app/welcome/WelcomePictures.h"

#include <QPainter>
#include <QPainterPath>

namespace welcome {
namespace {

const QColor kGreen(0, 128, 0);
const QColor kGold(230, 170, 40);
const QColor kDeepBlue(20, 60, 120);
// How much of the emblem's colour stays in the faded copy (the rest is white).
constexpr double kFadedShare = 0.25;

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A rising price line in a ring: the emblem at any size.
void DrawEmblem(QPainter& painter, const QRectF& box)
{
    // Lengths are shares of the shorter side, centred in the box. With a side of 100 the ring runs
    // from 5 to 95, and the price line from (18.5, 68) to (81.5, 27.5). A box that is not square,
    // such as the small emblem's 63 by 75, leaves the spare height blank above and below.
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(box.width(), box.height());
    const QRectF ring(box.center().x() - side * 0.45, box.center().y() - side * 0.45, side * 0.9, side * 0.9);
    painter.setPen(QPen(kDeepBlue, side * 0.04));
    painter.setBrush(QColor(235, 243, 250));
    painter.drawEllipse(ring);
    QPainterPath line;
    const double x0 = ring.left() + ring.width() * 0.15;
    const double w = ring.width() * 0.7;
    const double yBase = ring.top() + ring.height() * 0.7;
    const double h = ring.height() * 0.45;
    // Heights of the line's points as shares of h, spread evenly over w. Points may be added or
    // removed freely, because the spacing follows the count; at least two are needed, or the
    // division by count - 1 fails.
    const double steps[] = {0.0, 0.25, 0.15, 0.45, 0.35, 0.7, 0.6, 1.0};
    const int count = static_cast<int>(std::size(steps));
    for (int i = 0; i < count; ++i) {
        const QPointF point(x0 + w * i / (count - 1), yBase - h * steps[i]);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kGreen, side * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGold);
    // The path's current position is its last point, so the gold dot sits on the end of the line.
    painter.drawEllipse(line.currentPosition(), side * 0.05, side * 0.05);
}

} // namespace

QImage MakeBanner()
{
    QImage image = Blank(kBannerWidth, kBannerHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawEmblem(painter, QRectF(0, 2, kBannerHeight - 4, kBannerHeight - 4));
    QFont font(QStringLiteral("Times New Roman"));
    // The hint lets Qt pick another serif face where the named font is not installed.
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setPixelSize(kBannerHeight / 2);
    painter.setFont(font);
    painter.setPen(kDeepBlue);
    // The text area begins one banner height from the left, which keeps the name clear of the
    // square emblem.
    painter.drawText(QRect(kBannerHeight, 0, kBannerWidth - kBannerHeight, kBannerHeight), Qt::AlignCenter,
                     QStringLiteral("Orvanta"));
    painter.setPen(QPen(kGold, 2));
    painter.drawLine(kBannerHeight, kBannerHeight - 4, kBannerWidth - 4, kBannerHeight - 4);
    return image;
}

QImage MakeEmblem(bool faded)
{
    QImage image = Blank(kEmblemSide, kEmblemSide);
    {
        QPainter painter(&image);
        DrawEmblem(painter, QRectF(0, 0, kEmblemSide, kEmblemSide));
        if (faded) {
            // White at 0.75 opacity goes over the finished emblem: a channel of 128 becomes about
            // 223 and one of 0 about 191, while the white ground stays white.
            painter.setOpacity(1.0 - kFadedShare);
            painter.fillRect(image.rect(), Qt::white);
        }
    }
    return image;
}

QImage MakeSelectStrip()
{
    QImage image = Blank(kEmblemSide, kStripHeight);
    QPainter painter(&image);
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setItalic(true);
    // Multiplying before dividing matters in whole numbers: 25 * 3 / 5 is 15, whereas 3 / 5 on its
    // own would be 0.
    font.setPixelSize(kStripHeight * 3 / 5);
    painter.setFont(font);
    painter.setPen(kDeepBlue);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Please select one of the following:"));
    return image;
}

QImage MakeSmallEmblem()
{
    QImage image = Blank(kSmallEmblemWidth, kSmallEmblemHeight);
    QPainter painter(&image);
    DrawEmblem(painter, QRectF(0, 0, kSmallEmblemWidth, kSmallEmblemHeight));
    return image;
}

QImage MakeMakerLogo()
{
    QImage image = Blank(kLogoWidth, kLogoHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kDeepBlue, 3));
    painter.setBrush(Qt::NoBrush);
    // The inset of 4 leaves room for the 3-pixel pen, which spreads 1.5 pixels to either side of
    // the outline.
    painter.drawRoundedRect(QRectF(4, 4, kLogoWidth - 8, kLogoHeight - 8), 10, 10);
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setPixelSize(kLogoHeight / 4);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Brelwick"));
    return image;
}

} // namespace welcome
