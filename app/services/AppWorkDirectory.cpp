#include "app/services/AppWorkDirectory.h"

#include "app/OrvantaApp.h"

namespace app {

std::string AppWorkDirectory::GetWorkDirectory() const
{
    return m_appOfFolder.GetWorkDirectory();
}

} // namespace app
