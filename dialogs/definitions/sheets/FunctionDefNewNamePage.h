#pragma once

#include "dialogs/definitions/sheets/FunctionDefNamePage.h"

class QComboBox;
class QPushButton;

// The first page of the creation wizard: names, group (a new one may be made here), description
// and, for functions and systems, a formula or an external library.
class CFunctionDefNewNamePage : public CFunctionDefNamePage {
    Q_OBJECT
public:
    CFunctionDefNewNamePage(short kind, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void FormatCreateTitle() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override { return true; }
    WizardMove OnWizardNext() override;
    bool CommitNames();
    // "New..." beside the groups: a new group of the kind, selected when made.
    void OnNewGroup();
    void OnCopyDefinition() override;
    // "Vid": the help of the kind's topic.
    void OnVideoHelp();

    QComboBox* TypeCombo() const { return m_type; }
    QPushButton* NewGroupButton() const { return m_newGroup; }
    QPushButton* VideoButton() const { return m_video; }

private:
    short m_kind;
    QComboBox* m_type;
    QPushButton* m_newGroup;
    QPushButton* m_video;
};
