#pragma once

#include "dialogs/ScriptedDialogs.h"
#include "dialogs/common/DialogAccess.h"

namespace testsupport {

// The program's boxes as scripted dialogs: every box is recorded in boxes and answered from its
// script. A fake host derives from it beside its host interface.
class ScriptedDialogAccess : public virtual dialogs::DialogAccess {
public:
    dialogs::DialogServices& Dialogs() override { return boxes; }

    dialogs::test::ScriptedDialogs boxes;
};

} // namespace testsupport
