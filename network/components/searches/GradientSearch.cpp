/*
 * Provides the frame shared by the update rules: pairing with a dual, sizing, external records and
 * the steps around an update. ApplyUpdate runs either the virtual Update or the record's path,
 * then delivers the gradient probe and has the forward component clear invalid weights.
 * SetComponent must come first, since without a dual the gradient count is 0 and UpdateCount
 * allows no weight to change.
 */
#include "network/components/searches/GradientSearch.h"

#include "network/components/data/DataAccess.h"
#include "network/components/NetComponent.h"
#include "network/components/data/Stream.h"

#include <algorithm>

GradientSearch::GradientSearch(network::NetContext& context) : m_context(context) {}

GradientSearch::~GradientSearch() = default;

void GradientSearch::SetMemberCount(int n)
{
    m_members.assign(static_cast<std::size_t>(std::max(n, 0)), nullptr);
}

void GradientSearch::SetMember(int index, GradientSearch* member)
{
    if (index >= 0 && index < GetMemberCount())
        m_members[static_cast<std::size_t>(index)] = member;
}

void GradientSearch::SetWeightCount(int n)
{
    // The minimum of 1 keeps per-weight arrays from being empty, so reading their first element
    // stays valid even without a dual.
    m_weightCount = std::max(n, 1);
    UpdateExternalAccess();
}

void GradientSearch::FetchExternalData()
{
    m_external.Describe(network::ExternalShape{});
}

void GradientSearch::DeliverExternalData(network::ExternalState* previous)
{
    m_external.Deliver(previous);
}

void GradientSearch::UpdateExternalAccess()
{
    // Both steps go through virtual methods, so a subclass can describe its own arrays to the
    // record.
    m_external.Refresh([this] { FetchExternalData(); },
                [this](network::ExternalState* previous) { DeliverExternalData(previous); });
}

void GradientSearch::SetExternalAccess(network::SearchAccess* record)
{
    m_external.Set(record);
    UpdateExternalAccess();
}

void GradientSearch::CreateExternalAccess(network::SearchAccess::ComputeFunction compute,
                                          network::SearchAccess::DescribeFunction describe,
                                          network::SearchAccess::DeliverFunction deliver, network::ExternalState* state,
                                          void* user)
{
    m_external.Attach(network::SearchAccess{compute, describe, deliver, state}, user);
    UpdateExternalAccess();
}

void GradientSearch::UpdateExternal(NetComponent* forward)
{
    m_currentComponent = forward;
    const int m = UpdateCount(forward);
    network::SearchCall call;
    call.weights = m > 0 ? forward->WeightAt(0) : nullptr;
    call.weightTotal = m;
    call.gradients = Gradients();
    ComputeThroughRecord(call);
    ClearGradients();
}

void GradientSearch::ReadWeights(network::Stream& file, std::uint16_t version)
{
    ReadParameters(file, version);
}

void GradientSearch::WriteWeights(network::Stream& file)
{
    WriteParameters(file);
    file.Write("\n");
}

void GradientSearch::Reset()
{
    float* g = Gradients();
    std::fill(g, g + GradientCount(), 0.0f);
    DeliverGradients();
}

void GradientSearch::SetComponent(NetComponent* dual)
{
    // The dual is stored before the virtual SetWeightCount runs, so overrides already see the new
    // gradients.
    m_gradient = dual;
    SetWeightCount(dual ? dual->GetWeightTotal() : 0);
}

void GradientSearch::ApplyUpdate(NetComponent* forward)
{
    // Cleared before each update, so that a rule has to establish finiteness anew and an earlier
    // result cannot carry over.
    m_leftFinite = false;
    if (m_external.IsSet())
        UpdateExternal(forward);
    else
        Update(forward);
    DeliverGradients();
    if (forward) {
        // The note has to precede ClearInvalidWeights, which can then skip its scan.
        if (m_leftFinite)
            forward->NoteWeightsFinite();
        forward->ClearInvalidWeights();
    }
}
