#pragma once

namespace database {

// Whether the work directory's databases can be had: the start-of-day tasks, the automation
// clients and the message manager all ask it before they reach for them. The program implements it
// once; the hosts derive from it (virtually, so that one implementation serves a host with several
// roles).
class WorkDirectoryGate {
public:
    virtual ~WorkDirectoryGate() = default;

    // Opens the work directory's databases when they are not open (as far as the asking host may);
    // whether they are open.
    virtual bool EnsureWorkDirectoryOpen() = 0;
    // A compaction, repair or change of work directory has the portfolio to itself, whoever began
    // it: a caller then gives the busy answer or waits for its end instead of reaching for it.
    virtual bool IsPortfolioHeldForOperation() const { return false; }
};

} // namespace database
