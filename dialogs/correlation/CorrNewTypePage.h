#pragma once

#include "dialogs/correlation/CorrPage.h"

class QRadioButton;

namespace dialogs {

// The wizard's first page of a new analysis: which way the correlation is looked for.
class CCorrNewTypePage : public CCorrPage {
public:
    CCorrNewTypePage();

    std::string FormatTitle() const override;
    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    QRadioButton* OtherFieldsAsInputs() const { return m_othersAsInputs; }
    QRadioButton* ThisFieldAsInput() const { return m_thisAsInput; }

private:
    QRadioButton* m_othersAsInputs = nullptr;
    QRadioButton* m_thisAsInput = nullptr;
};

} // namespace dialogs
