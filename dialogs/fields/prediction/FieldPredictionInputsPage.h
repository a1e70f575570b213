#pragma once

#include "dialogs/fields/FieldPage.h"

#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;

class CUDBDatabase;

namespace dialogs {

class CSelectionTreeCtrl;

// The "Inputs" page of a prediction, in the modify-field sheet and the new-field wizard: fields of
// the prediction's data series or group, of another series, or optimisable functions (added as
// inputs with a field of their own) are chosen in a tree and listed with a check box each;
// unchecking an input leaves it out of training without removing it. Changes that would discard
// the training are confirmed first.
class CFieldPredictionInputsPage : public CFieldPage {
    Q_OBJECT
public:
    explicit CFieldPredictionInputsPage(const FieldContext& context);

    struct Controls {
        QComboBox* source = nullptr; // which fields the tree offers
        CSelectionTreeCtrl* tree = nullptr;
        QPushButton* add = nullptr;          // "Add Selected Input"
        QPushButton* createOrInfo = nullptr; // "Create a New Field..." or "Function Information..."
        QListWidget* inputs = nullptr;       // "Field Names", one checkable line per input
        QPushButton* modify = nullptr;       // "Modify Input..."
        QPushButton* remove = nullptr;       // "Remove Input"
    };
    const Controls& GetControls() const { return m_controls; }

    bool OnSetActive() override;
    void RefreshIfVisited() override;
    void SetWizardTitle() override;

    void AddSelectedInputs();

private:
    void FillPredictionInputList();
    void UpdateInputButtons();
    bool HasOtherPeriodicityChangeInputs();
    // One id of the selection: a nested function input, or a field input unless the user declines.
    void AddSelectedInput(CUDBDatabase& db, long id, bool functions);
    bool IsFunctionMode() const;
    bool IsLocked() const;
    std::vector<int> SelectedRows() const;
    void OnSourceChosen();
    void OnTreeSelection();
    void OnCreateOrInfo();
    // "Create a New Field...": the nested wizard makes a field that becomes an input.
    void CreateInputField();
    void OnItemChanged(int row);
    void OnModify();
    void OnRemove();

    Controls m_controls;
    bool m_filling = false;
};

} // namespace dialogs
