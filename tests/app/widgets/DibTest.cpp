/*
 * Checks the bitmap classes by reading back single pixels, palettes and sizes from small images
 * made in memory. CDib is drawn through a painter onto a target image, while CEnhancedBitmap is
 * filled from a picture and its stored image inspected.
 */
#include "app/widgets/Dib.h"

#include "widgets/QtTestApp.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Alpha is the top byte and must be FF, because pixel() reports opaque pixels that way.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A 4x4 picture: a red left half and a white right half.
QImage HalfRed()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            image.setPixel(x, y, kRed);
    return image;
}

class DibTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(apptest::EnsureQtApp(), nullptr); }
};

TEST_F(DibTest, TransparentColourShowsTheBackgroundAlsoWhenStretched)
{
    CDib dib;
    ASSERT_TRUE(dib.Attach(HalfRed()));
    dib.SetTransparent(true);
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(QColor::fromRgb(kBlue));
    QPainter painter(&target);
    const QRect destination(0, 0, 8, 8);
    EXPECT_NE(dib.DrawTransparent(painter, &destination, nullptr, nullptr, false), 0);
    // Qt allows one active painter on an image, so this one ends before the next begins.
    painter.end();
    // The picture is stretched to double size: target column 1 comes from source column 0, which
    // is red, and column 6 from column 3, which is white and so lets the blue through.
    EXPECT_EQ(target.pixel(1, 4), kRed);
    EXPECT_EQ(target.pixel(6, 4), kBlue);

    dib.SetTransparent(false);
    QPainter again(&target);
    dib.DrawTransparent(again, &destination, nullptr, nullptr, false);
    again.end();
    EXPECT_EQ(target.pixel(6, 4), kWhite);
}

TEST_F(DibTest, EmptyDrawsNothingAndPaletteFollowsTheColourTable)
{
    CDib empty;
    QImage target(2, 2, QImage::Format_RGB32);
    QPainter painter(&target);
    EXPECT_EQ(empty.DrawTransparent(painter, nullptr, nullptr, nullptr, false), 0);
    painter.end();

    CDib trueColour;
    trueColour.Attach(HalfRed());
    // A 32-bit image has no colour table, so a palette of fixed size stands in for it.
    EXPECT_EQ(trueColour.Palette().size(), CDib::kHalftoneEntries);

    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({kRed, kBlue, kWhite});
    indexed.fill(0);
    CDib eightBit;
    eightBit.Attach(indexed);
    // The image's own three colours, in order and not padded.
    EXPECT_EQ(eightBit.Palette(), QVector<QRgb>({kRed, kBlue, kWhite}));
}

TEST_F(DibTest, PictureLoadKeepsAnExistingBitmapAndHonoursBackground)
{
    QImage picture(3, 3, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(1, 1, kRed);
    // A picture with no resolution must still load, at its own 3x3 size.
    picture.setDotsPerMeterX(0);
    picture.setDotsPerMeterY(0);

    CEnhancedBitmap bitmap;
    // The background is read as red, green, blue from the top byte down, so 0x0000FF is blue.
    ASSERT_TRUE(bitmap.LoadPicture(picture, 0x0000FF));
    EXPECT_EQ(bitmap.Image().pixel(0, 0), kBlue);
    EXPECT_EQ(bitmap.Image().pixel(1, 1), kRed);
    // The second load is refused and the first picture stays: 3x3, not 4x4.
    EXPECT_FALSE(bitmap.LoadPicture(HalfRed(), 0x0000FF));
    EXPECT_EQ(bitmap.Image().size(), QSize(3, 3));

    CEnhancedBitmap clear;
    ASSERT_TRUE(clear.LoadPicture(picture, CEnhancedBitmap::kNoBackground));
    EXPECT_EQ(qAlpha(clear.Image().pixel(0, 0)), 0);
}

TEST_F(DibTest, PictureFromMemoryDecodesAndSizesByResolution)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(HalfRed().save(&buffer, "PNG"));
    EXPECT_FALSE(CEnhancedBitmap::PictureFromMemory(png).isNull());
    EXPECT_TRUE(CEnhancedBitmap::PictureFromMemory(QByteArray("not a picture")).isNull());
    // 100 pixels at 192 dpi are 50 screen pixels at 96 dpi.
    constexpr int kDotsPerMeterAt192Dpi = 7559;
    // 7559 dots per metre times 0.0254 is about 192 dpi, and 100 * 96 / 192 gives 50.
    EXPECT_EQ(CEnhancedBitmap::PictureSideToPixels(100, kDotsPerMeterAt192Dpi, 96.0), 50);
}

} // namespace
