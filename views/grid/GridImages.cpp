#include "views/grid/GridImages.h"

#include "views/grid/GridCells.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <array>
#include <vector>

namespace views {

namespace {

constexpr int kSignalCount = 7;
constexpr int kIconCount = 16;
constexpr int kBoxCount = 10;
constexpr int kNodeCount = 54;

QPixmap Blank()
{
    QPixmap pixmap(kCellImageSize, kCellImageSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Strong long is a full green arrow up, strong short a full red arrow down; the weaker levels
// are paler, hold is a grey bar.
QPixmap SignalImage(int index)
{
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<QColor, kSignalCount> colours = {
        QColor(0, 160, 0),     QColor(90, 190, 90), QColor(160, 220, 160), QColor(128, 128, 128),
        QColor(230, 160, 160), QColor(210, 90, 90), QColor(200, 0, 0)};
    p.setPen(Qt::NoPen);
    p.setBrush(colours[static_cast<size_t>(index)]);
    const int mid = 3;
    if (index == mid) {
        p.drawRect(2, 6, 12, 4);
        return pixmap;
    }
    // An arrow up; the short signals get it turned upside down.
    QPainterPath arrow;
    arrow.moveTo(8, 1);
    arrow.lineTo(15, 9);
    arrow.lineTo(11, 9);
    arrow.lineTo(11, 15);
    arrow.lineTo(5, 15);
    arrow.lineTo(5, 9);
    arrow.lineTo(1, 9);
    if (index > mid)
        p.setTransform(QTransform(1, 0, 0, -1, 0, kCellImageSize));
    arrow.closeSubpath();
    p.drawPath(arrow);
    return pixmap;
}

// A round badge in a hue of its own per index (0 is no icon).
QPixmap IconImage(int index)
{
    QPixmap pixmap = Blank();
    if (index == 0)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr int kHueStep = 360 / kIconCount;
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor::fromHsv(index * kHueStep, 160, 230));
    p.drawEllipse(2, 2, 11, 11);
    return pixmap;
}

QPixmap BoxImage(int index)
{
    QPixmap pixmap = Blank();
    if (index != kCollapsedBox && index != kExpandedBox)
        return pixmap;
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::white);
    p.drawRect(3, 3, 8, 8);
    p.setPen(Qt::black);
    p.drawLine(5, 7, 9, 7);
    if (index == kCollapsedBox)
        p.drawLine(7, 5, 7, 9);
    return pixmap;
}

// Folders for groups (0 to 13), sheets for daily to monthly series (14 to 16), clocks for
// intraday series (17 to 33) and other kinds (34); 35 on are the same with a streaming mark.
QPixmap NodeImage(int index)
{
    constexpr int kFirstSeries = 14;
    constexpr int kFirstIntraday = 17;
    constexpr int kFirstStreaming = 35;
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int base = index >= kFirstStreaming ? index - (kFirstStreaming - kFirstIntraday) : index;
    p.setPen(QColor(70, 70, 70));
    if (base < kFirstSeries) {
        p.setBrush(QColor(230, 200, 90));
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 2);
    } else if (base < kFirstIntraday) {
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        p.drawLine(5, 5, 11, 5);
        p.drawLine(5, 8, 11, 8);
        p.drawLine(5, 11, 11, 11);
    } else {
        p.setBrush(QColor(200, 225, 255));
        p.drawEllipse(1, 1, 14, 14);
        p.drawLine(8, 8, 8, 3);
        p.drawLine(8, 8, 12, 8);
    }
    if (index >= kFirstStreaming) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 170, 0));
        p.drawEllipse(10, 10, 6, 6);
    }
    return pixmap;
}

std::vector<QPixmap> Build(GridImageStrip strip)
{
    std::vector<QPixmap> images;
    const int count = GridImageCount(strip);
    for (int i = 0; i < count; ++i) {
        switch (strip) {
        case GridImageStrip::Signals:
            images.push_back(SignalImage(i));
            break;
        case GridImageStrip::Icons:
            images.push_back(IconImage(i));
            break;
        case GridImageStrip::Boxes:
            images.push_back(BoxImage(i));
            break;
        case GridImageStrip::Nodes:
            images.push_back(NodeImage(i));
            break;
        }
    }
    return images;
}

} // namespace

int GridImageCount(GridImageStrip strip)
{
    switch (strip) {
    case GridImageStrip::Signals:
        return kSignalCount;
    case GridImageStrip::Icons:
        return kIconCount;
    case GridImageStrip::Boxes:
        return kBoxCount;
    case GridImageStrip::Nodes:
        break;
    }
    return kNodeCount;
}

const QPixmap& GridImage(GridImageStrip strip, int index)
{
    static const std::array<std::vector<QPixmap>, 4> strips = {
        Build(GridImageStrip::Signals), Build(GridImageStrip::Icons), Build(GridImageStrip::Boxes),
        Build(GridImageStrip::Nodes)};
    static const QPixmap blank = Blank();
    const auto& images = strips[static_cast<size_t>(strip)];
    if (index < 0 || index >= static_cast<int>(images.size()))
        return blank;
    return images[static_cast<size_t>(index)];
}

} // namespace views
