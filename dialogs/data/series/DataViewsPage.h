#pragma once

#include "dialogs/data/DataGroupPage.h"

class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class CSelectionTreeCtrl;

// "Data Views": the chart and spreadsheet views saved for the series, to display, rename or
// delete. Views are displayed only when the dialog was opened from the main window (not from
// another dialog).
class CDataViewsPage : public CDataGroupPage {
    Q_OBJECT
public:
    explicit CDataViewsPage(DataDialogHost& host);
    ~CDataViewsPage() override;

    bool OnSetActive() override;
    void UpdateViewButtons();
    void OnDisplayView();
    void OnRenameView();
    void OnDeleteViews();

    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QPushButton* DisplayButton() const { return m_display; }
    QPushButton* RenameButton() const { return m_rename; }
    QPushButton* DeleteButton() const { return m_delete; }

private:
    // The view of the selected item, 0 when it is not a view.
    long SelectedViewId() const;
    bool CanDisplay() const;

    std::unique_ptr<database::PortfolioHold> m_database;
    CSelectionTreeCtrl* m_tree = nullptr;
    QPushButton* m_display = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace dialogs
