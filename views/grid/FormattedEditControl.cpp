#include "views/grid/FormattedEditControl.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "views/grid/GridCells.h"

#include <QLineEdit>
#include <QLocale>
#include <QValidator>

namespace {

// Lets the delegate keep the editor open on Enter while the text is not a number.
class TypedNumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return dialogs::ParseEditedNumber(input.toStdString(), CFormattedEditControl::TypedDecimalPoint())
                   ? Acceptable
                   : Intermediate;
    }
};

} // namespace

char CFormattedEditControl::TypedDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 0x80 ? point[0].toLatin1() : '.';
}

bool CFormattedEditControl::ConvertControlTextToValue(const QString& typed, QString& stored)
{
    const std::optional<std::string> value = dialogs::ParseEditedNumber(typed.toStdString(), TypedDecimalPoint());
    if (!value)
        return false;
    stored = QString::fromStdString(*value);
    return true;
}

void CFormattedEditControl::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = GetCellDisplayText(index);
    ApplyValueTextColor(*option, CellValueText(index), CellFlags(index));
}

QWidget* CFormattedEditControl::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setValidator(new TypedNumberValidator(editor));
    return editor;
}

void CFormattedEditControl::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The shown value without thousands separators, which the typed number's reading refuses:
    // taking the editor's text as it stands stores the same number.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(QString::fromStdString(dialogs::FormattedCellText(
            CellValueText(index).toStdString(), CellFlags(index) & ~dialogs::kFormatThousands)));
}

void CFormattedEditControl::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    QString stored;
    if (!ConvertControlTextToValue(line->text(), stored)) {
        emit EditRejected(index, line->text());
        return;
    }
    model->setData(index, stored, views::kValueTextRole);
}
