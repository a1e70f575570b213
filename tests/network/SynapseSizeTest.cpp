// Synapses between layers whose sizes multiply beyond an int (as a hostile weight file can ask
// for): the resize is refused with an error, and the synapse then leaves the receiver alone
// instead of indexing its old weights with the new counts.

#include "NetTestSupport.h"

#include "network/components/synapses/Competitive.h"
#include "network/components/synapses/ModulatedFullSynapse.h"
#include "network/components/synapses/PrototypeUnsupervised.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace nettest;

namespace {

// Each side alone fits; the two together (2^32 weights) do not.
constexpr int kHugeSide = 65536;

template <class T> class OversizedSynapse : public ::testing::Test {
};

using Synapses = ::testing::Types<Competitive, PrototypeUnsupervised, ModulatedFullSynapse>;
TYPED_TEST_SUITE(OversizedSynapse, Synapses);

// A component that only reports a count of inputs, with no frames behind it.
class CountOnly : public NetComponent {
public:
    CountOnly(network::NetContext& context, int inputs) : NetComponent(context) { m_inputCount = inputs; }
};

} // namespace

TYPED_TEST(OversizedSynapse, RefusesTheSizeAndLeavesTheReceiverAlone)
{
    network::NetContext context;
    Axon sender(context);
    TypeParam synapse(context);
    Axon receiver(context);
    sender.SetRows(2);
    receiver.SetRows(3);
    Connect(&sender, &synapse);
    Connect(&synapse, &receiver);
    ASSERT_EQ(synapse.GetWeightCount(), 6);
    synapse.EndEpoch(); // the modulated synapse no longer suppresses its receiver

    sender.SetRows(kHugeSide);
    receiver.SetRows(kHugeSide);
    EXPECT_THROW(synapse.UpdateDimensions(), std::length_error);
    ASSERT_EQ(synapse.GetInputCount(), kHugeSide);
    ASSERT_EQ(synapse.GetOutputCount(), kHugeSide);
    EXPECT_EQ(synapse.GetWeightCount(), 6);

    std::fill(sender.ActivityAt(0), sender.ActivityAt(0) + sender.GetOutputCount(), 1.0f);
    std::fill(receiver.ActivityAt(0), receiver.ActivityAt(0) + receiver.GetFrameSize(), 0.0f);
    synapse.Fire();
    EXPECT_TRUE(std::all_of(receiver.ActivityAt(0), receiver.ActivityAt(0) + receiver.GetFrameSize(),
                            [](float v) { return v == 0.0f; }));
}

// The neighbour map of a competitive layer is about four times its units: a layer whose map
// would not fit in an int is refused instead of wrapping round.
TEST(OversizedSynapse, NeighbourMapBeyondAnIntIsRefused)
{
    network::NetContext context;
    Competitive synapse(context);
    CountOnly units(context, 1 << 30);
    synapse.AddReceiver(&units);
    EXPECT_THROW(synapse.SetNeighbourMapProbe(nullptr), std::length_error);
    EXPECT_TRUE(synapse.NeighbourMap().empty());

    CountOnly fits(context, 1000);
    synapse.AddReceiver(&fits);
    synapse.SetNeighbourMapProbe(nullptr);
    EXPECT_EQ(synapse.NeighbourMap().size(), 1999u);
}
