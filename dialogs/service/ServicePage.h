#pragma once

#include "dialogs/sheet/PropertyPage.h"

class CServiceManager;

namespace dialogs {

class DialogServices;

// A page of the registration wizard: it works on the engine's account and asks before the
// wizard is cancelled.
class CServicePage : public PropertyPage {
    Q_OBJECT
public:
    CServicePage(const QString& title, CServiceManager& engine, DialogServices& dialogs);

    bool OnQueryCancel() override;

protected:
    CServiceManager& m_engine;
    DialogServices& m_dialogs;
    bool m_filled = false; // set by the page's first activation
};

} // namespace dialogs
