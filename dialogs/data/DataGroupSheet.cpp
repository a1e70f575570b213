/*
 * Builds an embedded tab sheet for a series or group and ignores a start index outside its pages.
 */
#include "dialogs/data/DataGroupSheet.h"

namespace dialogs {

CDataGroupSheet::CDataGroupSheet(const QString& caption, QWidget* parent, long dataId, long groupId)
    : PropertySheet(Mode::Embedded, caption, parent), m_dataId(dataId), m_groupId(groupId)
{
}

void CDataGroupSheet::SetStartPage(int index)
{
    if (index >= 0 && index < PageCount())
        SetActivePage(index);
}

} // namespace dialogs
