#pragma once

#include "processing/StreamingCheck.h"

namespace testsupport {

// The streaming check of a test: off unless the test switches it on. A fake host derives from it
// beside its host interface.
class RecordingStreamingCheck : public virtual processing::StreamingCheck {
public:
    bool IsStreaming() const override { return streaming; }

    bool streaming = false;
};

} // namespace testsupport
