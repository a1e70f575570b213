#include "dialogs/data/groups/GroupDialog.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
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
                if (const auto row = database->ReadGroupRow(groupId)) {
                    name = row->name;
                    m_parentId = row->parentId;
                }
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
