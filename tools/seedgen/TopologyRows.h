#pragma once

// The "Topologies" and "Components" rows of the seed, derived from the engine libraries' own
// topology definitions so that the program's walk over a topology's components reaches the
// engine's hidden-layer, memory-axon and step-size indices.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CMDBDatabase;

namespace network {
struct TopologyDefinition;
}

namespace seedgen {

// Component codes ("[Type]"). The program classifies them by their digits: 0x11xx hidden layers,
// 0x12xx memories whose taps it sets (0x1220 and 0x1230 also learn), 0x16xx other learning
// elements, 0x2xxx learning connections; everything else is only shown.
namespace code {
constexpr int kAxon = 0x1000;
constexpr int kHiddenLayer = 0x1100;  // TanhAxon
constexpr int kTappedMemory = 0x1200; // | memory kind
constexpr int kContextAxon = 0x1300;
constexpr int kIntegratorAxon = 0x1310;
constexpr int kFixedMemory = 0x1400;     // | memory kind: taps not set by the program, no learning
constexpr int kLearningElement = 0x1600; // BiasAxon; | memory kind for a learning memory without taps
constexpr int kSynapse = 0x2100;
constexpr int kTdnn = 0x10;
constexpr int kGamma = 0x20;
constexpr int kLaguarre = 0x30;
} // namespace code

struct ComponentRow {
    int parameterOrder = 0; // 1-based
    int displayOrder = 0;   // 1-based build order of the engine
    std::string name;       // the engine's component name
    int type = 0;
    int hiddenLayer = 0;
    std::array<int, 5> inputs{}; // display orders of the senders, 0 = none
    int positionX = 0;
    int positionY = 0;
    double defaultStepSize = 0;
};

// The rows of one topology, sorted by parameter order. Throws std::runtime_error when the
// definition cannot be described by rows (more than five inputs to a component, a learning
// component the program would not recognise).
std::vector<ComponentRow> ComponentRowsOf(const network::TopologyDefinition& topology);

// The engine topologies take the bits from 1 in ascending code order ("[TopologyID]"; bit 0 can
// never be selected), so that the default full search (bits 1 to 52) takes every engine topology
// and the brief one (1, 2, 5, 6, 25 to 30) the networks with one hidden layer: the two perceptrons,
// the first two modular networks and the six time-lagged ones.
constexpr std::int32_t kFirstEngineTopologyBit = 1;

// Adds one "Topologies" row per engine topology ("[TopologyID]" its bit, "[Flags]" its code) and
// its "Components" rows; answers the codes.
std::set<std::int32_t> AddEngineTopologies(CMDBDatabase& db);

} // namespace seedgen
