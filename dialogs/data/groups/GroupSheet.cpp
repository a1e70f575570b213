#include "dialogs/data/groups/GroupSheet.h"

#include "dialogs/data/groups/GroupDisplayPage.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSubgroupPage.h"
#include "dialogs/data/series/DataFieldsPage.h"

namespace dialogs {

CGroupSheet::CGroupSheet(DataDialogHost& host, QWidget* parent, long groupId, int startPage)
    : CDataGroupSheet("Modify Group", parent, 0, groupId)
{
    m_namePage = std::make_unique<CGroupNamePage>(host);
    m_fieldsPage = std::make_unique<CGroupFieldsPage>(host);
    m_subgroupPage = std::make_unique<CGroupSubgroupPage>(host);
    m_displayPage = std::make_unique<CGroupDisplayPage>(host);
    for (CDataGroupPage* page : std::initializer_list<CDataGroupPage*>{m_namePage.get(), m_fieldsPage.get(),
                                                                       m_subgroupPage.get(), m_displayPage.get()})
        page->Attach(this, 0, groupId);
    SetApplyButtonShown(false);
    SetStartPage(startPage);
}

CGroupSheet::~CGroupSheet() = default;

void CGroupSheet::SetStartPage(int index)
{
    // Pages join when the sheet first shows one of them, so only the start page loads at once.
    if (PageCount() == 0) {
        AddPage(m_namePage.get());
        AddPage(m_fieldsPage.get());
        AddPage(m_subgroupPage.get());
        AddPage(m_displayPage.get());
    }
    CDataGroupSheet::SetStartPage(index >= 0 && index <= 3 ? index : 0);
}

} // namespace dialogs
