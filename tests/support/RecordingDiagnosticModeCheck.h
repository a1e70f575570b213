#pragma once

#include "processing/DiagnosticModeCheck.h"

namespace testsupport {

// The diagnostic-mode check of a test: off unless the test switches it on. A fake host derives from
// it beside its host interface.
class RecordingDiagnosticModeCheck : public virtual processing::DiagnosticModeCheck {
public:
    bool IsDiagnosticMode() const override { return diagnostic; }

    bool diagnostic = false;
};

} // namespace testsupport
