#pragma once

namespace processing {

// Stopping and restarting task processing, as the start-of-day tasks and the automation clients
// both ask for it. The program implements it once over its task manager; both hosts derive from it
// (virtually, so that one implementation serves a host with several roles).
class ProcessingSwitch {
public:
    virtual ~ProcessingSwitch() = default;

    virtual bool IsProcessingStopped() const = 0;
    // Stops processing; false when it cannot be stopped.
    virtual bool StopProcessing() = 0;
    // Starts stopped processing again; false when it does not run.
    virtual bool RestartProcessing() = 0;
};

} // namespace processing
