#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

#include <cstdint>
#include <vector>

class COrderListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// "Inputs" of a definition: their order and names, the output's default format and
// preprocessing, and for an external library the inputs themselves.
class CFunctionDefInputPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "FDIP:LF";

    explicit CFunctionDefInputPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void FormatCreateTitle() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    void MoveSelectedInput(bool up);
    void OnAddInput();
    void OnEditInput();
    void OnRemoveInput();
    void OnNotesCheck();

    COrderListBox* InputList() const { return m_list; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QPushButton* EditButton() const { return m_editButton; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QCheckBox* DateBox() const { return m_date; }
    QCheckBox* NotesBox() const { return m_notesBox; }
    QLabel* NoteText() const { return m_note; }

private:
    void FillFormatCombo();
    void UpdateButtons();
    void RefreshInputList();
    int Selected() const;
    // Sets the library's date flag from the box; with check, a library without inputs and
    // without dates is refused.
    bool ApplyDateFlag(bool check);

    QGroupBox* m_box;
    COrderListBox* m_list;
    QLabel* m_note;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_add;
    QPushButton* m_editButton;
    QPushButton* m_remove;
    QCheckBox* m_date;
    QGroupBox* m_outputBox;
    QComboBox* m_format;
    QComboBox* m_preprocessing;
    QCheckBox* m_notesBox;
    std::vector<std::int32_t> m_formatIds;
    bool m_noInputs = false;
};
