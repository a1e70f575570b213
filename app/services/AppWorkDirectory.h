#pragma once

#include "foundation/WorkDirectoryFolder.h"

namespace app {

class COrvantaApp;

// The work-directory folder of the program's hosts: the application object's. A host class derives
// from it beside its host interface.
class AppWorkDirectory : public virtual foundation::WorkDirectoryFolder {
public:
    explicit AppWorkDirectory(COrvantaApp& app) : m_appOfFolder(app) {}

    std::string GetWorkDirectory() const override;

private:
    COrvantaApp& m_appOfFolder;
};

} // namespace app
