#pragma once

#include <QStyledItemDelegate>

namespace views {

class CPortfolioTreeWindow;

// Draws the portfolio tree's cells: the tree column indented by level with a node mark that opens
// and closes a group, the current cell in its own colour, and the other cells as the model gives
// them (formatted text, interior and text colours). Row heights are fixed: no size is measured.
class PortfolioTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PortfolioTreeDelegate(CPortfolioTreeWindow& window, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kIndent = 14;

private:
    CPortfolioTreeWindow& m_window;
};

} // namespace views
