#include "network/components/axons/BackAxon.h"

#include "network/components/data/DataAccess.h"

#include <algorithm>

BackAxon::~BackAxon()
{
    if (m_memory)
        m_memory->ShareActivityBuffer(nullptr, 0);
}

void BackAxon::CreateMemory()
{
    m_memory = std::make_unique<NetComponent>(m_context);
    m_frameCount = std::max(m_frameCount, kDelay + 1);
}

void BackAxon::SetForwardTwin(Axon* twin)
{
    m_twin = twin;
    m_twinPlain = twin && twin->HasPlainPosition();
    if (!twin || (m_inputCount == twin->GetOutputCount() && m_outputCount == twin->GetInputCount()))
        return;
    m_inputCount = twin->GetOutputCount();
    m_outputCount = twin->GetInputCount();
    m_rows = twin->GetRows();
    m_columns = twin->GetColumns();
    ReallocateActivity();
}

void BackAxon::SetBackpropFrames(int n)
{
    if (m_twin)
        m_twin->SetFrameCount(std::max(n, m_frameCount));
}

void BackAxon::Fire()
{
    Axon::Fire();
    DeliverWeightProbes();
}

void BackAxon::StepActivityForward()
{
    if (m_twinPlain)
        m_twin->StepFrameBack();
    else if (m_twin)
        m_twin->StepActivityBack();
    if (m_memory)
        m_memory->StepActivityForward();
    Axon::StepActivityForward();
}

void BackAxon::RandomizeWeights()
{
    Axon::RandomizeWeights();
    std::fill(m_weights.begin(), m_weights.end(), 0.0f);
    DeliverWeightProbes();
}

void BackAxon::NotifyActivityProbe()
{
    if (m_activityProbe && m_twin)
        m_activityProbe->Configure(m_current, m_twin->GetRows(), m_twin->GetColumns());
    else
        Axon::NotifyActivityProbe();
}

void BackAxon::ReallocateActivity()
{
    if (m_memory)
        m_frameCount = std::max(m_frameCount, kDelay + 1);
    Axon::ReallocateActivity();
    if (m_memory)
        m_memory->ShareActivityBuffer(this, kDelay);
}

void BackAxon::FetchExternalData()
{
    network::ExternalShape shape;
    shape.rows = m_twin ? m_twin->GetRows() : m_rows;
    shape.columns = m_twin ? m_twin->GetColumns() : m_columns;
    shape.twinState = m_twin ? m_twin->GetExternalState() : nullptr;
    m_external.Describe(shape);
}

void BackAxon::AddExternalParameters(network::ComponentCall& call) const
{
    if (m_memory)
        call.memory = m_memory->ActivityAt(0);
}

void BackAxon::ComputeExternally()
{
    network::ComponentCall call = ExternalCall(network::ComponentCall::Kind::Dual);
    call.frame = m_current;
    call.rows = m_rows;
    call.columns = m_columns;
    if (m_twin) {
        // The twin's beta, where it has one.
        network::ComponentCall twin;
        m_twin->AddExternalParameters(twin);
        call.beta = twin.beta;
        call.other = m_twin->ActivityAt(0);
        call.otherRows = m_twin->GetRows();
        call.otherColumns = m_twin->GetColumns();
        call.twinState = m_twin->GetExternalState();
        call.twinWeights = m_twin->GetWeightCount() > 0 ? m_twin->WeightAt(0) : nullptr;
        call.twinWeightCount = m_twin->GetWeightCount();
    }
    AddExternalParameters(call);
    ComputeThroughRecord(call);
}

void BackAxon::ResetMemory()
{
    if (m_memory)
        m_memory->ClearActivity();
}

void BackAxon::SaveActivityPosition()
{
    if (m_memory)
        m_memory->SaveActivityPosition();
    Axon::SaveActivityPosition();
}

void BackAxon::RestoreActivityPosition()
{
    if (m_memory)
        m_memory->RestoreActivityPosition();
    Axon::RestoreActivityPosition();
}

void BackAxon::StepActivityBack()
{
    if (m_memory)
        m_memory->StepActivityBack();
    Axon::StepActivityBack();
}

void BackAxon::ReadParameters(network::Stream& file, std::uint16_t version)
{
    if (m_memory && version > 123)
        ReadValues(file, m_memory->ActivityAt(0), m_outputCount);
}

void BackAxon::WriteParameters(network::Stream& file)
{
    if (m_memory)
        WriteValues(file, m_memory->ActivityAt(0), m_memory->ActivityAt(0) ? m_outputCount : 0);
}
