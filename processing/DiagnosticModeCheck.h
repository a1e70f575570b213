#pragma once

namespace processing {

// Whether the program runs in its diagnostic mode (extra messages and configuration buttons), as
// the managers and the data dialogs ask it; off unless the program says so. Their hosts derive from
// it virtually.
class DiagnosticModeCheck {
public:
    virtual ~DiagnosticModeCheck() = default;

    virtual bool IsDiagnosticMode() const { return false; }
};

} // namespace processing
