#pragma once

#include "app/widgets/EnhancedBitmap.h"

#include <QRect>
#include <QRgb>
#include <QVector>

class QPainter;

// A picture kept as a device-independent image with a device copy and a palette, drawn plainly
// or with one colour transparent (the pictures of the welcome screen, network diagrams).
class CDib : public CEnhancedBitmap {
public:
    // The transparent colour until one is set: white.
    static constexpr QRgb kDefaultTransparentColor = 0xFFFFFF;
    // Entries of the palette made for true-colour pictures.
    static constexpr int kHalftoneEntries = 256;

    CDib() = default;
    ~CDib() override { Release(); }
    CDib(const CDib&) = default;
    CDib& operator=(const CDib&) = default;

    bool Attach(const QImage& image) override;
    bool LoadPicture(const QImage& picture, long background) override;
    // Releases what the object holds first, and loads the device copy from the same file.
    bool LoadFile(const QString& path, long background) override;
    // A picture of the program's own (a resource path such as ":/welcome/banner.png" or a file):
    // releases what the object holds, then loads the device copy and the image.
    bool LoadBitmapResource(const QString& resourceName);
    // Drops the device copy, the palette and the image.
    void Release();

    // Draws the picture (a null source: the whole picture; a null destination: the source
    // rectangle), stretched when the sizes differ; with the transparent flag the transparent
    // colour lets the background show. Answers non-zero on success, 0 while empty.
    int DrawTransparent(QPainter& painter, const QRect* destination, const QRect* source, const QVector<QRgb>* palette,
                        bool foreground) const;

    void SetTransparent(bool transparent) { m_transparent = transparent; }
    bool IsTransparent() const { return m_transparent; }
    void SetTransparentColor(QRgb color) { m_transparentColor = color & RGB_MASK; }
    QRgb TransparentColor() const { return m_transparentColor; }
    void SetUseDrawDib(bool use) { m_useDrawDib = use; }
    bool UsesDrawDib() const { return m_useDrawDib; }

    const QVector<QRgb>& Palette() const { return m_palette; }
    const CEnhancedBitmap& DeviceCopy() const { return m_deviceCopy; }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    // The palette used for pictures without a colour table: a 6x6x6 colour cube and a grey ramp.
    static QVector<QRgb> HalftonePalette();

private:
    // Colour table of an indexed picture, else the halftone palette.
    void BuildPalette();

    bool m_transparent = false;
    bool m_useDrawDib = true;
    QRgb m_transparentColor = kDefaultTransparentColor;
    CEnhancedBitmap m_deviceCopy;
    QVector<QRgb> m_palette;
};
