#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>

// A borderless light-yellow tip of a few lines near the mouse: it disappears after the given time
// or at the first mouse move over it. Shown by the series charts and the dialog charts. The text is
// plain text, never markup.
class CChartTip : public QWidget {
    Q_OBJECT
public:
    // The mouse rests this long over a chart before its hover tip shows.
    static constexpr int kHoverDelayMs = 1500;

    explicit CChartTip(QWidget* parent = nullptr);

    // Shows the text at screen point (x, y) for the given time, hiding a shown tip first.
    void Show(const std::string& text, int x, int y, QWidget* owner, int durationMs);
    // printf-style text within a 1024-character buffer (longer output is cut), shown for 5000 ms.
    void FormatAndShow(int x, int y, QWidget* owner, const char* format, ...);
    void Hide();
    bool IsVisible() const { return m_tipVisible; }
    const std::string& Text() const { return m_tipText; }

    // Where a tip of the text goes for the point: width C character widths and height L lines
    // plus four borders; left of the point when it would pass the desktop's right edge, below the
    // point when it would pass the top.
    struct Metrics {
        int charWidth = 7;
        int lineHeight = 14;
        int borderWidth = 1;
        int borderHeight = 1;
    };
    static QRect Placement(const std::string& text, int x, int y, const Metrics& metrics, const QRect& desktop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Metrics CurrentMetrics() const;

    std::string m_tipText;
    int m_tipX = 0;
    int m_tipY = 0;
    bool m_tipVisible = false;
    QTimer m_timer;
};
