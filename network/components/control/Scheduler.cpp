/*
 * Runs the change of one epoch: OnEpoch checks the range, lets either the external record or the
 * virtual Schedule change the viewed values, and then delivers the next view. Both Configure
 * overloads and both ways of setting a record end in UpdateExternalAccess, so the record is
 * described with the current element count.
 */
#include "network/components/control/Scheduler.h"

void Scheduler::OnEpoch(int epoch)
{
    // The index counts from 0 and the range from 1: with a range of 1 to 3, indices 0, 1 and 2
    // pass, while 3 returns without notifying the next view.
    if (m_firstEpoch > epoch + 1 || epoch + 1 > m_lastEpoch)
        return;
    if (m_external.IsSet())
        ScheduleExternal();
    else
        Schedule();
    if (m_next)
        m_next->Deliver();
}

void Scheduler::ScheduleExternal()
{
    if (m_external.CanCompute()) {
        network::ScheduleCall call;
        call.values = m_data;
        call.count = m_data ? m_count : 0;
        call.factor = m_factor;
        m_external.Get()->compute(m_external.State(), call, m_external.User());
    }
    // The record's function knows nothing of the minimum and maximum, so they are imposed here,
    // even when the record could not compute.
    for (int i = 0; m_data && i < m_count; ++i)
        m_data[i] = Clamp(m_data[i]);
}

void Scheduler::Configure(float* data, int rows, int columns)
{
    BufferedDataAccess::Configure(data, rows, columns);
    UpdateExternalAccess();
}

void Scheduler::Configure(int rows, int columns)
{
    BufferedDataAccess::Configure(rows, columns);
    UpdateExternalAccess();
}

void Scheduler::UpdateExternalAccess()
{
    if (!m_external.IsSet())
        return;
    network::ExternalShape shape;
    shape.count = m_count;
    m_external.Refresh([&] { m_external.Describe(shape); },
                       [this](network::ExternalState* previous) { m_external.Deliver(previous); });
}

void Scheduler::SetExternalAccess(network::ScheduleAccess* record)
{
    m_external.Set(record);
    UpdateExternalAccess();
}

void Scheduler::AttachExternalAccess(network::ScheduleAccess::ComputeFunction schedule,
                                     network::ScheduleAccess::DescribeFunction describe,
                                     network::ScheduleAccess::DeliverFunction deliver, network::ExternalState* state,
                                     void* user)
{
    m_external.Attach(network::ScheduleAccess{schedule, describe, deliver, state}, user);
    UpdateExternalAccess();
}
