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
    m_weightCount = std::max(n, 1);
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
    m_gradient = dual;
    SetWeightCount(dual ? dual->GetWeightTotal() : 0);
}

void GradientSearch::ApplyUpdate(NetComponent* forward)
{
    m_leftFinite = false;
    Update(forward);
    DeliverGradients();
    if (forward) {
        if (m_leftFinite)
            forward->NoteWeightsFinite();
        forward->ClearInvalidWeights();
    }
}
