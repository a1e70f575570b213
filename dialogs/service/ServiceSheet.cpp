#include "dialogs/service/ServiceSheet.h"

#include "dialogs/service/ServiceIntroPage.h"
#include "dialogs/service/ServiceSignupPage.h"
#include "dialogs/service/ServiceTermsPage.h"

namespace dialogs {

CServiceSheet::CServiceSheet(CServiceManager& engine, DialogServices& dialogs, QWidget* parent)
    : PropertySheet(Mode::Wizard, "Register for the Solution Service", parent),
      m_intro(new CServiceIntroPage(engine, dialogs)), m_terms(new CServiceTermsPage(engine, dialogs)),
      m_signup(new CServiceSignupPage(engine, dialogs))
{
    SetApplyButtonShown(false);
    AddPage(m_intro);
    AddPage(m_terms);
    AddPage(m_signup);
}

} // namespace dialogs
