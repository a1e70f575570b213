#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

#include <vector>

class CFunctionDefInputEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace dialogs {
class NumberEntry;
}

// "Modify Input": the name, type of values, default value and optimisation range of one input of
// a definition. The input is written only on OK.
class CFunctionDefInputDialog : public QDialog {
    Q_OBJECT
public:
    // restriction: the type the input must keep (0: any); unless restrictionGiven, it is derived
    // from the input's uses in the formula.
    CFunctionDefInputDialog(CFunctionDefInputEdit& input, short restriction, bool readOnly, bool typeLocked,
                            bool restrictionGiven, const dialogs::DefinitionContext& context,
                            QWidget* parent = nullptr);

    // Checks the values and writes them into the input; false keeps the dialog open.
    bool Commit();
    void accept() override;

    // The type names, by type code.
    static const char* TypeName(int type);

    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* TypeCombo() const { return m_type; }
    QLineEdit* DefaultEdit() const;
    QCheckBox* NumericDefaultBox() const { return m_numericDefault; }
    QCheckBox* OptimiseBox() const { return m_optimise; }
    QLineEdit* MinimumEdit() const;
    QLineEdit* MaximumEdit() const;
    // The entries of the default value, minimum and maximum, with their arrows.
    dialogs::NumberEntry* DefaultEntry() const { return m_default; }
    dialogs::NumberEntry* MinimumEntry() const { return m_minimum; }
    dialogs::NumberEntry* MaximumEntry() const { return m_maximum; }
    const std::vector<short>& OfferedTypes() const { return m_offered; }
    short CurrentType() const { return m_currentType; }

private:
    void OnTypeChanged();
    void UpdateOptimisation();
    void Warn(const char* title, const std::string& text);

    CFunctionDefInputEdit& m_input;
    dialogs::DefinitionContext m_context;
    QLineEdit* m_name;
    QComboBox* m_type;
    dialogs::NumberEntry* m_default;
    QCheckBox* m_numericDefault;
    QCheckBox* m_optimise;
    QLabel* m_rangeLabel;
    QLabel* m_toLabel;
    dialogs::NumberEntry* m_minimum;
    dialogs::NumberEntry* m_maximum;
    std::vector<short> m_offered;
    short m_currentType = 0;
    short m_restriction = 0;
    bool m_readOnly;
    bool m_typeLocked;
    int m_previousIndex = 0;
    bool m_changing = false;
};
