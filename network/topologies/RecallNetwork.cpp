/*
 * Runs a network described by a topology definition: it builds the components, loads one exemplar
 * at a time into the input axon, fires the network and copies the output axon's frame to the
 * caller. Init has to come first, as it creates, sizes and connects the components in that order.
 * Components are addressed by their index in the topology, so m_forward and the definition's
 * component list run in parallel throughout. Weight files are checked against the topology before
 * their values are applied, and the normalization coefficients they carry are used when loading
 * inputs and storing outputs. Training operations only answer an error code here and are
 * overridden by derived classes.
 */
#include "network/topologies/RecallNetwork.h"

#include "network/components/axons/Axon.h"
#include "network/components/ElementLoops.h"
#include "network/components/NetComponent.h"
#include "network/components/NetworkError.h"
#include "network/components/SizeProduct.h"
#include "network/components/data/Stream.h"
#include "network/components/synapses/Synapse.h"
#include "network/components/axons/TDNNAxon.h"
#include "network/topologies/ComponentFactory.h"
#include "network/topologies/WeightFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The largest rows, columns or taps of an axon in a weight file.
constexpr int kMaxFileDimension = 1000000;

} // namespace

using network::kEngineBadArgument;
using network::kEngineOk;

// Creates no components. That waits for Init, whose steps are virtual: a virtual call made from
// this constructor would not reach the overrides of a derived class such as LearningNetwork.
RecallNetwork::RecallNetwork(const network::TopologyDefinition& topology) : m_topology(topology) {}

RecallNetwork::~RecallNetwork() = default;

// The three steps depend on each other: sizes can only be set on existing components, and
// connections are made between components that already have their sizes. Derived classes override
// the steps and add their own parts to each.
int RecallNetwork::Init()
{
    // Seeding comes before the components are created with this context, so random draws made
    // through it start from this seed. The time counts in whole seconds, so two networks
    // initialised within the same second get the same seed.
    m_context.random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
    BuildComponents();
    DimensionComponents();
    ConnectComponents();
    return kEngineOk;
}

void RecallNetwork::BuildComponents()
{
    // Clearing first makes a second call replace the components instead of appending to them,
    // which would break the match between an index in m_forward and the same index in the
    // topology.
    m_forward.clear();
    for (const auto& definition : m_topology.components)
        m_forward.push_back(network::CreateComponent(definition.type, m_context));
}

// Copies the sizes of the definition into the components and then reads the resulting input and
// output counts back from the end axons. The casts rely on the type tests: a memory type is a
// TDNNAxon, and whatever is not a synapse is an Axon.
void RecallNetwork::DimensionComponents()
{
    for (std::size_t i = 0; i < m_forward.size(); ++i) {
        const auto& definition = m_topology.components[i];
        NetComponent* component = m_forward[i].get();
        if (network::IsContextType(definition.type)) {
            // The context gains start at exactly 0.8.
            component->SetRandomOffset(0.8f);
            // With a range of zero the draw has no spread, so RandomizeWeights and Reset bring the
            // gains back to the same value too.
            component->SetRandomRange(0.0f);
        }
        if (network::IsMemoryType(definition.type))
            static_cast<TDNNAxon*>(component)->SetTaps(definition.taps);
        // A frame count of zero or less in the definition means that the component keeps the count
        // it was created with.
        if (definition.frames > 0)
            component->SetFrameCount(definition.frames);
        if (!network::IsSynapseType(definition.type))
            static_cast<Axon*>(component)->SetRows(definition.rows);
    }
    m_inputCount = InputAxon()->GetInputCount();
    m_outputCount = OutputAxon()->GetOutputCount();
    // Without an input mask all inputs are active. The two counts have separate uses: m_inputCount
    // is the width of a caller's row, the active count is the number of values loaded into the
    // input axon.
    m_activeInputCount = m_inputCount;
}

// Each arrow is registered at both ends, so the sender knows whom to fire and the receiver knows
// where its input comes from. Synapses are components like the axons, so a link between two axons
// takes two arrows, one into the synapse and one out of it.
void RecallNetwork::ConnectComponents()
{
    for (const auto& arrow : m_topology.arrows) {
        NetComponent* sender = Forward(arrow.sender);
        NetComponent* receiver = Forward(arrow.receiver);
        sender->AddReceiver(receiver);
        receiver->AddInputConnection(sender);
    }
}

// Gives nullptr for an unknown name. The second test covers the time before Init and after Free,
// when the topology still knows the name but m_forward is empty.
NetComponent* RecallNetwork::ForwardComponent(const std::string& name) const
{
    int index = m_topology.Find(name);
    return index >= 0 && static_cast<std::size_t>(index) < m_forward.size() ? Forward(index) : nullptr;
}

// Computes one frame from what LoadInput put into the input axon. The firing order is recorded as
// a plan and replayed for later exemplars; the plan is recorded again as soon as it is no longer
// current for the context. When the recording gives no usable plan, the components are fired
// directly from the same starters.
void RecallNetwork::FireNetwork()
{
    if (!m_forwardPlan.IsCurrent(m_context)) {
        std::vector<NetComponent*> starters;
        for (int synapse : m_topology.delaySynapses)
            starters.push_back(Forward(synapse));
        // The input axon comes after the delay synapses, and the direct firing below keeps the
        // same order. Changing it in one place only would make the two paths compute different
        // things.
        starters.push_back(InputAxon());
        m_forwardPlan.Record(m_context, starters);
    }
    if (m_forwardPlan.IsUsable()) {
        m_forwardPlan.Run();
        return;
    }
    for (int synapse : m_topology.delaySynapses)
        Forward(synapse)->Fire();
    InputAxon()->Fire();
}

// Rows are always m_inputCount wide, even when a mask selects fewer channels. With three inputs
// and the mask {0, 2}, exemplar 1 starts at inputs[3], and the axon gets inputs[3] and inputs[5].
// Scale and offset are indexed by the position in the axon, not by the channel, so here two pairs
// are enough.
void RecallNetwork::LoadInput(int exemplar, const float* inputs)
{
    const int active = ActiveInputCount();
    // The cast comes before the multiplication, so a large data set does not overflow int.
    const float* __restrict row = inputs + static_cast<std::ptrdiff_t>(exemplar) * m_inputCount;
    float* __restrict activity = InputAxon()->ActivityAt(0);
    // Normalization applies only if there is a coefficient for each active input; otherwise the
    // raw values are loaded. Only the scale is measured, so scale and offset must be kept at the
    // same length.
    const bool normalize = m_inputNormalization && static_cast<int>(m_inputScale.size()) >= active;
    // The choices are made once per exemplar, leaving loops the compiler can vectorise.
    const float* __restrict scale = m_inputScale.data();
    const float* __restrict offset = m_inputOffset.data();
    if (m_hasInputMask) {
        const int* mask = m_inputMask.data();
        if (normalize)
            for (int i = 0; i < active; ++i)
                activity[i] = row[mask[i]] * scale[i] + offset[i];
        else
            for (int i = 0; i < active; ++i)
                activity[i] = row[mask[i]];
    } else if (normalize) {
        network::ScaleAndShift(activity, row, scale, offset, active);
    } else {
        network::CopyTo(activity, row, active);
    }
}

void RecallNetwork::StoreOutput(int exemplar, float* outputs)
{
    const float* __restrict activity = OutputAxon()->ActivityAt(0);
    float* __restrict row = outputs + static_cast<std::ptrdiff_t>(exemplar) * m_outputCount;
    const bool denormalize = m_outputNormalization && static_cast<int>(m_outputScale.size()) >= m_outputCount;
    if (denormalize) {
        const float* __restrict scale = m_outputScale.data();
        const float* __restrict offset = m_outputOffset.data();
        for (int i = 0; i < m_outputCount; ++i)
            row[i] = (activity[i] - offset[i]) / scale[i];
    } else {
        for (int i = 0; i < m_outputCount; ++i)
            row[i] = activity[i];
    }
}

// Leaves out the denormalization, so GetSensitivity compares activities in the network's own
// units. As in StoreOutput, the axon must stand on the computed frame.
void RecallNetwork::StoreRawOutput(int exemplar, float* outputs)
{
    Axon* output = OutputAxon();
    float* row = outputs + static_cast<std::ptrdiff_t>(exemplar) * m_outputCount;
    for (int i = 0; i < m_outputCount; ++i)
        row[i] = *output->ActivityAt(i);
}

// Null buffers are accepted when there are no exemplars. Activities are not cleared between
// exemplars, so in a topology with delays or context the rows act as a sequence and their order
// affects the result.
int RecallNetwork::GetResponse(int exemplars, const float* inputs, float* outputs)
{
    if (exemplars < 0 || (exemplars > 0 && (!inputs || !outputs)))
        return kEngineBadArgument;
    Axon* output = OutputAxon();
    for (int j = 0; j < exemplars; ++j) {
        LoadInput(j, inputs);
        FireNetwork();
        // The frame just computed lies one back; read it without disturbing the ring.
        output->StepFrameBack();
        StoreOutput(j, outputs);
        output->StepFrameForward();
    }
    return kEngineOk;
}

// Fills a matrix with one row per input channel and one column per output. Each entry is the sum
// over the exemplars of the absolute output change when that input is shifted by dither; it is
// divided neither by dither nor by the number of exemplars. The caller provides the buffer. Each
// exemplar takes one firing plus one per active input, so 10 exemplars with 4 inputs take 50.
int RecallNetwork::GetSensitivity(int exemplars, const float* inputs, float** sensitivity, float dither)
{
    if (exemplars < 0 || !sensitivity || !*sensitivity || (exemplars > 0 && !inputs))
        return kEngineBadArgument;
    float* result = *sensitivity;
    // The entries are accumulated, so they have to start at zero. Channels left out by the mask
    // are never shifted and keep this zero.
    std::fill(result, result + static_cast<std::ptrdiff_t>(m_inputCount) * m_outputCount, 0.0f);
    std::vector<float> base(static_cast<std::size_t>(m_outputCount));
    std::vector<float> dithered(static_cast<std::size_t>(m_outputCount));
    Axon* input = InputAxon();
    Axon* output = OutputAxon();
    const int active = ActiveInputCount();
    for (int j = 0; j < exemplars; ++j) {
        LoadInput(j, inputs);
        FireNetwork();
        output->StepFrameBack();
        StoreRawOutput(0, base.data());
        output->StepFrameForward();
        for (int k = 0; k < active; ++k) {
            // Loading the exemplar again removes the shift of the previous input, so one input
            // differs from the base at a time. The shift is added after normalization and is
            // therefore in normalized units.
            LoadInput(j, inputs);
            *input->ActivityAt(k) += dither;
            FireNetwork();
            output->StepFrameBack();
            StoreRawOutput(0, dithered.data());
            output->StepFrameForward();
            // Turns the position in the axon back into the caller's channel. With the mask {0, 2}
            // and three outputs, k = 1 is channel 2, and its row starts at entry 6.
            const int channel = m_hasInputMask ? m_inputMask[static_cast<std::size_t>(k)] : k;
            float* row = result + static_cast<std::ptrdiff_t>(channel) * m_outputCount;
            for (int l = 0; l < m_outputCount; ++l)
                row[l] += std::fabs(dithered[static_cast<std::size_t>(l)] - base[static_cast<std::size_t>(l)]);
        }
    }
    return kEngineOk;
}

int RecallNetwork::RandomizeWeights()
{
    for (auto& component : m_forward)
        component->RandomizeWeights();
    return kEngineOk;
}

// Goes further than RandomizeWeights: activities left from earlier exemplars are cleared as well,
// so that delays and context do not carry them into the next run.
int RecallNetwork::Reset()
{
    for (auto& component : m_forward)
        component->ClearActivity();
    for (auto& component : m_forward)
        component->RandomizeWeights();
    return kEngineOk;
}

// The topology definition stays, but there are no components until they are built again. Until
// then ForwardComponent answers nullptr, and firing the network or loading input has nothing to
// work on.
int RecallNetwork::Free()
{
    m_forward.clear();
    m_inputScale.clear();
    m_inputOffset.clear();
    m_outputScale.clear();
    m_outputOffset.clear();
    m_inputMask.clear();
    m_hasInputMask = false;
    return kEngineOk;
}

// Either pointer may be null if that count is not wanted. The input count is the full row width
// that LoadInput steps by, not the number of inputs left by a mask.
int RecallNetwork::GetInputOutputInfo(int* inputs, int* outputs) const
{
    if (inputs)
        *inputs = m_inputCount;
    if (outputs)
        *outputs = m_outputCount;
    return kEngineOk;
}

int RecallNetwork::LoadWeights(const char* path)
{
    return network::ReadWeightFile(*this, path ? path : "");
}

int RecallNetwork::SaveWeights(const char* path)
{
    return network::WriteWeightFile(*this, path ? path : "", {});
}

// Brings the synapses in line with the present sizes of the axons they connect. It must run after
// an axon has changed size and before the next firing.
void RecallNetwork::UpdateForwardSynapses()
{
    for (std::size_t i = 0; i < m_forward.size(); ++i)
        if (network::IsSynapseType(m_topology.components[i].type))
            static_cast<Synapse*>(m_forward[i].get())->UpdateDimensions();
}

// Hook for whatever depends on axon sizes. Here that is the synapses; a class with duals and
// gradient searches has to bring those along too.
void RecallNetwork::FollowResizedAxons()
{
    UpdateForwardSynapses();
}

// Lists rows, columns and taps of each axon, with 0 taps for an axon without memory.
// ReadComponentSections compares the lists from before and after reading to see whether something
// was resized; taps are included because they change an axon's output count and with it the size
// of the synapse behind it.
std::vector<int> RecallNetwork::AxonShapes() const
{
    std::vector<int> shapes;
    for (std::size_t i = 0; i < m_forward.size(); ++i) {
        const auto type = m_topology.components[i].type;
        if (network::IsSynapseType(type))
            continue;
        const auto* axon = static_cast<const Axon*>(m_forward[i].get());
        shapes.push_back(axon->GetRows());
        shapes.push_back(axon->GetColumns());
        shapes.push_back(network::IsMemoryType(type) ? static_cast<const TDNNAxon*>(axon)->GetTaps() : 0);
    }
    return shapes;
}

// Reads only the size lines of the axon sections and changes nothing in the network. It returns 1
// when a section is absent and throws DataError for impossible sizes. Synapses keep a default
// entry, so that shapes has the same indices as m_forward.
int RecallNetwork::ReadFileShapes(network::Stream& file, std::vector<FileShape>& shapes)
{
    shapes.assign(m_forward.size(), FileShape{});
    for (std::size_t i = 0; i < m_forward.size(); ++i) {
        const auto& definition = m_topology.components[i];
        if (network::IsSynapseType(definition.type))
            continue;
        if (!network::FindWeightFileSection(file, m_forward[i]->GetTypeName(), definition.name))
            return 1;
        FileShape& shape = shapes[i];
        // Memory axons store their taps ahead of rows and columns, so the order of these reads is
        // fixed by the file.
        shape.taps = network::IsMemoryType(definition.type) ? file.ReadInt() : 1;
        shape.rows = file.ReadInt();
        shape.columns = file.ReadInt();
        for (int value : {shape.taps, shape.rows, shape.columns})
            if (value < 1 || value > kMaxFileDimension)
                throw network::DataError("Size of " + definition.name + " out of range. Read " + std::to_string(value) +
                                         ", valid range is 1-1000000.");
        // Values within the range can still overflow together: a million rows by a million columns
        // does not fit an int. For a normal axon of 4 rows, 2 columns and 3 taps this gives 8
        // inputs and 24 outputs.
        if (!network::CheckedProduct(shape.rows, shape.columns, shape.inputs) ||
            !network::CheckedProduct(shape.inputs, shape.taps, shape.outputs))
            throw network::DataError("Size of " + definition.name + " out of range.");
    }
    return 0;
}

// Returns 0 if the file fits, 1 if a section is absent and 2 if a size does not match. Damaged or
// impossible sizes throw DataError instead.
int RecallNetwork::CheckFileDimensions(network::Stream& file)
{
    // Nothing is applied before the whole file is known to fit this topology: a mismatch leaves
    // the network as it was, and no size in the file can ask for more memory than the file's own
    // values fill.
    file.Seek(0, SEEK_END);
    // Should the position be unavailable, the size counts as 0, and the check of the weight counts
    // below then refuses any synapse that has weights.
    const long fileSize = std::max(file.Tell(), 0L);
    std::vector<FileShape> shapes;
    if (int absent = ReadFileShapes(file, shapes); absent != 0)
        return absent;
    // A file for other input or output counts would resize the network's end layers, and the
    // caller's buffers would no longer match the network.
    if (shapes[static_cast<std::size_t>(m_topology.inputAxon)].inputs != ActiveInputCount() ||
        shapes[static_cast<std::size_t>(m_topology.outputAxon)].inputs != m_outputCount)
        return 2;
    // Axons of one layer share its size; a context axon has its source's size; any other axon
    // keeps the size the topology gives it.
    std::vector<bool> sized(m_forward.size(), false);
    // The end axons were compared just above. The marks in sized leave the last axon loop with
    // those that no other rule covers.
    sized[static_cast<std::size_t>(m_topology.inputAxon)] = sized[static_cast<std::size_t>(m_topology.outputAxon)] =
        true;
    for (const auto& layer : m_topology.layers)
        for (int axon : layer.axons) {
            sized[static_cast<std::size_t>(axon)] = true;
            // The first axon of a layer is the reference for the others. The layer as a whole may
            // differ from the present network, so a file can bring another hidden layer size.
            if (shapes[static_cast<std::size_t>(axon)].inputs !=
                shapes[static_cast<std::size_t>(layer.axons.front())].inputs)
                return 2;
        }
    if (m_topology.contextAxon >= 0 && m_topology.contextSource >= 0) {
        sized[static_cast<std::size_t>(m_topology.contextAxon)] = true;
        if (shapes[static_cast<std::size_t>(m_topology.contextAxon)].inputs !=
            shapes[static_cast<std::size_t>(m_topology.contextSource)].inputs)
            return 2;
    }
    for (std::size_t i = 0; i < m_forward.size(); ++i)
        if (!sized[i] && !network::IsSynapseType(m_topology.components[i].type) &&
            shapes[i].inputs != m_forward[i]->GetInputCount())
            return 2;
    // Each synapse holds a weight per pair of sender output and receiver input, and the file
    // must have room for them.
    for (std::size_t i = 0; i < m_forward.size(); ++i) {
        if (!network::IsSynapseType(m_topology.components[i].type))
            continue;
        // Finds the two ends of the synapse through its arrows. A synapse without both ends has no
        // size to compare with and is passed over.
        int sender = -1;
        int receiver = -1;
        for (const auto& arrow : m_topology.arrows) {
            if (arrow.receiver == static_cast<int>(i))
                sender = arrow.sender;
            if (arrow.sender == static_cast<int>(i))
                receiver = arrow.receiver;
        }
        if (sender < 0 || receiver < 0)
            continue;
        if (!network::FindWeightFileSection(file, m_forward[i]->GetTypeName(), m_topology.components[i].name))
            return 1;
        const int count = file.ReadInt();
        int expected = 0;
        // A sender with 24 outputs and a receiver with 5 inputs need exactly 120 weights. A
        // product that overflows int counts as a mismatch.
        if (!network::CheckedProduct(shapes[static_cast<std::size_t>(receiver)].inputs,
                                     shapes[static_cast<std::size_t>(sender)].outputs, expected) ||
            count != expected)
            return 2;
        // Every value takes at least a digit and a separator.
        if (count > fileSize / 2)
            throw network::DataError("The file ends before the " + std::to_string(count) + " weights of " +
                                     m_topology.components[i].name + ".");
    }
    // Runs last, so a derived class gets shapes that already fit the topology when it compares its
    // own sections with them.
    return CheckDependentSections(file, shapes);
}

// Returns the codes of CheckFileDimensions. Apart from the stored file version the network is
// untouched when that check fails; after it, sections are applied one by one as they are read.
int RecallNetwork::ReadComponentSections(network::Stream& file)
{
    m_weightFileVersion = network::ReadWeightFileVersion(file);
    if (int check = CheckFileDimensions(file); check != 0)
        return check;
    const std::vector<int> before = AxonShapes();
    int result = 0;
    try {
        for (std::size_t i = 0; i < m_forward.size() && result == 0; ++i) {
            const auto& definition = m_topology.components[i];
            NetComponent* component = m_forward[i].get();
            if (!network::FindWeightFileSection(file, component->GetTypeName(), definition.name)) {
                result = 1;
                break;
            }
            // Axons read earlier in this loop may have a new size, and the synapse must have room
            // for its weights before they are read.
            if (network::IsSynapseType(definition.type))
                static_cast<Synapse*>(component)->UpdateDimensions();
            component->ReadWeights(file, m_weightFileVersion);
        }
    } catch (...) {
        // An exception can leave some axons with new sizes and others without. The synapses are
        // brought in line before it is passed on, so the network's parts still fit each other
        // although its weights are a mixture.
        if (AxonShapes() != before)
            FollowResizedAxons();
        throw;
    }
    // A hidden layer of another size in the file leaves the synapses read before it with the old
    // shape; they follow now, so nothing reads or writes past a frame.
    if (AxonShapes() != before)
        FollowResizedAxons();
    if (result != 0)
        return result;
    return InputAxon()->GetInputCount() == ActiveInputCount() && OutputAxon()->GetOutputCount() == m_outputCount ? 0
                                                                                                                 : 2;
}

// The type name and component name in each header are the pair that the reading side searches for,
// so a change to either makes existing files unreadable.
void RecallNetwork::WriteComponentSections(network::Stream& file)
{
    for (std::size_t i = 0; i < m_forward.size(); ++i) {
        network::WriteSectionHeader(file, m_forward[i]->GetTypeName(), m_topology.components[i].name);
        m_forward[i]->WriteWeights(file);
    }
}

// Each section holds the number of pairs and then one scale and offset per line. A normalization
// that is switched off gets no section, which the reader takes as the sign to switch it off.
void RecallNetwork::WriteNormalizationSections(network::Stream& file)
{
    auto write = [&](const char* name, const std::vector<float>& scale, const std::vector<float>& offset) {
        network::WriteSectionHeader(file, "File", name);
        file.WriteInt(static_cast<int>(scale.size()), "\n");
        for (std::size_t i = 0; i < scale.size(); ++i) {
            file.WriteReal(scale[i], " ");
            file.WriteReal(offset[i], "\n");
        }
        file.Write("\n");
    };
    if (m_inputNormalization)
        write("inputFile", m_inputScale, m_inputOffset);
    if (m_outputNormalization)
        write("desiredFile", m_outputScale, m_outputOffset);
}

int RecallNetwork::ReadNormalizationSections(network::Stream& file)
{
    // Reads one section into temporary vectors and moves them over only when complete, so a
    // failure midway keeps the old coefficients. The count is compared before anything is
    // allocated, which keeps a size from the file from deciding the allocation.
    auto read = [&](int expected, std::vector<float>& scale, std::vector<float>& offset) -> bool {
        const int count = file.ReadInt();
        if (count != expected)
            return false;
        std::vector<float> newScale(static_cast<std::size_t>(count));
        std::vector<float> newOffset(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            newScale[static_cast<std::size_t>(i)] = file.ReadFloat();
            newOffset[static_cast<std::size_t>(i)] = file.ReadFloat();
        }
        scale = std::move(newScale);
        offset = std::move(newOffset);
        return true;
    };
    if (network::FindWeightFileSection(file, "File", "inputFile")) {
        if (!read(ActiveInputCount(), m_inputScale, m_inputOffset))
            return 1;
        m_inputNormalization = true;
    } else {
        m_inputNormalization = false;
    }
    // An absent section is a valid file, not an error: StoreOutput then passes the activities on
    // unchanged.
    if (!network::FindWeightFileSection(file, "File", "desiredFile")) {
        m_outputNormalization = false;
        return 0;
    }
    if (!read(m_outputCount, m_outputScale, m_outputOffset))
        return 1;
    m_outputNormalization = true;
    return 0;
}

// Operations of the learning classes: a recall network answers UnsupportedCode() and changes
// nothing.
int RecallNetwork::Train(int, int, const float*, const float*, int, const float*, const float*)
{
    // UnsupportedCode is virtual, so the answer depends on the object's class: a LearningNetwork
    // returns kEngineNotForLearning from each of these methods that it does not override.
    return UnsupportedCode();
}
int RecallNetwork::SetBestCost(float)
{
    return UnsupportedCode();
}
// The getters do not write to their pointer here. A caller's variable keeps its earlier value, so
// the return code has to be checked before using it.
int RecallNetwork::GetBestCost(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetEpochOfBestCost(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetBestWeightsPathName(const char*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetBestWeightsPathName(char*, int, int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSaveBestWeightsEnabled(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetSaveBestWeightsEnabled(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSaveBestWeightsForTraining(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetSaveBestWeightsForTraining(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetCrossValidationEnabled(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetCrossValidationEnabled(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetInput(const float*, const float*, float, float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetAutoComputeInputNormCoeff(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetAutoComputeInputNormCoeff(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetAutoComputeOutputNormCoeff(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetAutoComputeOutputNormCoeff(bool*)
{
    return UnsupportedCode();
}
// In this class the coefficients and their switches come from ReadNormalizationSections, so a
// recall network normalizes as its weight file says.
int RecallNetwork::RemoveInputNormalization()
{
    return UnsupportedCode();
}
int RecallNetwork::RemoveOutputNormalization()
{
    return UnsupportedCode();
}
int RecallNetwork::SetInputNormMin(float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetInputNormMin(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetInputNormMax(float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetInputNormMax(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetOutputNormMin(float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetOutputNormMin(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetOutputNormMax(float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetOutputNormMax(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetNormalizeInputByChannel(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNormalizeInputByChannel(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetNormalizeOutputByChannel(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNormalizeOutputByChannel(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetCostData(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetCrossValidationCostData(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfEpochsTrained(int*)
{
    return UnsupportedCode();
}
// The seed is ignored, and the generator goes on from the one Init gave it.
int RecallNetwork::SeedRandom(unsigned)
{
    return UnsupportedCode();
}
// From here to the end LearningNetwork has no overrides either, so these operations need a class
// derived further that supplies them.
int RecallNetwork::SetUpdateMethod(int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetUpdateMethod(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetCustomExemplarsPerUpdate(int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetCustomExemplarsPerUpdate(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetGradient(const float*, float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetNumberOfInputs(int)
{
    return UnsupportedCode();
}
int RecallNetwork::SetNumberOfOutputs(int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfHiddenLayers(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetNumberOfHiddenLayerPEs(int, int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfHiddenLayerPEs(int, int*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfStepSizes(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetStepSize(int, float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetStepSize(int, float*)
{
    return UnsupportedCode();
}
int RecallNetwork::BumpStepSizes(float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfMomentums(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetMomentum(int, float)
{
    return UnsupportedCode();
}
int RecallNetwork::GetMomentum(int, float*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSamplesPerExemplar(int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetSamplesPerExemplar(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSamplesPerExemplarBackprop(int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetSamplesPerExemplarBackprop(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::IsDynamicNetwork(bool*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfTDNNAxons(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetNumberOfTDNNAxonTaps(int, int)
{
    return UnsupportedCode();
}
int RecallNetwork::GetNumberOfTDNNAxonTaps(int, int*)
{
    return UnsupportedCode();
}
int RecallNetwork::SetOnEpochEndedFunctionPointer(network::EpochCallback)
{
    return UnsupportedCode();
}
int RecallNetwork::GetCurrentCost(float*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetCurrentCrossValidationCost(float*)
{
    return UnsupportedCode();
}
// LoadInput and GetSensitivity already honour a mask, but this class offers no way to set one; a
// derived class that does must keep the active input count and the coefficients in step with it.
int RecallNetwork::SetInputDataMask(const int*)
{
    return UnsupportedCode();
}
int RecallNetwork::GetInputDataMask(int*)
{
    return UnsupportedCode();
}
int RecallNetwork::RemoveInputDataMask(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::SetUseRecencyOfObservationScaling(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::SetUseDirectionOfChangeScaling(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::SetUseMagnitudeOfChangeScaling(bool)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSmallChangeScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetLargeChangeScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetRightDirectionScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetWrongDirectionScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSmallChangeRightDirectionScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetLargeChangeRightDirectionScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetSmallChangeWrongDirectionScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetLargeChangeWrongDirectionScale(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetDiscountRate(float)
{
    return UnsupportedCode();
}
int RecallNetwork::SetDataPreDifferenced(bool)
{
    return UnsupportedCode();
}
