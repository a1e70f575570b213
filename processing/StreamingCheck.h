#pragma once

namespace processing {

// Whether the import manager streams data now, as the task manager and the automation objects ask
// it; no streaming unless the program says so. Their hosts derive from it virtually.
class StreamingCheck {
public:
    virtual ~StreamingCheck() = default;

    virtual bool IsStreaming() const { return false; }
};

} // namespace processing
