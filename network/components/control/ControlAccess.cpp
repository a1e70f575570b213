#include "network/components/control/ControlAccess.h"

#include "network/components/NetContext.h"

#include <stdexcept>

ControlAccess::ControlAccess(network::NetContext& context)
{
    m_context = &context;
}

void ControlAccess::Act()
{
    if (!m_action)
        return;
    for (const auto& [receiver, name] : m_receivers)
        m_action(receiver, name.c_str());
}

bool ControlAccess::Test(const float*)
{
    return false;
}

void ControlAccess::Transfer()
{
    if (m_context && m_context->quiet)
        return;
    if (Test(m_data))
        Act();
}

void ControlAccess::AddReceiver(void* receiver, const std::string& name)
{
    if (static_cast<int>(m_receivers.size()) >= kMaxReceivers)
        throw std::length_error("Too many receivers");
    m_receivers.emplace_back(receiver, name);
}
