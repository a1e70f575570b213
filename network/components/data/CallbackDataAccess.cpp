/*
 * Lets host functions supply the data of a view. Configuring the view or changing its record ends
 * in UpdateExternalAccess, which gives m_host one step that describes the shape and one that
 * delivers a previous state. Transfer runs the host's compute function on the view's array and
 * then, when normalising, maps the result in place.
 */
#include "network/components/data/CallbackDataAccess.h"

void CallbackDataAccess::FetchExternalData()
{
    network::ExternalShape shape;
    shape.rows = m_rows;
    shape.columns = m_columns;
    m_host.Describe(shape);
}

void CallbackDataAccess::DeliverExternalData(network::ExternalState* previous)
{
    m_host.Deliver(previous);
}

void CallbackDataAccess::UpdateExternalAccess()
{
    // Both steps go through virtual methods, so a subclass that overrides them is called here.
    m_host.Refresh([this] { FetchExternalData(); },
                [this](network::ExternalState* previous) { DeliverExternalData(previous); });
}

void CallbackDataAccess::SetExternalAccess(network::TransferAccess* record)
{
    m_host.Set(record);
    UpdateExternalAccess();
}

void CallbackDataAccess::AttachExternalAccess(network::TransferAccess::ComputeFunction transfer,
                                              network::TransferAccess::DescribeFunction describe,
                                              network::TransferAccess::DeliverFunction deliver,
                                              network::ExternalState* state, void* user)
{
    m_host.Attach(network::TransferAccess{transfer, describe, deliver, state}, user);
    UpdateExternalAccess();
}

void CallbackDataAccess::TransferThroughRecord(float* data, int rows, int columns)
{
    // With no compute function or no data the array keeps its values.
    if (!m_host.CanCompute() || !data)
        return;
    network::TransferCall call;
    call.data = data;
    call.rows = rows;
    call.columns = columns;
    m_host.Get()->compute(m_host.State(), call, m_host.User());
}

void CallbackDataAccess::Transfer()
{
    TransferThroughRecord(m_data, m_rows, m_columns);
    if (m_normalize)
        Denormalize();
}

void CallbackDataAccess::Configure(float* data, int rows, int columns)
{
    // The base runs first because FetchExternalData reads the rows and columns that it stores.
    NormalizingDataAccess::Configure(data, rows, columns);
    UpdateExternalAccess();
}

void CallbackDataAccess::Configure(int rows, int columns)
{
    NormalizingDataAccess::Configure(rows, columns);
    UpdateExternalAccess();
}
