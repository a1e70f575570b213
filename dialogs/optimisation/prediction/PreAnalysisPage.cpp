#include "dialogs/optimisation/prediction/PreAnalysisPage.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/text/StringHelpers.h"

#include <QPlainTextEdit>
#include <QTableWidget>

namespace dialogs {

namespace {

constexpr int kFormatRole = Qt::UserRole + 1;  // the cell's display format
constexpr int kNumericRole = Qt::UserRole + 2; // the cell holds a number (its text in Qt::UserRole)

QTableWidgetItem* CellOf(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, column, item);
    }
    return item;
}

} // namespace

CPreAnalysisPage::CPreAnalysisPage(const QString& title, QWidget* parent) : PropertyPage(title, parent) {}

bool CPreAnalysisPage::OnSetActive()
{
    m_visited = true;
    return PropertyPage::OnSetActive();
}

std::string CPreAnalysisPage::GetTrainingFailureText() const
{
    return m_source ? TrainingFailureText(m_source->Input()) : std::string();
}

AnalysisScore CPreAnalysisPage::ComputeAnalysisScore(AnalysisKind kind) const
{
    return dialogs::ComputeAnalysisScore(m_source ? m_source->Input() : PredictionAnalysisInput{}, kind);
}

ModelText CPreAnalysisPage::GetModelText(AnalysisKind kind, ModelTextOptions options) const
{
    const bool needsPrediction = m_source && m_source->NeedsPrediction();
    return dialogs::GetModelText(m_source ? m_source->Input() : PredictionAnalysisInput{}, kind, needsPrediction,
                                 options);
}

std::string CPreAnalysisPage::PageText(const std::string& ownText) const
{
    const std::string failure = GetTrainingFailureText();
    return failure.empty() ? ownText : failure;
}

void CPreAnalysisPage::ShowPageText(QPlainTextEdit* control, const std::string& ownText) const
{
    control->setPlainText(QString::fromStdString(PageText(ownText)));
}

void CPreAnalysisPage::SetCellFormat(QTableWidget* grid, int row, int column, std::uint32_t flags)
{
    CellOf(grid, row, column)->setData(kFormatRole, static_cast<qulonglong>(flags));
}

void CPreAnalysisPage::SetAnalysisCell(QTableWidget* grid, int row, int column, double value)
{
    QTableWidgetItem* item = CellOf(grid, row, column);
    const AnalysisCell cell = MakeAnalysisCell(value);
    item->setData(kNumericRole, cell.numeric);
    item->setData(Qt::UserRole, QString::fromStdString(cell.text));
    if (!cell.numeric) {
        item->setText(QString::fromStdString(cell.text));
        item->setData(Qt::ForegroundRole, QVariant());
        return;
    }
    const auto flags = static_cast<std::uint32_t>(item->data(kFormatRole).toULongLong());
    item->setText(QString::fromStdString(FormattedCellText(cell.text, flags)));
    const std::optional<CellColour> colour = FormattedCellColour(value, flags);
    item->setData(Qt::ForegroundRole, colour ? QVariant(QColor(colour->red, colour->green, colour->blue)) : QVariant());
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace dialogs
