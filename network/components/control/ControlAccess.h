#pragma once

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/ExternalAccess.h"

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

    // External access (see network/components/ExternalAccess.h): the record's compute function
    // is the control's test. Describes the control to the record and keeps the state it returns.
    virtual void FetchExternalData();
    // Hands a state that is no longer used to the record's deliver function.
    virtual void DeliverExternalData(network::ExternalState* previous);
    // Describes the control again and delivers the previous state when it changed.
    virtual void UpdateExternalAccess();
    // Calls the action for every receiver, in order.
    virtual void Act();
    // The caller's record (it must outlive the control or be replaced first), or null.
    virtual void SetExternalAccess(network::ControlExternalAccess* record);
    // A record of the control's own from these parts, with the user value.
    virtual void AttachExternalAccess(network::ControlExternalAccess::ComputeFunction test,
                                      network::ControlExternalAccess::DescribeFunction describe,
                                      network::ControlExternalAccess::DeliverFunction deliver,
                                      network::ExternalState* state, void* user);
    virtual bool Test(const float* data);
    // The test through the record: the data and their element count.
    virtual bool TestExternal(const float* data);
    network::ExternalState* GetExternalState() const { return m_external.State(); }

    void Transfer() override;

    // The name is copied. More than kMaxReceivers throws std::length_error("Too many receivers").
    void AddReceiver(void* receiver, const std::string& name);
    int GetReceiverCount() const { return static_cast<int>(m_receivers.size()); }
    void SetAction(Action action) { m_action = action; }

protected:
    // Calls the record's test function with the call.
    bool TestThroughRecord(network::ControlCall& call)
    {
        return m_external.Get()->compute(m_external.State(), call, m_external.User());
    }

    network::ExternalLink<network::ControlExternalAccess> m_external;
    Action m_action = nullptr;
    std::vector<std::pair<void*, std::string>> m_receivers;
};
