#pragma once

// The complete shape of one topology: components in build order, arrows, delay synapses, the
// step-size order, the sizable layers and the memory axons. The network classes build, wire and
// re-dimension themselves from this description; it is derived from the topology code by the rules
// of the five families, with the step-size order taken from the topology table.

#include <cstdint>
#include <string>
#include <vector>

namespace network {

enum class ComponentType : std::uint8_t {
    Axon,
    BiasAxon,
    TanhAxon,
    ContextAxon,
    IntegratorAxon,
    TDNNAxon,
    GammaAxon,
    LaguarreAxon,
    FullSynapse,
};

// Type names as they appear in weight-file section headers.
const char* ComponentTypeName(ComponentType type);
const char* DualTypeName(ComponentType type);
bool IsSynapseType(ComponentType type);
bool IsMemoryType(ComponentType type);  // TDNNAxon, GammaAxon, LaguarreAxon
bool IsContextType(ComponentType type); // ContextAxon, IntegratorAxon
bool HasGradient(ComponentType type);   // trainable weights, so a gradient search

struct ComponentDefinition {
    std::string name;
    ComponentType type;
    int rows = 0;   // axons only
    int taps = 0;   // memory axons only
    int frames = 0; // 0 keeps the component's default
};

struct ArrowDefinition {
    int sender;   // component index
    int receiver; // component index
};

struct StepSizeDefinition {
    int component; // forward component index
    float stepSize;
};

// A sizable layer: the axons that always share the layer's size, the first one answers the size.
// A tied layer follows the input or output count and cannot be set.
struct HiddenLayerDefinition {
    std::vector<int> axons;
    bool tied = false;
};

struct TopologyDefinition {
    std::uint16_t code = 0;
    int family = 0;       // 0 multilayer perceptron .. 4 recurrent
    int hiddenLayers = 0; // b: 1 or 2
    int digitC = 0;
    int digitD = 0;
    bool dynamic = false;

    std::vector<ComponentDefinition> components; // build order; the output axon is last
    std::vector<ArrowDefinition> arrows;         // in connection order
    std::vector<int> delaySynapses;              // in firing order
    std::vector<StepSizeDefinition> stepSizes;   // index order
    std::vector<HiddenLayerDefinition> layers;   // index order
    std::vector<int> memoryAxons;                // index order

    int inputAxon = 0;
    int outputAxon = 0;
    int contextAxon = -1; // family 2
    int contextSource = -1;

    int Find(const std::string& name) const; // -1 when absent
    bool IsDelaySynapse(int component) const;
};

// The definition of a topology code (e.g. 0x3203), or nullptr when the code does not exist.
const TopologyDefinition* FindTopology(std::uint16_t code);

// "VQB_3203.so" for 0x3203.
std::string EngineLibraryName(std::uint16_t code);

} // namespace network
