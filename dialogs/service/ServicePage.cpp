#include "dialogs/service/ServicePage.h"

#include "dialogs/common/DialogServices.h"

namespace dialogs {

CServicePage::CServicePage(const QString& title, CServiceManager& engine, DialogServices& dialogs)
    : PropertyPage(title), m_engine(engine), m_dialogs(dialogs)
{
}

bool CServicePage::OnQueryCancel()
{
    return m_dialogs.AskYesNo(this, "Cancel Registration",
                              "You have selected to cancel registering for the Solution Service.\n\n"
                              "Are you sure that you want to cancel this operation?");
}

} // namespace dialogs
