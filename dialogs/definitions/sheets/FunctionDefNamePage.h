#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Properties" of an existing definition: names, group, protection and description. Its OK
// stores the definition.
class CFunctionDefNamePage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    explicit CFunctionDefNamePage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;
    void OnFormulaAsDescription();
    void OnProtect();
    // "Copy another ...": parts of another definition of the kind.
    virtual void OnCopyDefinition();

    QLineEdit* DisplayNameEdit() const { return m_displayName; }
    QLineEdit* ShortNameEdit() const { return m_shortName; }
    QComboBox* GroupCombo() const { return m_group; }
    QCheckBox* ProtectBox() const { return m_protect; }
    QLineEdit* DescriptionEdit() const { return m_description; }
    QCheckBox* FormulaAsDescriptionBox() const { return m_formulaAsDescription; }
    QPushButton* CopyButton() const { return m_copy; }

protected:
    // Fills the group list of the definition's kind (once) and selects its group.
    void FillGroups();
    // Writes names, description and group into the definition; false (focus on the name) when
    // the names are refused.
    bool WriteNames();
    void UpdateProtection();

    QGroupBox* m_box;
    QLabel* m_nameLabel;
    QLabel* m_shortLabel;
    QLabel* m_groupLabel;
    QLineEdit* m_displayName;
    QLineEdit* m_shortName;
    QComboBox* m_group;
    QCheckBox* m_protect;
    QLineEdit* m_description;
    QCheckBox* m_formulaAsDescription;
    QPushButton* m_copy;
    std::vector<std::int32_t> m_groupIds; // by combo position
    bool m_groupsFilled = false;
};
