#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QListWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace app {

struct ToolbarInfo;

// "Customize Toolbars": the toolbar selection page (which toolbars show) and the toolbar buttons
// page (the buttons of each toolbar, taken from the button groups, in any order, with
// separators). Nothing changes on the frame until Apply.
class ToolbarSheet : public QDialog {
    Q_OBJECT
public:
    // The frame's toolbars in the order of the defaults; command answers a command's action.
    ToolbarSheet(const std::vector<ToolbarInfo>& defaults, std::function<QToolBar*(int)> toolbar,
                 std::function<QAction*(int)> command, QWidget* parent = nullptr);

    // The page of a toolbar's buttons and the toolbar it shows.
    void SelectToolbar(int index);
    int SelectedToolbar() const;
    void SetToolbarShown(int index, bool shown);
    bool IsToolbarShown(int index) const;
    // Edits of the selected toolbar's buttons; rows are positions in its list.
    void AddButton(int commandId);
    void AddSeparator();
    void RemoveButton(int row);
    void MoveButton(int row, int delta);
    // The selected toolbar's buttons as the program ships them.
    void ResetButtons();
    // Command ids of a toolbar's buttons (0 a separator).
    std::vector<int> Buttons(int index) const;
    // The button groups offered, in the order of the page.
    std::vector<std::string> GroupTitles() const;
    // Puts the choices into the frame's toolbars.
    void Apply();

private:
    // One toolbar as edited: whether it shows and its buttons (null: a separator).
    struct Edit {
        const ToolbarInfo* info = nullptr;
        QToolBar* toolbar = nullptr;
        bool shown = false;
        std::vector<QAction*> buttons;
    };

    int CommandOf(const QAction* action) const;
    int CurrentRow() const;
    void FillButtonList(int selectRow = -1);

    std::function<QAction*(int)> m_command;
    std::vector<Edit> m_edits;
    QTabWidget* m_pages = nullptr;
    QListWidget* m_selection = nullptr;
    QComboBox* m_toolbarChoice = nullptr;
    QTreeWidget* m_groups = nullptr;
    QListWidget* m_buttons = nullptr;
};

} // namespace app
