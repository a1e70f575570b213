#pragma once

#include "network/components/Random.h"

#include <cstdint>

namespace network {

// What every component of one network shares: the random generator and the quiet flag. The
// quiet flag is set while components reset or notify their probes in bulk, so that control
// components do not react; it belongs to the network, never to the process, so that networks on
// different threads never race on it. The network owns one context and it must outlive every
// component made with it.
struct NetContext {
    Random random;
    bool quiet = false;
    // Changes whenever a component of the network is made or destroyed, is connected or
    // disconnected, or gains or loses a probe: a firing plan recorded at another value is stale.
    std::uint64_t wiring = 0;
};

// Sets the quiet flag for its lifetime and restores the previous value afterwards.
class QuietScope {
public:
    explicit QuietScope(NetContext& context) : m_context(context), m_previous(context.quiet) { context.quiet = true; }
    ~QuietScope() { m_context.quiet = m_previous; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    NetContext& m_context;
    bool m_previous;
};

} // namespace network
