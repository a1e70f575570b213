/*
 * Expands a 16-bit topology code into a full network description and caches the result. On a cache
 * miss FindTopology calls Derive, which needs a row from FindTopologyRow, splits the code into
 * four hex digits and builds the components by family. Connections are recorded by name in Builder
 * and become component indices once the output axon has been added last. Delay synapses, layers,
 * memory axons and the table's step-size order are then looked up against the finished components.
 * When Derive returns false, FindTopology stores and returns nullptr for that code.
 */
#include "network/topologies/TopologyDefinition.h"

#include "network/topologies/TopologyTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace network {

// A value outside the enum falls through to the empty string, so callers get a valid C string and
// not a null pointer. The strings are file-format text, spelling included, which makes a rename
// here a format change.
const char* ComponentTypeName(ComponentType type)
{
    switch (type) {
    case ComponentType::Axon:
        return "Axon";
    case ComponentType::BiasAxon:
        return "BiasAxon";
    case ComponentType::TanhAxon:
        return "TanhAxon";
    case ComponentType::ContextAxon:
        return "ContextAxon";
    case ComponentType::IntegratorAxon:
        return "IntegratorAxon";
    case ComponentType::TDNNAxon:
        return "TDNNAxon";
    case ComponentType::GammaAxon:
        return "GammaAxon";
    case ComponentType::LaguarreAxon:
        return "LaguarreAxon";
    case ComponentType::FullSynapse:
        return "FullSynapse";
    }
    return "";
}

// Kept in step with ComponentTypeName by hand: an enumerator added there needs a case here too, or
// its dual name comes back empty.
const char* DualTypeName(ComponentType type)
{
    switch (type) {
    case ComponentType::Axon:
        return "BackAxon";
    case ComponentType::BiasAxon:
        return "BackBiasAxon";
    case ComponentType::TanhAxon:
        return "BackTanhAxon";
    case ComponentType::ContextAxon:
        return "BackContextAxon";
    case ComponentType::IntegratorAxon:
        return "BackIntegratorAxon";
    case ComponentType::TDNNAxon:
        return "BackTDNNAxon";
    case ComponentType::GammaAxon:
        return "BackGammaAxon";
    case ComponentType::LaguarreAxon:
        return "BackLaguarreAxon";
    case ComponentType::FullSynapse:
        return "BackFullSynapse";
    }
    return "";
}

bool IsSynapseType(ComponentType type)
{
    return type == ComponentType::FullSynapse;
}

bool IsMemoryType(ComponentType type)
{
    return type == ComponentType::TDNNAxon || type == ComponentType::GammaAxon || type == ComponentType::LaguarreAxon;
}

bool IsContextType(ComponentType type)
{
    return type == ComponentType::ContextAxon || type == ComponentType::IntegratorAxon;
}

// Derive checks step-size entries against this. TDNNAxon is not listed, so the order for 0x3101
// leaves out inputAxon and memory1Axon, while the one for 0x3102 names both. Through the default,
// a new type counts as having no gradient until it is added here.
bool HasGradient(ComponentType type)
{
    switch (type) {
    case ComponentType::FullSynapse:
    case ComponentType::TanhAxon:
    case ComponentType::BiasAxon:
    case ComponentType::GammaAxon:
    case ComponentType::LaguarreAxon:
        return true;
    default:
        return false;
    }
}

// Returns the first match, so names must be unique within a topology. Derive relies on -1 to
// reject unknown names.
int TopologyDefinition::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool TopologyDefinition::IsDelaySynapse(int component) const
{
    return std::find(delaySynapses.begin(), delaySynapses.end(), component) != delaySynapses.end();
}

namespace {

// Default sizes by layer. Context and memory axons reuse the count of the axon that feeds them, so
// the pairs match from the start.
constexpr int kInputRows = 8;
constexpr int kHidden1Rows = 4;
constexpr int kHidden2Rows = 2;
constexpr int kOutputRows = 6;
constexpr int kDynamicFrames = 4;

// Keeps links by name so that a family can refer to outputAxon before it exists. Add changes the
// referenced definition at once, while links wait here until Derive resolves them.
struct Builder {
    TopologyDefinition& t;
    std::vector<std::pair<std::string, std::string>> links;

    // The returned index is the position in build order. It stays valid because components are
    // appended and not removed or reordered.
    int Add(const char* name, ComponentType type, int rows = 0, int taps = 0, int frames = 0)
    {
        t.components.push_back({name, type, rows, taps, frames});
        return static_cast<int>(t.components.size()) - 1;
    }
    void Link(const char* sender, const char* receiver) { links.emplace_back(sender, receiver); }
    int Index(const std::string& name) const { return t.Find(name); }
};

// A digit of 0 would also land on LaguarreAxon, so the family 4 caller tests d >= 1 first; the
// family 3 rows in the table use 1 to 3.
ComponentType MemoryKind(int d)
{
    return d == 1 ? ComponentType::TDNNAxon : d == 2 ? ComponentType::GammaAxon : ComponentType::LaguarreAxon;
}

// Can return false with t half filled, so the caller must discard t then. For 0x3203 the digits
// give family 3, two hidden layers, digitC 0 and digitD 3.
bool Derive(std::uint16_t code, TopologyDefinition& t)
{
    const TopologyRow* row = FindTopologyRow(code);
    if (!row)
        return false;
    t.code = code;
    t.family = (code >> 12) & 0xF;
    t.hiddenLayers = (code >> 8) & 0xF;
    t.digitC = (code >> 4) & 0xF;
    t.digitD = code & 0xF;
    t.dynamic = t.family == 3 || t.family == 4;
    const int b = t.hiddenLayers;
    const int c = t.digitC;
    const int d = t.digitD;
    const int axonFrames = t.dynamic ? kDynamicFrames : 0;

    Builder k{t, {}};

    // Input axon: a memory axon in time-lagged networks, and in recurrent ones when d names a kind.
    ComponentType inputType = ComponentType::Axon;
    int inputTaps = 0;
    if (t.family == 3 || (t.family == 4 && d >= 1)) {
        inputType = MemoryKind(d);
        // Memories further along start with half the taps of the one before, rounded down: 10, 5,
        // 2 for TDNNAxon and 6, 3, 1 for the other two kinds.
        inputTaps = inputType == ComponentType::TDNNAxon ? 10 : 6;
    }
    // Has to be the first Add, because t.inputAxon is set to 0 further down without a lookup.
    k.Add("inputAxon", inputType, kInputRows, inputTaps, axonFrames);
    k.Add("hidden1Synapse", ComponentType::FullSynapse);
    k.Add("hidden1Axon", ComponentType::TanhAxon, kHidden1Rows, 0, t.family == 2 ? 2 : axonFrames);
    if (b == 2) {
        k.Add("hidden2Synapse", ComponentType::FullSynapse);
        k.Add("hidden2Axon", ComponentType::TanhAxon, kHidden2Rows, 0, axonFrames);
    }
    k.Add("outputSynapse", ComponentType::FullSynapse);

    const char* lastHidden = b == 2 ? "hidden2Axon" : "hidden1Axon";

    switch (t.family) {
    case 0:
        k.Link("inputAxon", "hidden1Synapse");
        k.Link("hidden1Synapse", "hidden1Axon");
        if (b == 2) {
            k.Link("hidden1Axon", "hidden2Synapse");
            k.Link("hidden2Synapse", "hidden2Axon");
        }
        k.Link(lastHidden, "outputSynapse");
        k.Link("outputSynapse", "outputAxon");
        // Adds synapses that skip layers. 0x0110 gets one, from input to output; 0x0210 gets
        // three, as the second hidden layer gives more layers to skip.
        if (c == 1) {
            if (b == 1) {
                k.Add("inputAxonToOutputAxonSynapse", ComponentType::FullSynapse);
                k.Link("inputAxon", "inputAxonToOutputAxonSynapse");
                k.Link("inputAxonToOutputAxonSynapse", "outputAxon");
            } else {
                k.Add("inputAxonToHidden2AxonSynapse", ComponentType::FullSynapse);
                k.Add("inputAxonToOutputAxonSynapse", ComponentType::FullSynapse);
                k.Add("hidden1AxonToOutputAxonSynapse", ComponentType::FullSynapse);
                k.Link("inputAxon", "inputAxonToHidden2AxonSynapse");
                k.Link("inputAxonToHidden2AxonSynapse", "hidden2Axon");
                k.Link("inputAxon", "inputAxonToOutputAxonSynapse");
                k.Link("inputAxonToOutputAxonSynapse", "outputAxon");
                k.Link("hidden1Axon", "hidden1AxonToOutputAxonSynapse");
                k.Link("hidden1AxonToOutputAxonSynapse", "outputAxon");
            }
        }
        break;
    case 1: {
        k.Link("inputAxon", "hidden1Synapse");
        k.Link("hidden1Synapse", "hidden1Axon");
        if (b == 2) {
            k.Link("hidden1Axon", "hidden2Synapse");
            k.Link("hidden2Synapse", "hidden2Axon");
        }
        k.Link(lastHidden, "outputSynapse");
        k.Link("outputSynapse", "outputAxon");
        // A second stack beside the first: both start at inputAxon and meet at outputAxon, with no
        // arrows between them.
        k.Add("hidden1LowerSynapse", ComponentType::FullSynapse);
        k.Add("hidden1LowerAxon", ComponentType::TanhAxon, kHidden1Rows);
        k.Link("inputAxon", "hidden1LowerSynapse");
        k.Link("hidden1LowerSynapse", "hidden1LowerAxon");
        if (b == 2) {
            k.Add("hidden2LowerSynapse", ComponentType::FullSynapse);
            k.Add("hidden2LowerAxon", ComponentType::TanhAxon, kHidden2Rows);
            k.Link("hidden1LowerAxon", "hidden2LowerSynapse");
            k.Link("hidden2LowerSynapse", "hidden2LowerAxon");
        }
        k.Add("outputLowerSynapse", ComponentType::FullSynapse);
        k.Link(b == 2 ? "hidden2LowerAxon" : "hidden1LowerAxon", "outputLowerSynapse");
        k.Link("outputLowerSynapse", "outputAxon");
        // digitC is a pair of flags here: bit 0 adds the input-to-output synapse, bit 1 the two
        // hidden-to-output ones. 0x1230 has digitC 3 and gets both sets.
        if (c & 1) {
            k.Add("I2OSynapse", ComponentType::FullSynapse);
            k.Link("inputAxon", "I2OSynapse");
            k.Link("I2OSynapse", "outputAxon");
        }
        if ((c & 2) && b == 2) {
            k.Add("hidden1LowerAxonToOutputAxonSynapse", ComponentType::FullSynapse);
            k.Add("hidden1AxonToOutputAxonSynapse", ComponentType::FullSynapse);
            k.Link("hidden1LowerAxon", "hidden1LowerAxonToOutputAxonSynapse");
            k.Link("hidden1LowerAxonToOutputAxonSynapse", "outputAxon");
            k.Link("hidden1Axon", "hidden1AxonToOutputAxonSynapse");
            k.Link("hidden1AxonToOutputAxonSynapse", "outputAxon");
        }
        break;
    }
    case 2: {
        k.Link("inputAxon", "hidden1Synapse");
        k.Link("hidden1Synapse", "hidden1Axon");
        if (b == 2) {
            k.Link("hidden1Axon", "hidden2Synapse");
            k.Link("hidden2Synapse", "hidden2Axon");
        }
        k.Link(lastHidden, "outputSynapse");
        k.Link("outputSynapse", "outputAxon");
        static constexpr const char* kSources[] = {"inputAxon", "hidden1Axon", "hidden2Axon", "outputAxon"};
        static constexpr int kSourceRows[] = {kInputRows, kHidden1Rows, kHidden2Rows, kOutputRows};
        // Must come before the arrays are indexed, as they have four entries. It also refuses
        // hidden2Axon as a source when no second hidden layer was built.
        if (d > 3 || (d == 2 && b != 2))
            return false;
        // 0x2212 has d 2, so its context axon gets 2 rows and is fed by hidden2Axon; 0x2103 has d
        // 3, so 6 rows, fed by outputAxon.
        k.Add("contextAxon", c == 0 ? ComponentType::IntegratorAxon : ComponentType::ContextAxon, kSourceRows[d], 0, 2);
        k.Add("contextSynapse", ComponentType::FullSynapse, 0, 0, 1);
        k.Link(kSources[d], "contextAxon");
        k.Link("contextAxon", "contextSynapse");
        k.Link("contextSynapse", "hidden1Axon");
        break;
    }
    case 3: {
        const ComponentType kind = MemoryKind(d);
        const bool tdnn = kind == ComponentType::TDNNAxon;
        k.Link("inputAxon", "hidden1Synapse");
        k.Link("hidden1Synapse", "hidden1Axon");
        if (c == 0) {
            // The next synapse reads the memory axon and not the hidden axon itself. For 0x3202
            // the chain runs hidden1Axon, memory1Axon, hidden2Synapse, hidden2Axon, memory2Axon,
            // outputSynapse.
            k.Add("memory1Axon", kind, kHidden1Rows, tdnn ? 5 : 3, axonFrames);
            k.Link("hidden1Axon", "memory1Axon");
            if (b == 2) {
                k.Add("memory2Axon", kind, kHidden2Rows, tdnn ? 2 : 1, axonFrames);
                k.Link("memory1Axon", "hidden2Synapse");
                k.Link("hidden2Synapse", "hidden2Axon");
                k.Link("hidden2Axon", "memory2Axon");
                k.Link("memory2Axon", "outputSynapse");
            } else {
                k.Link("memory1Axon", "outputSynapse");
            }
        } else {
            if (b == 2) {
                k.Link("hidden1Axon", "hidden2Synapse");
                k.Link("hidden2Synapse", "hidden2Axon");
            }
            k.Link(lastHidden, "outputSynapse");
        }
        k.Link("outputSynapse", "outputAxon");
        break;
    }
    case 4: {
        k.Link("inputAxon", "hidden1Synapse");
        k.Link("hidden1Synapse", "hidden1Axon");
        if (b == 2) {
            k.Link("hidden1Axon", "hidden2Synapse");
            k.Link("hidden2Synapse", "hidden2Axon");
        }
        k.Link(lastHidden, "outputSynapse");
        k.Link("outputSynapse", "outputAxon");
        k.Add("recurrentSynapse", ComponentType::FullSynapse, 0, 0, 1);
        k.Link("hidden1Axon", "recurrentSynapse");
        k.Link("recurrentSynapse", "hidden1Axon");
        // The regular synapse after the last-but-one axon becomes a delay synapse as well, and
        // forwardSynapse gives the input a path to the same target that is not delayed. For 0x4200
        // these are hidden2Synapse and hidden2Axon, for 0x4100 outputSynapse and outputAxon.
        if (c == 0) {
            const char* target = b == 2 ? "hidden2Axon" : "outputAxon";
            const char* regular = b == 2 ? "hidden2Synapse" : "outputSynapse";
            k.Add("forwardSynapse", ComponentType::FullSynapse);
            k.Link("inputAxon", "forwardSynapse");
            k.Link("forwardSynapse", target);
            t.components[k.Index(regular)].frames = 1;
        }
        break;
    }
    default:
        return false;
    }

    // Added after the family's own parts to get the highest index, and before links are resolved,
    // since they name it.
    t.outputAxon = k.Add("outputAxon", ComponentType::BiasAxon, kOutputRows, 0, axonFrames);
    t.inputAxon = 0;

    for (const auto& [s, r] : k.links) {
        int si = k.Index(s);
        int ri = k.Index(r);
        if (si < 0 || ri < 0)
            return false;
        t.arrows.push_back({si, ri});
    }
    // A sender's receivers are added in their build order, senders in theirs.
    std::stable_sort(t.arrows.begin(), t.arrows.end(), [](const ArrowDefinition& a, const ArrowDefinition& b2) {
        // For 0x0110 the links are recorded as (0,1) (1,2) (2,3) (3,5) (0,4) (4,5) and end up as
        // (0,1) (0,4) (1,2) (2,3) (3,5) (4,5).
        return a.sender != b2.sender ? a.sender < b2.sender : a.receiver < b2.receiver;
    });

    // Delay synapses, in firing order.
    if (t.family == 2)
        t.delaySynapses.push_back(k.Index("contextSynapse"));
    // The synapses listed in this section are those given a frame count of 1 above, so both places
    // must change together.
    if (t.family == 4) {
        t.delaySynapses.push_back(k.Index("recurrentSynapse"));
        if (c == 0)
            t.delaySynapses.push_back(k.Index(b == 2 ? "hidden2Synapse" : "outputSynapse"));
    }

    // Sizable layers.
    const int h1 = k.Index("hidden1Axon");
    // This is -1 with one hidden layer, so its uses below sit behind b == 2.
    const int h2 = k.Index("hidden2Axon");
    switch (t.family) {
    case 0:
    case 4:
        t.layers.push_back({{h1}});
        if (b == 2)
            t.layers.push_back({{h2}});
        break;
    // The upper stack comes before the lower one, so the index of hidden1LowerAxon depends on b: 1
    // for 0x1100, 2 for 0x1200.
    case 1:
        t.layers.push_back({{h1}});
        if (b == 2)
            t.layers.push_back({{h2}});
        t.layers.push_back({{k.Index("hidden1LowerAxon")}});
        if (b == 2)
            t.layers.push_back({{k.Index("hidden2LowerAxon")}});
        break;
    case 2: {
        t.contextAxon = k.Index("contextAxon");
        static constexpr const char* kSources[] = {"inputAxon", "hidden1Axon", "hidden2Axon", "outputAxon"};
        t.contextSource = k.Index(kSources[d]);
        t.layers.push_back({{h1}});
        if (b == 2)
            t.layers.push_back({{h2}});
        for (auto& layer : t.layers)
            if (layer.axons.front() == t.contextSource)
                layer.axons.push_back(t.contextAxon);
        // A hidden source has a size that can be set, so the context layer names both axons:
        // 0x2201 ends with {hidden1Axon, contextAxon}, {hidden2Axon}, {contextAxon, hidden1Axon}.
        // An input or output source leaves the context layer tied.
        if (d == 1 || d == 2)
            t.layers.push_back({{t.contextAxon, t.contextSource}});
        else
            t.layers.push_back({{t.contextAxon}, true});
        break;
    }
    case 3: {
        const int m1 = k.Index("memory1Axon");
        const int m2 = k.Index("memory2Axon");
        t.layers.push_back({{h1}});
        if (b == 2)
            t.layers.push_back({{h2}});
        // Each pair appears twice with its order swapped, so either axon can answer for the size.
        // 0x3203 gives {h1, m1}, {h2, m2}, {m1, h1}, {m2, h2}. With another digitC, m1 and m2 are
        // -1 and must not be stored.
        if (c == 0) {
            t.layers[0].axons.push_back(m1);
            if (b == 2)
                t.layers[1].axons.push_back(m2);
            t.layers.push_back({{m1, h1}});
            if (b == 2)
                t.layers.push_back({{m2, h2}});
        }
        break;
    }
    }

    // Memory axons whose taps can be set.
    if (t.family == 3) {
        t.memoryAxons.push_back(t.inputAxon);
        if (c == 0) {
            t.memoryAxons.push_back(k.Index("memory1Axon"));
            if (b == 2)
                t.memoryAxons.push_back(k.Index("memory2Axon"));
        }
    } else if (t.family == 4 && d >= 1) {
        t.memoryAxons.push_back(t.inputAxon);
    }

    // The position in t.stepSizes follows the table, not the build order: 0x0110 yields components
    // 4, 1, 2, 3, 5. One unknown name or type without a gradient rejects the whole topology.
    for (const StepSizeEntry& entry : row->stepSizes) {
        int index = k.Index(entry.component);
        if (index < 0 || !HasGradient(t.components[index].type))
            return false;
        t.stepSizes.push_back({index, entry.stepSize});
    }
    return true;
}

} // namespace

const TopologyDefinition* FindTopology(std::uint16_t code)
{
    // Definitions are derived once per code and kept for the life of the process.
    static std::mutex mutex;
    // Failed codes are kept as null entries, so they are not derived again. Nothing here erases an
    // entry, so a pointer handed out stays valid while the map grows.
    static std::map<std::uint16_t, std::unique_ptr<TopologyDefinition>> cache;
    // Held through Derive as well, so two threads asking for the same new code cannot both build
    // it.
    std::lock_guard lock(mutex);
    auto it = cache.find(code);
    if (it != cache.end())
        return it->second.get();
    auto definition = std::make_unique<TopologyDefinition>();
    if (!Derive(code, *definition))
        definition.reset();
    return cache.emplace(code, std::move(definition)).first->second.get();
}

std::string EngineLibraryName(std::uint16_t code)
{
    char name[16];
    // Zero padding turns 0x0100 into VQB_0100.so. A 16-bit code gives exactly four digits, so the
    // 11 characters and the terminator fit the buffer.
    std::snprintf(name, sizeof name, "VQB_%04X.so", static_cast<unsigned>(code));
    return name;
}

} // namespace network
