/*
 * Draws a small subset of SVG into a square pixmap. The reader walks the elements in document
 * order; a stack of styles carries inherited paint down through groups, and each shape becomes a
 * path that is painted at once. The parsing helpers throw Unsupported on an element or value they
 * cannot handle, and RenderSimpleSvg turns that into a null pixmap, so a half-drawn picture never
 * reaches the caller.
 */
#include "app/widgets/SimpleSvg.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <optional>
#include <stdexcept>
#include <vector>

namespace widgets {
namespace {

// The drawing does not keep to the subset.
struct Unsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an element paints with; children of a group start from the group's.
struct Style {
    std::optional<QColor> fill = QColor(Qt::black); // empty: "none"
    std::optional<QColor> stroke;                   // empty: "none"
    double strokeWidth = 1.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double opacity = 1.0;
};

// A missing or empty attribute gives the fallback; text that is not purely a number, such as
// "24px", rejects the drawing.
double Number(const QXmlStreamAttributes& attributes, const char* name, double fallback = 0.0)
{
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw Unsupported("not a number");
    return value;
}

// Returns an empty optional for "none", which switches that paint off. Other text must be a colour
// QColor knows; a reference such as "url(#a)" throws.
std::optional<QColor> Paint(QStringView text)
{
    if (text == QLatin1String("none"))
        return std::nullopt;
    const QColor colour = QColor::fromString(text);
    if (!colour.isValid())
        throw Unsupported("not a colour");
    return colour;
}

// Works on its own copy of the parent's style, so siblings do not affect each other. An absent
// attribute keeps the inherited value.
Style Apply(Style style, const QXmlStreamAttributes& attributes)
{
    if (attributes.hasAttribute(QLatin1String("fill")))
        style.fill = Paint(attributes.value(QLatin1String("fill")));
    if (attributes.hasAttribute(QLatin1String("stroke")))
        style.stroke = Paint(attributes.value(QLatin1String("stroke")));
    style.strokeWidth = Number(attributes, "stroke-width", style.strokeWidth);
    // Opacity multiplies down the tree instead of replacing: 0.5 on a group and 0.5 on a shape
    // inside it paint the shape at 0.25.
    style.opacity *= Number(attributes, "opacity", 1.0);
    const QStringView cap = attributes.value(QLatin1String("stroke-linecap"));
    if (cap == QLatin1String("round"))
        style.cap = Qt::RoundCap;
    else if (cap == QLatin1String("square"))
        style.cap = Qt::SquareCap;
    const QStringView join = attributes.value(QLatin1String("stroke-linejoin"));
    if (join == QLatin1String("round"))
        style.join = Qt::RoundJoin;
    else if (join == QLatin1String("bevel"))
        style.join = Qt::BevelJoin;
    return style;
}

// Blanks and commas separate alike, so "0 0 24,24" gives four numbers. Empty text gives an empty
// list, and the callers check the count.
std::vector<double> Numbers(QStringView text)
{
    static const QRegularExpression kSeparators(QStringLiteral("[\\s,]+"));
    std::vector<double> numbers;
    for (const QString& part : text.toString().split(kSeparators, Qt::SkipEmptyParts)) {
        bool ok = false;
        numbers.push_back(part.toDouble(&ok));
        if (!ok)
            throw Unsupported("not a number");
    }
    return numbers;
}

// Needs at least two whole points: "0,0 10,0 10,10" starts at the first pair and adds two lines,
// plus the closing one for a polygon.
QPainterPath Points(QStringView text, bool close)
{
    const std::vector<double> numbers = Numbers(text);
    if (numbers.size() < 4 || numbers.size() % 2 != 0)
        throw Unsupported("points");
    QPainterPath path(QPointF(numbers[0], numbers[1]));
    for (std::size_t i = 2; i < numbers.size(); i += 2)
        path.lineTo(numbers[i], numbers[i + 1]);
    if (close)
        path.closeSubpath();
    return path;
}

// Path data: a command letter, then its numbers; a command's numbers may repeat.
QPainterPath PathData(QStringView data)
{
    // Numbers need no separator where the next one is plain from its first character: "10-5"
    // splits into 10 and -5, and "0.5.5" into 0.5 and .5.
    static const QRegularExpression kTokens(
        QStringLiteral("[MmLlHhVvCcQqZz]|-?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    std::vector<QString> tokens;
    const QString text = data.toString();
    qsizetype covered = 0;
    for (auto it = kTokens.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Only blanks and commas may lie between tokens.
        for (qsizetype i = covered; i < match.capturedStart(); ++i)
            if (!text[i].isSpace() && text[i] != ',')
                throw Unsupported("path data");
        covered = match.capturedEnd();
        tokens.push_back(match.captured());
    }
    for (qsizetype i = covered; i < text.size(); ++i)
        if (!text[i].isSpace() && text[i] != ',')
            throw Unsupported("path data");

    QPainterPath path;
    QPointF current;
    QChar command;
    std::size_t next = 0;
    // Takes the next token as a number and steps past it; a command letter or the end of the data
    // in its place means the command is short of numbers.
    const auto number = [&] {
        if (next >= tokens.size() || tokens[next][0].isLetter())
            throw Unsupported("path numbers");
        return tokens[next++].toDouble();
    };
    while (next < tokens.size()) {
        // When no letter comes, the last command stays in force and takes the next set of numbers.
        // Numbers before any command, or after a close, which takes none, are refused; accepting
        // them after a close would loop forever without using up a token.
        if (tokens[next][0].isLetter())
            command = tokens[next++][0];
        else if (command.isNull() || command.toLower() == QLatin1Char('z'))
            throw Unsupported("path data");
        const bool relative = command.isLower();
        // Absolute commands add a zero origin, so both forms share the code below.
        const QPointF origin = relative ? current : QPointF();
        switch (command.toLower().unicode()) {
        case 'm': {
            // x is read in a statement of its own because C++ does not fix the order in which two
            // number() calls in one argument list would run.
            const double x = number();
            // With "m10 10 5 0" this moves to (10, 10), and the second pair then draws a line to
            // (15, 10).
            current = origin + QPointF(x, number());
            path.moveTo(current);
            // Further pairs after a move are lines.
            command = relative ? QLatin1Char('l') : QLatin1Char('L');
            break;
        }
        case 'l': {
            const double x = number();
            current = origin + QPointF(x, number());
            path.lineTo(current);
            break;
        }
        case 'h':
            current.setX((relative ? current.x() : 0.0) + number());
            path.lineTo(current);
            break;
        case 'v':
            current.setY((relative ? current.y() : 0.0) + number());
            path.lineTo(current);
            break;
        case 'c': {
            double v[6];
            for (double& value : v)
                value = number();
            // origin is a copy made before current changes, so relative control points are still
            // measured from the start of the curve.
            current = origin + QPointF(v[4], v[5]);
            path.cubicTo(origin + QPointF(v[0], v[1]), origin + QPointF(v[2], v[3]), current);
            break;
        }
        case 'q': {
            double v[4];
            for (double& value : v)
                value = number();
            current = origin + QPointF(v[2], v[3]);
            path.quadTo(origin + QPointF(v[0], v[1]), current);
            break;
        }
        case 'z':
            path.closeSubpath();
            // Closing returns to the start of the subpath, and a relative command that follows
            // must count from there.
            current = path.currentPosition();
            break;
        default:
            throw Unsupported("path command");
        }
    }
    return path;
}

// The stroke goes on after the fill so that its inner half covers the fill's edge. Opacity is set
// on each call, so nothing carries over from the shape before.
void Draw(QPainter& painter, const QPainterPath& shape, const Style& style)
{
    painter.setOpacity(style.opacity);
    if (style.fill)
        painter.fillPath(shape, *style.fill);
    if (style.stroke) {
        QPen pen(*style.stroke, style.strokeWidth, Qt::SolidLine, style.cap, style.join);
        painter.strokePath(shape, pen);
    }
}

QPainterPath Shape(QStringView name, const QXmlStreamAttributes& a)
{
    QPainterPath path;
    if (name == QLatin1String("rect")) {
        const QRectF rect(Number(a, "x"), Number(a, "y"), Number(a, "width"), Number(a, "height"));
        const double rx = Number(a, "rx");
        // A lone rx serves both directions: rx of 2 without ry gives 2 by 2 corners.
        const double ry = Number(a, "ry", rx);
        if (rx > 0 || ry > 0)
            path.addRoundedRect(rect, rx, ry);
        else
            path.addRect(rect);
    } else if (name == QLatin1String("circle")) {
        const double r = Number(a, "r");
        path.addEllipse(QPointF(Number(a, "cx"), Number(a, "cy")), r, r);
    } else if (name == QLatin1String("ellipse")) {
        path.addEllipse(QPointF(Number(a, "cx"), Number(a, "cy")), Number(a, "rx"), Number(a, "ry"));
    } else if (name == QLatin1String("line")) {
        path.moveTo(Number(a, "x1"), Number(a, "y1"));
        path.lineTo(Number(a, "x2"), Number(a, "y2"));
    } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
        path = Points(a.value(QLatin1String("points")), name == QLatin1String("polygon"));
    } else if (name == QLatin1String("path")) {
        path = PathData(a.value(QLatin1String("d")));
    } else {
        throw Unsupported("element");
    }
    return path;
}

} // namespace

QPixmap RenderSimpleSvg(const QByteArray& svg, int size)
{
    if (size <= 0)
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    try {
        // The painter lives inside the try block, so it has ended by the time the pixmap is
        // returned or dropped.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QXmlStreamReader reader(svg);
        std::vector<Style> styles;
        bool seenRoot = false;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement) {
                const QStringView name = reader.name();
                // Each svg or g start pushes one style and its end pops it. Shapes push none, and
                // skipCurrentElement below consumes their end tags, so the stack stays level.
                if (name == QLatin1String("g") || name == QLatin1String("svg"))
                    styles.pop_back();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!seenRoot) {
                if (name != QLatin1String("svg"))
                    throw Unsupported("root");
                const std::vector<double> box = Numbers(attributes.value(QLatin1String("viewBox")));
                if (box.size() != 4 || box[2] <= 0 || box[3] <= 0)
                    throw Unsupported("viewBox");
                // The later translate acts on points first. With size 48 and a viewBox of "-12 -12
                // 24 24", the point (0, 0) moves to (12, 12) and is then doubled to (24, 24), the
                // middle of the pixmap.
                painter.scale(size / box[2], size / box[3]);
                painter.translate(-box[0], -box[1]);
                styles.push_back(Apply(Style(), attributes));
                seenRoot = true;
                continue;
            }
            if (name == QLatin1String("g")) {
                styles.push_back(Apply(styles.back(), attributes));
                continue;
            }
            // The root check above guarantees at least one style on the stack here, so back() is
            // valid.
            Draw(painter, Shape(name, attributes), Apply(styles.back(), attributes));
            // Shapes have no children of their own.
            reader.skipCurrentElement();
        }
        // Malformed XML may show up after shapes have been painted; the pixmap is then dropped as
        // a whole.
        if (reader.hasError() || !seenRoot)
            return {};
    } catch (const Unsupported&) {
        return {};
    }
    return pixmap;
}

} // namespace widgets
