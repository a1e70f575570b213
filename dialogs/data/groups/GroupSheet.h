#pragma once

#include "dialogs/data/DataGroupSheet.h"

#include <memory>

namespace dialogs {

class CGroupDisplayPage;
class CGroupFieldsPage;
class CGroupNamePage;
class CGroupSubgroupPage;
class DataDialogHost;

// The sheet of a group (or of the portfolio): properties, fields, subgroups and the pane's display
// columns. Start-page indices 0 properties, 1 fields, 2 subgroups, 3 display.
class CGroupSheet : public CDataGroupSheet {
    Q_OBJECT
public:
    CGroupSheet(DataDialogHost& host, QWidget* parent, long groupId, int startPage);
    ~CGroupSheet() override;

    void SetStartPage(int index) override;

    CGroupNamePage* NamePage() const { return m_namePage.get(); }
    CGroupFieldsPage* FieldsPage() const { return m_fieldsPage.get(); }
    CGroupSubgroupPage* SubgroupPage() const { return m_subgroupPage.get(); }
    CGroupDisplayPage* DisplayPage() const { return m_displayPage.get(); }

private:
    std::unique_ptr<CGroupNamePage> m_namePage;
    std::unique_ptr<CGroupFieldsPage> m_fieldsPage;
    std::unique_ptr<CGroupSubgroupPage> m_subgroupPage;
    std::unique_ptr<CGroupDisplayPage> m_displayPage;
};

} // namespace dialogs
