#pragma once

#include "dialogs/fields/FieldPage.h"

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace dialogs {

class NumberEntry;

class CModifyCommitteeDialog;
class CSelectionTreeCtrl;

// "Committee Fields": the members of a committee, each an input of the field with its votes and,
// for signals, a hold processing; candidates come from a selection tree of the field's series or
// group or of the whole portfolio. Also the request to optimise the committee's signal settings.
class CFieldCommitteePage : public CFieldPage {
public:
    explicit CFieldCommitteePage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    void SetWizardTitle() override;

    void FillMemberList(long keepSelected);
    void UpdateAddButton();
    void UpdateOptimizeCheck();
    void CommitOptimizeCheck();

    void OnAddSelected();
    void OnTreeDoubleClick();
    void OnSeries();
    void OnEntirePortfolio();
    void OnVotesTyped();
    void OnVotesStep(int delta);
    void OnMemberSelectionChange();
    void OnRemoveSelection();
    void OnModifySelection();
    void OnOptimizeCheck();
    void OnOptimizationOptions();

    // Tests run the member dialog through this (none: the context's runModal).
    std::function<int(CModifyCommitteeDialog&)> runModify;

    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QLineEdit* VotesEdit() const;
    QListWidget* Members() const { return m_members; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* ModifyButton() const { return m_modify; }
    QCheckBox* OptimizeBox() const { return m_optimize; }
    QRadioButton* SeriesRadio() const { return m_seriesRadio; }
    QRadioButton* PortfolioRadio() const { return m_portfolioRadio; }

private:
    bool IsLocked() const;
    bool IsPerSeriesOptimised() const;
    std::vector<int> SelectedMemberRows() const;
    // Whether the members among ids can gain the votes; otherwise the refusal is shown and the
    // focus goes to the votes.
    bool VotesFitChosenMembers(const std::vector<long>& ids, int votes);

    QRadioButton* m_seriesRadio;
    QRadioButton* m_portfolioRadio;
    QLabel* m_fromLabel;
    CSelectionTreeCtrl* m_tree;
    QLabel* m_votesLabel;
    NumberEntry* m_votes;
    QToolButton* m_votesUp;
    QToolButton* m_votesDown;
    QPushButton* m_add;
    QListWidget* m_members;
    QPushButton* m_modify;
    QPushButton* m_remove;
    QCheckBox* m_optimize;
    QPushButton* m_options;
    bool m_optimalConsent = false; // the user accepted an optimal signal as a member
    bool m_optimizeTouched = false;
};

} // namespace dialogs
