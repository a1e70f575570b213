#pragma once

#include "dialogs/sheet/PropertyPage.h"

class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace dialogs {

class NumberEntry;

class CSplitAdjustSheet;

// The split wizard's first page: the method, the ratio (new shares for old shares) and the last
// date to adjust.
class CSplitAdjustValuePage : public PropertyPage {
    Q_OBJECT
public:
    explicit CSplitAdjustValuePage(CSplitAdjustSheet& sheet);

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    // Leaving a ratio edit: its integer value, at least 1.
    void OnRatioKillFocus(NumberEntry* edit);
    void OnSpin(NumberEntry* edit, int direction);

    QLineEdit* NewSharesEdit() const;
    QLineEdit* OldSharesEdit() const;
    QDateTimeEdit* LastDateEdit() const { return m_lastDate; }
    QRadioButton* ReimportRadio() const { return m_reimport; }
    QRadioButton* ManualRadio() const { return m_manual; }

private:
    void UpdateControls();

    CSplitAdjustSheet& m_sheet;
    QRadioButton* m_reimport = nullptr;
    QRadioButton* m_manual = nullptr;
    NumberEntry* m_newShares = nullptr;
    NumberEntry* m_oldShares = nullptr;
    QDateTimeEdit* m_lastDate = nullptr;
    QToolButton* m_lastButton = nullptr;
    double m_firstDate = 0;
    double m_lastAvailable = 0;
};

} // namespace dialogs
