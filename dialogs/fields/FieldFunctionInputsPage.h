#pragma once

#include "dialogs/fields/FieldPage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace dialogs {

class NumberEntry;

class CSelectionTreeCtrl;

// The values of the inputs of the chosen definition, one input at a time (the edit's current
// input): the values of another field, or a constant with, where the kind optimises its inputs,
// the range within which the optimisation may vary it.
class CFieldFunctionInputsPage : public CFieldPage {
    Q_OBJECT
public:
    enum InputMode { kModeSeries = 0, kModePortfolio = 1, kModeConstant = 2 };

    explicit CFieldFunctionInputsPage(const FieldContext& context, QWidget* parent = nullptr);
    ~CFieldFunctionInputsPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    bool HasMoreButton() const override { return true; }
    void SetWizardTitle() override;

    // Validates the controls and writes them into the current input; true when the page may move on.
    bool StoreCurrentInput();
    void ShowCurrentInput(bool fixedMode);
    void FillInputList();
    int Mode() const { return m_mode; }

    // The controls, for the sheet's tests.
    QListWidget* InputList() const { return m_inputs; }
    QLineEdit* ConstantEdit() const;
    QLineEdit* MinimumEdit() const;
    QLineEdit* MaximumEdit() const;
    QCheckBox* OptimizeBox() const { return m_optimize; }
    QRadioButton* FieldRadio() const { return m_fieldRadio; }
    QRadioButton* ConstantRadio() const { return m_constantRadio; }
    QRadioButton* SeriesRadio() const { return m_seriesRadio; }
    QRadioButton* PortfolioRadio() const { return m_portfolioRadio; }
    CSelectionTreeCtrl& Tree() const { return *m_tree; }
    QPushButton* NextInputButton() const { return m_nextInput; }
    QPushButton* NewFieldButton() const { return m_newField; }
    QCheckBox* OptimizeNowBox() const { return m_optimizeNow; }
    QPushButton* OptimizationOptionsButton() const { return m_optimizationOptions; }
    // Moves the text of a box one step (up: +1 from the rounded-up number, down: -1).
    void StepNumber(QLineEdit* box, int direction);

private:
    bool Editable() const;
    void UpdateWizardButtons();
    void ApplyOptimizeNow();
    void FixRangeOrder(bool minimumEdited);
    void OnNextInput();
    void OnListSelection();
    void OnConstantMode();
    void OnFieldMode();
    void SetTreeScope(bool portfolio);
    void OnOptimizeClicked(bool checked);
    void OnCreateField();
    void OnOptimizationOptions();

    QGroupBox* m_outer;
    QGroupBox* m_selected;
    QGroupBox* m_required;
    QLabel* m_name;
    QLabel* m_description;
    QPushButton* m_more;
    QListWidget* m_inputs;
    QRadioButton* m_fieldRadio;
    QRadioButton* m_constantRadio;
    NumberEntry* m_constant;
    QCheckBox* m_optimize;
    QLabel* m_rangeLabel;
    QLabel* m_toLabel;
    NumberEntry* m_minimum;
    NumberEntry* m_maximum;
    QWidget* m_constantSteps;
    QWidget* m_minimumSteps;
    QWidget* m_maximumSteps;
    QPushButton* m_nextInput;
    QPushButton* m_newField;
    QGroupBox* m_treeFrame;
    QRadioButton* m_seriesRadio;
    QRadioButton* m_portfolioRadio;
    CSelectionTreeCtrl* m_tree;
    QCheckBox* m_optimizeNow;
    QPushButton* m_optimizationOptions;

    int m_mode = kModeSeries;
    bool m_changed = false;
    bool m_offerOptimizeAll = false;
    bool m_optimizeNowClicked = false;
    bool m_showing = false; // controls are being filled: their signals are not the user's
};

} // namespace dialogs
