/*
 * Builds and inspects small networks for the component tests. A test constructs components on a
 * NetContext, links neighbours with Connect, and may attach a CountingProbe to see what a
 * component delivers; MakeDual picks the backward component that belongs to a forward one.
 * TextStream and StreamText are the two ends of a weight-file check: the first supplies text for a
 * component to read, the second returns what it wrote. Both rewind the stream, since writing and
 * reading share one position.
 */
#pragma once

// Small helpers shared by the component tests: wiring, probes and streams.

#include "network/components/axons/Axon.h"
#include "network/components/axons/BackAxon.h"
#include "network/components/axons/BackBiasAxon.h"
#include "network/components/axons/BackContextAxon.h"
#include "network/components/criteria/BackCriterion.h"
#include "network/components/synapses/BackFullSynapse.h"
#include "network/components/axons/BackGammaAxon.h"
#include "network/components/axons/BackIntegratorAxon.h"
#include "network/components/axons/BackLaguarreAxon.h"
#include "network/components/axons/BackLinearAxon.h"
#include "network/components/synapses/BackSynapse.h"
#include "network/components/axons/BackTDNNAxon.h"
#include "network/components/axons/BackTanhAxon.h"
#include "network/components/axons/BiasAxon.h"
#include "network/components/axons/ContextAxon.h"
#include "network/components/criteria/Criterion.h"
#include "network/components/data/DataAccess.h"
#include "network/components/synapses/FullSynapse.h"
#include "network/components/axons/GammaAxon.h"
#include "network/components/axons/IntegratorAxon.h"
#include "network/components/axons/LaguarreAxon.h"
#include "network/components/axons/LinearAxon.h"
#include "network/components/NetContext.h"
#include "network/components/data/Stream.h"
#include "network/components/axons/TDNNAxon.h"
#include "network/components/axons/TanhAxon.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

// A probe that counts its deliveries and keeps a copy of what it saw last.
class CountingProbe : public DataAccess {
public:
    void Transfer() override
    {
        ++m_deliveries;
        // A null buffer gives the empty range from null to null, so m_seen is cleared while the
        // delivery is still counted.
        m_seen.assign(m_data ? m_data : nullptr, m_data ? m_data + m_count : nullptr);
    }
    int m_deliveries = 0;
    std::vector<float> m_seen;
};

// The generated networks' connection step for one arrow.
inline void Connect(NetComponent* sender, NetComponent* receiver)
{
    // Each side is told of the other, so a synapse between two axons takes two calls: axon to
    // synapse, then synapse to axon.
    sender->AddReceiver(receiver);
    receiver->AddInputConnection(sender);
}

// The dual the learning network builds for a forward component.
inline std::unique_ptr<NetComponent> MakeDual(network::NetContext& context, NetComponent* forward)
{
    // dynamic_cast also succeeds for a base class, so derived types are tested before their bases.
    // LaguarreAxon and GammaAxon are both TDNNAxons and would get a BackTDNNAxon if that test came
    // first; IntegratorAxon must likewise precede ContextAxon.
    if (dynamic_cast<LaguarreAxon*>(forward))
        return std::make_unique<BackLaguarreAxon>(context);
    if (dynamic_cast<GammaAxon*>(forward))
        return std::make_unique<BackGammaAxon>(context);
    if (dynamic_cast<TDNNAxon*>(forward))
        return std::make_unique<BackTDNNAxon>(context);
    if (dynamic_cast<IntegratorAxon*>(forward))
        return std::make_unique<BackIntegratorAxon>(context);
    if (dynamic_cast<ContextAxon*>(forward))
        return std::make_unique<BackContextAxon>(context);
    if (dynamic_cast<TanhAxon*>(forward))
        return std::make_unique<BackTanhAxon>(context);
    if (dynamic_cast<LinearAxon*>(forward))
        return std::make_unique<BackLinearAxon>(context);
    if (dynamic_cast<BiasAxon*>(forward))
        return std::make_unique<BackBiasAxon>(context);
    if (dynamic_cast<Criterion*>(forward))
        return std::make_unique<BackCriterion>(context);
    // Catches the axons not named above, so it has to follow them.
    if (dynamic_cast<Axon*>(forward))
        return std::make_unique<BackAxon>(context);
    if (dynamic_cast<FullSynapse*>(forward))
        return std::make_unique<BackFullSynapse>(context);
    return std::make_unique<BackSynapse>(context);
}

// Everything written to a stream so far, leaving it positioned at its end.
inline std::string StreamText(network::Stream& stream)
{
    stream.Rewind();
    std::string text;
    // c stays an int until EOF is ruled out, because a byte of 255 stored in a char could compare
    // equal to it.
    for (int c = std::getc(stream.Handle()); c != EOF; c = std::getc(stream.Handle()))
        text.push_back(static_cast<char>(c));
    return text;
}

// A temporary stream holding text, positioned at its start.
inline std::unique_ptr<network::Stream> TextStream(const std::string& text)
{
    auto stream = std::make_unique<network::Stream>();
    stream->OpenTemporary();
    stream->Write(text);
    stream->Rewind();
    return stream;
}

} // namespace nettest
