#pragma once

#include <QToolButton>

#include <cstdint>

// A colour button (colours as the views store them, 0x00BBGGRR) whose popup offers the chart palette: four intensities
// (63, 127, 191, 255) of red, green, blue, red+green, red+blue, green+blue and grey, one row per intensity.
class CChartColorWell : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 7;

    explicit CChartColorWell(QWidget* parent = nullptr);

    // The palette colour at (row, column).
    static std::uint32_t PaletteColor(int row, int column);
    std::uint32_t GetColor() const { return m_color; }
    void SetColor(std::uint32_t color);
    // Chooses a palette entry as a click in the popup would.
    void Choose(int row, int column);

signals:
    void colorChosen(std::uint32_t color);

private:
    std::uint32_t m_color = 0;
};
