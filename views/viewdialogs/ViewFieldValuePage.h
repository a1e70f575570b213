#pragma once

#include "dialogs/sheet/PropertyPage.h"

class CViewFieldSheet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace dialogs {
class NumberEntry;
}
class QToolButton;

// "Value" of the display properties sheet: which value of the field is shown (value, change,
// percent change, prediction outputs and errors), its absolute value, the change offset, the
// forward shift and the moving average. Every change goes into the sheet's working copy at once.
class CViewFieldValuePage : public dialogs::PropertyPage {
    Q_OBJECT
public:
    // A number edit with its up and down arrows.
    struct Number {
        QLabel* label = nullptr;
        dialogs::NumberEntry* entry = nullptr;
        QLineEdit* edit = nullptr; // the entry's
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
    };
    enum Which { kChangeOffset, kShift, kSmoothing };

    explicit CViewFieldValuePage(CViewFieldSheet& sheet);

    bool OnSetActive() override;
    bool OnApply() override;

    QComboBox* SubValueCombo() const { return m_subValue; }
    QCheckBox* AbsoluteCheck() const { return m_absolute; }
    const Number& Edit(Which which) const { return m_numbers[which]; }
    // Takes an edit's text (as leaving the edit does), then steps by +1 or -1 (0: no step).
    void Commit(Which which, int step = 0);
    void Refresh();

private:
    void OnSubValue(int position);

    CViewFieldSheet& m_sheet;
    bool m_initialised = false;
    QComboBox* m_subValue;
    QCheckBox* m_absolute;
    Number m_numbers[3];
};
