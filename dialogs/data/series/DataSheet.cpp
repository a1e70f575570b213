#include "dialogs/data/series/DataSheet.h"

#include "database/common/ChangeFlags.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataPredictionsPage.h"
#include "dialogs/data/series/DataSignalsGrid.h"
#include "dialogs/data/series/DataSignalsPage.h"
#include "dialogs/data/series/DataTradingPage.h"
#include "dialogs/data/series/DataViewsPage.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QThread>

namespace dialogs {

CDataSheet::CDataSheet(DataDialogHost& host, QWidget* parent, long dataId, long groupId, int startPage)
    : CDataGroupSheet("Modify Data Series", parent, dataId, groupId), m_host(host)
{
    m_namePage = std::make_unique<CDataNamePage>(host);
    m_fieldsPage = std::make_unique<CDataFieldsPage>(host);
    m_signalsPage = std::make_unique<CDataSignalsPage>(host);
    m_pages[kPropertiesPage] = m_namePage.get();
    m_pages[kFieldsPage] = m_fieldsPage.get();
    m_viewsPage = std::make_unique<CDataViewsPage>(host);
    m_tradingPage = std::make_unique<CDataTradingPage>(host);
    m_pages[kTradingPage] = m_tradingPage.get();
    m_predictionsPage = std::make_unique<CDataPredictionsPage>(host);
    m_pages[kPredictionsPage] = m_predictionsPage.get();
    m_pages[kSignalsPage] = m_signalsPage.get();
    m_pages[kViewsPage] = m_viewsPage.get();
    for (CDataGroupPage* page : m_pages)
        if (page)
            page->Attach(this, dataId, groupId);
    SetApplyButtonShown(false);
    SetStartPage(startPage);
    m_host.AddChangeListener(this);
    m_goneWatch = std::make_unique<SeriesGoneWatch>(
        *this, SeriesGoneWatch::Setup{.notices = &m_host,
                                      .boxes = &m_host.Dialogs(),
                                      .dataId = dataId,
                                      .seriesExists = SeriesGoneWatch::RowLookup(m_host),
                                      .cancel = [this] {
                                          if (CDataGroupDialog* dialog = OwningDialog())
                                              dialog->EndWithCancel();
                                      }});
}

CDataSheet::~CDataSheet()
{
    m_goneWatch.reset();
    m_host.RemoveChangeListener(this);
}

void CDataSheet::SetStartPage(int index)
{
    // Pages join the sheet when it first shows one of them, so a sheet opened on one page does not
    // load the others.
    if (PageCount() == 0)
        for (CDataGroupPage* page : m_pages)
            if (page)
                AddPage(page);
    CDataGroupPage* page = PageAt(index);
    CDataGroupSheet::SetStartPage(CDataGroupSheet::PageIndex(page ? page : m_namePage.get()));
}

CDataGroupPage* CDataSheet::PageAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

void CDataSheet::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    // Streaming starts and stops come from the import manager's thread: only recorded here.
    if (notice.dataId == DataId())
        m_seriesFlags.fetch_or(notice.flags);
}

void CDataSheet::OnFieldChanged(const foundation::FieldNotice& notice)
{
    // One entry per field until the main thread takes them: a field's notices that come together
    // are one look-up there.
    m_fieldNotices.Add(static_cast<long>(notice.fieldId), notice.flags);
}

void CDataSheet::ApplyPendingUpdates()
{
    if (QThread::currentThread() != qApp->thread())
        return;
    // The removal is the watch's to judge (a deletion refused as busy leaves the row); a series
    // found gone gets nothing applied.
    if (m_seriesFlags.fetch_and(~static_cast<unsigned>(kChangeRemoved)) & kChangeRemoved)
        if (isVisible())
            m_goneWatch->CheckNow();
    if (m_goneWatch->Gone())
        return;
    const FieldNoticeRecord::Notices notices = m_fieldNotices.Take();
    if (!notices.empty()) {
        database::PortfolioHold held(m_host, "DS:NFC");
        if (CUDBDatabase* database = held.get())
            for (const auto& [fieldId, flags] : notices) {
                long dataId = 0;
                foundation::GuardedAll([&] { database->GetFieldName(fieldId, &dataId, nullptr, false, true); });
                // A field deleted elsewhere has no row left to name its series: the pages that
                // list it hear of it all the same.
                const bool gone = dataId == 0 && (flags & CUDBDatabase::kChangeFieldDeleted);
                if (dataId == DataId() || (gone && m_fieldsPage->ListsField(fieldId)))
                    m_fieldsPage->OnFieldChanged(fieldId, flags);
                if (dataId == DataId() || gone)
                    m_predictionsPage->OnFieldChanged(fieldId, flags);
                // A deleted field's row may be gone already: the grid knows its own fields.
                if (dataId == DataId() || m_signalsPage->Grid().IsCached(fieldId))
                    m_signalsPage->OnFieldChanged(fieldId, flags);
            }
    }
    if (const unsigned seriesFlags = m_seriesFlags.exchange(0))
        m_signalsPage->OnSeriesChanged({.dataId = DataId(), .groupId = GroupId(), .flags = seriesFlags});
    m_fieldsPage->ApplyPendingUpdates();
    m_signalsPage->ApplyPendingUpdates();
    m_predictionsPage->ApplyPendingUpdates();
}

} // namespace dialogs
