#pragma once

#include "dialogs/service/ServicePage.h"

class QCheckBox;
class QTextEdit;

namespace dialogs {

// The terms and conditions of the service ("ServiceAgreement.txt" of the installation), which the
// user accepts before signing up.
class CServiceTermsPage : public CServicePage {
    Q_OBJECT
public:
    CServiceTermsPage(CServiceManager& engine, DialogServices& dialogs);

    bool OnSetActive() override;

    QCheckBox* AcceptBox() const { return m_accept; }
    QTextEdit* Terms() const { return m_terms; }

private:
    void UpdateButtons();

    QTextEdit* m_terms = nullptr;
    QCheckBox* m_accept = nullptr;
};

} // namespace dialogs
