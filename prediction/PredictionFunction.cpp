/*
 * Trains a neural network from a loadable library on a field's past bars, then runs it bar by bar
 * as a calculation function. Settings pick the library and precision, the input and output layout
 * follows, and the network is created from both. Gathering and recall push bars into the same
 * history ring and read it through the same column table, so both see one arrangement. Training
 * leaves its best weights in the weight file that recall loads. Raw outputs can then be stored per
 * sample, so a genetic search tunes post-processing without running the network again. A non-zero
 * status makes recall return missing values.
 */
#include "prediction/PredictionFunction.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/GeneticSearch.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/RandomSeed.h"
#include "network/topologies/EngineInterface.h"
#include "prediction/PQNetwork_Double.h"
#include "prediction/PQNetwork_Float.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

// The largest float, held as a double: the cost before any training.
constexpr double kNoCost = 3.4028234663852886e38;
constexpr std::int32_t kNoRow = 0;
// Holds until Initialize reads the ratio from the field's training row.
constexpr short kDefaultTargetRatio = 10;
// Acquire and release must be given the same tag, so both take it from here.
constexpr const char* kFunctionDatabaseTag = "PF:LN";
// A stored library path with this value counts as no path, just as an empty one does; the library
// is then chosen by the topology code.
constexpr const char* kNoLibrary = "?";
constexpr const char* kWeightExtension = ".pqw";
constexpr const char* kProgressSuffix = "_L";
// The progress row with this index is a summary, not an epoch: Initialize takes the epochs already
// done and the resume second from it.
constexpr std::int32_t kProgressSummaryIndex = -1;
constexpr const char* kBestTrainSuffix = "_BestTrain";
constexpr const char* kBestAllGensSuffix = "_BestAllGens";
// Holds the best pass's weights during Train, because the next pass writes its own over the weight
// file.
constexpr const char* kBestPassSuffix = "_BestPass";
// Negative, so that it cannot be mistaken for a subset index; GatherTrainingData tests for a value
// of 0 or more.
constexpr int kNoSample = -2;
constexpr float kNoPassCost = 3.4028235e38f;

// Status words of training.
constexpr std::uint16_t kTrainCopyFailed = 2;
// Train also stores a non-zero result of the network in the same status word, so a status is not
// necessarily one of these constants.
constexpr std::uint16_t kTrainNoExemplarsPerUpdate = 3;
constexpr std::uint16_t kTrainNoNetwork = 256;
constexpr std::uint16_t kTrainNoSamples = 512;
constexpr std::uint16_t kTrainCostNotFinite = 768;

// Criterion flag bits.
constexpr int kRecencyScaling = 0x1;
constexpr int kDirectionScaling = 0x2;
constexpr int kMagnitudeScaling = 0x4;
constexpr int kPreDifferenced = 0x8;
constexpr int kUpdateEveryExemplar = 0;
constexpr int kUpdateInBatches = 1;

// Column and output flags.
constexpr std::int32_t kChangeMask = 0xFF; // a change preprocessing when not 0
// A column gates samples only if its whole low byte equals this value. Another bit set in that
// byte takes the column out of the test.
constexpr std::int32_t kConditionOnly = kInputCondition;
// Lifts a positive GetResponse result above the low four status bits: a result of 3 is stored as
// 48.
constexpr int kResultShift = 4;

// Component codes the network set-up walks (the Components table's [Type]).
constexpr int kClassMask = 0xF000;
constexpr int kElementClass = 0x1000;
constexpr int kLearningClass = 0x2000;
constexpr int kGroupMask = 0x0F00;
constexpr int kHiddenGroup = 0x100;
constexpr int kMemoryGroup = 0x200;
constexpr int kLearnableGroup = 0x600;
constexpr int kKindMask = 0x00F0;
constexpr int kGammaKind = 0x20;
constexpr int kLaguarreKind = 0x30;

// Post-processing bands (thresholds t0 >= t1 >= t2 >= t3).
constexpr double kOuterLevel = 0.5;
constexpr double kInnerLevel = 0.2;
constexpr double kOuterBand = 0.3;
constexpr double kInnerBand = 0.4;
// Upper limit of the scale gene times the output's maximum: with a maximum of 5 the gene may run
// up to 2.5 / 5 = 0.5.
constexpr double kScaleGeneReach = 2.5;
constexpr int kGaussianMutation = 1;
constexpr int kNoCustomRoutine = 0;

// Tells whether a component takes a step size and a momentum. Every code of the learning class
// does; of the element class, the hidden and learnable groups do, and the memory group only for
// the gamma and Laguarre kinds. So 0x1100 and 0x1220 qualify, while 0x1210 does not.
// ConfigureNetwork numbers the learning components by this answer, so a change here shifts the
// numbers of all that follow.
bool isLearning(int code)
{
    const int cls = code & kClassMask;
    const int group = code & kGroupMask;
    const int kind = code & kKindMask;
    if (cls == kLearningClass)
        return true;
    return cls == kElementClass && (group == kHiddenGroup || group == kLearnableGroup ||
                                    (group == kMemoryGroup && (kind == kGammaKind || kind == kLaguarreKind)));
}

// Keeps the trailing slash so that a name can be appended directly: "a/b/net.so" gives "a/b/". A
// bare file name gives an empty string, which ResolveNetworkDll uses to recognise a path without a
// directory.
std::string directoryPart(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cuts only at the last dot of the name: "a/net.v2.so" gives "net.v2". Dots in directory names do
// not matter because the directory is removed first.
std::string baseNamePart(const std::string& path)
{
    const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Holds the function database of the installed access for a scope.
class FunctionDatabaseLease {
public:
    // The database stays null if no acquire callback is installed or the callback returns null, so
    // test get() before use.
    FunctionDatabaseLease() : m_access(engine::GetFunctionDatabaseAccess())
    {
        if (m_access.acquire)
            m_database = m_access.acquire(kFunctionDatabaseTag);
    }
    // Releases only what was really acquired, with the tag it was acquired under.
    ~FunctionDatabaseLease()
    {
        if (m_database && m_access.release)
            m_access.release(kFunctionDatabaseTag, m_database);
    }
    // A copy would release the same database a second time.
    FunctionDatabaseLease(const FunctionDatabaseLease&) = delete;
    FunctionDatabaseLease& operator=(const FunctionDatabaseLease&) = delete;
    CKDBDatabase* get() const { return m_database; }

private:
    // Kept from construction, so that the release goes through the same set of callbacks as the
    // acquire.
    engine::FunctionDatabaseAccess m_access;
    CKDBDatabase* m_database = nullptr;
};

} // namespace

// Takes only what the field row and the path give. The layout, buffers and network do not exist
// yet: LoadNetworkSettings, Initialize and CreateNetwork make them later.
CPredictionFunction::CPredictionFunction(const CUDBFieldsSet& row, std::int32_t fieldId, std::string weightFilePath)
    : COptimizableFunction(row, fieldId), m_weightFilePath(std::move(weightFilePath))
{
    m_targetRatio = kDefaultTargetRatio;
    // Decides whether disabled inputs get columns at all. If not set, they keep their columns and
    // are hidden from the network by a mask and by zeros.
    m_excludeDisabledInputs = (row.m_originFlags & kOriginExcludeDisabledInputs) != 0;
    m_optimizedForData = (row.m_originFlags & kOriginOptimizedForData) != 0;
    ResetTrainingResults(true);
}

CPredictionFunction::~CPredictionFunction()
{
    m_components.clear();
    // The network goes before its files are deleted.
    m_network.reset();
    if (m_bestWeightsCopies) {
        foundation::AppServices& app = foundation::App();
        // The copies are deleted only under the lock on network files; if the lock is refused they
        // stay on disk.
        if (app.AcquireGlobalLock(kLockNetworkFiles)) {
            app.DeleteFileIfExists(m_weightFilePath + kBestTrainSuffix);
            app.DeleteFileIfExists(m_weightFilePath + kBestAllGensSuffix);
            app.ReleaseGlobalLock(kLockNetworkFiles);
        }
    }
}

void CPredictionFunction::AddDiagnostic(const std::string& text) const
{
    foundation::AppServices& app = foundation::App();
    if (app.IsDiagnosticMode())
        app.AddFieldMessage(GetOutputFieldId(), text, foundation::kMessageDiagnostic, 0);
}

// Puts results back to the untrained state. The costs become the largest float, so that a real
// cost compares as lower. The cost histories survive only if keepArrays is set.
void CPredictionFunction::ResetTrainingResults(bool keepArrays)
{
    m_finalTrainingCost = kNoCost;
    m_finalCrossValidationCost = kNoCost;
    m_status = 0;
    // Together with a status of 0 this makes the next Perform read the stored status from the
    // analysis table again.
    m_statusRead = false;
    m_epochsTrained = 0;
    m_bestEpoch = 0;
    m_bestCost = 0.0;
    if (!keepArrays) {
        m_costHistory.clear();
        m_crossValidationCostHistory.clear();
    }
}

// ---- settings ----

bool CPredictionFunction::LoadNetworkSettings(bool definitionSettings)
{
    // Cleared first, so that a return before ResolveNetworkDll has succeeded leaves CreateNetwork
    // refusing to work on half-read settings.
    m_settingsReady = false;
    CUDBDatabase* database = GetDatabase();
    if (!database)
        return false;
    // A function optimised for its data has a training row of its own under the output field;
    // definitionSettings asks for the definition's row even then.
    const std::int32_t id = (m_optimizedForData && !definitionSettings) ? GetOutputFieldId() : GetFieldId();
    // Tells a missing row from a failed read; both make the load fail.
    bool found = false;
    const bool read = foundation::Guarded([&] {
        CUDBFieldTrainingSet training(database);
        training.SetFilterId("[Field ID]", id);
        training.Open(kDaoReadOnly);
        if (!training.IsEOF()) {
            found = true;
            m_topologyCode = static_cast<std::uint16_t>(training.m_topology);
            m_libraryPath = training.m_klvdllPathName;
            // Train reads the "in use" copy, which starts equal to the stored setting.
            m_weightUpdateSamples = m_weightUpdateSamplesInUse = training.m_weightUpdateSamples;
            m_criterionFlags = training.m_criterionFlags;
            m_improvementEpochs = training.m_improvementEpochs;
            m_customLibrary = !m_libraryPath.empty() && m_libraryPath != kNoLibrary;
        }
        training.Close();
    });
    if (!read || !found)
        return false;
    // Must come before the component rows are read: it fills m_components with the topology's
    // defaults, which the rows below then override one by one.
    if (!ResolveNetworkDll())
        return false;
    // With a custom library no component list is read here, and ConfigureNetwork does not walk
    // one.
    if (m_customLibrary)
        return true;
    bool suits = true;
    const bool components = foundation::Guarded([&] {
        CUDBFieldComponentsSet rows(database);
        rows.SetFilterId(CUDBFieldComponentsSet::kFieldId, id);
        // Rows and components are paired purely by position, so this order has to match the order
        // in which ResolveNetworkDll loads the topology's components.
        rows.SetSortOrder(CUDBFieldComponentsSet::kParameterOrder);
        rows.Open(kDaoReadOnly);
        std::size_t next = 0;
        // The first row that has no component left, or that its component refuses, ends the walk
        // and fails the whole load.
        for (; !rows.IsEOF() && suits; rows.MoveNext()) {
            // Fewer rows than components: the rest keep the topology's defaults.
            if (next >= m_components.size() || !m_components[next]->LoadFieldSettings(rows))
                suits = false;
            ++next;
        }
        rows.Close();
    });
    return components && suits;
}

// Turns the settings into a library path, loads the topology's component list if the library is a
// standard one, and opens the library to learn its precision.
bool CPredictionFunction::ResolveNetworkDll()
{
    if (m_customLibrary) {
        // A custom library given by name alone is looked for in the work directory; a path with a
        // directory is used as it stands.
        if (directoryPart(m_libraryPath).empty())
            m_libraryPath = foundation::App().GetWorkDirectory() + m_libraryPath;
    } else {
        // Sized by the longest possible name, terminator included. The mask below keeps the code
        // to four hex digits, so that the name fits: code 0x1A gives "VQB_001A.so".
        char name[sizeof "VQB_FFFF.so"];
        std::snprintf(name, sizeof name, "VQB_%04X.so", static_cast<unsigned>(m_topologyCode & 0xFFFF));
        m_libraryPath = foundation::App().GetTopologyDirectory() + name;
        FunctionDatabaseLease lease;
        // Without the function database there is no component list, so a standard topology cannot
        // be used.
        if (!lease.get())
            return false;
        m_components.clear();
        const bool read = foundation::Guarded([&] {
            CMDBComponentsSet rows(lease.get());
            // The key is compared as a signed 16-bit value, so a code from 0x8000 up is looked up
            // as a negative number: 0x8001 as -32767.
            rows.SetFilterId(CMDBComponentsTable::kTopology, static_cast<std::int16_t>(m_topologyCode));
            rows.SetSortOrder(CMDBComponentsTable::kParameterOrder);
            rows.Open(kDaoReadOnly);
            for (; !rows.IsEOF(); rows.MoveNext()) {
                auto component = std::make_unique<CPredictionComponent>();
                component->LoadFromTopology(rows);
                m_components.push_back(std::move(component));
            }
            rows.Close();
        });
        if (!read)
            return false;
    }
    // The old library is let go before the new one is opened.
    m_libraryHold.reset();
    // This network is not trained or recalled; it keeps the library open and answers which
    // precision it works in. That precision later decides which wrapper CreateNetwork builds and
    // which arrays AllocateSampleStore fills.
    m_libraryHold = std::make_unique<PQNetwork>(m_libraryPath, 0, false);
    m_doublePrecision = m_libraryHold->IsDoublePrecision();
    m_settingsReady = true;
    return true;
}

// ---- layout ----

void CPredictionFunction::Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool inner)
{
    // A missing training row, database or failed read does not stop the set-up: the definition
    // error is noted and the layout is still built, with the epochs, passes, seed and ratio as
    // they were.
    CUDBDatabase* database = GetDatabase();
    bool found = false;
    if (database) {
        foundation::Guarded([&] {
            CUDBFieldTrainingSet training(database);
            training.SetFilterId("[Field ID]", GetFieldId());
            training.Open(kDaoReadOnly);
            if (!training.IsEOF()) {
                found = true;
                m_epochs = training.m_epochs;
                m_passes = training.m_passes;
                m_seed = training.m_seedTraining;
                m_targetRatio = training.m_targetRatio;
            }
            training.Close();
        });
    }
    if (!found)
        SetDefinitionError(true);

    // Only the addresses are kept, so both lists have to outlive their use by this function.
    m_inputList = &inputs;
    m_outputList = &outputs;
    // Has to follow the two assignments above, since both steps walk the lists through those
    // pointers. LoadOutputSettings also sets the output count that sizes the buffers below.
    BuildInputLayout();
    LoadOutputSettings();

    // An inner function that leaves out disabled inputs still gets buffers for the count with
    // those inputs included.
    const int inputCount = (inner && m_excludeDisabledInputs) ? inputs.GetNetworkInputCount(false) : m_networkInputs;
    // Filled once and kept on later calls. Both precisions are allocated; Perform hands the
    // network only the pair that matches the library.
    if (m_inputDoubles.empty()) {
        m_inputDoubles.assign(static_cast<std::size_t>(std::max(inputCount, 0)), 0.0);
        m_inputFloats.assign(m_inputDoubles.size(), 0.0f);
        m_outputDoubles.assign(static_cast<std::size_t>(m_outputCount), 0.0);
        m_outputFloats.assign(m_outputDoubles.size(), 0.0f);
    }
    // Stay 0 unless training is being continued and a summary row is found, so a fresh training
    // subtracts nothing from its epochs.
    m_resumedEpochs = m_resumeSecond = 0;

    if (m_continueTraining && database && !outputs.empty()) {
        foundation::Guarded([&] {
            CUDBFieldProgressSet progress(database, outputs[0]->m_fieldId, kProgressSuffix);
            progress.SetFilterId("[Index]", kProgressSummaryIndex);
            progress.Open(kDaoReadOnly);
            if (!progress.IsEOF()) {
                m_resumedEpochs = static_cast<std::int32_t>(progress.m_value2);
                m_resumeSecond = static_cast<std::int32_t>(progress.m_value3);
            }
            progress.Close();
        });
    }
    inputs.PrepareInnerFunctions();
    SetInitialized(true);
}

// Gives each input as many columns as it has samples. Network inputs fill the table from the front
// and conditions from the back, so that the first m_networkInputs columns are exactly what the
// network is fed. With three samples of A and two of condition C, A takes columns 0, 1, 2 and C
// takes 4, 3. Returns false if no network input is left.
bool CPredictionFunction::BuildInputLayout()
{
    m_columns.clear();
    m_history.Free();
    m_totalColumns = m_networkInputs = 0;
    m_lookback = 0;
    if (!m_inputList || m_inputList->empty())
        return false;
    const CFunctionInputPtrList& inputs = *m_inputList;
    m_totalColumns = inputs.GetTotalColumns(m_excludeDisabledInputs);
    m_networkInputs = inputs.GetNetworkInputCount(m_excludeDisabledInputs);
    m_lookback = static_cast<short>(inputs.GetMaxLookback(m_excludeDisabledInputs));
    // The ring has a position for each input in the list, desired and disabled ones included, so a
    // column's inputPosition is simply the list index.
    m_history.InitRing(static_cast<int>(inputs.size()), m_lookback);
    m_columns.assign(static_cast<std::size_t>(std::max(m_totalColumns, 0)), Column());
    int front = 0;
    int back = m_totalColumns - 1;
    for (std::size_t position = 0; position < inputs.size(); ++position) {
        const CFunctionInput& input = *inputs[position];
        // An order below 0 marks a desired input, which belongs to the outputs and gets no column.
        if (input.m_order < 0 || (m_excludeDisabledInputs && input.IsDisabled()))
            continue;
        const bool condition = input.IsCondition();
        for (int k = 0; k < input.m_samples; ++k) {
            const int at = condition ? back-- : front++;
            // When the table is exactly full, front equals back + 1. One column more breaks that
            // relation, and the rest of the input is dropped instead of overwriting columns from
            // the other end.
            if (at < 0 || at >= m_totalColumns || front > back + 1)
                break;
            Column& column = m_columns[static_cast<std::size_t>(at)];
            // A disabled condition keeps its place in the table, but without flags it no longer
            // refuses samples.
            column.flags = (condition && input.IsDisabled()) ? 0 : input.m_processingFlags;
            column.changeDistance = input.m_processingSize;
            column.inputPosition = static_cast<short>(position);
            // Sample k lies k bars back, shifted by the lead: with a lead of -2, three samples
            // read 2, 3 and 4 bars back. A result below 0 is outside the ring and reads as
            // missing.
            column.barsBack = static_cast<short>(k - input.m_lead);
        }
    }
    return m_networkInputs > 0;
}

// Pairs the outputs with the desired inputs by order in the list: the first input with an order
// below 0 belongs to output 0, the next to output 1. GatherTrainingData binds them by the same
// rule, so the two must change together. Fails without inputs or outputs.
bool CPredictionFunction::LoadOutputSettings()
{
    m_outputs.clear();
    m_outputCount = 0;
    if (!m_inputList || !m_outputList)
        return false;
    m_outputCount = static_cast<int>(m_outputList->size());
    if (m_outputCount == 0)
        return false;
    m_outputs.assign(static_cast<std::size_t>(m_outputCount), Output());
    std::size_t next = 0;
    for (std::size_t position = 0; position < m_inputList->size() && next < m_outputs.size(); ++position) {
        const CFunctionInput& input = *(*m_inputList)[position];
        if (input.m_order >= 0)
            continue;
        m_outputs[next].desiredFlags = input.m_processingFlags;
        m_outputs[next].desiredPosition = static_cast<short>(position);
        ++next;
    }
    CUDBDatabase* database = GetDatabase();
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        Output& output = m_outputs[i];
        // Stored values are read only for an output that has a post-processing mode; without a row
        // it keeps its initial values.
        if (!(output.desiredFlags & kPostprocessModeMask) || !database)
            continue;
        foundation::Guarded([&] {
            CUDBFieldPostprocessingSet set(database);
            set.SetFilterId("[Field ID]", (*m_outputList)[i]->m_fieldId);
            set.Open(kDaoReadOnly);
            if (!set.IsEOF())
                for (int v = 0; v < kPostprocessingValues; ++v)
                    output.postprocessing[static_cast<std::size_t>(v)] = set.m_values[v];
            set.Close();
        });
    }
    return true;
}

// ---- the network ----

bool CPredictionFunction::ConfigureNetwork(bool& componentFailure)
{
    PQNetwork& network = *m_network;
    // A custom library finds its weights beside it under the same base name: "dir/net.so" goes
    // with "dir/net.pqw".
    if (m_customLibrary)
        network.LoadWeights(directoryPart(m_libraryPath) + baseNamePart(m_libraryPath) + kWeightExtension);
    // Below the full level the sizes are not set from here; the network is usable only if its own
    // sizes already equal the layout.
    if (network.GetLevel() < PQNetwork::kLevelFull)
        return network.GetNumberOfInputs() == m_networkInputs && network.GetNumberOfOutputs() == m_outputCount;

    if (network.SetNumberOfInputs(m_networkInputs) != 0 || network.SetNumberOfOutputs(m_outputCount) != 0)
        return false;
    // A custom library keeps its own choice of normalisation.
    if (!m_customLibrary) {
        network.SetAutoComputeInputNormCoeff(true);
        network.SetAutoComputeOutputNormCoeff(true);
    }
    int seed = m_seed;
    // Only this special value gives a new seed per network; any other setting seeds each attempt
    // alike.
    if (seed == kRandomSeed)
        seed = foundation::FreshRandomSeed();
    network.SeedRandom(seed);
    // Needed only when disabled inputs still have columns. The mask must follow the column order
    // of BuildInputLayout, so conditions and desired inputs are skipped: two samples of an enabled
    // input and three of a disabled one give 1, 1, 0, 0, 0.
    if (!m_excludeDisabledInputs && m_inputList) {
        std::vector<int> mask;
        mask.reserve(static_cast<std::size_t>(m_networkInputs));
        for (const auto& input : *m_inputList) {
            if (input->IsCondition() || input->m_order < 0)
                continue;
            for (int k = 0; k < input->m_samples; ++k)
                mask.push_back(input->IsDisabled() ? 0 : 1);
        }
        // The network gets a bare pointer without a length, so the mask is forced to exactly one
        // entry per network input; entries that were not set count as enabled.
        mask.resize(static_cast<std::size_t>(m_networkInputs), 1);
        network.SetInputDataMask(mask.data());
    }
    if (m_customLibrary)
        return true;
    // Three separate counters, since the network numbers hidden layers, memories and learning
    // components independently, each from 1. For a hidden layer, a gamma memory and another hidden
    // layer, the hidden numbers are 1 and 2, the memory number is 1 and the learning numbers are
    // 1, 2 and 3.
    int hidden = 0;
    int delay = 0;
    int learning = 0;
    for (const auto& component : m_components) {
        const int code = component->GetCode();
        const bool element = (code & kClassMask) == kElementClass;
        int result = 0;
        // A component of the hidden group with layer 0 gets no size and no hidden number, yet it
        // still takes a learning number below.
        if (element && (code & kGroupMask) == kHiddenGroup && component->GetHiddenLayer() != 0)
            result = network.SetNumberOfHiddenLayerPEs(++hidden, component->GetPEs());
        if (result == 0 && element && (code & kGroupMask) == kMemoryGroup)
            result = network.SetNumberOfTDNNAxonTaps(++delay, component->GetMemoryTaps());
        if (result == 0 && isLearning(code)) {
            result = network.SetStepSize(++learning, component->GetStepSize());
            if (result == 0)
                result = network.SetMomentum(learning, component->GetMomentum());
        }
        if (result != 0) {
            componentFailure = true;
            AddDiagnostic("BWMode: Component load failed.");
            return false;
        }
    }
    return true;
}

// Needs the settings and the layout first, and refuses if either is absent. Tries up to
// kCreateAttempts times to build and configure the network; the user gets an error message only if
// the last attempt fails too.
bool CPredictionFunction::CreateNetwork()
{
    if (m_libraryPath.empty() || m_networkInputs == 0 || m_outputCount == 0 || !m_settingsReady)
        return false;
    // A new network knows nothing of the old training, so costs, status and both cost histories
    // go.
    ResetTrainingResults(false);
    bool success = false;
    for (int attempt = 0; attempt < kCreateAttempts && !success; ++attempt) {
        // The previous network is destroyed before the next one is built, so two never exist at
        // once for this function.
        m_network.reset();
        // The new network has not read the weight file, so Perform or ClearState has to load it
        // again.
        m_weightsLoaded = false;
        if (m_doublePrecision)
            m_network = std::make_unique<PQNetwork_Double>(m_libraryPath, GetOutputFieldId(),
                                                           network::kEngineAccessString, true);
        else
            m_network = std::make_unique<PQNetwork_Float>(m_libraryPath, GetOutputFieldId(),
                                                          network::kEngineAccessString, true);
        bool componentFailure = false;
        success = m_network->HasNetwork() && ConfigureNetwork(componentFailure);
        if (!success && attempt + 1 < kCreateAttempts)
            AddDiagnostic("BWMode: Retrying neural network initialization #" + std::to_string(attempt + 1));
    }
    m_network->SetQuiet(false);
    if (success)
        return true;
    if (!m_network->GetLastFailureLabel().empty())
        m_network->ReportException(m_network->GetLastFailureLabel(), true);
    std::string text = "Neural network failed to initialize. (rc=" + std::to_string(m_network->GetStatus()) + ")";
    if (m_customLibrary)
        text += " - path:" + m_libraryPath;
    foundation::App().AddFieldMessage(GetOutputFieldId(), text, foundation::kMessageError, 0);
    return false;
}

// ---- recall ----

double CPredictionFunction::HistoryValue(int position, int back) const
{
    // Anything outside the ring reads as missing rather than failing. Row 0 back is the row pushed
    // last.
    if (position < 0 || position >= m_history.Size() || back < 0 || back >= m_history.GetRowCount())
        return kMissingValue;
    return m_history.RowBack(back)[position];
}

// Gives the value a column feeds to the network: the input itself, its change over changeDistance
// bars, or that change relative to the older value. From 100 to 110 the change is 10 and the
// relative change 0.1. A missing value at either end makes the result missing.
double CPredictionFunction::ColumnValue(const Column& column) const
{
    // Zero and not missing, because one missing column would keep Perform from giving any output.
    if (column.flags & kInputDisabled)
        return 0.0;
    double v = HistoryValue(column.inputPosition, column.barsBack);
    if (IsMissing(v) || !(column.flags & kChangeMask))
        return v;
    const double u = HistoryValue(column.inputPosition, column.barsBack + column.changeDistance);
    if (IsMissing(u))
        return kMissingValue;
    v -= u;
    // An older value of 0 gives a relative change of 0 instead of a division by zero. StoreSample
    // treats the targets the same way.
    if (column.flags & kInputPercentChange)
        v = u == 0.0 ? 0.0 : v / u;
    return v;
}

// Recalls the network for one bar: pushes the inputs into the history, reads the columns from it,
// runs the network and turns its answer back into the scale of the field. Bars must come in order,
// because lagged and changed columns depend on the rows pushed before. Any obstacle fills the
// outputs with missing values.
void CPredictionFunction::Perform(const CNumericVector& inputs, CNumericVector& outputs)
{
    const int count = std::min(m_outputCount, outputs.Size());
    auto allMissing = [&] {
        for (int i = 0; i < count; ++i)
            outputs[i] = kMissingValue;
    };
    // The status left by training is read on demand. Once a row is found it is not read again
    // until ResetTrainingResults clears the mark.
    if (!m_statusRead && m_status == 0 && GetDatabase()) {
        foundation::Guarded([&] {
            CUDBFieldAnalysisSet analysis(GetDatabase());
            analysis.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, GetOutputFieldId(), CUDBFieldAnalysisSet::kSubset,
                                     0);
            analysis.Open(kDaoReadOnly);
            if (!analysis.IsEOF()) {
                m_statusRead = true;
                m_status = static_cast<std::uint16_t>(analysis.m_stateFlags & kStatusAnalysisMask);
            }
            analysis.Close();
        });
    }
    // The status sticks: an error in one bar makes all following bars missing until the status is
    // reset.
    if (m_status != 0)
        return allMissing();
    if (!m_network || !m_network->HasNetwork()) {
        m_status = kStatusNoNetwork;
        return allMissing();
    }
    // Loaded on first use and then kept; a failure sets the status, so that the load is not tried
    // again on each bar.
    if (!m_weightsLoaded) {
        const int result = m_network->LoadWeights(m_weightFilePath);
        if (result != 0) {
            AddDiagnostic("BWMode: LoadWeights for perform failed. (rc=" + std::to_string(result) + ")");
            m_status = kStatusWeightsNotLoaded;
            return allMissing();
        }
        m_weightsLoaded = true;
    }
    // Only a vector that matches the ring is pushed. It happens before the columns are read, so 0
    // bars back means this bar.
    if (inputs.Size() == m_history.Size())
        m_history.PushRow(inputs);
    for (int c = 0; c < m_networkInputs; ++c) {
        const double v = ColumnValue(m_columns[static_cast<std::size_t>(c)]);
        // The row stays in the history, so that later bars can still look back on it.
        if (IsMissing(v))
            return allMissing();
        m_inputDoubles[static_cast<std::size_t>(c)] = v;
        m_inputFloats[static_cast<std::size_t>(c)] = static_cast<float>(v);
    }
    const int result = m_doublePrecision ? m_network->GetResponse(1, m_inputDoubles.data(), m_outputDoubles.data())
                                         : m_network->GetResponse(1, m_inputFloats.data(), m_outputFloats.data());
    // The outputs of this bar are still delivered; the status bits stop the next call. A negative
    // result counts as having no network.
    if (result > 0)
        m_status = static_cast<std::uint16_t>(m_status | (result << kResultShift));
    else if (result < 0)
        m_status |= kStatusNoNetwork;
    for (int i = 0; i < count; ++i) {
        const double y = m_doublePrecision ? m_outputDoubles[static_cast<std::size_t>(i)]
                                           : static_cast<double>(m_outputFloats[static_cast<std::size_t>(i)]);
        const Output& output = m_outputs[static_cast<std::size_t>(i)];
        // Passed on as it is, without change or post-processing, and marked in the status.
        if (!std::isfinite(y)) {
            m_status |= kStatusNotFinite;
            outputs[i] = y;
        } else if (output.desiredFlags & kChangeMask) {
            // The network was trained on a change, so its answer is added to the current value of
            // the desired input. With a current value of 200, an answer of 5 gives 205, and a
            // relative answer of 0.05 gives 210. This undoes what StoreSample did to the target.
            const double c = HistoryValue(output.desiredPosition, 0);
            if (IsMissing(c))
                outputs[i] = kMissingValue;
            else
                outputs[i] = (output.desiredFlags & kInputPercentChange) ? c + c * y : c + y;
        } else if (!m_rawOutputs && (output.desiredFlags & kPostprocessModeMask)) {
            // Reached only by outputs that are not changes, and not while ComputeOutputRanges
            // collects raw values.
            outputs[i] = ApplyPostprocessing(y, i);
        } else {
            outputs[i] = y;
        }
    }
}

// Maps a raw output to a signal by straight lines between the thresholds, which land on 0.5, 0.2,
// -0.2 and -0.5. With thresholds 4, 2, -2, -4 the input 3 gives (3 - 2) * 0.3 / 2 + 0.2 = 0.35, 0
// gives 0, and 6 gives 2 / 8 + 0.5 = 0.75. In scaling mode the first value is added and the sum is
// multiplied by the second.
double CPredictionFunction::ApplyPostprocessing(double x, int output) const
{
    // DBL_MAX marks a sample that a condition refused in ComputeOutputRanges; it has to come
    // through unchanged to stay recognisable.
    if (IsMissing(x) || x == DBL_MAX || output < 0 || output >= m_outputCount)
        return x;
    const Output& settings = m_outputs[static_cast<std::size_t>(output)];
    const auto& t = settings.postprocessing;
    if (settings.desiredFlags & kPostprocessThresholds) {
        if (x >= t[0]) {
            // The distance between the outermost thresholds sets the slope beyond them. If they
            // are equal, the size of the threshold takes its place: with both at 2, an input of 3
            // gives 1 * 0.5 / 2 + 0.5 = 0.75. If both are 0 there is no scale left and the level
            // itself is returned.
            if (t[0] > t[3])
                return (x - t[0]) / (t[0] - t[3]) + kOuterLevel;
            if (t[0] == 0.0)
                return kOuterLevel;
            return (x - t[0]) * kOuterLevel / std::fabs(t[0]) + kOuterLevel;
        }
        if (x <= t[3]) {
            if (t[0] > t[3])
                return -kOuterLevel - (t[3] - x) / (t[0] - t[3]);
            if (t[0] == 0.0)
                return -kOuterLevel;
            return -kOuterLevel - (t[3] - x) * kOuterLevel / std::fabs(t[0]);
        }
        // The divisors in these three bands cannot be 0. Where two neighbouring thresholds are
        // equal, no value lies strictly between them, and one equal to them has been taken by
        // another branch.
        if (x > t[2] && x >= t[1])
            return (x - t[1]) * kOuterBand / (t[0] - t[1]) + kInnerLevel;
        if (x > t[2])
            return (x - t[2]) * kInnerBand / (t[1] - t[2]) - kInnerLevel;
        return -kInnerLevel - (t[2] - x) * kOuterBand / (t[2] - t[3]);
    }
    if (settings.desiredFlags & kPostprocessScaling)
        return (x + t[0]) * t[1];
    return x;
}

// ---- genes ----

void CPredictionFunction::AddGenes(engine::GeneticSearch& search)
{
    // Noted before any gene is added, so that BuildThresholdCandidates can address this output's
    // genes in the search.
    m_firstGene = search.GeneCount();
    if (m_currentOutput < 0 || m_currentOutput >= m_outputCount)
        return;
    const Output& output = m_outputs[static_cast<std::size_t>(m_currentOutput)];
    const auto minimum = static_cast<float>(output.range[0]);
    const auto maximum = static_cast<float>(output.range[1]);
    // The order and number of genes added here are what ApplyPostprocessingGenes reads back: four
    // thresholds, or an offset followed by a scale. Thresholds and offset are searched between the
    // lowest and highest raw output, so the ranges must have been computed before.
    if (output.desiredFlags & kPostprocessThresholds) {
        for (double t : output.postprocessing)
            search.AddRealGene(minimum, maximum, static_cast<float>(t), kGaussianMutation, kNoCustomRoutine);
    } else if (output.desiredFlags & kPostprocessScaling) {
        search.AddRealGene(minimum, maximum, static_cast<float>(output.postprocessing[0]), kGaussianMutation,
                           kNoCustomRoutine);
        // A maximum of 0 would divide by zero, so the limit is then 2.5 itself.
        const float scaleLimit = maximum == 0.0f ? static_cast<float>(kScaleGeneReach)
                                                 : static_cast<float>(kScaleGeneReach / output.range[1]);
        search.AddRealGene(0.0f, scaleLimit, static_cast<float>(output.postprocessing[1]), kGaussianMutation,
                           kNoCustomRoutine);
    }
}

// Moves the genes from position on into the current output and advances position past them.
// Returns 0 if there was nothing to take or the genes ran out, 1 if they were taken as they are,
// and 2 if the thresholds had to be put in order and the genes were rewritten to match.
int CPredictionFunction::ApplyPostprocessingGenes(std::span<float> genes, int& position)
{
    if (m_currentOutput < 0 || m_currentOutput >= m_outputCount)
        return 0;
    Output& output = m_outputs[static_cast<std::size_t>(m_currentOutput)];
    const bool thresholds = (output.desiredFlags & kPostprocessThresholds) != 0;
    const bool scaling = !thresholds && (output.desiredFlags & kPostprocessScaling) != 0;
    const int count = thresholds ? kPostprocessingValues : scaling ? 2 : 0;
    const int start = position;
    for (int j = 0; j < count; ++j) {
        // Values copied before the genes ran out stay in the output.
        if (position >= static_cast<int>(genes.size()))
            return 0;
        output.postprocessing[static_cast<std::size_t>(j)] = genes[static_cast<std::size_t>(position++)];
    }
    if (scaling)
        return 1;
    if (!thresholds)
        return 0;
    auto& t = output.postprocessing;
    const auto before = t;
    // Restores t0 >= t1 >= t2 >= t3. First nothing may exceed t0, then t2 is raised to t3, and
    // last t1 to the already raised t2, so the order of these steps matters. Genes 1, 3, -2, 0
    // become 1, 1, -2, 0 and then 1, 1, 0, 0.
    for (int j = 1; j < kPostprocessingValues; ++j)
        t[static_cast<std::size_t>(j)] = std::min(t[static_cast<std::size_t>(j)], t[0]);
    t[2] = std::max(t[2], t[3]);
    t[1] = std::max(t[1], t[2]);
    if (t == before)
        return 1;
    // Written back so that the genome carries the values that are really in use.
    for (int j = 0; j < kPostprocessingValues; ++j)
        genes[static_cast<std::size_t>(start + j)] = static_cast<float>(t[static_cast<std::size_t>(j)]);
    return 2;
}

// For callers whose genes may not be changed: the repair of the thresholds reaches the output but
// only a copy of the genes. Position still advances.
bool CPredictionFunction::ApplyGenes(std::span<const float> genes, int& position)
{
    std::vector<float> copy(genes.begin(), genes.end());
    return ApplyPostprocessingGenes(copy, position) != 0;
}

// ---- state ----

void CPredictionFunction::ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&)
{
    // With nothing to clear, it is enough to have the next Perform load the weights.
    if (!m_network || m_history.IsEmpty()) {
        m_weightsLoaded = false;
        return;
    }
    m_history.ClearRing();
    const int result = m_network->LoadWeights(m_weightFilePath);
    // After a failed load the mark stays false, so the next Perform tries again.
    m_weightsLoaded = result == 0;
    if (!m_weightsLoaded)
        AddDiagnostic("BWMode: LoadWeights for ClearState failed. (rc=" + std::to_string(result) + ")");
}

// Reverses SaveState: fills the history ring from the stored values, newest row first, and then
// loads the network's own state file. Both halves are needed, so a false return means the state
// must not be relied on. The ring must already have the size it had when it was saved.
bool CPredictionFunction::RestoreState(CUDBDatabase* database)
{
    if (GetOutputFieldId() == 0 || !database)
        return false;
    bool ok = true;
    foundation::Guarded([&] {
        CUDBFieldFunctionStateSet rows(database);
        rows.OpenForField(GetOutputFieldId());
        // Only the row that counts as current stays where it is; the others are placed behind it.
        // With 5 rows and row 1 current, the row 3 back is (1 - 3 + 5) % 5 = 3.
        const int columns = m_history.Size();
        for (int r = 0; r < m_history.GetRowCount() && ok; ++r) {
            // Row r back of the ring: the current row less r, wrapping.
            const int row = (m_history.GetCurrentRow() - r + m_history.GetRowCount()) % m_history.GetRowCount();
            for (int j = 0; j < columns && ok; ++j) {
                const double value = rows.ReadValue(ok);
                if (ok)
                    m_history.Row(row)[j] = value;
            }
        }
        if (ok) {
            // One read past the end has to fail. If it succeeds, the stored state belongs to a
            // larger history and is refused.
            bool more = true;
            rows.ReadValue(more);
            if (more)
                ok = false; // more stored values than the history holds
        }
        rows.Close();
    });
    if (ok) {
        // The state file, which is not the weight file that training writes.
        const std::string state = CUDBDatabase::GetNetworkFileName(GetOutputFieldId(), true);
        const int result = m_network ? m_network->LoadWeights(state) : -1;
        if (result == 0) {
            m_weightsLoaded = true;
        } else {
            ok = false;
            AddDiagnostic("BWMode: State LoadWeights failed. (rc=" + std::to_string(result) + ")");
        }
        return ok;
    }
    AddDiagnostic("BWMode: State Buffer failed!");
    return false;
}

// Writes the history row by row, newest first, under a running index, and then has the network
// save its state. RestoreState depends on exactly this order.
bool CPredictionFunction::SaveState(CUDBDatabase* database, bool overwrite)
{
    if (!database || GetOutputFieldId() == 0)
        return false;
    bool ok = true;
    const bool written = foundation::Guarded([&] {
        CUDBFieldFunctionStateSet rows(database);
        rows.OpenForField(GetOutputFieldId());
        long index = 0;
        for (int r = 0; r < m_history.GetRowCount() && ok; ++r) {
            const double* row = m_history.RowBack(r);
            for (int j = 0; j < m_history.Size() && ok; ++j)
                ok = rows.WriteValue(GetOutputFieldId(), index++, row[j], overwrite);
        }
        rows.Close();
    });
    ok = ok && written;
    const std::string state = CUDBDatabase::GetNetworkFileName(GetOutputFieldId(), true);
    // An old state file is removed first, under the lock. If it cannot be deleted, the save fails.
    if (overwrite) {
        foundation::AppServices& app = foundation::App();
        if (app.AcquireGlobalLock(kLockNetworkFiles)) {
            if (!app.DeleteFileIfExists(state))
                ok = false;
            app.ReleaseGlobalLock(kLockNetworkFiles);
        }
    }
    // No network state is saved without a complete history, since the two are only of use
    // together.
    if (!ok)
        return false;
    return m_network && m_network->SaveWeights(state) == 0;
}

// ---- training data ----

void CPredictionFunction::SetTrainingSplit(short crossValidationPercent, short testingPercent,
                                           std::int32_t testSetOrder)
{
    m_crossValidationPercent = crossValidationPercent;
    m_testingPercent = testingPercent;
    m_placementFlags = testSetOrder;
}

// Splits the bars into training, cross-validation and testing, and gives each subset arrays for
// all its bars. Needs the settings, because the precision decides which arrays are used, and the
// layout, because it gives the width of a sample.
bool CPredictionFunction::AllocateSampleStore(int barCount, bool includeTesting)
{
    if (!m_settingsReady)
        return false;
    SplitDataSetSizes(barCount);
    bool ok = true;
    for (int s = 0; s < kSubsetCount; ++s) {
        SampleSubset& subset = m_samples[static_cast<std::size_t>(s)];
        // Drops the counters, dates and values of an earlier gathering.
        subset = SampleSubset();
        const int size = GetSubsetCount(s);
        // The testing subset gets no room unless it was asked for; its dates are still tracked by
        // AddTrainingSample.
        if (size <= 0 || (s == kTestingSubset && !includeTesting))
            continue;
        subset.capacity = size;
        try {
            // Widened before multiplying: 100000 bars by 50000 inputs would overflow an int.
            const auto inputs = static_cast<std::size_t>(size) * static_cast<std::size_t>(m_networkInputs);
            const auto desired = static_cast<std::size_t>(size) * static_cast<std::size_t>(m_outputCount);
            if (m_doublePrecision) {
                subset.inputDoubles.assign(inputs, 0.0);
                subset.desiredDoubles.assign(desired, 0.0);
            } else {
                subset.inputFloats.assign(inputs, 0.0f);
                subset.desiredFloats.assign(desired, 0.0f);
            }
        } catch (const std::bad_alloc&) {
            // With no capacity StoreSample drops the subset's samples instead of writing past the
            // arrays. The other subsets are still set up, but the call reports failure.
            subset.capacity = 0;
            ok = false;
        }
    }
    // Bars of the period are counted from 0 again; the count decides which subset a bar goes to.
    m_runningBars = 0;
    return ok;
}

// Takes one bar: pushes it into the history, finds its subset by its position in the period and
// tries to store it. Returns the subset, or kNoSample if nothing was stored.
int CPredictionFunction::AddTrainingSample(const CNumericVector& inputs, const CNumericVector& desired,
                                           bool beforePeriod, const foundation::DateTime& date, bool includeTesting)
{
    // Bars before the period are pushed too, so that the first sample of the period already has
    // its lagged values.
    if (inputs.Size() == m_history.Size())
        m_history.PushRow(inputs);
    if (beforePeriod)
        return kNoSample;
    const int n = m_runningBars;
    // A bar that falls in neither of the other two ranges belongs to testing.
    int s = kTestingSubset;
    if (n >= GetSubsetFirst(kTraining) && n <= GetSubsetLast(kTraining))
        s = kTraining;
    else if (n >= GetSubsetFirst(kCrossValidation) && n <= GetSubsetLast(kCrossValidation))
        s = kCrossValidation;
    SampleSubset& subset = m_samples[static_cast<std::size_t>(s)];
    // Set by the first bar only, while lastDate follows each bar. Both cover bars whose sample is
    // later refused.
    if (subset.firstDate.GetStatus() == foundation::DateTime::Null().GetStatus())
        subset.firstDate = date;
    subset.lastDate = date;
    // Counted whether or not the sample is accepted, so the borders between subsets depend on bars
    // and not on gaps in the data.
    ++m_runningBars;
    if (s == kTestingSubset && !includeTesting)
        return kNoSample;
    return StoreSample(s, desired);
}

// Checks the conditions, then writes inputs and targets into the next free place. The place is
// claimed only at the end by raising the accepted count, so a half-written sample is simply
// overwritten by the next one.
int CPredictionFunction::StoreSample(int s, const CNumericVector& desired)
{
    SampleSubset& subset = m_samples[static_cast<std::size_t>(s)];
    // Conditions lie behind the network inputs. One that is missing or 0 refuses the bar.
    for (int c = m_networkInputs; c < m_totalColumns; ++c) {
        const Column& column = m_columns[static_cast<std::size_t>(c)];
        if ((column.flags & kChangeMask) != kConditionOnly)
            continue;
        const double v = HistoryValue(column.inputPosition, column.barsBack);
        if (IsMissing(v) || v == 0.0) {
            ++subset.counters[kConditionRefused];
            return kNoSample;
        }
    }
    // Missing bars are counted by where they lie. They wait in the pending counter and become
    // "between" only when a later sample is accepted. For the sequence missing, good, missing,
    // missing, good, missing the result is 1 before the first, 2 between and 1 still pending.
    auto missing = [&] {
        ++subset.counters[subset.counters[kSamplesAccepted] == 0 ? kMissingBeforeFirst : kMissingPending];
        return kNoSample;
    };
    const int sample = subset.counters[kSamplesAccepted];
    for (int c = 0; c < m_networkInputs; ++c) {
        const Column& column = m_columns[static_cast<std::size_t>(c)];
        // Disabled columns are stored like the others; recall feeds them as 0 and the mask hides them.
        Column stored = column;
        stored.flags &= ~kInputDisabled;
        const double v = ColumnValue(stored);
        if (IsMissing(v))
            return missing();
        // Tested after the check for a missing value, so a bar without data is counted as missing
        // even when the arrays are full.
        if (sample >= subset.capacity) {
            ++subset.counters[kSamplesDropped];
            return kNoSample;
        }
        // Samples lie one behind the other: with 3 inputs, column 1 of sample 2 is at 2 * 3 + 1 =
        // 7.
        const auto at =
            static_cast<std::size_t>(sample) * static_cast<std::size_t>(m_networkInputs) + static_cast<std::size_t>(c);
        if (m_doublePrecision)
            subset.inputDoubles[at] = v;
        else
            subset.inputFloats[at] = static_cast<float>(v);
    }
    for (int j = 0; j < m_outputCount; ++j) {
        double e = j < desired.Size() ? desired[j] : kMissingValue;
        if (IsMissing(e))
            return missing();
        const Output& output = m_outputs[static_cast<std::size_t>(j)];
        // The target becomes the change from the current value of the desired input: 210 against
        // 200 gives 10, or 0.05 as a relative change. Perform applies the reverse, so the two must
        // be changed together.
        if (output.desiredFlags & kChangeMask) {
            const double c = HistoryValue(output.desiredPosition, 0);
            if (IsMissing(c))
                return missing();
            e -= c;
            if (output.desiredFlags & kInputPercentChange)
                e = c == 0.0 ? 0.0 : e / c;
        }
        if (sample >= subset.capacity) {
            ++subset.counters[kSamplesDropped];
            return kNoSample;
        }
        const auto at =
            static_cast<std::size_t>(sample) * static_cast<std::size_t>(m_outputCount) + static_cast<std::size_t>(j);
        if (m_doublePrecision)
            subset.desiredDoubles[at] = e;
        else
            subset.desiredFloats[at] = static_cast<float>(e);
    }
    ++subset.counters[kSamplesAccepted];
    subset.counters[kMissingBetween] += subset.counters[kMissingPending];
    subset.counters[kMissingPending] = 0;
    return s;
}

namespace {

// A date the training period leaves empty.
bool isEmptyDate(const foundation::DateTime& date)
{
    // A valid date of value 0 counts as empty too; the gathering then uses the first or last date
    // of the driving series.
    return !date.IsValid() || date.Value() == 0.0;
}

// Translates a non-zero result of opening the series; codes other than the two named ones count as
// a plain failure to open.
int openFailure(int result)
{
    constexpr int kLockRefused = 1;
    constexpr int kOutputLock = 2;
    return result == kLockRefused  ? CPredictionFunction::kGatherLockRefused
           : result == kOutputLock ? CPredictionFunction::kGatherOutputLock
                                   : CPredictionFunction::kGatherOpenFailed;
}

constexpr int kTrainingTaskKind = 13;
constexpr unsigned kOpenAllOptions = 17;

} // namespace

// Reads the series of inputs and outputs over the training period and turns each bar into a
// sample. Needs the settings and the layout beforehand. The clean-up at the end runs after
// success, failure, cancelling and exceptions alike, so the steps inside leave by return or break
// and not by returning from the method.
int CPredictionFunction::GatherTrainingData(CUDBDatabase* database, CFunctionInputPtrList& inputs,
                                            CFunctionOutputPtrList& outputs, bool includeTesting)
{
    if (!database || inputs.empty() || outputs.empty())
        return kGatherNothing;
    foundation::AppServices& app = foundation::App();
    CUDBSeriesSetPtrList series;
    // Empty until the step count is known, so that a failure before then completes no task.
    std::optional<foundation::TaskScope> gatherTask;
    int result = kGatherDone;
    // Output j reads the j-th desired input ([Order] below 0) in list order, as recall maps it back;
    // the binding of the driver starts at the second output and would leave the first unpaired.
    std::size_t paired = 0;
    for (const auto& input : inputs)
        if (input->m_order < 0 && paired < outputs.size())
            outputs[paired++]->BindDesiredInput(*input);
    const bool ran = foundation::GuardedAll([&] {
        // The outputs open first, and the first series in the list then drives the dates and the
        // row counts.
        int opened = outputs.OpenOutputSeries(database, series, true, GetTask());
        if (opened == kSeriesOpened)
            opened = inputs.OpenInputSeries(database, series, kFilterOpenInputs, m_excludeDisabledInputs, GetTask());
        if (opened != kSeriesOpened) {
            result = opened;
            return;
        }
        CNumericVector inputVector(static_cast<int>(inputs.size()));
        CNumericVector desiredVector(static_cast<int>(outputs.size()));
        CUDBSeriesSet& driving = *series[0];
        // The range and split the user set live in the field's optimisation row, read by the base;
        // the training row's copies of those columns are only a source for upgrading old portfolios.
        const foundation::DateTime& trainingStart = m_optimizationStart;
        const foundation::DateTime& trainingEnd = m_optimizationEnd;
        // Two starts are needed: samples count from periodStart, while reading begins earlier by
        // the lag, so that the history is filled when the first sample is taken.
        foundation::DateTime periodStart = trainingStart;
        foundation::DateTime readingStart = trainingStart;
        if (isEmptyDate(trainingStart)) {
            periodStart = readingStart = driving.GetFirstDate();
        } else {
            readingStart = driving.GetDateBefore(trainingStart, GetLag());
            // With fewer bars before the period than the lag, reading starts at the first bar; the
            // user is warned of this below.
            if (!readingStart.IsValid())
                readingStart = driving.GetFirstDate();
        }
        const foundation::DateTime end = isEmptyDate(trainingEnd) ? driving.GetLastDate() : trainingEnd;
        // Counted from the start of the period, because the warm-up bars are not samples and must
        // not shift the split.
        const int bars = driving.CountRowsInRange(periodStart, end);
        if (bars <= 0 || !AllocateSampleStore(bars, includeTesting)) {
            result = kGatherNothing;
            return;
        }
        if (!isEmptyDate(trainingStart) && driving.CountRowsBefore(trainingStart) < GetLag())
            app.AddFieldMessage(GetOutputFieldId(),
                                "The training range for this field starts before the beginning of the data.",
                                foundation::kMessageWarning, 0);
        // Counted from the start of reading, because progress moves during the warm-up as well.
        const int steps = driving.CountRowsInRange(readingStart, end);
        SetTask(gatherTask.emplace(app.AddFieldTask(GetTask(), kTrainingTaskKind, outputs[0]->m_fieldId, steps)));
        const int open = series.OpenAllRange(kOpenAllOptions, readingStart, end, GetTask());
        if (open != 0) {
            result = openFailure(open);
            return;
        }
        while (!series.IsAtEnd()) {
            if (app.ShouldTaskStop(GetTask(), true)) {
                // Samples stored so far remain, but the result tells the caller that the set is
                // incomplete.
                result = kGatherCancelled;
                break;
            }
            const bool datesDiffer =
                inputs.ReadInputValues(inputVector, kFilterReadInputs, m_excludeDisabledInputs, series[0]);
            for (std::size_t j = 0; j < outputs.size(); ++j) {
                CUDBSeriesSet* desired = outputs[j]->GetSeriesLink();
                desiredVector[static_cast<int>(j)] =
                    desired ? desired->GetValueAt(outputs[j]->m_columnIndex) : kMissingValue;
            }
            // Taken before StepAll moves the series on; it is compared afterwards to see whether
            // the date has changed.
            const foundation::DateTime date = series[0]->GetValueRowDate();
            // Until all lags are filled, a bar only feeds the history.
            const bool beforePeriod = date < periodStart || series.HasPendingLag();
            const int subset = AddTrainingSample(inputVector, desiredVector, beforePeriod, date, includeTesting);
            // Counted only for samples that were stored, against the subset they went to.
            if (subset >= 0 && datesDiffer)
                ++m_samples[static_cast<std::size_t>(subset)].counters[kDateMismatch];
            series.StepAll();
            // Several steps may share one date, so progress advances only when the date changes or
            // the data ends.
            if (series.IsAtEnd() || !(series[0]->GetValueRowDate() == date))
                app.AdvanceTaskProgress(GetTask(), 1);
        }
    });
    // An exception counts as a failure to open, unless a more exact result is already known.
    if (!ran && result == kGatherDone)
        result = kGatherOpenFailed;
    // Inputs and outputs hold links to the series, so the links go before the series are closed.
    inputs.ClearSeriesLinks();
    outputs.ClearSeriesLinks();
    foundation::GuardedAll([&] { series.CloseAll(); });
    if (gatherTask)
        gatherTask->Complete(result != kGatherDone);
    // The task belonged to the gathering, so the function must not go on reporting to it.
    SetTask(0);
    return result;
}

// ---- training ----

void CPredictionFunction::SetTrainingSettings(std::int32_t epochs, std::int32_t passes, std::int32_t improvementEpochs)
{
    // Replaces the values that Initialize and LoadNetworkSettings read from the training row, so
    // call it after them.
    m_epochs = epochs;
    m_passes = passes;
    m_improvementEpochs = improvementEpochs;
}

// Called before each pass, so that a pass is not judged by the last cost of the one before.
// Starting from 0, a first epoch with a cost of 0 or more does not count as an improvement.
void CPredictionFunction::ResetEpochTracking()
{
    m_previousEpochCost = 0.0;
    m_epochsSeen = 0;
}

// Fetches one cost per epoch from the network. The network is told no length, so count has to be
// the number of epochs it trained. A single-precision library fills a float buffer that is then
// widened. On failure the history is left empty.
void CPredictionFunction::CopyCostHistory(std::vector<double>& history, int count, bool crossValidation)
{
    history.clear();
    if (count <= 0 || !m_network)
        return;
    try {
        if (m_doublePrecision) {
            history.assign(static_cast<std::size_t>(count), 0.0);
            const int result = crossValidation ? m_network->GetCrossValidationCostData(history.data())
                                               : m_network->GetCostData(history.data());
            if (result != 0)
                history.clear();
        } else {
            std::vector<float> values(static_cast<std::size_t>(count), 0.0f);
            const int result = crossValidation ? m_network->GetCrossValidationCostData(values.data())
                                               : m_network->GetCostData(values.data());
            if (result == 0)
                history.assign(values.begin(), values.end());
        }
    } catch (const std::bad_alloc&) {
        history.clear();
    }
}

// Replaces an existing target and reports failure by its result instead of an exception.
bool CPredictionFunction::CopyWeightFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// Returns true if training should stop. It is judged by the cross-validation cost if there are
// such samples, else by the training cost, and has to be called once per epoch because it compares
// with the epoch before.
bool CPredictionFunction::OnEpochEnded()
{
    if (!m_network)
        return true;
    const double cost =
        HasCrossValidationSamples() ? m_network->GetCurrentCrossValidationCost() : m_network->GetCurrentCost();
    const bool improved = cost < m_previousEpochCost;
    m_previousEpochCost = cost;
    // A setting of 0 turns early stopping off, and an epoch better than the previous one always
    // goes on.
    if (m_improvementEpochs == 0 || improved)
        return false;
    // With a limit of 20 and the best cost at epoch 30, epoch 50 still continues because 20 is not
    // more than 20; epoch 51 is the first that can stop.
    return m_network->GetBestCost() < cost &&
           m_network->GetNumberOfEpochsTrained() - m_network->GetEpochOfBestCost() > m_improvementEpochs;
}

// Trains the network in several passes from fresh starting weights and keeps the weights, costs
// and histories of the best pass. Needs a created network and gathered samples. With continued
// training a single pass goes on from the saved weights instead. The result is true exactly when
// the status word is 0.
bool CPredictionFunction::Train(bool learningCurve)
{
    m_learningCurve = learningCurve;
    ResetTrainingResults(false);
    foundation::AppServices& app = foundation::App();
    const foundation::TaskHandle task = GetTask();
    if (!m_network || !m_network->HasNetwork()) {
        m_status = kTrainNoNetwork;
        return false;
    }
    PQNetwork& network = *m_network;
    const bool dynamic = network.IsDynamicNetwork();
    int samplesPerExemplar = m_weightUpdateSamplesInUse;
    if (m_customLibrary && dynamic)
        samplesPerExemplar = network.GetSamplesPerExemplar();
    // Kept so that a custom library gets its own length back at the end if it is shortened here.
    const int ownSamplesPerExemplar = samplesPerExemplar;
    SampleSubset& training = m_samples[kTraining];
    SampleSubset& validation = m_samples[kCrossValidation];
    int exemplars = training.counters[kSamplesAccepted];
    bool reduced = false;
    // A sequence cannot be longer than the data; it is cut to all accepted samples.
    if (dynamic && samplesPerExemplar > exemplars) {
        samplesPerExemplar = exemplars;
        reduced = true;
    }
    // Checked before the length of a sequence, since that is also 0 without samples and would
    // report the wrong reason.
    if (exemplars == 0) {
        m_status = kTrainNoSamples;
        app.AdvanceTaskProgress(task, m_passes);
        return false;
    }
    if (dynamic && samplesPerExemplar < 1) {
        m_status = kTrainNoExemplarsPerUpdate;
        app.AdvanceTaskProgress(task, m_passes);
        return false;
    }

    // The callback receives no function object; it finds this one through the calling thread's
    // context, which must be set before training starts.
    network.SetOnEpochEndedFunctionPointer(&prediction::OnNetworkEpochEnded);
    // During a pass the network writes its best weights straight into the weight file, so each
    // pass replaces those of the last.
    network.SetBestWeightsPathName(m_weightFilePath);
    network.SetSaveBestWeightsEnabled(true);
    // A custom library keeps its own cost criterion.
    if (!m_customLibrary) {
        network.SetUseRecencyOfObservationScaling((m_criterionFlags & kRecencyScaling) != 0);
        network.SetUseDirectionOfChangeScaling((m_criterionFlags & kDirectionScaling) != 0);
        network.SetUseMagnitudeOfChangeScaling((m_criterionFlags & kMagnitudeScaling) != 0);
        network.SetDataPreDifferenced((m_criterionFlags & kPreDifferenced) != 0);
    }
    std::size_t skipped = 0;
    if (dynamic) {
        if (!m_customLibrary)
            network.SetUpdateMethod(kUpdateEveryExemplar);
        if (!m_customLibrary || reduced) {
            network.SetSamplesPerExemplar(samplesPerExemplar);
            network.SetSamplesPerExemplarBackprop(samplesPerExemplar);
        }
        // A dynamic network takes whole sequences only. With 103 samples and sequences of 10, 100
        // are used and the 3 oldest are passed over.
        const int whole = samplesPerExemplar * (exemplars / samplesPerExemplar);
        if (whole > 0 && whole < exemplars) {
            // The newest exemplars stay.
            skipped = static_cast<std::size_t>(exemplars - whole);
            training.counters[kLeadingSkipped] = exemplars - whole;
            exemplars = whole;
        }
    } else if (!m_customLibrary) {
        // For a static network the same setting is the number of samples per weight update, and 1
        // means an update after each of them.
        network.SetUpdateMethod(samplesPerExemplar != 1 ? kUpdateInBatches : kUpdateEveryExemplar);
    }
    // The arrays are flat, so skipping 3 samples of 4 inputs moves the start by 12 values.
    const std::size_t inputOffset = skipped * static_cast<std::size_t>(m_networkInputs);
    const std::size_t desiredOffset = skipped * static_cast<std::size_t>(m_outputCount);
    const int validationCount = validation.counters[kSamplesAccepted];

    float best = kNoPassCost;
    bool stop = false;
    bool bestSaved = false;
    const std::string bestPass = m_weightFilePath + kBestPassSuffix;
    int pass = 0;
    for (; pass < m_passes; ++pass) {
        if (stop)
            break;
        // Each pass shows its own progress and learning curve, and "No" to Stop Training ends only
        // the pass it was given in: the new pass starts before the stop request is read.
        const bool resuming = m_continueTraining;
        if (learningCurve && !resuming)
            app.BeginTaskPass(task, m_epochs);
        if (app.IsTaskStopRequested(task))
            break;
        // Named only once it runs: a stopped training shows no pass it never began.
        if (learningCurve && !resuming)
            app.SetTaskIterationInfo(task, pass + 1, m_passes);
        ResetEpochTracking();
        int epochs = m_epochs;
        if (m_continueTraining && network.LoadWeights(m_weightFilePath) == 0) {
            // Only what is left of the planned epochs is trained, and at least one: of 500 with
            // 200 done, 300 remain.
            epochs = std::max(epochs - m_resumedEpochs, 1);
            // The resumed pass is the only one: the loop ends at its next turn.
            stop = true;
        } else {
            // Reached by a normal pass and also when the saved weights cannot be loaded. In that
            // case the training is no longer a continued one, and later passes run normally.
            network.ResetNetwork();
            m_resumedEpochs = m_resumeSecond = 0;
            m_continueTraining = false;
        }
        // True here only for a resumed pass, since otherwise the loop would already have ended;
        // the epochs done earlier are credited to the progress.
        if (stop) {
            app.AdvanceTaskProgress(task, m_resumedEpochs);
        } else if (learningCurve) {
            if (resuming) { // the saved state could not be loaded: a fresh pass
                app.BeginTaskPass(task, epochs);
                app.SetTaskIterationInfo(task, pass + 1, m_passes);
            }
        } else {
            app.AdvanceTaskProgress(task, 1);
            app.SetTaskIterationInfo(task, m_passes == 0 ? 0 : pass + 1, m_passes);
        }
        int result = 0;
        float cost = 0.0f;
        if (validationCount > 0) {
            // With cross-validation the saved weights are not to be chosen by the training cost;
            // the branch without such samples does the opposite.
            network.SetSaveBestWeightsForTraining(false);
            network.SetCrossValidationEnabled(true);
            result =
                m_doublePrecision
                    ? network.TrainWithCrossValidation(epochs, exemplars, training.inputDoubles.data() + inputOffset,
                                                       training.desiredDoubles.data() + desiredOffset, validationCount,
                                                       validation.inputDoubles.data(), validation.desiredDoubles.data())
                    : network.TrainWithCrossValidation(epochs, exemplars, training.inputFloats.data() + inputOffset,
                                                       training.desiredFloats.data() + desiredOffset, validationCount,
                                                       validation.inputFloats.data(), validation.desiredFloats.data());
            const double trainingCost = network.GetCurrentCost();
            // A training cost that is not finite takes the place of the validation cost, so that a
            // pass that broke down cannot win.
            cost = static_cast<float>(std::isfinite(trainingCost) ? network.GetCurrentCrossValidationCost()
                                                                  : trainingCost);
        } else {
            network.SetSaveBestWeightsForTraining(true);
            network.SetCrossValidationEnabled(false);
            result = m_doublePrecision ? network.Train(epochs, exemplars, training.inputDoubles.data() + inputOffset,
                                                       training.desiredDoubles.data() + desiredOffset)
                                       : network.Train(epochs, exemplars, training.inputFloats.data() + inputOffset,
                                                       training.desiredFloats.data() + desiredOffset);
            cost = static_cast<float>(network.GetCurrentCost());
        }
        // A stopped pass is not compared with the best one, and its weights are not copied.
        if (app.ShouldTaskStop(task, false))
            continue;
        // An early stop leaves epochs the callback never counted: the pass still ends at 100 %.
        if (learningCurve && m_epochsSeen < epochs)
            app.AdvanceTaskProgress(task, epochs - m_epochsSeen);
        if (result != 0) {
            // An error of the network ends all passes; its result becomes the status.
            stop = true;
            m_status = static_cast<std::uint16_t>(result);
        } else if (std::isfinite(cost) && cost < best) {
            m_status = 0;
            best = cost;
            m_finalTrainingCost = network.GetCurrentCost();
            m_bestEpoch = network.GetEpochOfBestCost();
            m_epochsTrained = network.GetNumberOfEpochsTrained();
            if (validationCount > 0)
                m_finalCrossValidationCost = network.GetCurrentCrossValidationCost();
            // Copied at once, because the next pass writes over the weight file. Without the copy
            // the best pass could be lost, so a failure ends the training.
            if (CopyWeightFile(m_weightFilePath, bestPass)) {
                bestSaved = true;
            } else {
                stop = true;
                if (m_status == 0)
                    m_status = kTrainCopyFailed;
            }
            // Taken now, while the network still holds this pass's costs; the number of epochs is
            // the one just stored.
            CopyCostHistory(m_costHistory, m_epochsTrained, false);
            CopyCostHistory(m_crossValidationCostHistory, validationCount > 0 ? m_epochsTrained : 0, true);
        } else if (!std::isfinite(cost) && pass == 0) {
            // A cost that is not finite ends the training only in the first pass. In a later pass
            // it is merely ignored and the best pass so far stands.
            stop = true;
            m_status = kTrainCostNotFinite;
        }
    }
    if (app.ShouldTaskStop(task, false))
        return m_status == 0;
    m_passesRun = pass;
    // Without a learning curve one step stands for one pass, so passes that did not run are added
    // to complete the progress.
    if (pass < m_passes && !m_continueTraining && !learningCurve)
        app.AdvanceTaskProgress(task, m_passes - pass);
    // The weight file now holds the last pass's weights; the best ones are put back and the
    // temporary copy is removed, both under the lock.
    if (bestSaved && app.AcquireGlobalLock(kLockNetworkFiles)) {
        if (!CopyWeightFile(bestPass, m_weightFilePath))
            m_status = kTrainCopyFailed;
        std::error_code error;
        std::filesystem::remove(bestPass, error);
        app.ReleaseGlobalLock(kLockNetworkFiles);
    }
    if (m_customLibrary && reduced) {
        network.SetSamplesPerExemplar(ownSamplesPerExemplar);
        network.SetSamplesPerExemplarBackprop(ownSamplesPerExemplar);
    }
    return m_status == 0;
}

// ---- post-processing thresholds ----

namespace {

constexpr double kRangeStart = 10000.0;
constexpr std::int32_t kHonourConditions = 0x2000;
constexpr std::uint32_t kGeneticCheckTraining = 0x8;
constexpr std::uint32_t kGeneticWholeRange = 0x1000;
constexpr int kIterationPeriod = 50;
constexpr int kSteadyStateIterationPeriod = 500;
constexpr double kUpperCandidate = 0.5;
constexpr double kInnerCandidate = 0.2;

} // namespace

// Runs the network over all optimisation samples and stores each raw output, then finds the
// lowest, highest and mean value of each output. AddGenes and BuildThresholdCandidates start from
// these ranges, and PerformStoredBar reads the stored outputs. Returns false without samples or as
// soon as recall sets a status.
bool CPredictionFunction::ComputeOutputRanges()
{
    const auto& samples = GetInputVectors();
    if (samples.empty())
        return false;
    // One place more than there are outputs; the last holds the sample's date.
    if (m_sampleOutputs.size() != samples.size())
        m_sampleOutputs.assign(samples.size(), CNumericVector(m_outputCount + 1));
    const bool raw = m_rawOutputs;
    // Makes Perform leave out post-processing, which would otherwise apply the very values being
    // searched. The old setting is put back at the end.
    m_rawOutputs = true;
    std::vector<double> sums(static_cast<std::size_t>(m_outputCount), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(m_outputCount), 0);
    for (Output& output : m_outputs) {
        output.range[0] = kRangeStart;
        output.range[1] = -kRangeStart;
    }
    // Flags of 0 mean that the genetic settings were not loaded yet. If loading leaves them at 0,
    // the training flag is used.
    if (m_geneticSettings.m_flags == 0 && m_outputList && !m_outputList->empty()) {
        LoadGeneticSettings((*m_outputList)[0]->m_fieldId);
        if (m_geneticSettings.m_flags == 0)
            m_geneticSettings.m_flags = kGeneticTraining;
    }
    const std::uint32_t flags = m_geneticSettings.m_flags;
    int from = 0;
    int to = static_cast<int>(samples.size()) - 1;
    if (flags & kGeneticCheckTraining) {
        // The subset borders count from the first bar of the period, so they are shifted by its
        // index among the samples; a negative index counts as 0.
        from = std::max(m_firstBar, 0) + GetSubsetFirst(kTraining);
        to = std::max(m_firstBar, 0) + GetSubsetLast(kTraining);
    } else if (m_firstFrom >= 0 && m_firstTo >= 0) {
        from = m_firstFrom;
        to = m_firstTo;
    }
    // The first output decides for all of them whether conditions are honoured.
    const bool honour = !m_outputs.empty() && (m_outputs[0].desiredFlags & kHonourConditions) != 0;
    CNumericVector work(m_history.Size());
    CNumericVector outputs(m_outputCount);
    bool ok = true;
    for (std::size_t i = 0; i < samples.size() && ok; ++i) {
        const CNumericVector& sample = *samples[i];
        const int values = sample.Size() - 1; // the date is last
        for (int j = 0; j < work.Size(); ++j)
            work[j] = j < values ? sample[j] : kMissingValue;
        // Samples outside the range are run as well, because each call feeds the history that the
        // following ones look back on.
        Perform(work, outputs);
        if (m_status != 0)
            ok = false;
        bool invalid = false;
        if (honour) {
            for (int c = m_networkInputs; c < m_totalColumns && !invalid; ++c) {
                const Column& column = m_columns[static_cast<std::size_t>(c)];
                if ((column.flags & kChangeMask) != kConditionOnly)
                    continue;
                const double v = column.inputPosition < values ? sample[column.inputPosition] : kMissingValue;
                invalid = IsMissing(v) || v == 0.0;
            }
        }
        CNumericVector& kept = m_sampleOutputs[i];
        for (int k = 0; k < m_outputCount; ++k) {
            double y = outputs[k];
            if (invalid && !IsMissing(y))
                y = DBL_MAX;
            kept[k] = y;
            if (IsMissing(y))
                continue;
            // The output is already stored at this point; only the range, sum and count leave the
            // sample out.
            if (!(flags & kGeneticWholeRange) && (invalid || static_cast<int>(i) < from || static_cast<int>(i) > to))
                continue;
            Output& output = m_outputs[static_cast<std::size_t>(k)];
            output.range[0] = std::min(output.range[0], y);
            output.range[1] = std::max(output.range[1], y);
            sums[static_cast<std::size_t>(k)] += y;
            ++counts[static_cast<std::size_t>(k)];
        }
        kept[m_outputCount] = sample[values];
    }
    // Without a sample in range the mean is 0.
    for (std::size_t k = 0; k < m_outputs.size(); ++k)
        m_outputs[k].range[2] = counts[k] ? sums[k] / counts[k] : 0.0;
    m_rawOutputs = raw;
    return ok;
}

// True only if the current output has a post-processing mode and is also marked to be searched.
bool CPredictionFunction::IsCurrentOutputThresholded() const
{
    if (m_currentOutput < 0 || m_currentOutput >= m_outputCount)
        return false;
    const std::int32_t flags = m_outputs[static_cast<std::size_t>(m_currentOutput)].desiredFlags;
    return (flags & kPostprocessModeMask) && (flags & kPostprocessSearched);
}

// Proposes starting values from the output's range, so ComputeOutputRanges must have run.
// Thresholds lie at 0.5 and 0.2 of the way from the mean to each extreme: for -4 to 6 with a mean
// of 1 they are 3.5, 2, 0 and -1.5, already in falling order.
void CPredictionFunction::BuildThresholdCandidates()
{
    if (m_currentOutput < 0 || m_currentOutput >= m_outputCount)
        return;
    Output& output = m_outputs[static_cast<std::size_t>(m_currentOutput)];
    const double minimum = output.range[0];
    const double maximum = output.range[1];
    const double mean = output.range[2];
    auto& v = output.postprocessing;
    if (output.desiredFlags & kPostprocessThresholds) {
        v[0] = mean + kUpperCandidate * (maximum - mean);
        v[1] = mean + kInnerCandidate * (maximum - mean);
        v[2] = mean + kInnerCandidate * (minimum - mean);
        v[3] = mean + kUpperCandidate * (minimum - mean);
    } else if (output.desiredFlags & kPostprocessScaling) {
        // Shifts by half the mean and scales so that the value farthest from 0 becomes 1 in size.
        // For -4 to 6 with a mean of 1 the offset is -0.5 and the scale 1 / 5.5, which takes 6 to
        // 1 and -4 to about -0.82. If nothing is left to scale, the factor is 1.
        const double h = kUpperCandidate * mean;
        const double r = std::max(maximum - h, std::fabs(minimum - h));
        v[0] = -h;
        v[1] = r == 0.0 ? 1.0 : 1.0 / r;
    }
    // The genes start from the same values, counted from m_firstGene in the order in which
    // AddGenes added them.
    if (m_search && (m_geneticSettings.m_flags & kGeneticConstants)) {
        const int count = (output.desiredFlags & kPostprocessThresholds) ? kPostprocessingValues
                          : (output.desiredFlags & kPostprocessScaling)  ? 2
                                                                         : 0;
        for (int j = 0; j < count; ++j)
            m_search->SetGeneInitial(m_firstGene + j, static_cast<float>(v[static_cast<std::size_t>(j)]));
    }
}

// Applies the post-processing under test to a stored raw output, so the network need not run for
// each trial. Only the first element is written, with the current output; without stored values
// the vector is left untouched.
void CPredictionFunction::PerformStoredBar(int barIndex, CNumericVector& outputs)
{
    const CNumericVector* kept = GetSampleOutputs(barIndex);
    if (!kept || outputs.Size() < 1 || m_currentOutput < 0 || m_currentOutput >= m_outputCount)
        return;
    outputs[0] = ApplyPostprocessing((*kept)[m_currentOutput], m_currentOutput);
}

void CPredictionFunction::OnOptimizationGenerationEnd()
{
    const int g = GetGenerationCounter();
    const int period =
        (m_geneticSettings.m_flags & kGeneticSteadyState) ? kSteadyStateIterationPeriod : kIterationPeriod;
    // Generations count from 0 but are shown from 1, so with a period of 50 the display changes at
    // 1, 50, 100 and so on. During a network optimisation the number is passed as negative.
    if (g == 0 || (g + 1) % period == 0)
        foundation::App().SetTaskIterationInfo(GetTask(), m_networkOptimizationRunning ? -(g + 1) : g + 1,
                                               GetPlannedGenerations());
}

// Stores the values found for each output and, if the search included the trading style, the style
// as well. Each output's field is reported as changed, whether or not anything was written for it.
void CPredictionFunction::SavePostprocessing(CFunctionOutputPtrList& outputs)
{
    CUDBDatabase* database = GetDatabase();
    foundation::AppServices& app = foundation::App();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::int32_t fieldId = outputs[i]->m_fieldId;
        if (database && i < m_outputs.size() && (m_outputs[i].desiredFlags & kPostprocessModeMask)) {
            foundation::Guarded([&] {
                CUDBFieldPostprocessingSet set(database);
                set.SetFilterId("[Field ID]", fieldId);
                set.Open();
                // Updates the field's row if there is one and adds it otherwise, so a field does
                // not collect several rows here.
                if (set.IsEOF()) {
                    set.AddNew();
                    set.m_fieldID = fieldId;
                } else {
                    set.Edit();
                }
                for (int v = 0; v < kPostprocessingValues; ++v)
                    set.m_values[v] = m_outputs[i].postprocessing[static_cast<std::size_t>(v)];
                set.Update();
                set.Close();
            });
        }
        if (database && (m_geneticSettings.m_flags & kGeneticStyle)) {
            foundation::Guarded([&] {
                CUDBTradingStyleData& style = GetTradingStyle();
                // A style that belongs to another field, or that carries the analysis flag, is
                // first made this field's own before it is stored for it.
                if (style.m_parentFieldId != fieldId || (style.m_flags & kAnalysisStyle))
                    style.MakePrivateToField(fieldId, false, database->GetQualifiedFieldName(fieldId, false, true),
                                             false);
                (void)database->SetFieldTradingStyle(fieldId, CUDBTradingUsageSet::kUsageBoth, style, false, false);
            });
        }
        app.NotifyFieldChanged({.fieldId = fieldId,
                                .flags = CUDBDatabase::kChangeFieldOptimized,
                                .first = foundation::DateTime(0.0),
                                .last = foundation::DateTime(0.0)});
    }
}

namespace prediction {

// Called by the network after each epoch; the answer tells it to go on or to stop. Its argument is
// not used: the function and task come from the calling thread's context. Records the learning
// curve, asks for early stopping and moves the progress.
int OnNetworkEpochEnded(void*)
{
    constexpr int kContinue = 0;
    constexpr int kStop = 1;
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    engine::GetThreadCallbackContext(task, function);
    // Training without a task (headless work) runs all its epochs: only a task can be told to stop.
    if (!function || !function->IsPrediction())
        return kStop;
    // The cast holds because the check above has let only prediction functions through.
    auto& prediction = static_cast<CPredictionFunction&>(*function);
    PQNetwork* network = prediction.GetNetwork();
    foundation::AppServices& app = foundation::App();
    const double cost = network ? network->GetCurrentCost() : 0.0;
    if (task && prediction.RecordsLearningCurve()) {
        // Without cross-validation samples the curve gets a missing value, which is different from
        // a cost of 0.
        const double validation = !prediction.HasCrossValidationSamples() ? kMissingValue
                                  : network                               ? network->GetCurrentCrossValidationCost()
                                                                          : 0.0;
        app.AddTaskLearningCurvePoint(task, cost, validation, kMissingValue);
    }
    bool stop = prediction.OnEpochEnded();
    // Further epochs are not run once the training cost is no longer finite.
    if (!stop && !std::isfinite(cost))
        stop = true;
    // Train compares this count with the planned epochs and adds those that an early stop left
    // out.
    prediction.CountEpoch();
    // A pass with a learning curve counts its epochs as its steps.
    if (task && prediction.RecordsLearningCurve())
        app.AdvanceTaskProgress(task, 1);
    return (stop || (task && app.IsTaskStopRequested(task))) ? kStop : kContinue;
}

// The function is given the weight file of its field; the state file used by SaveState and
// RestoreState is requested with the other value of the flag.
std::unique_ptr<CFunction> CreatePredictionFunction(CUDBDatabase&, const CUDBFieldsSet& row, std::int32_t fieldId)
{
    return std::make_unique<CPredictionFunction>(row, fieldId, CUDBDatabase::GetNetworkFileName(fieldId, false));
}

} // namespace prediction
