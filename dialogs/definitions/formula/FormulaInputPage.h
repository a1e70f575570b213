#pragma once

#include "dialogs/definitions/formula/FormulaPage.h"

class COrderListBox;
class CFunctionDefInputEdit;
class QPushButton;

// "Input Field": puts a reference to one of the definition's inputs into the current node, and
// creates, edits and reorders inputs on the way.
class CFormulaInputPage : public CFormulaPage {
    Q_OBJECT
public:
    explicit CFormulaInputPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void OnSetActive() override;
    // Puts the selected input into the node after checking its type against the slot's.
    void Insert();
    void CreateNewInput();
    void EditSelectedInput();
    void Slide(bool up);

    COrderListBox* InputList() const { return m_list; }
    QPushButton* InsertButton() const { return m_insert; }
    QPushButton* CreateButton() const { return m_create; }
    QPushButton* EditButton() const { return m_edit_; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

private:
    void FillList(bool selectByNode);
    void UpdateButtons();
    int Selected() const;
    CFunctionDefInputEdit* SelectedInput() const;

    COrderListBox* m_list;
    QPushButton* m_insert;
    QPushButton* m_create;
    QPushButton* m_edit_;
    QPushButton* m_up;
    QPushButton* m_down;
    bool m_emptyList = false;
};
