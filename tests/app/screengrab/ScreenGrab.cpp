// orvanta_screengrab <file.png>
// Saves the whole screen of the X display as a PNG. Exit code 0 when the picture was saved and
// shows something (more than a handful of colours), 2 when it is blank, 1 on failure.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <set>

namespace {

// A window with menus, toolbars, panes and a status bar has far more colours than this.
constexpr std::size_t kMinColours = 8;
// Every pixel is looked at on a coarse grid, which is plenty to tell a drawn window from a blank.
constexpr int kSampleStep = 4;

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta_screengrab <file.png>\n");
        return 1;
    }
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    const QImage image = screen->grabWindow(0).toImage();
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not save %s\n", argv[1]);
        return 1;
    }
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < kMinColours; y += kSampleStep)
        for (int x = 0; x < image.width() && colours.size() < kMinColours; x += kSampleStep)
            colours.insert(image.pixel(x, y));
    std::printf("%dx%d, %zu or more colours\n", image.width(), image.height(), colours.size());
    return colours.size() >= kMinColours ? 0 : 2;
}
