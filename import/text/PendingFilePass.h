#pragma once

#include "import/text/TakenFile.h"
#include "import/text/TextFileValidator.h"

#include <memory>

namespace import {

// What the whole pass over a queued text file needs, kept on the file's top node from the call to
// the pass: the validator with the settings the file's first lines gave, and the copy of the file
// the call took (null where the file itself is read).
struct PendingFilePass {
    std::unique_ptr<CTextFileValidator> validator;
    std::unique_ptr<TakenFile> taken;
};

} // namespace import
