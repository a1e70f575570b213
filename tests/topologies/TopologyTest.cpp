// Every engine library holds the network of its topology code: weight-file sections, step-size
// order, sizable layers, memory axons and the dynamic answer follow the rules of the families.

#include "EngineLibrary.h"

#include "network/components/axons/Axon.h"
#include "network/topologies/RecallNetwork.h"
#include "network/topologies/TopologyTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace enginetest;

namespace {

// Splits a topology code into its four hex digits: 0x3203 gives family 3, b 2, c 0, d 3. The
// expectation helpers below compute from these digits alone and never read the topology table, so
// they are a second source to hold the table and the engine against.
struct Digits {
    int family, b, c, d;
    explicit Digits(std::uint16_t code) : family(code >> 12), b((code >> 8) & 0xF), c((code >> 4) & 0xF), d(code & 0xF)
    {
    }
};

// Context and memory layers count as hidden layers beside the tanh layers. For 0x1230 the two
// parallel paths of two layers give 4, for 0x2103 one hidden layer plus its context gives 2, and
// for 0x3203 two hidden layers plus a memory axon for each give 4.
int ExpectedHiddenLayers(Digits k)
{
    switch (k.family) {
    case 1:
        return 2 * k.b;
    case 2:
        return k.b + 1;
    case 3:
        return k.c == 1 ? k.b : 2 * k.b;
    default:
        return k.b;
    }
}

// Family 3 has a memory axon at the input and, when c is 0, one more behind each hidden layer, so
// 0x3203 gives 1 + 2 = 3. Family 4 can have one only at the input, and d 0 makes that a plain
// Axon, which does not count.
int ExpectedMemoryAxons(Digits k)
{
    if (k.family == 3)
        return k.c == 0 ? 1 + k.b : 1;
    if (k.family == 4)
        return k.d >= 1 ? 1 : 0;
    return 0;
}

// Sizes in the order in which the engine numbers the layers: first the tanh layers, then the
// second path, the memory axons or the context. Only b values of 1 and 2 are covered; a topology
// with three hidden layers would need another size list here.
std::vector<int> ExpectedLayerSizes(Digits k)
{
    std::vector<int> hidden = k.b == 2 ? std::vector<int>{4, 2} : std::vector<int>{4};
    std::vector<int> sizes = hidden;
    // The second path of family 1 and the memory axons of family 3 repeat the sizes of the first
    // layers, so 0x1230 and 0x3203 both give 4, 2, 4, 2.
    if (k.family == 1 || (k.family == 3 && k.c == 0))
        sizes.insert(sizes.end(), hidden.begin(), hidden.end());
    // A context layer is as large as the layer it copies, and d selects that source: 0 the 8
    // inputs, 1 the first hidden layer with 4, 2 the second with 2, 3 the 6 outputs. So 0x2103
    // gives 4, 6. The digit indexes the list directly and must stay within 0 to 3.
    if (k.family == 2)
        sizes.push_back(std::vector<int>{8, 4, 2, 6}[static_cast<std::size_t>(k.d)]);
    return sizes;
}

// In families 3 and 4 the last digit picks the kind of input axon, so 0x3203 expects a
// LaguarreAxon and 0x4200 a plain Axon. In family 2 the same digit names the context source
// instead, which is why it must not be read here for the other families.
std::string ExpectedInputType(Digits k)
{
    static const char* kinds[] = {"Axon", "TDNNAxon", "GammaAxon", "LaguarreAxon"};
    if (k.family == 3 || k.family == 4)
        return kinds[k.d];
    return "Axon";
}

// Pads to four digits, so 0x0210 becomes "0210" and keeps its family digit. A 16-bit code never
// needs more than four digits, which with the terminating zero fits the buffer.
std::string Hex(std::uint16_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(code));
    return text;
}

// The parameter is the topology code. GoogleTest makes a new fixture object for each test, so each
// code writes its weight file into a TempDir of its own.
class Topologies : public ::testing::TestWithParam<std::uint16_t> {
protected:
    TempDir m_dir;
};

} // namespace

// Compares an extended network (type 2) with two sources: the step sizes with the table row, and
// the layers, memory axons and dynamic answer with the digit rules above.
TEST_P(Topologies, ExtendedConstantsFollowTheFamilyRules)
{
    const std::uint16_t code = GetParam();
    const Digits k(code);
    const network::TopologyRow* row = network::FindTopologyRow(code);
    ASSERT_NE(row, nullptr);
    EngineLibrary lib(code);
    Network net(lib, 2);

    // This variable receives several answers in turn. The loop over the step sizes relies on the
    // momentum count being equal to the step-size count, which is asserted just before it.
    int count = 0;
    ASSERT_EQ(net("getNumberOfStepSizes", &count), 0);
    ASSERT_EQ(count, static_cast<int>(row->stepSizes.size()));
    ASSERT_EQ(net("getNumberOfMomentums", &count), 0);
    ASSERT_EQ(count, static_cast<int>(row->stepSizes.size()));
    // Engine indexes start at 1 and the table at 0, hence the index - 1. The order matters as well
    // as the values, since a caller addresses a step size by its position alone.
    for (int index = 1; index <= count; ++index) {
        float value = 0;
        ASSERT_EQ(net("getStepSize", index, &value), 0);
        EXPECT_FLOAT_EQ(value, row->stepSizes[static_cast<std::size_t>(index - 1)].stepSize) << index;
        ASSERT_EQ(net("getMomentum", index, &value), 0);
        EXPECT_FLOAT_EQ(value, 0.7f);
    }

    ASSERT_EQ(net("getNumberOfHiddenLayers", &count), 0);
    EXPECT_EQ(count, ExpectedHiddenLayers(k));
    const auto sizes = ExpectedLayerSizes(k);
    // The size list must be as long as the reported layer count before the loop indexes it. An
    // assertion is used so that a mismatch ends the test here instead of reading past the list.
    ASSERT_EQ(static_cast<int>(sizes.size()), count);
    for (int layer = 1; layer <= count; ++layer) {
        int rows = 0;
        ASSERT_EQ(net("getNumberOfHiddenLayerPEs", layer, &rows), 0);
        EXPECT_EQ(rows, sizes[static_cast<std::size_t>(layer - 1)]) << "layer " << layer;
    }
    ASSERT_EQ(net("getNumberOfTDNNAxons", &count), 0);
    EXPECT_EQ(count, ExpectedMemoryAxons(k));

    // Families 3 and 4 are dynamic. Family 2 is not, although it has a context axon.
    bool dynamic = false;
    ASSERT_EQ(net("isDynamicNetwork", &dynamic), 0);
    EXPECT_EQ(dynamic, k.family >= 3);
    int samples = 0;
    // A static network answers 3 here and has no sample count to give; a dynamic one answers 0 and
    // reports 4 samples per exemplar.
    EXPECT_EQ(net("getSamplesPerExemplar", &samples), dynamic ? 0 : 3);
    if (dynamic) {
        EXPECT_EQ(samples, 4);
    }
    int custom = 0;
    net("getCustomExemplarsPerUpdate", &custom);
    // The two defaults cover the same number of samples: 117 exemplars of 4 samples make 468, the
    // count of the static networks, where an exemplar is a single sample.
    EXPECT_EQ(custom, dynamic ? 117 : 468);
    int method = -1;
    net("getUpdateMethod", &method);
    EXPECT_EQ(method, 1);
}

// Saves from a learning network (type 1), whose file holds the forward sections followed by the
// backpropagation plane, and rebuilds the expected plane from the forward part and the table row.
TEST_P(Topologies, WeightFileSectionsFollowThePlaneOrder)
{
    const std::uint16_t code = GetParam();
    const Digits k(code);
    const network::TopologyRow* row = network::FindTopologyRow(code);
    EngineLibrary lib(code);
    Network net(lib, 1);
    const std::string path = m_dir.File("w.pqw");
    ASSERT_EQ(net("saveWeights", path.c_str()), 0);
    const auto sections = Sections(ReadText(path));

    // Forward sections up to the output axon, which closes them.
    auto output =
        std::find(sections.begin(), sections.end(), std::make_pair(std::string("outputAxon"), std::string("BiasAxon")));
    // Without this check the next two lines would form output + 1 from the end iterator.
    ASSERT_NE(output, sections.end());
    std::vector<std::pair<std::string, std::string>> forward(sections.begin(), output + 1);
    std::vector<std::pair<std::string, std::string>> plane(output + 1, sections.end());
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(forward.front(), std::make_pair(std::string("inputAxon"), ExpectedInputType(k)));

    // The plane: per forward component (output axon last) its dual where it has a section, then
    // its gradient; the criterion just before the output axon's gradient.
    std::vector<std::pair<std::string, std::string>> expected;
    // Names of the components with a step size. In a table row the entry holds the name itself,
    // whereas in the built topology used further down it holds an index into the components.
    std::set<std::string> weighted;
    for (const auto& entry : row->stepSizes)
        weighted.insert(entry.component);
    // Yields zero, one or two sections per component. A FullSynapse gives hidden1SynapseBackprop
    // and then hidden1SynapseBackpropGradient, a TanhAxon only its gradient, a TDNNAxon only its
    // dual, and a plain Axon nothing. The output axon is left for the end, because the criterion
    // has to come before its gradient.
    for (const auto& [name, type] : forward) {
        if (name == "outputAxon")
            continue;
        if (type == "FullSynapse")
            expected.push_back({name + "Backprop", "BackFullSynapse"});
        else if (type == "TDNNAxon" || type == "ContextAxon" || type == "IntegratorAxon")
            expected.push_back({name + "Backprop", "Back" + type});
        if (weighted.count(name))
            expected.push_back({name + "BackpropGradient", "Momentum"});
    }
    expected.push_back({"criterion", "L2TemporalCriterion"});
    expected.push_back({"outputAxonBackpropGradient", "Momentum"});
    EXPECT_EQ(plane, expected);

    // Every weighted forward component is in the step-size table, and nothing else is.
    std::set<std::string> gradients;
    // Strips the suffix to get back the forward name, so outputAxonBackpropGradient becomes
    // outputAxon and can be compared with the names in the table.
    for (const auto& [name, type] : plane)
        if (type == "Momentum")
            gradients.insert(name.substr(0, name.size() - std::string("BackpropGradient").size()));
    EXPECT_EQ(gradients, weighted);
    // Derived from the component types and not from the table, so a trainable component that the
    // table leaves out is noticed. TDNNAxon, ContextAxon and IntegratorAxon are not listed: they
    // have a dual section but no step size.
    std::set<std::string> trainable;
    for (const auto& [name, type] : forward)
        if (type == "FullSynapse" || type == "TanhAxon" || type == "BiasAxon" || type == "GammaAxon" ||
            type == "LaguarreAxon")
            trainable.insert(name);
    EXPECT_EQ(trainable, weighted);
}

// The seed is set before the reset so that the run starts from the same weights each time; the
// required drop in cost depends on that start.
TEST_P(Topologies, TrainingLowersTheCost)
{
    EngineLibrary lib(GetParam());
    Network net(lib, 1);
    net("seedRandom", 1u);
    net("resetNetwork");
    const SineData data = MakeSine(96, 8, 6);
    ASSERT_EQ(net("train", 60, 96, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    int epochs = 0;
    net("getNumberOfEpochsTrained", &epochs);
    // The cost call gets a bare pointer, so the number of trained epochs must match the 60 places
    // reserved below before it is made.
    ASSERT_EQ(epochs, 60);
    std::vector<float> costs(60);
    ASSERT_EQ(net("getCostData", costs.data()), 0);
    // The last cost must be at least a tenth below the first. A network that merely does not get
    // worse would fail.
    EXPECT_LT(costs.back(), 0.9f * costs.front());
    std::vector<float> outputs(96 * 6);
    ASSERT_EQ(net("getResponse", 96, data.inputs.data(), outputs.data()), 0);
    EXPECT_TRUE(std::all_of(outputs.begin(), outputs.end(), [](float v) { return std::isfinite(v); }));
}

// The codes come from the table itself, so a new row is tested without a change here, provided the
// digit rules above cover it. The suffix, such as Code0210, keeps the test names unique and free
// of characters GoogleTest does not accept.
INSTANTIATE_TEST_SUITE_P(AllCodes, Topologies, ::testing::ValuesIn([] {
                             std::vector<std::uint16_t> codes;
                             for (const auto& row : network::TopologyRows())
                                 codes.push_back(row.code);
                             return codes;
                         }()),
                         [](const auto& info) { return "Code" + Hex(info.param); });

// The worked examples and edge cases of the families, on the network objects themselves.
namespace {

// Lists name and type in build order, which is also the order of the forward sections in a weight
// file. The code must be a known one, as the result of the lookup is used at once.
std::vector<std::pair<std::string, std::string>> ForwardOf(std::uint16_t code)
{
    std::vector<std::pair<std::string, std::string>> list;
    const auto* t = network::FindTopology(code);
    for (const auto& component : t->components)
        list.push_back({component.name, network::ComponentTypeName(component.type)});
    return list;
}

// The name must be that of an axon: the static cast does not check, and synapses are forward
// components too.
int InputConnections(RecallNetwork& net, const char* name)
{
    return static_cast<Axon*>(net.ForwardComponent(name))->GetInputConnectionCount();
}

int Rows(RecallNetwork& net, const char* name)
{
    return static_cast<Axon*>(net.ForwardComponent(name))->GetRows();
}

} // namespace

// Written out by hand for one code of each family, so a change in build order shows up as a
// readable difference. The order is part of the file format, since sections are written in it.
TEST(TopologyExamples, BuildOrdersOfTheFamilies)
{
    using List = std::vector<std::pair<std::string, std::string>>;
    // The extra digit adds three direct connections, and they follow the whole main chain instead
    // of standing beside the layers they feed. The output axon comes last, after everything that
    // leads into it.
    EXPECT_EQ(ForwardOf(0x0210), (List{{"inputAxon", "Axon"},
                                       {"hidden1Synapse", "FullSynapse"},
                                       {"hidden1Axon", "TanhAxon"},
                                       {"hidden2Synapse", "FullSynapse"},
                                       {"hidden2Axon", "TanhAxon"},
                                       {"outputSynapse", "FullSynapse"},
                                       {"inputAxonToHidden2AxonSynapse", "FullSynapse"},
                                       {"inputAxonToOutputAxonSynapse", "FullSynapse"},
                                       {"hidden1AxonToOutputAxonSynapse", "FullSynapse"},
                                       {"outputAxon", "BiasAxon"}}));
    EXPECT_EQ(ForwardOf(0x1230), (List{{"inputAxon", "Axon"},
                                       {"hidden1Synapse", "FullSynapse"},
                                       {"hidden1Axon", "TanhAxon"},
                                       {"hidden2Synapse", "FullSynapse"},
                                       {"hidden2Axon", "TanhAxon"},
                                       {"outputSynapse", "FullSynapse"},
                                       {"hidden1LowerSynapse", "FullSynapse"},
                                       {"hidden1LowerAxon", "TanhAxon"},
                                       {"hidden2LowerSynapse", "FullSynapse"},
                                       {"hidden2LowerAxon", "TanhAxon"},
                                       {"outputLowerSynapse", "FullSynapse"},
                                       {"I2OSynapse", "FullSynapse"},
                                       {"hidden1LowerAxonToOutputAxonSynapse", "FullSynapse"},
                                       {"hidden1AxonToOutputAxonSynapse", "FullSynapse"},
                                       {"outputAxon", "BiasAxon"}}));
    EXPECT_EQ(ForwardOf(0x2103), (List{{"inputAxon", "Axon"},
                                       {"hidden1Synapse", "FullSynapse"},
                                       {"hidden1Axon", "TanhAxon"},
                                       {"outputSynapse", "FullSynapse"},
                                       {"contextAxon", "IntegratorAxon"},
                                       {"contextSynapse", "FullSynapse"},
                                       {"outputAxon", "BiasAxon"}}));
    // The input and both hidden layers have a memory axon here, which makes the 3 counted by the
    // family rule. Those of the hidden layers are built after the output synapse.
    EXPECT_EQ(ForwardOf(0x3203), (List{{"inputAxon", "LaguarreAxon"},
                                       {"hidden1Synapse", "FullSynapse"},
                                       {"hidden1Axon", "TanhAxon"},
                                       {"hidden2Synapse", "FullSynapse"},
                                       {"hidden2Axon", "TanhAxon"},
                                       {"outputSynapse", "FullSynapse"},
                                       {"memory1Axon", "LaguarreAxon"},
                                       {"memory2Axon", "LaguarreAxon"},
                                       {"outputAxon", "BiasAxon"}}));
    EXPECT_EQ(ForwardOf(0x4200), (List{{"inputAxon", "Axon"},
                                       {"hidden1Synapse", "FullSynapse"},
                                       {"hidden1Axon", "TanhAxon"},
                                       {"hidden2Synapse", "FullSynapse"},
                                       {"hidden2Axon", "TanhAxon"},
                                       {"outputSynapse", "FullSynapse"},
                                       {"recurrentSynapse", "FullSynapse"},
                                       {"forwardSynapse", "FullSynapse"},
                                       {"outputAxon", "BiasAxon"}}));
    const auto* t4200 = network::FindTopology(0x4200);
    // The entries are indexes into the component list, and their order is not the build order:
    // recurrentSynapse is component 6 and hidden2Synapse component 3.
    ASSERT_EQ(t4200->delaySynapses.size(), 2u);
    EXPECT_EQ(t4200->components[static_cast<std::size_t>(t4200->delaySynapses[0])].name, "recurrentSynapse");
    EXPECT_EQ(t4200->components[static_cast<std::size_t>(t4200->delaySynapses[1])].name, "hidden2Synapse");
    const auto* t1230 = network::FindTopology(0x1230);
    // Of the 15 components only the plain input axon has no step size. The step sizes also have an
    // order of their own: I2OSynapse is second there but twelfth in the build order.
    EXPECT_EQ(t1230->stepSizes.size(), 14u);
    EXPECT_EQ(t1230->components[static_cast<std::size_t>(t1230->stepSizes[1].component)].name, "I2OSynapse");
}

TEST(TopologyExamples, ConnectionsAndDefaultSizes)
{
    RecallNetwork mlp(*network::FindTopology(0x0210));
    mlp.Init();
    // One connection from hidden2Synapse and one from the direct input synapse. The output axon
    // has three: its own synapse and the direct ones from the input and from hidden1.
    EXPECT_EQ(InputConnections(mlp, "hidden2Axon"), 2);
    EXPECT_EQ(InputConnections(mlp, "outputAxon"), 3);

    RecallNetwork lagged(*network::FindTopology(0x3203));
    lagged.Init();
    EXPECT_EQ(Rows(lagged, "inputAxon"), 8);
    // Each memory axon has the rows of the hidden layer it remembers, 4 and 2 by default.
    EXPECT_EQ(Rows(lagged, "memory1Axon"), 4);
    EXPECT_EQ(Rows(lagged, "memory2Axon"), 2);
    EXPECT_EQ(Rows(lagged, "outputAxon"), 6);

    RecallNetwork elman(*network::FindTopology(0x2111));
    elman.Init();
    // The last digit is 1, so the context copies the first hidden layer and has its 4 rows. That
    // hidden axon has two incoming connections instead of one.
    EXPECT_EQ(InputConnections(elman, "hidden1Axon"), 2);
    EXPECT_EQ(Rows(elman, "contextAxon"), 4);
    // The context gains start at exactly 0.8.
    NetComponent* context = elman.ForwardComponent("contextAxon");
    for (int i = 0; i < context->GetWeightTotal(); ++i)
        EXPECT_EQ(*context->WeightAt(i), 0.8f);
}

TEST(TopologyExamples, ContextLayersFollowTheirSource)
{
    EngineLibrary lib(0x2100);
    Network net(lib, 2);
    int rows = 0;
    // Layer 2 is the context, because the single hidden layer comes first. It copies the 8 inputs.
    net("getNumberOfHiddenLayerPEs", 2, &rows);
    EXPECT_EQ(rows, 8);
    ASSERT_EQ(net("setNumberOfInputs", 5), 0);
    net("getNumberOfHiddenLayerPEs", 2, &rows);
    EXPECT_EQ(rows, 5);
    // The size of a context belongs to its source, so setting it directly is refused with 6.
    EXPECT_EQ(net("setNumberOfHiddenLayerPEs", 2, 3), 6);
    // A mask shrinks the input axon; its context follows too.
    std::vector<int> mask = {1, 1, 0, 1, 0};
    ASSERT_EQ(net("setInputDataMask", static_cast<const int*>(mask.data())), 0);
    net("getNumberOfHiddenLayerPEs", 2, &rows);
    EXPECT_EQ(rows, 3);
    // The data still has all 5 input columns although the mask leaves only 3 active: masking does
    // not change what the caller passes in.
    const SineData data = MakeSine(20, 5, 6);
    EXPECT_EQ(net("train", 3, 20, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);

    EngineLibrary outputLib(0x2103);
    Network fromOutput(outputLib, 2);
    // Here the context copies the output axon, so it follows the number of outputs instead of the
    // inputs.
    ASSERT_EQ(fromOutput("setNumberOfOutputs", 3), 0);
    fromOutput("getNumberOfHiddenLayerPEs", 2, &rows);
    EXPECT_EQ(rows, 3);
    const SineData three = MakeSine(20, 8, 3);
    EXPECT_EQ(fromOutput("train", 3, 20, three.inputs.data(), three.desired.data(), 0, kNone, kNone), 0);
}

TEST(TopologyExamples, MemoryAxonsByIndex)
{
    EngineLibrary lib3111(0x3111);
    Network single(lib3111, 2);
    int count = 0;
    single("getNumberOfTDNNAxons", &count);
    EXPECT_EQ(count, 1);
    // The arguments are the axon index and then the tap count. This topology has a single memory
    // axon, so index 2 gives 4, and the taps of axon 1 stay at their default of 10.
    EXPECT_EQ(single("setNumberOfTDNNAxonTaps", 2, 3), 4);
    int taps = 0;
    single("getNumberOfTDNNAxonTaps", 1, &taps);
    EXPECT_EQ(taps, 10);

    EngineLibrary lib3203(0x3203);
    Network net(lib3203, 2);
    std::vector<int> expected = {6, 3, 1};
    for (int axon = 1; axon <= 3; ++axon) {
        net("getNumberOfTDNNAxonTaps", axon, &taps);
        EXPECT_EQ(taps, expected[static_cast<std::size_t>(axon - 1)]);
    }
    // Re-dimensioned taps, layers and counts keep the network trainable and its file loadable.
    ASSERT_EQ(net("setNumberOfTDNNAxonTaps", 2, 5), 0);
    // Layer 3 is the memory axon of the first hidden layer. Unlike a context it accepts a size,
    // and it takes its hidden layer along, so layer 1 then reports 7 as well.
    ASSERT_EQ(net("setNumberOfHiddenLayerPEs", 3, 7), 0);
    int rows = 0;
    net("getNumberOfHiddenLayerPEs", 1, &rows);
    EXPECT_EQ(rows, 7);
    ASSERT_EQ(net("setNumberOfInputs", 3), 0);
    ASSERT_EQ(net("setNumberOfOutputs", 2), 0);
    const SineData data = MakeSine(40, 3, 2);
    ASSERT_EQ(net("train", 5, 40, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    TempDir dir;
    const std::string path = dir.File("resized.pqw");
    ASSERT_EQ(net("saveWeights", path.c_str()), 0);
    Network copy(lib3203, 2);
    copy("setNumberOfTDNNAxonTaps", 2, 5);
    // The copy is sized through layer 1 where the original used layer 3. Both ways must lead to
    // the same dimensions, or the file would not load with equal answers.
    copy("setNumberOfHiddenLayerPEs", 1, 7);
    copy("setNumberOfInputs", 3);
    copy("setNumberOfOutputs", 2);
    ASSERT_EQ(copy("loadWeights", path.c_str()), 0);
    // Room for 4 rows of 2 outputs. The answers must be equal to the last bit, so the file has to
    // keep the weights without loss.
    std::vector<float> a(8), b(8);
    net("getResponse", 4, data.inputs.data(), a.data());
    copy("getResponse", 4, data.inputs.data(), b.data());
    EXPECT_EQ(a, b);
}
