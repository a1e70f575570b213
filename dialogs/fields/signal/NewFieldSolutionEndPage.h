#pragma once

#include "dialogs/fields/FieldPage.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dialogs {

class QuantisetSummaryBox;
// "Create Fields", the last page of applying a quantiset: what the quantiset will create on the
// wizard's series or group, the problems found, and the options of the application.
class CNewFieldSolutionEndPage : public CFieldPage {
public:
    explicit CNewFieldSolutionEndPage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    bool HasMoreButton() const override { return true; }
    void SetWizardTitle() override;

    void FillInputs();
    void RecomputeSummary();
    void FillTree();
    void SetButtons();
    void ShowAdvanced(bool shown);
    void OnOptionChange(QCheckBox* box);
    // "Modify Input Assignments...": the input-assignment sheet on a copy of the edit, starting at
    // the input of the index; OK copies its choices back.
    void ModifyInputAssignments(int firstInput);

    const std::string& Summary() const { return m_summary; }
    QTreeWidget* Tree() const { return m_tree; }
    QListWidget* Inputs() const { return m_inputs; }
    QCheckBox* DefaultNamesBox() const { return m_defaultNames; }
    QCheckBox* RedundantBox() const { return m_redundant; }
    QCheckBox* WeightsBox() const { return m_weights; }
    QCheckBox* ReoptimizeBox() const { return m_reoptimize; }
    QPushButton* ModifyInputsButton() const { return m_modifyInputs; }
    bool AdvancedShown() const { return m_advanced; }

private:
    QTreeWidgetItem* Category(int index);

    QuantisetSummaryBox* m_selected;
    QLabel* m_moreText;
    QPushButton* m_show;
    QGroupBox* m_basicGroup;
    QLabel* m_summaryLabel;
    QGroupBox* m_inputsGroup;
    QListWidget* m_inputs;
    QGroupBox* m_optionsGroup;
    QCheckBox* m_defaultNames;
    QCheckBox* m_redundant;
    QCheckBox* m_weights;
    QCheckBox* m_reoptimize;
    QPushButton* m_modifyInputs;
    QPushButton* m_hide;
    QGroupBox* m_treeGroup;
    QTreeWidget* m_tree;
    std::string m_summary;
    bool m_advanced = false;
    bool m_weightsAdjusted = false;
    bool m_processingMessageShown = false;
    bool m_adjustmentMessageShown = false;
};

} // namespace dialogs
