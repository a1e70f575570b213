/*
 * Tests delivered data and, when the test holds, calls the action for the registered receivers.
 * Transfer drives this: the quiet flag stops it first, then the external record's test takes the
 * place of the virtual Test if the record can compute. Setting or attaching a record refreshes the
 * link at once.
 */
#include "network/components/control/ControlAccess.h"

#include "network/components/NetContext.h"

#include <stdexcept>

ControlAccess::ControlAccess(network::NetContext& context)
{
    m_context = &context;
}

void ControlAccess::Act()
{
    // Receivers may be registered without an action; nothing is called then.
    if (!m_action)
        return;
    // The action gets a pointer to the name stored in the list, not a copy of its own.
    for (const auto& [receiver, name] : m_receivers)
        m_action(receiver, name.c_str());
}

bool ControlAccess::Test(const float*)
{
    return false;
}

void ControlAccess::Transfer()
{
    // Quiet skips the test as well as the action.
    if (m_context && m_context->quiet)
        return;
    if (m_external.CanCompute() ? TestExternal(m_data) : Test(m_data))
        Act();
}

bool ControlAccess::TestExternal(const float* data)
{
    network::ControlCall call;
    call.values = data;
    call.count = m_count;
    call.rows = m_rows;
    call.columns = m_columns;
    return TestThroughRecord(call);
}

void ControlAccess::FetchExternalData()
{
    // The shape passed is a default one; the actual rows, columns and count travel with each test
    // call.
    m_external.Describe(network::ExternalShape{});
}

void ControlAccess::DeliverExternalData(network::ExternalState* previous)
{
    m_external.Deliver(previous);
}

void ControlAccess::UpdateExternalAccess()
{
    // The lambdas go through the virtual methods, so a subclass's overrides take part in the
    // refresh.
    m_external.Refresh([this] { FetchExternalData(); },
                [this](network::ExternalState* previous) { DeliverExternalData(previous); });
}

void ControlAccess::SetExternalAccess(network::ControlExternalAccess* record)
{
    m_external.Set(record);
    UpdateExternalAccess();
}

void ControlAccess::AttachExternalAccess(network::ControlExternalAccess::ComputeFunction test,
                                         network::ControlExternalAccess::DescribeFunction describe,
                                         network::ControlExternalAccess::DeliverFunction deliver,
                                         network::ExternalState* state, void* user)
{
    m_external.Attach(network::ControlExternalAccess{test, describe, deliver, state}, user);
    UpdateExternalAccess();
}

void ControlAccess::AddReceiver(void* receiver, const std::string& name)
{
    // The 127th receiver is accepted; the 128th throws and leaves the list unchanged.
    if (static_cast<int>(m_receivers.size()) >= kMaxReceivers)
        throw std::length_error("Too many receivers");
    m_receivers.emplace_back(receiver, name);
}
