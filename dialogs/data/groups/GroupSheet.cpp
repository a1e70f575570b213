/*
 * Holds the four pages for modifying a group and keeps them current while data changes elsewhere.
 * Change notices are only recorded when they arrive; ApplyPendingUpdates later hands them to the
 * pages on the application's main thread. A watch cancels the dialog once the group no longer
 * exists.
 */
#include "dialogs/data/groups/GroupSheet.h"

#include "database/common/ChangeFlags.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/groups/GroupDisplayPage.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSubgroupPage.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QThread>

namespace dialogs {

// The order matters: the pages are attached to sheet and group before SetStartPage can show one,
// and listening begins only when the pages exist.
CGroupSheet::CGroupSheet(DataDialogHost& host, QWidget* parent, long groupId, int startPage)
    : CDataGroupSheet("Modify Group", parent, 0, groupId), m_host(host)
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
    m_host.AddChangeListener(this);
    m_goneWatch = std::make_unique<SeriesGoneWatch>(
        *this, SeriesGoneWatch::Setup{.notices = &m_host,
                                      .boxes = &m_host.Dialogs(),
                                      .groupId = groupId,
                                      .seriesExists = [this](long id) {
                                          // No database or a failed query counts as "still
                                          // exists", so the dialog is cancelled only on a definite
                                          // no.
                                          database::PortfolioHold held(m_host, "GS:GONE");
                                          CUDBDatabase* database = held.get();
                                          return !database ||
                                                 foundation::GuardedAllOr(true, [&] { return database->GroupExists(id); });
                                      },
                                      .cancel = [this] {
                                          if (CDataGroupDialog* dialog = OwningDialog())
                                              dialog->EndWithCancel();
                                      }});
}

CGroupSheet::~CGroupSheet()
{
    // The watch refers to this sheet and the host, so it goes first.
    m_goneWatch.reset();
    m_host.RemoveChangeListener(this);
}

// A dataId of 0 marks a notice about a group rather than a series. Several such notices lead to a
// single refresh.
void CGroupSheet::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    if (notice.dataId == 0 && (notice.flags & (kChangeGroupAdded | kChangeRemoved)))
        m_groupsChanged = true;
}

void CGroupSheet::OnFieldChanged(const foundation::FieldNotice& notice)
{
    if (!(notice.flags & (CUDBDatabase::kChangeFieldAdded | CUDBDatabase::kChangeFieldDeleted |
                          CUDBDatabase::kChangeFieldRenamed | CUDBDatabase::kChangeFieldValues)))
        return;
    m_fieldNotices.Add(static_cast<long>(notice.fieldId), notice.flags);
}

void CGroupSheet::ApplyPendingUpdates()
{
    // Returning before anything is taken leaves the recorded notices in place for a later call.
    if (QThread::currentThread() != qApp->thread() || m_goneWatch->Gone())
        return;
    const FieldNoticeRecord::Notices notices = m_fieldNotices.Take();
    if (!notices.empty()) {
        database::PortfolioHold held(m_host, "GS:NFC");
        if (CUDBDatabase* database = held.get())
            for (const auto& [fieldId, flags] : notices) {
                // Stays 0 if the lookup finds nothing; ListsField then decides alone.
                long groupId = 0;
                foundation::GuardedAll([&] { database->GetFieldName(fieldId, nullptr, &groupId, false, true); });
                // The group's own fields, or any field the page lists (a deleted one may have no
                // row left to name its group).
                if (groupId == GroupId() || m_fieldsPage->ListsField(fieldId))
                    m_fieldsPage->OnFieldChanged(fieldId, flags);
            }
    }
    m_fieldsPage->ApplyPendingUpdates();
    // Reads and clears in one step, before the refresh, so a change arriving during it sets the
    // flag again and isn't lost.
    if (m_groupsChanged.exchange(false))
        m_subgroupPage->Refresh();
}

void CGroupSheet::SetStartPage(int index)
{
    // Pages join when the sheet first shows one of them, so only the start page loads at once.
    if (PageCount() == 0) {
        // This order defines the indexes 0 to 3 that the name page's buttons use.
        AddPage(m_namePage.get());
        AddPage(m_fieldsPage.get());
        AddPage(m_subgroupPage.get());
        AddPage(m_displayPage.get());
    }
    // An index outside 0 to 3, such as -1 or 4, opens the name page.
    CDataGroupSheet::SetStartPage(index >= 0 && index <= 3 ? index : 0);
}

} // namespace dialogs
