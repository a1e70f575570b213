#pragma once

#include "views/grid/GridTreeControlAttribute.h"

#include <QStyledItemDelegate>

class QAbstractItemView;

// The window that fills a grid's tree cells: told when a node opens or closes and when a node is
// opened by a double click.
class CGridTreeOwner {
public:
    virtual ~CGridTreeOwner() = default;
    virtual void OnNodeToggled(int row, int column, bool expanded) = 0;
    virtual void OnNodeOpened(int row, int column) = 0;
};

// The tip of a tree cell whose text does not fit: sized to the text with a wider margin than a
// plain cell's tip, over the cell text and kept on the screen.
class CGridTreeCellTip {
public:
    static constexpr int kWidthMargin = 12;
    static constexpr int kHeightMargin = 2;

    // The tip's rectangle for a text of that size over the text rectangle, inside the screen.
    static QRect TipRect(const QSize& textSize, const QRect& textRect, const QRect& screen);
    // Shows the tip for a cell when its text is cut; false when it fits.
    static bool ShowTip(const QString& text, const QRect& textRect, QWidget* view, const QFont& font);
};

// A tree cell: indentation, dotted lines, an expand box and a node image ahead of the text, with
// the clicks that open and close the node.
class CGridTreeControl : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIndent = 16;
    static constexpr int kTextOffset = 19;

    explicit CGridTreeControl(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void SetOwner(CGridTreeOwner* owner) { m_owner = owner; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    static CGridTreeControlAttribute Attribute(const QModelIndex& index);
    // The rectangle of the text: past the indentation, lines and node image.
    static QRect GetCellRect(const QRect& cell, const CGridTreeControlAttribute& attribute);
    // The node image drawn for a row (the streaming, expanded or plain image).
    static int ShownNodeImage(const CGridTreeControlAttribute& attribute, bool* streaming = nullptr);

private:
    void Toggle(QAbstractItemModel* model, const QModelIndex& index, CGridTreeControlAttribute attribute,
                const QStyleOptionViewItem& option);

    CGridTreeOwner* m_owner = nullptr;
};
