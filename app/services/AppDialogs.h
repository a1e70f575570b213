#pragma once

#include "dialogs/common/DialogAccess.h"

namespace app {

class COrvantaApp;

// The dialog role of the program's hosts: the application's boxes. A host class derives from it
// beside its host interface.
class AppDialogs : public virtual dialogs::DialogAccess {
public:
    explicit AppDialogs(COrvantaApp& app) : m_app(app) {}

    dialogs::DialogServices& Dialogs() override;

private:
    COrvantaApp& m_app;
};

} // namespace app
