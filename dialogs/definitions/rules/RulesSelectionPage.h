#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CFunctionDefEdit;
class CRuleSetEdit;
class CFormulaDisplay;
class QComboBox;
class QGroupBox;
class QPushButton;

// The rules of one rule set: when the set gives its signal (the combination), the rules one a
// line, and Add, Edit and Remove, each rule written in the rule formula dialog. The system page
// shows four of them; the alert's rules page one.
class CRulesSelectionPage : public QWidget {
    Q_OBJECT
public:
    // codes: the combinations offered, in list order; emptyCode: the combination of a set without
    // rules; firstRuleCode: the one a set takes with its first rule when it had emptyCode (0: none).
    CRulesSelectionPage(const std::string& description, std::vector<short> codes, short emptyCode, short firstRuleCode,
                        std::string removeTitle, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    // The set and its owner (system or alert); protection is read from the owner.
    void SetRuleSet(CRuleSetEdit* ruleSet, CFunctionDefEdit* owner);
    // Selecting a rule by a position of the display; by default the set's own.
    void SetRuleSelector(std::function<void(int)> selector) { m_selector = std::move(selector); }
    void RefreshRules();
    void OnCombinationChange();
    void OnRulesSelChange();
    void OnAddRule();
    void OnEditRule();
    void OnRemoveRule();

    QComboBox* Combination() const { return m_combination; }
    CFormulaDisplay* Display() const { return m_display; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* RemoveButton() const { return m_remove; }

private:
    bool IsProtected() const;
    void SelectCode(short code, bool apply);

    dialogs::DefinitionContext m_context;
    CRuleSetEdit* m_ruleSet = nullptr;
    CFunctionDefEdit* m_owner = nullptr;
    std::vector<short> m_codes;
    short m_emptyCode;
    short m_firstRuleCode;
    std::string m_removeTitle;
    std::function<void(int)> m_selector;
    QGroupBox* m_box;
    QComboBox* m_combination;
    CFormulaDisplay* m_display;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_remove;
    bool m_refreshing = false;
};
