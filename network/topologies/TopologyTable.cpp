/*
 * Holds the catalogue of topology codes, each tied to a description and to an ordered list of step
 * sizes. The step-size arrays come first and kRows then refers to them, so codes with the same
 * trainable components can share one array. FindTopologyRow finds a row by binary search, which
 * needs kRows sorted by code, while TopologyRows hands out the whole table. Entries name
 * components as strings; Derive in TopologyDefinition.cpp resolves them and refuses the code when
 * a name is not among its components or has no gradient.
 */
#include "network/topologies/TopologyTable.h"

#include <algorithm>
#include <array>

namespace network {
namespace {

// Step-size orders. The program addresses step sizes and momentums by these indices, so the order
// is kept exactly as it stands, irregular as it is.
constexpr StepSizeEntry k0100[] = {
    {"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f}, {"outputSynapse", 0.1f}, {"outputAxon", 0.1f}};
// The shortcut comes first and pushes the k0100 entries up by one: hidden1Synapse is index 0 there
// and index 1 here.
constexpr StepSizeEntry k0110[] = {{"inputAxonToOutputAxonSynapse", 0.1f},
                                   {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},
                                   {"outputSynapse", 0.1f},
                                   {"outputAxon", 0.1f}};
// Step sizes fall tenfold per layer towards the output: 1.0, 0.1, 0.01.
constexpr StepSizeEntry k0200[] = {{"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f},    {"hidden2Synapse", 0.1f},
                                   {"hidden2Axon", 0.1f},    {"outputSynapse", 0.01f}, {"outputAxon", 0.01f}};
// A shortcut takes the step size of the axon it feeds: 0.1 into hidden2Axon, 0.01 into outputAxon.
// The two synapses into outputAxon stand in the reverse of the order in which Derive adds them, so
// this list cannot be generated from the build order.
constexpr StepSizeEntry k0210[] = {{"inputAxonToHidden2AxonSynapse", 0.1f},
                                   {"hidden1AxonToOutputAxonSynapse", 0.01f},
                                   {"inputAxonToOutputAxonSynapse", 0.01f},
                                   {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},
                                   {"hidden2Synapse", 0.1f},
                                   {"hidden2Axon", 0.1f},
                                   {"outputSynapse", 0.01f},
                                   {"outputAxon", 0.01f}};

// outputAxon leads although it is built last. Index 0 is outputAxon, 1 to 3 the lower stack and 4
// to 6 the upper one.
constexpr StepSizeEntry k1100[] = {
    {"outputAxon", 0.1f},     {"hidden1LowerSynapse", 1.0f}, {"hidden1LowerAxon", 1.0f}, {"outputLowerSynapse", 0.1f},
    {"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f},         {"outputSynapse", 0.1f}};
// k1100 with I2OSynapse put in front, so outputAxon moves to index 1 and outputSynapse to 7.
constexpr StepSizeEntry k1110[] = {
    {"I2OSynapse", 0.1f},         {"outputAxon", 0.1f},     {"hidden1LowerSynapse", 1.0f}, {"hidden1LowerAxon", 1.0f},
    {"outputLowerSynapse", 0.1f}, {"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f},         {"outputSynapse", 0.1f}};
// The k1100 pattern with a second hidden layer: index 0 is outputAxon, 1 to 5 the lower stack, 6
// to 10 the upper one.
constexpr StepSizeEntry k1200[] = {
    {"outputAxon", 0.01f},         {"hidden1LowerSynapse", 1.0f}, {"hidden1LowerAxon", 1.0f},
    {"hidden2LowerSynapse", 0.1f}, {"hidden2LowerAxon", 0.1f},    {"outputLowerSynapse", 0.01f},
    {"hidden1Synapse", 1.0f},      {"hidden1Axon", 1.0f},         {"hidden2Synapse", 0.1f},
    {"hidden2Axon", 0.1f},         {"outputSynapse", 0.01f}};
// k1200 with I2OSynapse in front. Its step size is 0.01 and not the 0.1 of k1110, in line with
// outputAxon in this array.
constexpr StepSizeEntry k1210[] = {
    {"I2OSynapse", 0.01f},         {"outputAxon", 0.01f},         {"hidden1LowerSynapse", 1.0f},
    {"hidden1LowerAxon", 1.0f},    {"hidden2LowerSynapse", 0.1f}, {"hidden2LowerAxon", 0.1f},
    {"outputLowerSynapse", 0.01f}, {"hidden1Synapse", 1.0f},      {"hidden1Axon", 1.0f},
    {"hidden2Synapse", 0.1f},      {"hidden2Axon", 0.1f},         {"outputSynapse", 0.01f}};
// The two hidden-to-output shortcuts are not adjacent: they hold indices 0 and 2, with outputAxon
// between them at 1.
constexpr StepSizeEntry k1220[] = {{"hidden1AxonToOutputAxonSynapse", 0.01f},
                                   {"outputAxon", 0.01f},
                                   {"hidden1LowerAxonToOutputAxonSynapse", 0.01f},
                                   {"hidden1LowerSynapse", 1.0f},
                                   {"hidden1LowerAxon", 1.0f},
                                   {"hidden2LowerSynapse", 0.1f},
                                   {"hidden2LowerAxon", 0.1f},
                                   {"outputLowerSynapse", 0.01f},
                                   {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},
                                   {"hidden2Synapse", 0.1f},
                                   {"hidden2Axon", 0.1f},
                                   {"outputSynapse", 0.01f}};
// Here I2OSynapse goes in at index 1 and not in front as in k1210. hidden1AxonToOutputAxonSynapse
// keeps index 0, and the entries from outputAxon on sit one higher than in k1220.
constexpr StepSizeEntry k1230[] = {{"hidden1AxonToOutputAxonSynapse", 0.01f},
                                   {"I2OSynapse", 0.01f},
                                   {"outputAxon", 0.01f},
                                   {"hidden1LowerAxonToOutputAxonSynapse", 0.01f},
                                   {"hidden1LowerSynapse", 1.0f},
                                   {"hidden1LowerAxon", 1.0f},
                                   {"hidden2LowerSynapse", 0.1f},
                                   {"hidden2LowerAxon", 0.1f},
                                   {"outputLowerSynapse", 0.01f},
                                   {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},
                                   {"hidden2Synapse", 0.1f},
                                   {"hidden2Axon", 0.1f},
                                   {"outputSynapse", 0.01f}};

// Serves the six one-layer codes from 0x2100 to 0x2113. The context type and its source change no
// trainable component, since HasGradient is false for both context types, so contextAxon must not
// be listed.
constexpr StepSizeEntry k21xx[] = {{"contextSynapse", 0.1f},
                                   {"hidden1Synapse", 0.1f},
                                   {"hidden1Axon", 0.1f},
                                   {"outputSynapse", 0.1f},
                                   {"outputAxon", 0.1f}};
// Serves the eight two-layer codes from 0x2200 to 0x2213. The step size is 0.1 up to hidden1Axon
// and 0.01 from hidden2Synapse on.
constexpr StepSizeEntry k22xx[] = {{"contextSynapse", 0.1f},  {"hidden1Synapse", 0.1f}, {"hidden1Axon", 0.1f},
                                   {"hidden2Synapse", 0.01f}, {"hidden2Axon", 0.01f},   {"outputSynapse", 0.01f},
                                   {"outputAxon", 0.01f}};

// Shared by 0x3101 and 0x3111. They differ in whether memory1Axon exists, but a TDNNAxon has no
// gradient, so the trainable components are the same.
constexpr StepSizeEntry k3101[] = {
    {"hidden1Synapse", 0.1f}, {"hidden1Axon", 0.1f}, {"outputSynapse", 0.01f}, {"outputAxon", 0.01f}};
// Gamma and Laguerre memories have gradients, so they need entries here: memory1Axon at index 0
// and inputAxon at the end, index 5.
constexpr StepSizeEntry k3102[] = {{"memory1Axon", 0.001f},  {"hidden1Synapse", 0.1f}, {"hidden1Axon", 0.1f},
                                   {"outputSynapse", 0.01f}, {"outputAxon", 0.01f},    {"inputAxon", 0.001f}};
// digitC 1 builds no memory1Axon, and naming it would make Derive refuse the code. That is why
// 0x3112 and 0x3113 cannot use k3102.
constexpr StepSizeEntry k3112[] = {{"hidden1Synapse", 0.1f},
                                   {"hidden1Axon", 0.1f},
                                   {"outputSynapse", 0.01f},
                                   {"outputAxon", 0.01f},
                                   {"inputAxon", 0.001f}};
// Shared by 0x3201 and 0x3211 for the same reason as k3101.
constexpr StepSizeEntry k3201[] = {{"hidden1Synapse", 0.1f}, {"hidden1Axon", 0.1f},     {"hidden2Synapse", 0.01f},
                                   {"hidden2Axon", 0.01f},   {"outputSynapse", 0.001f}, {"outputAxon", 0.001f}};
// inputAxon stands before outputAxon here, at 7 and 8, while k3102 has them the other way round.
// memory2Axon gets 0.0001, a tenth of memory1Axon.
constexpr StepSizeEntry k3202[] = {{"memory1Axon", 0.001f},   {"memory2Axon", 0.0001f},  {"hidden1Synapse", 0.1f},
                                   {"hidden1Axon", 0.1f},     {"hidden2Synapse", 0.01f}, {"hidden2Axon", 0.01f},
                                   {"outputSynapse", 0.001f}, {"inputAxon", 0.001f},     {"outputAxon", 0.001f}};
// k3202 without the two hidden memories, so the other entries move down by two and inputAxon lands
// on index 5.
constexpr StepSizeEntry k3212[] = {{"hidden1Synapse", 0.1f}, {"hidden1Axon", 0.1f},     {"hidden2Synapse", 0.01f},
                                   {"hidden2Axon", 0.01f},   {"outputSynapse", 0.001f}, {"inputAxon", 0.001f},
                                   {"outputAxon", 0.001f}};

// forwardSynapse is built when digitC is 0, so it appears in the orders for 0x410x and 0x420x
// codes and is absent from those for 0x411x and 0x421x.
constexpr StepSizeEntry k4100[] = {{"recurrentSynapse", 0.1f}, {"forwardSynapse", 0.1f}, {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},      {"outputSynapse", 0.1f},  {"outputAxon", 0.1f}};
// Differs from k4100 in one value, the 0.01 of forwardSynapse, so the two arrays cannot be merged.
// The tapped delay input adds no entry.
constexpr StepSizeEntry k4101[] = {{"recurrentSynapse", 0.1f}, {"forwardSynapse", 0.01f}, {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},      {"outputSynapse", 0.1f},   {"outputAxon", 0.1f}};
// inputAxon is appended at index 6, which leaves the indices before it equal to those of k4101.
constexpr StepSizeEntry k4102[] = {{"recurrentSynapse", 0.1f}, {"forwardSynapse", 0.01f}, {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},      {"outputSynapse", 0.1f},   {"outputAxon", 0.1f},
                                   {"inputAxon", 0.01f}};
// Without forwardSynapse, hidden1Synapse moves from index 2 to 1. Shared by 0x4110 and 0x4111, as
// a tapped delay input has nothing to train.
constexpr StepSizeEntry k4110[] = {{"recurrentSynapse", 0.1f},
                                   {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},
                                   {"outputSynapse", 0.1f},
                                   {"outputAxon", 0.1f}};
// k4110 with inputAxon appended at index 5 for the gamma and Laguerre inputs.
constexpr StepSizeEntry k4112[] = {{"recurrentSynapse", 0.1f}, {"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f},
                                   {"outputSynapse", 0.1f},    {"outputAxon", 0.1f},     {"inputAxon", 0.01f}};
// Shared by 0x4200 and 0x4201. Here the tapped delay variant keeps the same forwardSynapse step
// size, so it needs no array of its own.
constexpr StepSizeEntry k4200[] = {{"recurrentSynapse", 0.1f}, {"forwardSynapse", 0.1f}, {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},      {"hidden2Synapse", 0.1f}, {"hidden2Axon", 0.1f},
                                   {"outputSynapse", 0.01f},   {"outputAxon", 0.01f}};
// With two hidden layers inputAxon goes before outputAxon, at 7 and 8, and not at the end as in
// k4102. Code that addresses outputAxon by index has to allow for this.
constexpr StepSizeEntry k4202[] = {{"recurrentSynapse", 0.1f}, {"forwardSynapse", 0.1f}, {"hidden1Synapse", 1.0f},
                                   {"hidden1Axon", 1.0f},      {"hidden2Synapse", 0.1f}, {"hidden2Axon", 0.1f},
                                   {"outputSynapse", 0.01f},   {"inputAxon", 0.01f},     {"outputAxon", 0.01f}};
// k4200 without forwardSynapse, so the entries after recurrentSynapse sit one lower. Shared by
// 0x4210 and 0x4211.
constexpr StepSizeEntry k4210[] = {{"recurrentSynapse", 0.1f}, {"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f},
                                   {"hidden2Synapse", 0.1f},   {"hidden2Axon", 0.1f},    {"outputSynapse", 0.01f},
                                   {"outputAxon", 0.01f}};
// inputAxon takes index 6 and pushes outputAxon to 7, one higher than in k4210.
constexpr StepSizeEntry k4212[] = {{"recurrentSynapse", 0.1f}, {"hidden1Synapse", 1.0f}, {"hidden1Axon", 1.0f},
                                   {"hidden2Synapse", 0.1f},   {"hidden2Axon", 0.1f},    {"outputSynapse", 0.01f},
                                   {"inputAxon", 0.01f},       {"outputAxon", 0.01f}};

// Rows must stay in ascending order of code, because FindTopologyRow searches by halves and could
// miss a row that is out of place. A code without a row does not exist for Derive, even if its
// rules could build the network. A new row also needs an array whose names match the components
// Derive adds for that code.
constexpr TopologyRow kRows[] = {
    {0x0100, "Multilayer perceptron, 1 hidden layer", k0100},
    {0x0110, "Multilayer perceptron, 1 hidden layer, shortcuts", k0110},
    {0x0200, "Multilayer perceptron, 2 hidden layers", k0200},
    {0x0210, "Multilayer perceptron, 2 hidden layers, shortcuts", k0210},
    {0x1100, "Modular network, 1 hidden layer", k1100},
    {0x1110, "Modular network, 1 hidden layer, input to output", k1110},
    {0x1200, "Modular network, 2 hidden layers", k1200},
    {0x1210, "Modular network, 2 hidden layers, input to output", k1210},
    {0x1220, "Modular network, 2 hidden layers, hidden to output", k1220},
    {0x1230, "Modular network, 2 hidden layers, input and hidden to output", k1230},
    {0x2100, "Jordan/Elman network, 1 hidden layer, integrator context of the input", k21xx},
    {0x2101, "Jordan/Elman network, 1 hidden layer, integrator context of hidden layer 1", k21xx},
    {0x2103, "Jordan/Elman network, 1 hidden layer, integrator context of the output", k21xx},
    {0x2110, "Jordan/Elman network, 1 hidden layer, context of the input", k21xx},
    {0x2111, "Jordan/Elman network, 1 hidden layer, context of hidden layer 1", k21xx},
    {0x2113, "Jordan/Elman network, 1 hidden layer, context of the output", k21xx},
    {0x2200, "Jordan/Elman network, 2 hidden layers, integrator context of the input", k22xx},
    {0x2201, "Jordan/Elman network, 2 hidden layers, integrator context of hidden layer 1", k22xx},
    {0x2202, "Jordan/Elman network, 2 hidden layers, integrator context of hidden layer 2", k22xx},
    {0x2203, "Jordan/Elman network, 2 hidden layers, integrator context of the output", k22xx},
    {0x2210, "Jordan/Elman network, 2 hidden layers, context of the input", k22xx},
    {0x2211, "Jordan/Elman network, 2 hidden layers, context of hidden layer 1", k22xx},
    {0x2212, "Jordan/Elman network, 2 hidden layers, context of hidden layer 2", k22xx},
    {0x2213, "Jordan/Elman network, 2 hidden layers, context of the output", k22xx},
    {0x3101, "Time-lagged network, 1 hidden layer, tapped delay memory", k3101},
    {0x3102, "Time-lagged network, 1 hidden layer, gamma memory", k3102},
    {0x3103, "Time-lagged network, 1 hidden layer, Laguerre memory", k3102},
    {0x3111, "Time-lagged network, 1 hidden layer, tapped delay input memory", k3101},
    {0x3112, "Time-lagged network, 1 hidden layer, gamma input memory", k3112},
    {0x3113, "Time-lagged network, 1 hidden layer, Laguerre input memory", k3112},
    {0x3201, "Time-lagged network, 2 hidden layers, tapped delay memory", k3201},
    {0x3202, "Time-lagged network, 2 hidden layers, gamma memory", k3202},
    {0x3203, "Time-lagged network, 2 hidden layers, Laguerre memory", k3202},
    {0x3211, "Time-lagged network, 2 hidden layers, tapped delay input memory", k3201},
    {0x3212, "Time-lagged network, 2 hidden layers, gamma input memory", k3212},
    {0x3213, "Time-lagged network, 2 hidden layers, Laguerre input memory", k3212},
    {0x4100, "Recurrent network, 1 hidden layer, forward synapse", k4100},
    {0x4101, "Recurrent network, 1 hidden layer, forward synapse, tapped delay input", k4101},
    {0x4102, "Recurrent network, 1 hidden layer, forward synapse, gamma input", k4102},
    {0x4103, "Recurrent network, 1 hidden layer, forward synapse, Laguerre input", k4102},
    {0x4110, "Recurrent network, 1 hidden layer", k4110},
    {0x4111, "Recurrent network, 1 hidden layer, tapped delay input", k4110},
    {0x4112, "Recurrent network, 1 hidden layer, gamma input", k4112},
    {0x4113, "Recurrent network, 1 hidden layer, Laguerre input", k4112},
    {0x4200, "Recurrent network, 2 hidden layers, forward synapse", k4200},
    {0x4201, "Recurrent network, 2 hidden layers, forward synapse, tapped delay input", k4200},
    {0x4202, "Recurrent network, 2 hidden layers, forward synapse, gamma input", k4202},
    {0x4210, "Recurrent network, 2 hidden layers", k4210},
    {0x4211, "Recurrent network, 2 hidden layers, tapped delay input", k4210},
    {0x4212, "Recurrent network, 2 hidden layers, gamma input", k4212},
    {0x4213, "Recurrent network, 2 hidden layers, Laguerre input", k4212},
};

// Has to change along with kRows. It checks the number of rows, not their order.
static_assert(std::size(kRows) == 51);

} // namespace

// The view covers a constant array with static storage, so it stays valid for the life of the
// program and its rows come in code order.
std::span<const TopologyRow> TopologyRows()
{
    return kRows;
}

// The pointer leads into kRows itself, so the caller does not own it; nullptr means the code has
// no row.
const TopologyRow* FindTopologyRow(std::uint16_t code)
{
    // lower_bound stops at the first row whose code is not below the one asked for, which need not
    // be equal. For 0x0300 that is the 0x1100 row, so the comparison fails and the result is
    // nullptr. For a code above the last row it is the end, which must be tested before the row is
    // read.
    auto it = std::lower_bound(std::begin(kRows), std::end(kRows), code,
                               [](const TopologyRow& row, std::uint16_t c) { return row.code < c; });
    return it != std::end(kRows) && it->code == code ? &*it : nullptr;
}

} // namespace network
