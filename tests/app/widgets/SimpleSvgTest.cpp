/*
 * Renders small SVG texts to pixmaps and judges them by size, by the colour of single pixels, or
 * by whether the pixmap is null. One test covers accepted drawing at two scales, the other input
 * that must be refused whole.
 */
#include "app/widgets/SimpleSvg.h"

#include "widgets/QtTestApp.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QColor At(const QPixmap& pixmap, int x, int y)
{
    return pixmap.toImage().pixelColor(x, y);
}

TEST(SimpleSvg, DrawsShapesScaledFromTheViewBoxWithInheritedPaint)
{
    // QPixmap needs a running GUI application, and each test asks for it itself so that it can
    // also run alone under a filter.
    ASSERT_NE(apptest::EnsureQtApp(), nullptr);
    // Left half red (a group's fill), a blue stroke across the bottom, a relative path in the
    // top-right quarter, a circle without fill.
    const QByteArray svg = R"(<svg viewBox="0 0 10 10">
        <g fill="#ff0000"><rect x="0" y="0" width="5" height="10"/></g>
        <line x1="0" y1="9" x2="10" y2="9" stroke="#0000ff" stroke-width="2"/>
        <path d="M6 1 h3 v3 H6 z" fill="#00ff00"/>
        <circle cx="7.5" cy="7" r="1" fill="none" stroke="none"/>
    </svg>)";
    for (int size : {10, 40}) {
        const QPixmap pixmap = widgets::RenderSimpleSvg(svg, size);
        ASSERT_FALSE(pixmap.isNull()) << size;
        ASSERT_EQ(pixmap.size(), QSize(size, size));
        // Takes viewBox units and truncates to a pixel: (7.5, 2.5) reads pixel (7, 2) at size 10
        // and (30, 10) at size 40.
        const auto at = [&](double x, double y) { return At(pixmap, int(x * size / 10), int(y * size / 10)); };
        EXPECT_EQ(at(2, 3), QColor(Qt::red)) << size;
        EXPECT_EQ(at(7.5, 2.5), QColor(Qt::green)) << size;
        // The stroke of width 2 centred on y=9 covers y 8 to 10.
        EXPECT_EQ(at(8, 9), QColor(Qt::blue)) << size;
        // This point is on the circle's top edge (7 - 1 = 6), inside the viewBox but outside the
        // other shapes.
        EXPECT_EQ(at(7.5, 6).alpha(), 0) << size; // nothing painted there
    }
}

TEST(SimpleSvg, AnythingOutsideTheSubsetGivesNoPicture)
{
    ASSERT_NE(apptest::EnsureQtApp(), nullptr);
    const QByteArray bad[] = {
        "",
        "not xml",
        R"(<svg><rect width="1" height="1"/></svg>)",                         // no viewBox
        R"(<svg viewBox="0 0 10 10"><text x="1" y="1">A</text></svg>)",       // unknown element
        R"(<svg viewBox="0 0 10 10"><path d="M1 1 A 2 2 0 0 1 5 5"/></svg>)", // arcs
        R"(<svg viewBox="0 0 10 10"><path d="M1 1 L"/></svg>)",               // missing numbers
        R"(<svg viewBox="0 0 10 10"><rect width="x" height="1"/></svg>)",     // not a number
        R"(<svg viewBox="0 0 10 10"><rect width="1" height="1" fill="nocolour"/></svg>)",
        R"(<svg viewBox="0 0 10 10"><rect width="1" height="1"></svg>)", // unclosed
        R"(<html viewBox="0 0 10 10"/>)",
    };
    for (const QByteArray& svg : bad)
        EXPECT_TRUE(widgets::RenderSimpleSvg(svg, 16).isNull()) << svg.constData();
}

} // namespace
