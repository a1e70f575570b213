#include "app/services/AppDialogs.h"

#include "app/OrvantaApp.h"

namespace app {

dialogs::DialogServices& AppDialogs::Dialogs()
{
    return m_app.Dialogs();
}

} // namespace app
