#pragma once

#include "dialogs/data/DataGroupPage.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class CSelectionTreeCtrl;

// "Display": the columns the portfolio pane shows for the group, left to right. The group's own
// entries and, at a stored position among them, those inherited from the groups above (shown
// "(from ...)", neither movable nor removable here). Every action is stored at once; when the page
// goes, a changed display re-queues the updates that depend on it and is announced.
class CGroupDisplayPage : public CDataGroupPage {
    Q_OBJECT
public:
    explicit CGroupDisplayPage(DataDialogHost& host);
    ~CGroupDisplayPage() override;

    bool OnSetActive() override;

    void OnAddToDisplay();
    // Adds the field (or built-in column, negative) at the list position.
    void AddDisplayEntry(long fieldId, int position);
    void OnRemoveFromDisplay();
    void OnSlide(bool up);

    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    int InheritedCount() const { return m_inheritedCount; }

private:
    using OwnRows = std::vector<std::pair<long, short>>; // field id, width

    // The tree's "(Create an analysis of this signal...)": the new analysis' outputs join the
    // display at the position.
    void CreateSignalAnalysis(int position);
    void FillDisplayList(CUDBDatabase* database);
    void Compose(CUDBDatabase* database, long groupId, int depth);
    OwnRows ReadOwnRows(CUDBDatabase* database) const;
    bool WriteOwnRows(CUDBDatabase* database, const OwnRows& rows, int parentPosition);
    int OwnIndex(int position) const;
    bool IsInherited(int position) const;
    bool SlideEntry(CUDBDatabase* database, bool up);
    void UpdateButtons();

    std::unique_ptr<database::PortfolioHold> m_treeDatabase;
    CSelectionTreeCtrl* m_tree = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    int m_parentPosition = 0;
    int m_inheritedCount = 0;
    bool m_placeholder = false;
    bool m_displayChanged = false;
    bool m_orderChanged = false;
};

} // namespace dialogs
