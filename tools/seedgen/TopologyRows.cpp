/*
 * Turns the engine's topology definitions into database rows whose order and type codes lead the
 * program to the engine's own step-size, hidden-layer and memory indices. AddEngineTopologies
 * writes a topology row for each entry, followed by the component rows that ComponentRowsOf
 * derives from its definition. ComponentRowsOf first settles which hidden layers and memories can
 * be addressed, merges their order with the step-size order, then gives each component a code and
 * reads it back through the programSees helpers. Those helpers must stay in step with the codes in
 * the header. A definition that rows cannot express raises std::runtime_error.
 */
#include "tools/seedgen/TopologyRows.h"

#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBTopologiesTable.h"
#include "network/topologies/TopologyDefinition.h"
#include "network/topologies/TopologyTable.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace seedgen {
namespace {

using network::ComponentType;
using network::TopologyDefinition;

// The caller passes only the three memory axon types, so the default branch stands for
// LaguarreAxon; a new memory type needs its own case or it would be coded as Laguarre.
int memoryKind(ComponentType type)
{
    switch (type) {
    case ComponentType::TDNNAxon:
        return code::kTdnn;
    case ComponentType::GammaAxon:
        return code::kGamma;
    default:
        return code::kLaguarre;
    }
}

// A float step size as the decimal it was written as (0.1f -> 0.1, not 0.100000001490116).
double shortestDouble(float value)
{
    // Without a precision, to_chars writes the fewest digits that read back as the same float;
    // parsing those digits as a double drops the float's binary tail. 32 characters are ample for
    // this form, so the error code is not checked.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double result = 0;
    std::from_chars(text, end, result);
    return result;
}

// One order of all components in which each chain (a sequence of components that the program
// must meet in this order) appears as a subsequence; components free of chains keep build order
// as far as the chains allow. None when the chains contradict each other.
std::optional<std::vector<int>> mergeChains(int count, const std::vector<std::vector<int>>& chains)
{
    // next[a] lists the components that must come after a, and pending[b] counts the predecessors
    // b still waits for. A pair named by two chains is entered and counted twice, so the countdown
    // still ends at zero.
    std::vector<std::vector<int>> next(static_cast<std::size_t>(count));
    std::vector<int> pending(static_cast<std::size_t>(count), 0);
    for (const auto& chain : chains)
        for (std::size_t i = 1; i < chain.size(); ++i) {
            next[static_cast<std::size_t>(chain[i - 1])].push_back(chain[i]);
            ++pending[static_cast<std::size_t>(chain[i])];
        }
    // The ordered set hands out the lowest build index among the components free to go. With count
    // 4 and chains {2, 0} and {0, 3}, it starts as {1, 2} and the order becomes 1, 2, 0, 3.
    std::set<int> ready;
    for (int i = 0; i < count; ++i)
        if (pending[static_cast<std::size_t>(i)] == 0)
            ready.insert(i);
    std::vector<int> order;
    while (!ready.empty()) {
        const int first = *ready.begin();
        ready.erase(ready.begin());
        order.push_back(first);
        for (int after : next[static_cast<std::size_t>(first)])
            if (--pending[static_cast<std::size_t>(after)] == 0)
                ready.insert(after);
    }
    // Components on a cycle keep a pending count above zero and are not placed, so a short order
    // means contradicting chains. A component repeated within one chain has the same effect.
    if (static_cast<int>(order.size()) != count)
        return std::nullopt;
    return order;
}

// The program's own reading of a component code.
bool programSeesHiddenLayer(int type, int hiddenLayer)
{
    // A TanhAxon outside the addressed run has code 0x1100 but hiddenLayer 0, so it does not count
    // here. A tapped memory may carry a hiddenLayer too, but its 0x200 group keeps it out.
    return (type & 0xF000) == 0x1000 && (type & 0x0F00) == 0x100 && hiddenLayer != 0;
}
bool programSeesMemory(int type)
{
    return (type & 0xF000) == 0x1000 && (type & 0x0F00) == 0x200;
}
bool programSeesLearning(int type)
{
    if ((type & 0xF000) == 0x2000)
        return true;
    if ((type & 0xF000) != 0x1000)
        return false;
    // A hidden-layer code learns whether or not it is numbered. Among tapped memories, gamma
    // (0x1220) and Laguarre (0x1230) learn, while TDNN (0x1210) does not.
    const int group = type & 0x0F00;
    return group == 0x100 || group == 0x600 || (group == 0x200 && ((type & 0xF0) == 0x20 || (type & 0xF0) == 0x30));
}

} // namespace

std::vector<ComponentRow> ComponentRowsOf(const TopologyDefinition& t)
{
    const int count = static_cast<int>(t.components.size());
    const std::string where = network::EngineLibraryName(t.code) + ": ";

    // The sequence of t.stepSizes is the first chain and takes precedence over the other two. A
    // component without an entry keeps step size 0 and counts as not learning.
    std::vector<int> learning;
    std::vector<double> stepSize(static_cast<std::size_t>(count), 0.0);
    for (const auto& step : t.stepSizes) {
        learning.push_back(step.component);
        stepSize[static_cast<std::size_t>(step.component)] = shortestDouble(step.stepSize);
    }

    // The program numbers hidden layers and memories by counting them in parameter order, so only
    // a leading run of the engine's layers (and memories) can be addressed, and only as far as its
    // order agrees with the step-size order. The engine ties the rest to an addressed layer or to
    // the input or output count, or leaves them at their default size.
    std::vector<int> hidden;
    // Stopping at the first layer that does not qualify, rather than skipping it, keeps hidden[k]
    // equal to the front axon of t.layers[k]; the divisor lookup below depends on that.
    for (const auto& layer : t.layers) {
        const int axon = layer.axons.front();
        if (layer.tied || t.components[static_cast<std::size_t>(axon)].type != ComponentType::TanhAxon)
            break;
        hidden.push_back(axon);
        // Each layer is added on trial. If learning is {4, 2} and the layers' axons are 2 then 4,
        // layer 2 is kept, but adding 4 would demand 2 before 4 as well as 4 before 2, so it is
        // taken out and the run ends.
        if (!mergeChains(count, {learning, hidden})) {
            hidden.pop_back();
            break;
        }
    }
    std::vector<int> memories;
    // Memories are tried after the hidden layers are fixed, so in a conflict the layer stays
    // addressable and the memory run is cut short.
    for (int axon : t.memoryAxons) {
        memories.push_back(axon);
        if (!mergeChains(count, {learning, hidden, memories})) {
            memories.pop_back();
            break;
        }
    }
    // Layers and memories were kept only while the chains still merged, so a failure here comes
    // from the step sizes alone: a component listed twice.
    const auto order = mergeChains(count, {learning, hidden, memories});
    if (!order)
        throw std::runtime_error(where + "the step-size order contradicts itself");

    // Diagram columns: the longest path from the input axon, ignoring the arrows that feed back.
    std::vector<int> depth(static_cast<std::size_t>(count), 0);
    // Arrows may come in any order, so the depths are relaxed repeatedly; a longest path has at
    // most count - 1 arrows, which count passes cover. Each loop in the diagram must pass through
    // a delay synapse, because a depth also indexes filled, which has count + 1 entries.
    for (int pass = 0; pass < count; ++pass)
        for (const auto& arrow : t.arrows)
            if (!t.IsDelaySynapse(arrow.sender))
                depth[static_cast<std::size_t>(arrow.receiver)] = std::max(
                    depth[static_cast<std::size_t>(arrow.receiver)], depth[static_cast<std::size_t>(arrow.sender)] + 1);
    std::vector<int> rowInColumn(static_cast<std::size_t>(count), 0);
    std::vector<int> filled(static_cast<std::size_t>(count) + 1, 0);
    // Components sharing a column are stacked in build order, with filled holding the next free
    // row of each column.
    for (int i = 0; i < count; ++i)
        rowInColumn[static_cast<std::size_t>(i)] =
            filled[static_cast<std::size_t>(depth[static_cast<std::size_t>(i)])]++;

    std::vector<ComponentRow> rows;
    for (int position = 0; position < count; ++position) {
        const int i = (*order)[static_cast<std::size_t>(position)];
        const auto& component = t.components[static_cast<std::size_t>(i)];
        ComponentRow row;
        // The two numberings differ: parameterOrder follows the merged order, while displayOrder
        // is the engine's build order, which the inputs also refer to.
        row.parameterOrder = position + 1;
        row.displayOrder = i + 1;
        row.name = component.name;
        row.defaultStepSize = stepSize[static_cast<std::size_t>(i)];
        const bool learns = std::find(learning.begin(), learning.end(), i) != learning.end();
        const auto hiddenAt = std::find(hidden.begin(), hidden.end(), i);
        const bool tapped = std::find(memories.begin(), memories.end(), i) != memories.end();

        switch (component.type) {
        case ComponentType::Axon:
            row.type = code::kAxon;
            break;
        case ComponentType::TanhAxon:
            row.type = code::kHiddenLayer;
            if (hiddenAt != hidden.end())
                row.hiddenLayer = static_cast<int>(hiddenAt - hidden.begin()) + 1;
            break;
        case ComponentType::BiasAxon:
            row.type = code::kLearningElement;
            break;
        case ComponentType::ContextAxon:
            row.type = code::kContextAxon;
            break;
        case ComponentType::IntegratorAxon:
            row.type = code::kIntegratorAxon;
            break;
        case ComponentType::TDNNAxon:
        case ComponentType::GammaAxon:
        case ComponentType::LaguarreAxon:
            if (tapped) {
                // A tapped gamma memory, for example, becomes 0x1200 | 0x20 = 0x1220.
                row.type = code::kTappedMemory | memoryKind(component.type);
                // The divisor of the default taps: 0 at the input, the hidden layer it follows.
                for (std::size_t k = 0; k < hidden.size() && i != t.inputAxon; ++k) {
                    const auto& axons = t.layers[k].axons;
                    if (std::find(axons.begin(), axons.end(), i) != axons.end()) {
                        row.hiddenLayer = static_cast<int>(k) + 1;
                        break;
                    }
                }
            } else {
                // Without addressed taps, the code must still tell whether the memory learns: a
                // learning gamma memory becomes 0x1620, a fixed TDNN memory 0x1410.
                row.type = (learns ? code::kLearningElement : code::kFixedMemory) | memoryKind(component.type);
            }
            break;
        case ComponentType::FullSynapse:
            row.type = code::kSynapse;
            break;
        }
        // Reads the finished code back as the program would. One component wrongly seen as
        // learning, or missed, would shift the step-size index of those after it, so a mismatch
        // stops the build; a synapse without a step size is such a case.
        if (programSeesLearning(row.type) != learns)
            throw std::runtime_error(where + component.name + " would be read as " +
                                     (learns ? "not learning" : "learning"));
        // The same holds for the hidden-layer and memory counts: just the components in the
        // addressed runs may be counted.
        if (programSeesHiddenLayer(row.type, row.hiddenLayer) != (hiddenAt != hidden.end()) ||
            programSeesMemory(row.type) != tapped)
            throw std::runtime_error(where + component.name + " would be read as another kind");

        std::size_t inputs = 0;
        // Senders fill the slots in arrow order, shifted by one so that 0 can mean an unused slot;
        // a sixth arrow raises the exception.
        for (const auto& arrow : t.arrows) {
            if (arrow.receiver != i)
                continue;
            if (inputs == row.inputs.size())
                throw std::runtime_error(where + component.name + " has more than five inputs");
            row.inputs[inputs++] = arrow.sender + 1;
        }
        // Columns are 90 units apart and rows 60, with a margin of 20: depth 2 and row 1 give
        // position (200, 80).
        row.positionX = 20 + 90 * depth[static_cast<std::size_t>(i)];
        row.positionY = 20 + 60 * rowInColumn[static_cast<std::size_t>(i)];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::set<std::int32_t> AddEngineTopologies(CMDBDatabase& db)
{
    std::set<std::int32_t> codes;
    CMDBTopologiesSet topologies(&db);
    CMDBComponentsSet components(&db);
    topologies.Open(kDaoForwardOnly);
    components.Open(kDaoForwardOnly);
    // Bits are handed out in the sequence of network::TopologyRows(), so that table's order
    // decides which networks the bit ranges described in the header select.
    std::int32_t bit = kFirstEngineTopologyBit;
    for (const auto& entry : network::TopologyRows()) {
        const TopologyDefinition* definition = network::FindTopology(entry.code);
        if (!definition)
            throw std::runtime_error(network::EngineLibraryName(entry.code) + ": no definition");
        topologies.AddNew();
        topologies.m_topologyId = bit++;
        topologies.m_name = entry.description;
        topologies.m_flags = static_cast<short>(entry.code);
        topologies.Update();
        codes.insert(entry.code);

        // Component rows refer to their topology by engine code, the value stored in m_flags, not
        // by the bit in m_topologyId. An exception from ComponentRowsOf ends the run after this
        // topology's own row has been passed to Update.
        for (const auto& row : ComponentRowsOf(*definition)) {
            components.AddNew();
            components.m_topology = static_cast<short>(entry.code);
            components.m_parameterOrder = static_cast<short>(row.parameterOrder);
            components.m_displayOrder = static_cast<short>(row.displayOrder);
            components.m_name = row.name;
            components.m_type = static_cast<short>(row.type);
            components.m_hiddenLayer = static_cast<short>(row.hiddenLayer);
            for (std::size_t k = 0; k < row.inputs.size(); ++k)
                components.m_inputs[k] = static_cast<short>(row.inputs[k]);
            components.m_positionX = static_cast<short>(row.positionX);
            components.m_positionY = static_cast<short>(row.positionY);
            components.m_defaultStepSize = row.defaultStepSize;
            components.Update();
        }
    }
    components.Close();
    topologies.Close();
    return codes;
}

} // namespace seedgen
