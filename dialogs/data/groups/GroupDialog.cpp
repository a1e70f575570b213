#include "dialogs/data/groups/GroupDialog.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "foundation/Guarded.h"

namespace dialogs {

CGroupDialog::CGroupDialog(DataDialogHost& host, long groupId, int startPage, QWidget* parent)
    : CDataGroupDialog(host, parent)
{
    std::string name;
    {
        database::PortfolioHold held(host, "GD:OID");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                CUDBGroupsSet set(database);
                set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
                set.Open(kFirstRowReadOnly);
                if (!set.IsEOF()) {
                    name = set.m_name;
                    m_parentId = set.m_parentID;
                }
                set.Close();
            });
    }
    m_sheet = std::make_unique<CGroupSheet>(host, this, groupId, startPage);
    InstallSheet();
    SetTitleName(name);
    resize(560, 520);
}

CGroupDialog::~CGroupDialog() = default;

void CGroupDialog::SetTitleName(const std::string& name)
{
    std::string caption = m_parentId == 0 ? "Modify Portfolio" : "Modify Group";
    if (!name.empty())
        caption += ": " + name;
    setWindowTitle(QString::fromStdString(caption));
}

CDataGroupSheet& CGroupDialog::GetSheet()
{
    return *m_sheet;
}

} // namespace dialogs
