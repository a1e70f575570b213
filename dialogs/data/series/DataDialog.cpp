/*
 * Puts a CDataSheet into a dialog: the constructor reads the series' title, builds the sheet,
 * installs it and then captions the window.
 */
#include "dialogs/data/series/DataDialog.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/DataSheet.h"
#include "foundation/Guarded.h"

namespace dialogs {

CDataDialog::CDataDialog(DataDialogHost& host, long dataId, long groupId, int startPage, QWidget* parent)
    : CDataGroupDialog(host, parent)
{
    {
        // The inner block gives the hold back before the sheet is built. Without a database the
        // title stays empty and the caption falls back to "Modify Data Series".
        database::PortfolioHold held(host, "DD");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll(
                [&] { m_seriesTitle = database->GetSeriesOrGroupName(dataId, groupId, true, false); });
    }
    m_sheet = std::make_unique<CDataSheet>(host, this, dataId, groupId, startPage);
    InstallSheet();
    SetTitleName(m_seriesTitle);
    resize(560, 520);
}

// Defaulted here because unique_ptr needs the complete CDataSheet, which the header only declares.
CDataDialog::~CDataDialog() = default;

void CDataDialog::SetTitleName(const std::string& name)
{
    setWindowTitle(QString::fromStdString(name.empty() ? "Modify Data Series" : "Modify Data Series: " + name));
}

CDataGroupSheet& CDataDialog::GetSheet()
{
    return *m_sheet;
}

} // namespace dialogs
