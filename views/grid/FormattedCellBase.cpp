#include "views/grid/FormattedCellBase.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/text/StringHelpers.h"
#include "views/grid/GridCells.h"

#include <QStyleOptionViewItem>

QString CFormattedCellBase::CellValueText(const QModelIndex& index)
{
    return index.data(views::kValueTextRole).toString();
}

std::uint32_t CFormattedCellBase::CellFlags(const QModelIndex& index)
{
    return index.data(views::kFormatFlagsRole).toUInt();
}

QString CFormattedCellBase::GetCellDisplayText(const QModelIndex& index)
{
    return QString::fromStdString(dialogs::FormattedCellText(CellValueText(index).toStdString(), CellFlags(index)));
}

void CFormattedCellBase::ApplyValueTextColor(QStyleOptionViewItem& option, const QString& valueText,
                                             std::uint32_t flags)
{
    const std::optional<dialogs::CellColour> colour =
        dialogs::FormattedCellColour(foundation::StringToDouble(valueText.toStdString()), flags);
    if (!colour)
        return;
    const QColor text(colour->red, colour->green, colour->blue);
    option.palette.setColor(QPalette::Text, text);
    option.palette.setColor(QPalette::HighlightedText, text);
}
