#pragma once

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/ExternalAccess.h"

// Changes the values it views once per epoch within a range of epochs and keeps them between a
// minimum and a maximum; attached as the probe of a learning rate, a step size or a radius, it
// anneals that parameter during training. The caller runs OnEpoch once per epoch. Here the
// values are left as they are; the subclasses multiply, add or subtract a reciprocal term.
class Scheduler : public BufferedDataAccess {
public:
    Scheduler() = default;

    // Epoch index from 0: epochs first .. last (counted from 1) change the values, then the next
    // view is notified.
    void OnEpoch(int epoch);
    virtual void Schedule() {}
    // The change through the external record (the values, their count and the factor), then
    // every value is clamped.
    virtual void ScheduleExternal();
    virtual const char* GetPerformName() const { return "performScheduler"; }

    // Both configure the view and then update the external record.
    void Configure(float* data, int rows, int columns) override;
    void Configure(int rows, int columns) override;

    // Views another object's data, then updates the external record.
    void ShareData(const DataAccess& other)
    {
        CopyGeometry(other);
        UpdateExternalAccess();
    }

    // External access (see network/components/ExternalAccess.h): the record's compute function
    // changes the values once per epoch in place of Schedule. The caller's record (it must outlive
    // the scheduler or be replaced first), or null.
    void SetExternalAccess(network::ScheduleAccess* record);
    // A record of the scheduler's own from these parts, with the user value.
    void AttachExternalAccess(network::ScheduleAccess::ComputeFunction schedule,
                              network::ScheduleAccess::DescribeFunction describe,
                              network::ScheduleAccess::DeliverFunction deliver, network::ExternalState* state,
                              void* user);
    // Describes the scheduler (its element count) and delivers the previous state when it changed.
    void UpdateExternalAccess();
    network::ExternalState* GetExternalState() const { return m_external.State(); }

    void SetFactor(float factor) { m_factor = factor; }
    void SetMinimum(float minimum) { m_minimum = minimum; }
    void SetMaximum(float maximum) { m_maximum = maximum; }
    void SetEpochRange(int first, int last)
    {
        m_firstEpoch = first;
        m_lastEpoch = last;
    }
    float GetFactor() const { return m_factor; }

protected:
    float Clamp(float x) const { return x > m_maximum ? m_maximum : (x < m_minimum ? m_minimum : x); }

    float m_factor = 0.9f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    int m_firstEpoch = 1;
    int m_lastEpoch = 1000;
    network::ExternalLink<network::ScheduleAccess> m_external;
};
