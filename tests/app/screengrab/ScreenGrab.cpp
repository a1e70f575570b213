// orvanta_screengrab <file.png> [<x> <y> <width> <height>]
//   Saves the whole screen of the X display as a PNG. Exit code 0 when the picture (or the given
//   rectangle of it) shows something (more than a handful of colours), 2 when it is blank, 1 on
//   failure.
// orvanta_screengrab --find <rrggbb> <x> <y> <width> <height>
//   Prints "<x> <y>", the middle of the pixels of that colour inside the rectangle (screen
//   coordinates); exit code 2 when there are none. A script finds a drawn entry by its colour.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// A window with menus, toolbars, panes and a status bar has far more colours than this.
constexpr std::size_t kMinColours = 8;
// Every pixel is looked at on a coarse grid, which is plenty to tell a drawn window from a blank.
constexpr int kSampleStep = 4;

bool ReadRect(char* argv[], int first, QRect& rect)
{
    int values[4];
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        values[i] = static_cast<int>(std::strtol(argv[first + i], &end, 10));
        if (end == argv[first + i] || *end != '\0')
            return false;
    }
    rect = QRect(values[0], values[1], values[2], values[3]);
    return rect.isValid();
}

int Find(const QImage& image, const char* colourText, const QRect& rect)
{
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(colourText, &end, 16);
    if (end == colourText || *end != '\0') {
        std::fprintf(stderr, "not a colour: %s\n", colourText);
        return 1;
    }
    const QRect area = rect.intersected(image.rect());
    long sumX = 0;
    long sumY = 0;
    long count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffffu) == rgb) {
                sumX += x;
                sumY += y;
                ++count;
            }
    if (count == 0) {
        std::fprintf(stderr, "no pixel of %s inside the rectangle\n", colourText);
        return 2;
    }
    std::printf("%ld %ld\n", sumX / count, sumY / count);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool find = argc == 7 && std::strcmp(argv[1], "--find") == 0;
    if (!find && argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: orvanta_screengrab <file.png> [<x> <y> <width> <height>]\n"
                             "       orvanta_screengrab --find <rrggbb> <x> <y> <width> <height>\n");
        return 1;
    }
    QRect rect;
    if ((find && !ReadRect(argv, 3, rect)) || (argc == 6 && !ReadRect(argv, 2, rect))) {
        std::fprintf(stderr, "not a rectangle\n");
        return 1;
    }
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    const QImage image = screen->grabWindow(0).toImage();
    if (image.isNull()) {
        std::fprintf(stderr, "could not grab the screen\n");
        return 1;
    }
    if (find)
        return Find(image, argv[2], rect);
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not save %s\n", argv[1]);
        return 1;
    }
    const QRect area = rect.isNull() ? image.rect() : rect.intersected(image.rect());
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom() && colours.size() < kMinColours; y += kSampleStep)
        for (int x = area.left(); x <= area.right() && colours.size() < kMinColours; x += kSampleStep)
            colours.insert(image.pixel(x, y));
    std::printf("%dx%d at %d,%d: %zu or more colours\n", area.width(), area.height(), area.left(), area.top(),
                colours.size());
    return colours.size() >= kMinColours ? 0 : 2;
}
