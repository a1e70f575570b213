#pragma once

#include "dialogs/common/ChangeNotices.h"

#include <algorithm>
#include <vector>

namespace testsupport {

// The listeners registered for the program's change notices, in order of registration; a test
// tells them a notice by calling them. A fake host derives from it beside its host interface.
class RecordingChangeNotices : public virtual dialogs::ChangeNotices {
public:
    void AddChangeListener(dialogs::DataChangeListener* listener) override { listeners.push_back(listener); }
    void RemoveChangeListener(dialogs::DataChangeListener* listener) override { std::erase(listeners, listener); }

    std::vector<dialogs::DataChangeListener*> listeners;
};

} // namespace testsupport
