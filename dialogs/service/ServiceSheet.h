#pragma once

#include "dialogs/sheet/PropertySheet.h"

class CServiceManager;

namespace dialogs {

class CServiceIntroPage;
class CServiceSignupPage;
class CServiceTermsPage;
class DialogServices;

// "Register for the Solution Service": the wizard of introduction (with the sign-in of a known
// user), terms and conditions, and sign-up, working on the engine's account.
class CServiceSheet : public PropertySheet {
    Q_OBJECT
public:
    CServiceSheet(CServiceManager& engine, DialogServices& dialogs, QWidget* parent = nullptr);

    CServiceIntroPage* IntroPage() const { return m_intro; }
    CServiceTermsPage* TermsPage() const { return m_terms; }
    CServiceSignupPage* SignupPage() const { return m_signup; }

private:
    CServiceIntroPage* m_intro;
    CServiceTermsPage* m_terms;
    CServiceSignupPage* m_signup;
};

} // namespace dialogs
