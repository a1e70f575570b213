#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A bitmap that can also be loaded from a picture file in any format the image readers know.
// The "picture" of a load is a decoded image that still carries its physical resolution; the
// bitmap made from it has the size the picture takes on the screen.
class CEnhancedBitmap {
public:
    // Background colour that leaves the new bitmap's pixels as created (transparent).
    static constexpr long kNoBackground = -1;

    CEnhancedBitmap() = default;
    virtual ~CEnhancedBitmap() = default;
    CEnhancedBitmap(const CEnhancedBitmap&) = default;
    CEnhancedBitmap& operator=(const CEnhancedBitmap&) = default;

    // Renders the picture into a new bitmap of its screen size, first filled with the background
    // colour (0xRRGGBB) unless it is kNoBackground. False, keeping the old bitmap, when this object
    // already holds one or the picture is empty.
    virtual bool LoadPicture(const QImage& picture, long background);
    // Takes the image as this object's bitmap; false for an empty image.
    virtual bool Attach(const QImage& image);
    // Reads the file whole and loads the picture it holds; false when it cannot be read or decoded.
    virtual bool LoadFile(const QString& path, long background);

    // The picture held in the bytes, or a null image.
    static QImage PictureFromMemory(const QByteArray& bytes);
    // Screen pixels of a picture side: its physical length at the screen's logical resolution.
    static int PictureSideToPixels(int pictureSide, int pictureDotsPerMeter, double screenDotsPerInch);

    bool IsEmpty() const { return m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    void Clear() { m_image = QImage(); }

protected:
    QImage m_image;
};
