/*
 * Shows a style's fitness criteria in a table and lets the user edit them in place. InitializeGrid
 * has to run first, because it creates the model; until then FillGrid returns at once and a resize
 * leaves the columns alone. An edit goes from the delegate's editor to the model's setData, which
 * writes it into the record.
 */
#include "dialogs/trading/TradeFitnessGrid.h"

#include "dialogs/trading/TradeFitnessModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace dialogs {

namespace {

// The importance cells edit through a drop-down list of the four names.
class ImportanceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != TradeFitnessModel::kImportance)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(TradeFitnessModel::ImportanceNames());
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The kind of editor decides the path here, not the column. The model gives the same four
        // names that fill the list, so setCurrentText finds the matching item.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The name goes over as text and the model turns it back into a weight, "High" into 3 for
        // example.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

CTradeFitnessGrid::CTradeFitnessGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new ImportanceDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

CTradeFitnessGrid::~CTradeFitnessGrid()
{
    // m_model is destroyed before the QTableView base, so the view lets go of the model while it
    // still exists.
    setModel(nullptr);
}

void CTradeFitnessGrid::InitializeGrid(CUDBTradingStyleData& style, std::function<void(const std::string&)> warn)
{
    m_model = std::make_unique<TradeFitnessModel>(style, std::move(warn));
    setModel(m_model.get());
    FillGrid();
}

void CTradeFitnessGrid::FillGrid()
{
    if (!m_model)
        return;
    // The model reads the record whenever it is asked, so announcing the whole table as changed is
    // enough to show new contents.
    emit m_model->dataChanged(m_model->index(0, 0),
                              m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    // The two value columns a quarter of the width each, the criterion the rest.
    const int width = viewport()->width() - 21;
    // With a viewport 421 wide, width is 400: both value columns get 100 and the criterion gets
    // 199.
    setColumnWidth(TradeFitnessModel::kImportance, width / 4);
    setColumnWidth(TradeFitnessModel::kTarget, width / 4);
    setColumnWidth(TradeFitnessModel::kCriterion, width - 2 * (width / 4) - 1);
}

void CTradeFitnessGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FillGrid();
}

} // namespace dialogs
