#pragma once

#include "processing/MainFrameCheck.h"

namespace testsupport {

// The main-frame check of a test: whether a frame exists, as the test sets it. A fake host derives
// from it beside its host interface.
class RecordingMainFrameCheck : public virtual processing::MainFrameCheck {
public:
    bool HasMainFrame() const override { return frame; }

    bool frame = true;
};

} // namespace testsupport
