#pragma once

#include "dialogs/common/checktree/CheckTreeHandler.h"
#include "dialogs/import/ImportSheet.h"

class QPushButton;

namespace dialogs {

// The request's import items (files, and the symbols or fields in them) as a check-box tree: the
// user chooses and renames items, and Next checks the choice. Without the select-items option the
// checks run silently and the page passes itself over.
class CImportTreePage : public CImportPage, public CCheckTreeHandler {
    Q_OBJECT
public:
    explicit CImportTreePage(DialogServices& dialogs);

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    bool ValidateSelection() override { return true; }
    bool CanEditLabels() const override { return true; }
    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;

    // Checks the items of the target group's tickers.
    void OnSelectGroupSymbols();

private:
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_selectGroup = nullptr;
};

} // namespace dialogs
