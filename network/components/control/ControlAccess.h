#pragma once

#include "network/components/data/BufferedDataAccess.h"

#include <string>
#include <utility>
#include <vector>

namespace network {
struct NetContext;
}

// A data-access view that acts on what it is delivered: when its condition holds, it calls a
// host-supplied action once for each registered receiver. The condition is the subclass's test
// (never true here). While the network's quiet flag is set (components resetting or notifying
// in bulk) it does nothing; it must therefore be made with the context of the network whose
// components it watches.
class ControlAccess : public BufferedDataAccess {
public:
    using Action = void (*)(void* receiver, const char* name);
    static constexpr int kMaxReceivers = 127;

    explicit ControlAccess(network::NetContext& context);

    // Calls the action for every receiver, in order.
    virtual void Act();
    virtual bool Test(const float* data);

    void Transfer() override;

    // The name is copied. More than kMaxReceivers throws std::length_error("Too many receivers").
    void AddReceiver(void* receiver, const std::string& name);
    int GetReceiverCount() const { return static_cast<int>(m_receivers.size()); }
    void SetAction(Action action) { m_action = action; }

protected:
    Action m_action = nullptr;
    std::vector<std::pair<void*, std::string>> m_receivers;
};
