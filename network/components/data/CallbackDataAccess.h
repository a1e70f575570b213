#pragma once

#include "network/components/ExternalAccess.h"
#include "network/components/data/NormalizingDataAccess.h"

// A view whose data come from host functions: each transfer hands the data, rows and columns to
// the record's transfer function, which fills them (then, when normalising, they are mapped by
// x x scale + offset). The record is described whenever the view is configured, so the host
// learns every new geometry and may answer a new state; a state no longer used is delivered back.
class CallbackDataAccess : public NormalizingDataAccess {
public:
    CallbackDataAccess() = default;

    // Tells the record the rows and columns and keeps the state it returns.
    virtual void FetchExternalData();
    // Hands a state that is no longer used to the record's deliver function.
    virtual void DeliverExternalData(network::ExternalState* previous);
    // Describes the view again and delivers the previous state when it changed.
    virtual void UpdateExternalAccess();
    // Whether the host writes whole blocks of records at a time (see CallbackBlockDataAccess).
    virtual bool IsBlockAccess() const { return false; }

    void Transfer() override;
    void Configure(float* data, int rows, int columns) override;
    void Configure(int rows, int columns) override;

    // The caller's record (it must outlive the view or be replaced first), or null.
    void SetExternalAccess(network::TransferAccess* record);
    // A record of the view's own from these parts, with the user value.
    void AttachExternalAccess(network::TransferAccess::ComputeFunction transfer,
                              network::TransferAccess::DescribeFunction describe,
                              network::TransferAccess::DeliverFunction deliver, network::ExternalState* state,
                              void* user);
    network::ExternalState* GetExternalState() const { return m_host.State(); }

protected:
    // Calls the transfer function for data of rows x columns.
    void TransferThroughRecord(float* data, int rows, int columns);

    network::ExternalLink<network::TransferAccess> m_host;
};
