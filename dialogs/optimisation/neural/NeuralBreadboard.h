#pragma once

#include <QPoint>
#include <QWidget>

class CFieldEdit;

namespace dialogs {

// The picture of a prediction field's network as a small circuit board: one drawing per component
// on an 8 by 3 grid and grey bands for the connections; large (with the current component
// highlighted) in the network dialog, compact in the prediction model page. It changes nothing.
class CNeuralBreadboard : public QWidget {
public:
    explicit CNeuralBreadboard(QWidget* parent = nullptr);

    void Initialize(CFieldEdit* edit, bool compact);
    // The 1-based position of the component whose cell holds the point; 0 for none.
    int HitTest(const QPoint& point) const;
    bool HasPicture() const;
    QSize CellSize() const { return m_cell; }
    QPoint Origin() const { return m_origin; }

    static constexpr int kColumns = 8;
    static constexpr int kRows = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawComponent(class QPainter& painter, const QPoint& at, short picture) const;

    CFieldEdit* m_edit = nullptr;
    bool m_compact = false;
    QSize m_cell{50, 53};
    QPoint m_origin;
};

} // namespace dialogs
