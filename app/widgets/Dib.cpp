/*
 * Keeps a picture in up to three forms: the image itself, an RGB32 device copy and a palette made
 * from the image. The loading methods set the image first and build the palette last, since the
 * palette is read from the image's colour table. Drawing picks the image or the device copy, masks
 * one colour if asked, and leaves the painter's smoothing hint as it found it.
 */
#include "app/widgets/Dib.h"

#include <QPainter>

namespace {
constexpr int kCubeSteps = 6; // levels per channel of the halftone colour cube
constexpr int kMaxChannel = 255;
} // namespace

QVector<QRgb> CDib::HalftonePalette()
{
    QVector<QRgb> palette;
    palette.reserve(kHalftoneEntries);
    for (int r = 0; r < kCubeSteps; ++r)
        for (int g = 0; g < kCubeSteps; ++g)
            for (int b = 0; b < kCubeSteps; ++b)
                palette.push_back(qRgb(r * kMaxChannel / (kCubeSteps - 1), g * kMaxChannel / (kCubeSteps - 1),
                                       b * kMaxChannel / (kCubeSteps - 1)));
    // The cube takes 216 entries with channel steps of 51, which leaves 40 greys. Their levels run
    // from 6 (255 / 41) to 248 (40 * 255 / 41); black and white are left out because the cube
    // already holds them.
    const int greys = kHalftoneEntries - static_cast<int>(palette.size());
    for (int i = 0; i < greys; ++i) {
        const int level = (i + 1) * kMaxChannel / (greys + 1);
        palette.push_back(qRgb(level, level, level));
    }
    return palette;
}

void CDib::BuildPalette()
{
    const QVector<QRgb> table = m_image.colorTable();
    if (!table.isEmpty()) {
        m_palette.clear();
        // Rebuilding each entry with qRgb makes it opaque, dropping any alpha in the colour table.
        for (const QRgb entry : table)
            m_palette.push_back(qRgb(qRed(entry), qGreen(entry), qBlue(entry)));
    } else {
        m_palette = HalftonePalette();
    }
}

bool CDib::Attach(const QImage& image)
{
    // A null image is refused before anything changes, so the old picture, copy and palette
    // survive.
    if (!CEnhancedBitmap::Attach(image))
        return false;
    m_deviceCopy.Clear();
    m_deviceCopy.Attach(image.convertToFormat(QImage::Format_RGB32));
    BuildPalette();
    return true;
}

bool CDib::LoadPicture(const QImage& picture, long background)
{
    if (!CEnhancedBitmap::LoadPicture(picture, background))
        return false;
    BuildPalette();
    return true;
}

bool CDib::LoadFile(const QString& path, long background)
{
    // The release has to come first: the base class refuses to load into an object that already
    // holds a bitmap. A failed load therefore leaves this object empty.
    Release();
    if (!CEnhancedBitmap::LoadFile(path, background))
        return false;
    m_deviceCopy.LoadFile(path, background);
    BuildPalette();
    return true;
}

bool CDib::LoadBitmapResource(const QString& resourceName)
{
    Release();
    const QImage image(resourceName);
    if (image.isNull())
        return false;
    m_deviceCopy.Attach(image.convertToFormat(QImage::Format_RGB32));
    m_image = image;
    BuildPalette();
    return true;
}

void CDib::Release()
{
    m_deviceCopy.Clear();
    m_palette.clear();
    m_image = QImage();
}

int CDib::DrawTransparent(QPainter& painter, const QRect* destination, const QRect* source,
                          const QVector<QRgb>* palette, bool foreground) const
{
    // Painting here is true colour: the palette and its foreground realisation change nothing.
    (void)palette, (void)foreground;
    if (m_image.isNull())
        return 0;
    const QRect sourceRect = source != nullptr ? *source : QRect(0, 0, m_image.width(), m_image.height());
    // Without a destination the part is drawn at its source position, so a source at (10, 10) also
    // lands at (10, 10), unscaled.
    const QRect destinationRect = destination != nullptr ? *destination : sourceRect;
    // The device copy is drawn just when the DrawDib flag is off, no transparency is wanted and a
    // copy exists; otherwise the image is used.
    const QImage& picture = (m_useDrawDib || m_transparent || m_deviceCopy.IsEmpty()) ? m_image : m_deviceCopy.Image();
    QImage part = picture.copy(sourceRect);
    if (part.isNull())
        return 0;
    if (m_transparent) {
        // The mask: every pixel of the transparent colour lets the background through.
        part = part.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            // The alpha byte is masked off before comparing. With the default colour, 0xFFFFFFFF
            // matches and becomes fully transparent, while 0xFFFEFEFE stays as it is.
            for (int x = 0; x < part.width(); ++x)
                if ((line[x] & RGB_MASK) == m_transparentColor)
                    line[x] = 0;
        }
    }
    const bool oldSmooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // Stretching keeps hard edges, so no blend of the transparent colour leaks in.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(destinationRect, part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, oldSmooth);
    return 1;
}
