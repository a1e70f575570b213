#pragma once

#include "dialogs/common/GroupChooser.h"

namespace testsupport {

// The group chooser answering chosenGroup (0: cancelled) whatever it is asked. A fake host
// derives from it beside its host interface.
class FixedGroupChooser : public virtual dialogs::GroupChooser {
public:
    long ChooseGroup(QWidget*, const std::string&, const std::string&, CUDBDatabase*, long) override
    {
        return chosenGroup;
    }

    long chosenGroup = 0;
};

} // namespace testsupport
