#pragma once

#include "dialogs/common/GroupChooser.h"

namespace app {

class COrvantaApp;

// The group-chooser role of the program's hosts: the selection dialog over the given database or
// the program's pool. A host class derives from it beside its host interface.
class AppGroupChooser : public virtual dialogs::GroupChooser {
public:
    explicit AppGroupChooser(COrvantaApp& app) : m_app(app) {}

    long ChooseGroup(QWidget* parent, const std::string& title, const std::string& prompt, CUDBDatabase* database,
                     long preselected) override;

private:
    COrvantaApp& m_app;
};

} // namespace app
