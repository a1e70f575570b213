#pragma once

#include "database/pool/WorkDirectoryGate.h"

namespace testsupport {

// The work-directory gate, recorded: whether the work directory opens and whether an operation
// holds the portfolio, as the test sets them, and how often an opening was asked for. A fake host
// derives from it beside its host interface.
class RecordingWorkDirectoryGate : public virtual database::WorkDirectoryGate {
public:
    bool EnsureWorkDirectoryOpen() override
    {
        ++openings;
        return open;
    }
    bool IsPortfolioHeldForOperation() const override { return heldForOperation; }

    bool open = true;
    bool heldForOperation = false;
    int openings = 0;
};

} // namespace testsupport
