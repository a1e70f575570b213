#include "dialogs/data/series/DataSheet.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataNamePage.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QThread>

namespace dialogs {

CDataSheet::CDataSheet(DataDialogHost& host, QWidget* parent, long dataId, long groupId, int startPage)
    : CDataGroupSheet("Modify Data Series", parent, dataId, groupId), m_host(host)
{
    m_namePage = std::make_unique<CDataNamePage>(host);
    m_fieldsPage = std::make_unique<CDataFieldsPage>(host);
    for (CDataGroupPage* page : std::initializer_list<CDataGroupPage*>{m_namePage.get(), m_fieldsPage.get()})
        page->Attach(this, dataId, groupId);
    SetApplyButtonShown(false);
    SetStartPage(startPage);
    m_host.AddChangeListener(this);
}

CDataSheet::~CDataSheet()
{
    m_host.RemoveChangeListener(this);
}

void CDataSheet::SetStartPage(int index)
{
    // Pages join the sheet when it first shows one of them, so a sheet opened on one page does not
    // load the others.
    if (PageCount() == 0) {
        AddPage(m_namePage.get());
        AddPage(m_fieldsPage.get());
    }
    CDataGroupSheet::SetStartPage(index == kFieldsPage ? 1 : 0);
}

void CDataSheet::OnSeriesChanged(long, long, unsigned) {}

void CDataSheet::OnFieldChanged(long fieldId, unsigned flags)
{
    const std::lock_guard lock(m_noticeMutex);
    m_fieldNotices.emplace_back(fieldId, flags);
}

void CDataSheet::ApplyPendingUpdates()
{
    if (QThread::currentThread() != qApp->thread())
        return;
    std::vector<std::pair<long, unsigned>> notices;
    {
        const std::lock_guard lock(m_noticeMutex);
        notices.swap(m_fieldNotices);
    }
    if (!notices.empty()) {
        HeldPortfolio held(m_host, "DS:NFC");
        if (CUDBDatabase* database = held.get())
            for (const auto& [fieldId, flags] : notices) {
                long dataId = 0;
                foundation::GuardedAll([&] { database->GetFieldName(fieldId, &dataId, nullptr, false, true); });
                if (dataId == DataId())
                    m_fieldsPage->OnFieldChanged(fieldId, flags);
            }
    }
    m_fieldsPage->ApplyPendingUpdates();
}

} // namespace dialogs
