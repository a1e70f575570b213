#pragma once

#include "dialogs/data/DataGroupPage.h"

#include <functional>
#include <string>

class QListWidget;
class QPushButton;

namespace dialogs {

// "Subgroups": the group's child groups in their order; new, delete (with everything in them) and
// reordering by buttons or dragging. Every action is stored at once.
class CGroupSubgroupPage : public CDataGroupPage {
    Q_OBJECT
public:
    // Asks for a new subgroup's name; false when cancelled. Tests script it.
    using NameAsker = std::function<bool(std::string& name)>;

    explicit CGroupSubgroupPage(DataDialogHost& host);

    bool OnSetActive() override;
    // Reads the list again (subgroups added or deleted elsewhere).
    void Refresh() override;

    void OnNewSubgroup();
    void OnDeleteSubgroups();
    void OnSlide(bool up);
    // The list reports a drag from one position to another.
    void OnItemMoved(int from, int to);
    void SetNameAsker(NameAsker asker) { m_askName = std::move(asker); }

    QListWidget* List() const { return m_list; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

private:
    void FillSubgroupList(CUDBDatabase* database);
    bool SlideEntry(CUDBDatabase* database, bool up);
    void UpdateButtons();

    QListWidget* m_list = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    bool m_placeholder = false;
    bool m_filling = false;
    NameAsker m_askName;
};

} // namespace dialogs
