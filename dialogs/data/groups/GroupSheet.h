#pragma once

#include "dialogs/common/ChangeNotices.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupSheet.h"

#include <atomic>
#include <memory>

namespace dialogs {

class CGroupDisplayPage;
class CGroupFieldsPage;
class CGroupNamePage;
class CGroupSubgroupPage;
class DataDialogHost;
class SeriesGoneWatch;

// The sheet of a group (or of the portfolio): properties, fields, subgroups and the pane's display
// columns. Start-page indices 0 properties, 1 fields, 2 subgroups, 3 display.
// While it lives it listens to the program's change notices, so that its lists follow fields and
// subgroups that others (another window, an automation client) add or delete.
class CGroupSheet : public CDataGroupSheet, public DataChangeListener {
    Q_OBJECT
public:
    CGroupSheet(DataDialogHost& host, QWidget* parent, long groupId, int startPage);
    ~CGroupSheet() override;

    void SetStartPage(int index) override;

    // DataChangeListener: notices are recorded on any thread; ApplyPendingUpdates (main thread)
    // lets the pages reload once.
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void OnFieldChanged(const foundation::FieldNotice& notice) override;
    void ApplyPendingUpdates() override;

    CGroupNamePage* NamePage() const { return m_namePage.get(); }
    CGroupFieldsPage* FieldsPage() const { return m_fieldsPage.get(); }
    CGroupSubgroupPage* SubgroupPage() const { return m_subgroupPage.get(); }
    CGroupDisplayPage* DisplayPage() const { return m_displayPage.get(); }

private:
    DataDialogHost& m_host;
    std::unique_ptr<CGroupNamePage> m_namePage;
    std::unique_ptr<CGroupFieldsPage> m_fieldsPage;
    std::unique_ptr<CGroupSubgroupPage> m_subgroupPage;
    std::unique_ptr<CGroupDisplayPage> m_displayPage;
    FieldNoticeRecord m_fieldNotices;         // the field notices heard, until the main thread applies them
    std::atomic<bool> m_groupsChanged{false}; // a group was added or removed somewhere
    // Ends the dialog once the group is deleted elsewhere.
    std::unique_ptr<SeriesGoneWatch> m_goneWatch;
};

} // namespace dialogs
