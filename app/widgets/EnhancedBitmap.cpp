/*
 * Decodes a picture and renders it into a bitmap sized for the screen. A file load passes through
 * three steps: read the bytes, decode them, then LoadPicture, which is virtual, so a derived
 * class's version also runs for files. Until the last step succeeds the held bitmap is untouched.
 */
#include "app/widgets/EnhancedBitmap.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {
constexpr double kInchesPerMeter = 39.37007874015748;
constexpr double kDefaultScreenDotsPerInch = 96.0;

double ScreenDotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : kDefaultScreenDotsPerInch;
}
} // namespace

// Converts through inches: 600 pixels at 11811 dots per metre (300 per inch) are 2 inches, or 192
// pixels on a 96-dpi screen. A picture without a resolution keeps its pixel count.
int CEnhancedBitmap::PictureSideToPixels(int pictureSide, int pictureDotsPerMeter, double screenDotsPerInch)
{
    if (pictureDotsPerMeter <= 0)
        return pictureSide;
    const double pictureDotsPerInch = pictureDotsPerMeter / kInchesPerMeter;
    return static_cast<int>(std::lround(pictureSide * screenDotsPerInch / pictureDotsPerInch));
}

bool CEnhancedBitmap::LoadPicture(const QImage& picture, long background)
{
    if (!m_image.isNull() || picture.isNull())
        return false;
    const double screenDpi = ScreenDotsPerInch();
    const int width = PictureSideToPixels(picture.width(), picture.dotsPerMeterX(), screenDpi);
    const int height = PictureSideToPixels(picture.height(), picture.dotsPerMeterY(), screenDpi);
    // Rounding can bring a tiny side to nothing: 1 pixel at 300 dpi gives 0.32, so 0 on a 96-dpi
    // screen, and the load fails.
    if (width <= 0 || height <= 0)
        return false;
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return false;
    if (background == kNoBackground)
        bitmap.fill(Qt::transparent);
    else
        bitmap.fill(QColor::fromRgb(static_cast<QRgb>(background)));
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), picture);
    }
    m_image = bitmap;
    return true;
}

// Unlike LoadPicture, this replaces a bitmap already held and keeps the image's own pixel size and
// format.
bool CEnhancedBitmap::Attach(const QImage& image)
{
    if (image.isNull())
        return false;
    m_image = image;
    return true;
}

QImage CEnhancedBitmap::PictureFromMemory(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // No format is named, so the reader recognises it from the bytes.
    QImageReader reader(&buffer);
    return reader.read();
}

bool CEnhancedBitmap::LoadFile(const QString& path, long background)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it managed to read, so a failure part way shows up just in the
    // file's error state.
    if (file.error() != QFileDevice::NoError)
        return false;
    const QImage picture = PictureFromMemory(bytes);
    if (picture.isNull())
        return false;
    return LoadPicture(picture, background);
}
