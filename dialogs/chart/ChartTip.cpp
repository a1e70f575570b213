/*
 * Shows a few lines of text in a small window near a screen point and takes it away again. Show
 * stores the text, has Placement work out a rectangle on the screen under the point, and starts a
 * one-shot timer whose timeout runs Hide. Painting splits the stored text with the same helper
 * that Placement used, so the line count drawn matches the line count measured. m_tipVisible is
 * the tip's own record of being shown, and it is what the guards in Show and Hide test.
 */
#include "dialogs/chart/ChartTip.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kFormatBuffer = 1024;
constexpr int kFormatDurationMs = 5000;
constexpr int kVerticalGap = 10;
const QColor kTipBackground(0xFF, 0xFF, 0xE0);

// Keeps empty lines: "a\n\nb" gives three entries, and an empty text gives one empty line, so a
// tip is at least one line high.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}
} // namespace

CChartTip::CChartTip(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kTipBackground);
    setPalette(palette);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CChartTip::Hide);
}

CChartTip::Metrics CChartTip::CurrentMetrics() const
{
    const QFontMetrics fm(font());
    // The character width is the average over six sample letters, so tip widths are estimates.
    return {fm.horizontalAdvance("AaBbCc") / 6, fm.height(), 1, 1};
}

QRect CChartTip::Placement(const std::string& text, int x, int y, const Metrics& m, const QRect& desktop)
{
    const std::vector<std::string> lines = SplitLines(text);
    std::size_t longest = 1;
    for (const std::string& line : lines)
        longest = std::max(longest, static_cast<std::size_t>(QString::fromStdString(line).size()));
    const int width = static_cast<int>(longest) * m.charWidth + 4 * m.borderWidth;
    const int height = static_cast<int>(lines.size()) * m.lineHeight + 4 * m.borderHeight;
    const int left = x + width < desktop.right() ? x : x - width;
    const int top = y - height - kVerticalGap > desktop.top() ? y - height - kVerticalGap : y + height + kVerticalGap;
    return {left, top, width, height};
}

void CChartTip::Show(const std::string& text, int x, int y, QWidget* owner, int durationMs)
{
    if (m_tipVisible)
        Hide();
    // The flags are passed on because setParent without them would turn the tip from a window into
    // an embedded child.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    m_tipText = text;
    m_tipX = x;
    m_tipY = y;
    // screenAt gives null for a point that lies on no screen.
    const QScreen* screen = QGuiApplication::screenAt({x, y});
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    setGeometry(Placement(text, x, y, CurrentMetrics(), desktop));
    show();
    update();
    m_tipVisible = true;
    m_timer.start(durationMs);
}

void CChartTip::FormatAndShow(int x, int y, QWidget* owner, const char* format, ...)
{
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Show(buffer, x, y, owner, kFormatDurationMs);
}

void CChartTip::Hide()
{
    m_timer.stop();
    if (m_tipVisible)
        hide();
    m_tipVisible = false;
}

void CChartTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const std::vector<std::string> lines = SplitLines(m_tipText);
    const int band = QFontMetrics(font()).height();
    int top = 2 * CurrentMetrics().borderHeight;
    for (const std::string& line : lines) {
        painter.drawText(QRect(0, top, width(), band), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(line));
        top += band;
    }
}

void CChartTip::mouseMoveEvent(QMouseEvent*)
{
    Hide();
}
