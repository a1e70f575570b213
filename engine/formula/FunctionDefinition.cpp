/*
 * Turns the stored rows of a formula into steps, sizes the history they need and computes one
 * output per bar. Load must come first, then ComputeLags, which allocates the buffer and binds the
 * steps to it, then Evaluate or one of the block forms. The buffer holds the pushed inputs
 * followed by one column per step; steps run in order, write at their own lead, and the last
 * column is the output. Binding chooses a faster path for a step where its result is the same as
 * the general evaluateStep's. An external definition has no steps or buffer and passes the work to
 * its library.
 */
#include "engine/formula/FunctionDefinition.h"

#include "engine/formula/ExternalFunctionLibrary.h"
#include "engine/formula/FunctionDatabaseSource.h"
#include "engine/formula/FunctionDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "engine/formula/SlidingWindow.h"
#include "engine/functions/FunctionStateStore.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

using foundation::kMissingValue;

namespace {

constexpr int kMaxExtent = 32767; // the extents are 16-bit

// The window a primitive keeps when it slides; false for the primitives that scan.
bool WindowKindOf(int performId, engine::SlidingWindow::Kind& kind)
{
    using engine::Primitive;
    switch (static_cast<Primitive>(performId)) {
    case Primitive::Sum:
    case Primitive::SumVariable:
        kind = engine::SlidingWindow::kSum;
        return true;
    case Primitive::Highest:
    case Primitive::HighestVariable:
    case Primitive::BarsSinceHighest:
    case Primitive::BarsSinceHighestVariable:
        kind = engine::SlidingWindow::kHighest;
        return true;
    case Primitive::Lowest:
    case Primitive::LowestVariable:
    case Primitive::BarsSinceLowest:
    case Primitive::BarsSinceLowestVariable:
        kind = engine::SlidingWindow::kLowest;
        return true;
    case Primitive::BarsSinceTrue:
    case Primitive::BarsSinceTrueVariable:
    case Primitive::AnyTrue:
    case Primitive::AnyTrueVariable:
        kind = engine::SlidingWindow::kTruth;
        return true;
    // kind stays unset here, so a caller must test the result before using it.
    default:
        return false;
    }
}

// Reports the failure without throwing it, so loading can go on to the next step; the caller
// learns of it from the failure flags.
void reportLoadFailure(std::int32_t definitionId, const std::string& text)
{
    const std::runtime_error e("Function definition " + std::to_string(definitionId) + ": " + text);
    foundation::App().ReportException(&e);
}

} // namespace

CFunctionDefinition::CFunctionDefinition() = default;

CFunctionDefinition::~CFunctionDefinition()
{
    Clear();
}

// Drops the steps before freeing the cells, as BindBuffer gave them the buffer's address. The id,
// the extents and the failure flag are left alone; load sets those afresh.
void CFunctionDefinition::Clear()
{
    for (auto& step : m_steps)
        step->Clear();
    m_steps.clear();
    m_buffer.Free();
    m_inputGeneKinds.reset();
    m_library.reset();
}

bool CFunctionDefinition::Load(engine::FunctionDefinitionSource& source, std::int32_t definitionId)
{
    // The composite definitions now being loaded, outermost first. Nested loads share the list and
    // find cycles in it.
    std::vector<std::int32_t> loading;
    return load(source, definitionId, loading);
}

bool CFunctionDefinition::Load(CKDBDatabase* functionDatabase, std::int32_t definitionId)
{
    if (!functionDatabase) {
        Clear();
        m_definitionId = definitionId;
        m_failed = true;
        return false;
    }
    engine::FunctionDatabaseSource source(functionDatabase);
    return Load(source, definitionId);
}

bool CFunctionDefinition::load(engine::FunctionDefinitionSource& source, std::int32_t definitionId,
                               std::vector<std::int32_t>& loading)
{
    Clear();
    m_lag = m_lead = m_depth = m_ownOutputDepth = m_inputCount = m_stepCount = m_kind = 0;
    m_dateFlag = m_externalFlag = 0;
    m_failed = false;
    m_definitionId = definitionId;

    // No answer when reading the rows failed before the end.
    const std::optional<bool> loaded = foundation::GuardedAllOr(std::optional<bool>(), [&]() -> std::optional<bool> {
        engine::FunctionDefRow row;
        if (!source.ReadDefinition(definitionId, row)) {
            m_failed = true;
            return false;
        }
        m_inputCount = row.inputCount;
        m_kind = row.type;
        m_dateFlag = row.flags & engine::kDefinitionHasDate;
        m_externalFlag = row.flags & engine::kDefinitionExternalDll;

        // Tested before the id range, so the flag decides even for an id that would otherwise
        // count as a primitive.
        if (m_externalFlag)
            return loadExternal(source);

        // A primitive has no step rows of its own: it becomes a definition of one step that
        // performs it. The input count is clamped to the size of the step's input arrays, and an
        // id of 0 or less fails.
        if (definitionId <= engine::kLastPrimitiveDefinitionId) {
            auto step = std::make_unique<CFunctionStep>(this, 1);
            step->m_performId = definitionId;
            step->m_inputCount = std::clamp<int>(m_inputCount, 0, CFunctionStep::kMaxInputs);
            step->m_failed = definitionId <= 0;
            m_failed = step->m_failed;
            m_steps.push_back(std::move(step));
            m_stepCount = 1;
            return !m_failed;
        }

        // Primitives and external definitions have returned by now; they perform no other
        // definition and cannot close a cycle.
        loading.push_back(definitionId);
        const std::vector<engine::FunctionStepRow> rows = source.ReadSteps(definitionId);
        // The input rows of each step, to find steps that repeat an earlier one.
        std::vector<std::vector<engine::FunctionStepInputRow>> stepInputs;
        for (const engine::FunctionStepRow& stepRow : rows) {
            std::vector<engine::FunctionStepInputRow> inputs;
            foundation::GuardedAll([&] { inputs = source.ReadStepInputs(stepRow.stepId); });

            // A step that performs the same definition with the same flags and inputs as an
            // earlier one becomes a reference, which copies the value instead of computing it. The
            // search stops at the first match, so of three equal steps the second and the third
            // both refer to the first, not to one another.
            const CFunctionStep* repeated = nullptr;
            for (size_t i = 0; i < m_steps.size() && !repeated; ++i) {
                const CFunctionStep& earlier = *m_steps[i];
                if (earlier.m_performId == stepRow.performId && earlier.m_flags == stepRow.flags &&
                    stepInputs[i] == inputs && earlier.m_order != 0)
                    repeated = &earlier;
            }

            auto step = std::make_unique<CFunctionStep>(this, stepRow.order);
            step->m_performId = stepRow.performId;
            step->m_flags = stepRow.flags;
            if (stepRow.order != static_cast<short>(m_steps.size() + 1)) {
                // Columns and references go by order, so a gap would shift every later step.
                reportLoadFailure(definitionId, "step " + std::to_string(m_steps.size() + 1) + " has the order " +
                                                    std::to_string(stepRow.order) + ".");
                step->m_failed = true;
            } else if (repeated) {
                step->m_referenceOrder = repeated->m_order;
                step->m_failed = step->m_referenceOrder <= 0;
            } else {
                step->m_inputCount = std::min<int>(static_cast<int>(inputs.size()), CFunctionStep::kMaxInputs);
                for (const engine::FunctionStepInputRow& input : inputs) {
                    // Rows are placed by their 1-based order, not by their position in the list,
                    // and an order outside the arrays is ignored. As bindBlocks reads the sources,
                    // 0 means the constant and -n means the output of step n.
                    if (input.order >= 1 && input.order <= CFunctionStep::kMaxInputs) {
                        step->m_inputSources[input.order - 1] = input.inputColumn;
                        step->m_constants[input.order - 1] = input.numericValue;
                    }
                }
                if (stepRow.performId > engine::kLastPrimitiveDefinitionId) {
                    if (std::find(loading.begin(), loading.end(), stepRow.performId) != loading.end()) {
                        // A formula that calls itself would never finish loading.
                        reportLoadFailure(definitionId, "step " + std::to_string(stepRow.order) +
                                                            " calls a definition that calls this one.");
                        step->m_failed = true;
                    } else {
                        step->m_nested = std::make_unique<CFunctionDefinition>();
                        // The link upwards lets a nested definition reach the root's random
                        // generator and the earlier outputs of the definitions around it.
                        step->m_nested->SetCallingStep(step.get());
                        // A step may give fewer inputs than the nested definition declares, but
                        // not more.
                        if (!step->m_nested->load(source, stepRow.performId, loading) ||
                            step->m_nested->GetInputCount() < step->m_inputCount)
                            step->m_failed = true;
                        else
                            step->m_nestedInputs = CNumericVector(step->m_nested->GetInputCount() + 1);
                    }
                }
            }
            // Added once per row, like the steps themselves, so the same index finds a step and
            // its input rows in the search above.
            stepInputs.push_back(std::move(inputs));
            // One failed step fails the whole definition, yet the loop goes on: later steps keep
            // their places and their failures are reported too.
            if (step->m_failed)
                m_failed = true;
            m_steps.push_back(std::move(step));
            ++m_stepCount;
        }
        // Only the chain of callers counts as a cycle, so two steps side by side may perform the
        // same definition.
        loading.pop_back();
        return !m_failed;
    });
    if (loaded)
        return *loaded;
    // An exception skips the pop above. The id is taken off here, so that the caller's next steps
    // are not mistaken for a cycle.
    if (!loading.empty() && loading.back() == definitionId)
        loading.pop_back();
    m_failed = true;
    return false;
}

bool CFunctionDefinition::loadExternal(engine::FunctionDefinitionSource& source)
{
    // Counts as one step although m_steps stays empty, so GetStep gives null for an external
    // definition.
    m_stepCount = 1;
    std::string fileName;
    std::string prefix;
    if (!source.ReadExternalLibrary(m_definitionId, fileName, prefix) || fileName.empty() || prefix.empty())
        return true; // loads without a library; computing its extents fails
    std::string error;
    if (engine::ExternalFunctionBinder* binder = engine::GetExternalFunctionBinder())
        m_library = binder->Bind(fileName, prefix, error);
    else
        error = "external-function libraries cannot be loaded by this program.";
    if (!m_library) {
        reportLoadFailure(m_definitionId, "the library " + fileName + " could not be bound: " + error);
        m_failed = true;
        return false;
    }
    return true;
}

bool CFunctionDefinition::LoadInputGeneKinds(engine::FunctionDefinitionSource* source)
{
    // Once the kinds are read, a further call returns false and leaves them in place; Clear drops
    // them.
    if (!source || m_definitionId == 0 || m_inputGeneKinds)
        return false;
    if (m_inputCount <= 0)
        return true;
    m_inputGeneKinds = std::make_unique<short[]>(m_inputCount);
    // Series inputs and inputs without a row keep this kind.
    std::fill_n(m_inputGeneKinds.get(), m_inputCount, short{1});
    const bool read = foundation::GuardedAll([&] {
        for (const engine::FunctionDefInputRow& row : source->ReadDefinitionInputs(m_definitionId)) {
            if (row.order < 1 || row.order > m_inputCount || row.type == engine::kInputSeries)
                continue;
            short kind = 3;
            // A numeric default decides by its value: 14.0 gives kind 2 and 14.5 gives kind 3. The
            // finite test is needed because infinity equals its own floor and would pass as whole.
            if (row.type == engine::kInputInteger ||
                (row.type == engine::kInputNumericDefaultConstant && std::isfinite(row.defaultValue) &&
                 row.defaultValue == std::floor(row.defaultValue)))
                kind = 2;
            m_inputGeneKinds[row.order - 1] = kind;
        }
    });
    // A read that broke off may have set some kinds and not others, so none are kept and a later
    // call can try again.
    if (!read) {
        m_inputGeneKinds.reset();
        return false;
    }
    return true;
}

bool CFunctionDefinition::LoadInputGeneKinds(CKDBDatabase* functionDatabase)
{
    if (!functionDatabase)
        return false;
    engine::FunctionDatabaseSource source(functionDatabase);
    return LoadInputGeneKinds(&source);
}

short CFunctionDefinition::GetInputGeneKind(int index) const
{
    if (!m_inputGeneKinds || index < 0 || index >= m_inputCount)
        return 1;
    return m_inputGeneKinds[index];
}

CFunctionStep* CFunctionDefinition::GetStep(int order) const
{
    if (order < 1 || order > static_cast<int>(m_steps.size()))
        return nullptr;
    CFunctionStep* step = m_steps[order - 1].get();
    // After a failed load a step may sit at a place that differs from its stored order; such a
    // step is not handed out.
    return step->GetOrder() == order ? step : nullptr;
}

const CFunctionDefinition* CFunctionDefinition::GetRoot() const
{
    const CFunctionDefinition* d = this;
    while (d->m_callingStep && d->m_callingStep->GetOwner())
        d = d->m_callingStep->GetOwner();
    return d;
}

// The whole tree draws from the root's generator, so nested definitions continue one common
// sequence and a single seed fixes all of it.
engine::RandomGenerator& CFunctionDefinition::Random() const
{
    return GetRoot()->m_random;
}

// Works out the extents for these set-up values, then sizes the buffer and binds the steps. It can
// be called again with other values: the steps' extents start from 0 and every binding is made
// anew. A false result means the definition cannot be evaluated with this set-up.
bool CFunctionDefinition::ComputeLags(const CNumericVector& setup)
{
    m_lag = m_lead = m_depth = m_ownOutputDepth = 0;
    m_blocks = m_selfContained = false;
    if (m_failed)
        return false;
    if (m_externalFlag)
        return computeExternalLags(setup);

    for (auto& step : m_steps)
        step->m_lag = step->m_lead = step->m_depth = step->m_ownOutputDepth = 0;
    int lag = 0;
    int lead = 0;
    int depth = 0;
    int ownOutputDepth = 0;
    for (auto& step : m_steps) {
        if (!step->ComputeExtent(setup))
            return false;
        lag = std::max(lag, step->m_lag);
        lead = std::max(lead, step->m_lead);
        depth = std::max(depth, step->m_depth);
        ownOutputDepth = std::max(ownOutputDepth, step->m_ownOutputDepth);
    }
    // Steps that read the formula's own output must line up with the bar the output belongs to.
    if (UsesOwnPreviousValues(true)) {
        depth = 0;
        for (auto& step : m_steps) {
            // Looking from further back needs as many more rows: in a formula of lead 3, a step
            // with lead 1 and depth 4 gets lead 3 and depth 6.
            if (step->UsesOwnPreviousValues(true) && step->m_lead < lead) {
                step->m_depth += lead - step->m_lead;
                step->m_lead = lead;
            }
            depth = std::max(depth, step->m_depth);
        }
    }
    // The maxima are kept as int up to here, so too large an extent is refused instead of wrapping
    // in the casts below.
    if (std::max({lag, lead, depth, ownOutputDepth}) > kMaxExtent)
        return false;
    m_lag = static_cast<short>(lag);
    m_lead = static_cast<short>(lead);
    m_depth = static_cast<short>(depth);
    m_ownOutputDepth = static_cast<short>(ownOutputDepth);

    if (!m_steps.empty()) {
        // An alert gets the date flag and a depth of at least 1 whatever its steps ask for.
        if (m_kind == engine::kDefinitionAlert) {
            m_dateFlag = engine::kDefinitionHasDate;
            m_depth = std::max<short>(m_depth, 1);
        }
        const int k = GetPushedCount();
        if (!m_buffer.Allocate(k + static_cast<int>(m_steps.size()), m_depth))
            return false;
        for (auto& step : m_steps)
            step->BindBuffer(&m_buffer, k);
        // Must follow the allocation and BindBuffer, because the bindings depend on the column
        // numbers and on the rows the buffer has.
        bindSteps();
    }
    return true;
}

// A window can slide only over a column whose cells, once the window reaches them, never
// change: the pushed inputs, and the column of an earlier step that writes one cell per bar no
// later than the window starts. Steps that rewrite their history (recomputed, propagated, the
// counters) and steps that recompute themselves keep scanning.
void CFunctionDefinition::bindSteps()
{
    const int k = GetPushedCount();
    for (auto& step : m_steps) {
        // As unsigned, a negative id becomes a huge number and fails the table bound below, so one
        // comparison covers both ends.
        const unsigned id = static_cast<unsigned>(step->m_performId);
        const bool counter = id == static_cast<unsigned>(engine::Primitive::BarsBackCounter) ||
                             id == static_cast<unsigned>(engine::Primitive::BufferPositionCounter);
        // A plain step writes one computed value at its lead and nothing else, so Evaluate can
        // call the primitive directly. References, counters, the recompute and propagate flags and
        // the entry/exit system's value change all need evaluateStep. HasLag is required because
        // the direct path writes through At.
        const bool plain = !step->m_nested && step->m_referenceOrder == 0 && !counter &&
                           id < static_cast<unsigned>(kPrimitiveFunctionCount) &&
                           (step->m_flags & (engine::kStepBufferRecalc | engine::kStepBufferProp)) == 0 &&
                           m_kind != engine::kDefinitionEntryExitSystem && m_buffer.HasLag(step->m_lead);
        step->m_plainPrimitive = plain ? PrimitiveFunctionTable[id] : nullptr;
        step->m_plainNested = step->m_nested && step->m_referenceOrder == 0 &&
                              (step->m_flags & (engine::kStepBufferRecalc | engine::kStepBufferProp)) == 0 &&
                              m_kind != engine::kDefinitionEntryExitSystem && m_buffer.HasLag(step->m_lead);

        step->m_window.reset();
        engine::SlidingWindow::Kind kind;
        if (step->m_nested || step->m_referenceOrder != 0 || (step->m_flags & engine::kStepBufferRecalc) ||
            !WindowKindOf(step->m_performId, kind) || step->m_inputCount < 1)
            continue;
        const int column = step->m_inputColumns[0];
        // A negative column is no column of the buffer, so there are no cells to slide over.
        if (column < 0)
            continue;
        if (column >= k) {
            // Step columns follow the k pushed ones: with k = 3, column 4 belongs to step 2.
            const CFunctionStep* writer = GetStep(column - k + 1);
            // The writer must have filled the cell by the time the window takes it in. With a
            // writer at lead 2 and a reader at lead 1, the reader's newest cell would be written
            // one bar later.
            if (!writer || writer->m_order >= step->m_order || writer->m_lead > step->m_lead)
                continue;
            const bool counter = !writer->m_nested && writer->m_referenceOrder == 0 &&
                                 (writer->m_performId == static_cast<int>(engine::Primitive::BarsBackCounter) ||
                                  writer->m_performId == static_cast<int>(engine::Primitive::BufferPositionCounter));
            // A reference copies a single cell per bar whatever its flags say, so it counts as a
            // stable column.
            const bool rewrites = writer->m_referenceOrder == 0 &&
                                  (writer->m_flags & (engine::kStepBufferRecalc | engine::kStepBufferProp)) != 0;
            if (counter || rewrites)
                continue;
        }
        step->m_window = std::make_unique<engine::SlidingWindow>(kind);
        step->m_window->Reserve(m_buffer.Rows());
    }
    // Comes last because the block forms build on the plain bindings made above.
    bindBlocks();
}

// Within a block every step runs over all its bars before the next step starts. That gives the
// bar-by-bar results exactly when each cell a step reads is final by the bar that reads it in
// either order: the pushed inputs, and earlier steps' cells at or beyond their lead (written once
// and never again). Every primitive reads its inputs at its own lead, which is at least that of
// the steps it reads, and its windows further back; the exceptions are the look-ups by a bar
// count, which may read nearer bars of a step's column, the primitives that read the formula's
// own output (written by the last step) and the random numbers (drawn in bar order across all
// steps). A step's block form also needs that it does not read its own column.
void CFunctionDefinition::bindBlocks()
{
    using engine::Primitive;
    // The two flags answer different questions. m_selfContained says that an enclosing formula may
    // run this one over a block; m_blocks says that this formula may run its own steps that way. A
    // formula with a counter, for example, loses m_blocks but can still serve a caller's block bar
    // by bar.
    m_selfContained = true;
    m_blocks = m_kind != engine::kDefinitionEntryExitSystem && !m_steps.empty();
    for (auto& step : m_steps) {
        step->m_blockPrimitive = nullptr;
        step->m_blockNested = false;
        if (step->m_referenceOrder != 0)
            continue; // a copy of an earlier step's final value
        if (step->m_flags & (engine::kStepBufferRecalc | engine::kStepBufferProp))
            m_blocks = false;
        bool readsOwn = false;
        for (int i = 0; i < step->m_inputCount; ++i) {
            // In step 2 a source of -3 names step 3, whose cell is filled after step 2 has run. A
            // source of -2 names the step itself, which costs that step its block form but leaves
            // the rest of the formula in blocks.
            const int source = step->m_inputSources[i];
            if (source < 0 && -source > step->m_order)
                m_blocks = false; // written later in the bar
            readsOwn = readsOwn || source == -step->m_order;
        }
        if (step->m_nested) {
            if (!step->m_nested->m_selfContained)
                m_selfContained = m_blocks = false;
            step->m_blockNested = step->m_plainNested && !readsOwn;
            continue;
        }
        // Input positions count from 1 here, as in the stored rows, while the arrays count from 0.
        const auto fromStep = [&](int position) {
            return position <= step->m_inputCount && step->m_inputSources[position - 1] < 0;
        };
        const auto constant = [&](int position) {
            return position <= step->m_inputCount && step->m_inputSources[position - 1] == 0;
        };
        switch (static_cast<Primitive>(step->m_performId)) {
        case Primitive::RandomUnit:
        case Primitive::PreviousRuleOutput:
        case Primitive::PreviousRuleOutputVariable:
        case Primitive::PreviousSystemOutput:
        case Primitive::PreviousSystemOutputVariable:
            m_selfContained = m_blocks = false;
            break;
        case Primitive::BarsBackCounter:
        case Primitive::BufferPositionCounter:
            m_blocks = false;
            break;
        // When the first input is a step's column, a constant count of 5 keeps the blocks, while a
        // constant -1 or a count taken from an input or a step ends them.
        case Primitive::ValueBarsAgo:
            // A negative count reads nearer than the lead.
            if (fromStep(1) && !(constant(2) && !(step->m_constants[1] < 0.0)))
                m_blocks = false;
            break;
        case Primitive::ValueBarsAhead:
            // The count is read at the current bar, and reads nearer bars than the lead.
            if (fromStep(2) || (fromStep(1) && !constant(2)))
                m_blocks = false;
            break;
        // The same rule as above, with the count in third place.
        case Primitive::ValueBarsAheadVariable:
            if (fromStep(3) || (fromStep(1) && !constant(3)))
                m_blocks = false;
            break;
        default:
            break;
        }
        // The result may be null or the block form may decline at run time; evaluateStepBlock then
        // goes through the block bar by bar.
        if (step->m_plainPrimitive && !readsOwn)
            step->m_blockPrimitive = engine::GetPrimitiveBlockFunction(step->m_performId);
    }
    shareBlockSums();
}

// Exact block sums of one column over constant windows (a short and a long moving average of the
// same price) convert the column once per block instead of once each.
void CFunctionDefinition::shareBlockSums()
{
    // Totals from an earlier set-up describe other windows and columns, so they go even when no
    // blocks follow.
    for (auto& step : m_steps)
        step->m_sharedSums.reset();
    if (!m_blocks)
        return;
    // Gives 0 for a step that cannot share. With 20 rows and lead 2, windows of up to 18 bars
    // qualify.
    const auto window = [&](const CFunctionStep& step) {
        const int n = step.m_blockPrimitive ? engine::BlockSumWindow(step) : 0;
        // A window past the oldest row gives missing values without reading the column.
        return n > 0 && n <= m_buffer.Rows() - step.m_lead ? n : 0;
    };
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        CFunctionStep& first = *m_steps[i];
        const int n = window(first);
        // A step that already joined an earlier group is passed over, so it belongs to one group
        // at most.
        if (n == 0 || first.m_sharedSums)
            continue;
        auto totals = std::make_shared<engine::BlockSumTotals>();
        totals->column = first.m_inputColumns[0];
        totals->oldestLag = first.m_lead + n - 1;
        totals->newestLead = first.m_lead;
        totals->longestWindow = n;
        int members = 1;
        for (std::size_t j = i + 1; j < m_steps.size(); ++j) {
            CFunctionStep& other = *m_steps[j];
            const int m = window(other);
            if (m == 0 || other.m_inputColumns[0] != totals->column)
                continue;
            other.m_sharedSums = totals;
            // The shared totals must cover all members: windows of 5 and 20 bars, both at lead 0,
            // give an oldest lag of 19, a newest lead of 0 and a longest window of 20.
            totals->oldestLag = std::max(totals->oldestLag, other.m_lead + m - 1);
            totals->newestLead = std::min(totals->newestLead, other.m_lead);
            totals->longestWindow = std::max(totals->longestWindow, m);
            ++members;
        }
        // Later members were given the totals at once, the first one only now, so a step without
        // company keeps none and sums by itself.
        if (members > 1)
            first.m_sharedSums = std::move(totals);
    }
}

// Block memory is taken at the first block call, so a formula used bar by bar does not pay for it.
// On false the callers go without blocks.
bool CFunctionDefinition::reserveBlocks()
{
    if (m_buffer.BlockCapacity() >= kBlockBars)
        return true;
    if (!m_buffer.ReserveBlock(kBlockBars))
        return false;
    for (auto& step : m_steps)
        step->reserveBlock(kBlockBars);
    return true;
}

bool CFunctionDefinition::computeExternalLags(const CNumericVector& setup)
{
    // A definition without a file name or prefix loads successfully and stops here.
    if (!m_library)
        return false;
    short lag = 0;
    short lead = 0;
    if (!m_library->ComputeExtents(setup.Data(), setup.Size(), lag, lead))
        return false;
    m_lag = lag;
    m_lead = lead;
    // The library reads only the inputs handed to it and its own memory: an enclosing formula may
    // run it over a block of bars (one block call when it exports one, else bar by bar).
    m_selfContained = true;
    return true;
}

double CFunctionDefinition::Evaluate(const CNumericVector& inputs)
{
    return Evaluate(inputs.Data(), inputs.Size());
}

double CFunctionDefinition::Evaluate(const double* inputs, int count)
{
    if (m_externalFlag)
        return m_library ? m_library->Perform(inputs, count) : kMissingValue;
    // The buffer is empty until ComputeLags has succeeded, and also for a definition without
    // steps.
    if (m_buffer.IsEmpty())
        return kMissingValue;
    // Values beyond the pushed columns are cut off, as those columns belong to the steps; null
    // inputs push none.
    m_buffer.PushRow(inputs, inputs ? std::min(count, GetPushedCount()) : 0);
    for (auto& step : m_steps) {
        if (step->m_plainPrimitive)
            m_buffer.At(step->m_column, step->m_lead) = step->m_plainPrimitive(*step);
        else if (step->m_plainNested)
            m_buffer.At(step->m_column, step->m_lead) = step->computeNested();
        else
            evaluateStep(*step);
    }
    // The result belongs to the bar m_lead rows back, not to the one just pushed: with a lead of
    // 3, the value for a bar comes three calls later.
    return outputAt(m_lead);
}

// Gives the same values as one Evaluate per bar, with the inputs of bar i starting at inputs + i *
// stride. When blocks are not possible it does exactly that; otherwise it cuts the bars into runs
// of at most kBlockBars, the last of which may be shorter.
void CFunctionDefinition::EvaluateBlock(const double* inputs, int stride, int count, int bars, double* out)
{
    if (!m_blocks || m_buffer.IsEmpty() || !reserveBlocks()) {
        // The offset is computed in 64 bits, since bar times stride may exceed an int.
        for (int i = 0; i < bars; ++i)
            out[i] = Evaluate(inputs ? inputs + static_cast<long long>(i) * stride : nullptr, count);
        return;
    }
    const int pushed = inputs ? std::min(count, GetPushedCount()) : 0;
    for (int done = 0; done < bars; done += kBlockBars) {
        const int n = std::min(kBlockBars, bars - done);
        m_buffer.PushBlock(inputs ? inputs + static_cast<long long>(done) * stride : nullptr, stride, pushed,
                           GetPushedCount(), n);
        walkBlock(n, out + done);
    }
}

bool CFunctionDefinition::EvaluateColumns(const double* const* runs, const double* values, int count, int bars,
                                          double* out)
{
    if (m_externalFlag)
        return m_library && bars >= 1 && m_library->PerformBlock(runs, values, count, bars, out);
    // All tests come before the push, so on false the history is unchanged and the caller can
    // still evaluate the same bars one by one. Unlike EvaluateBlock, this does not split a longer
    // run.
    if (!m_blocks || m_buffer.IsEmpty() || bars < 1 || bars > kBlockBars || !reserveBlocks())
        return false;
    m_buffer.PushBlockColumns(runs, values, std::min(count, GetPushedCount()), GetPushedCount(), bars);
    walkBlock(bars, out);
    return true;
}

void CFunctionDefinition::walkBlock(int bars, double* out)
{
    // The last step at the definition's lead writes the block's values: its block form may write
    // them straight into out, and the buffer then takes only the rows it still shows after the
    // block. Each was final by its bar: the last step writes a cell once.
    CFunctionStep& last = *m_steps.back();
    const bool direct =
        last.m_lead == m_lead && m_buffer.HasLag(m_lead) && (last.m_blockPrimitive || last.m_blockNested);
    for (auto& step : m_steps) {
        if (&*step != &last)
            evaluateStepBlock(*step, bars);
    }
    // The target is set for this one call and taken away again, so a later evaluation cannot write
    // through an old pointer.
    last.m_blockTarget = direct ? out : nullptr;
    // True only when a block form really ran. If it declined, the bar-by-bar loop put the values
    // in the buffer and they are copied from there.
    const bool wroteOut = evaluateStepBlock(last, bars) && direct;
    last.m_blockTarget = nullptr;
    m_buffer.Seek(0);
    if (wroteOut) {
        // With 10 rows, lead 2 and 50 bars, 8 rows at or beyond the lead remain visible, so kept
        // is 42 and only the last 8 values go back into the buffer.
        const int kept = std::max(0, bars - (m_buffer.Rows() - m_lead));
        std::copy(out + kept, out + bars, m_buffer.Run(last.m_column, m_lead) + kept);
    } else if (m_buffer.HasLag(m_lead)) {
        std::copy_n(m_buffer.Run(m_buffer.Columns() - 1, m_lead), bars, out);
    } else {
        std::fill_n(out, bars, kMissingValue);
    }
    // Leaves the cursor on the block's last bar, where pushing the bars one by one would have left
    // it.
    m_buffer.Seek(bars - 1);
}

bool CFunctionDefinition::evaluateStepBlock(CFunctionStep& step, int bars)
{
    // A step writes its cell at its lead every bar (when its lead lies in the buffer); the
    // block's newer rows keep the missing value the push gave them.
    m_buffer.Seek(bars - 1);
    // With lead 2 and 100 bars, the two newest rows get no value in this block. When the lead lies
    // outside the buffer, none of the block's rows do.
    const int unwritten = m_buffer.HasLag(step.m_lead) ? std::min(step.m_lead, bars) : bars;
    for (int lag = 0; lag < unwritten; ++lag)
        m_buffer.At(step.m_column, lag) = kMissingValue;
    // The block forms start from the block's first bar, so the cursor must be back there before
    // they are called.
    m_buffer.Seek(0);
    if (step.m_blockPrimitive && step.m_blockPrimitive(step, bars))
        return true;
    if (step.m_blockNested) {
        step.computeNestedBlock(bars);
        return true;
    }
    // The same choice of paths as in Evaluate, with the cursor moved to each bar in turn. The
    // false result tells walkBlock that out has not been filled.
    for (int i = 0; i < bars; ++i) {
        m_buffer.Seek(i);
        if (step.m_plainPrimitive)
            m_buffer.At(step.m_column, step.m_lead) = step.m_plainPrimitive(step);
        else if (step.m_plainNested)
            m_buffer.At(step.m_column, step.m_lead) = step.computeNested();
        else
            evaluateStep(step);
    }
    return false;
}

// The general path for one step at the current bar. It covers what the plain bindings leave out,
// and it assumes that the earlier steps have already run for this bar.
void CFunctionDefinition::evaluateStep(CFunctionStep& step)
{
    const int column = step.m_column;
    const int lead = step.m_lead;
    const int rows = m_buffer.Rows();

    // The referenced step comes earlier in the order, so its value for this bar is already there.
    if (step.m_referenceOrder != 0) {
        m_buffer.SetCell(column, lead, m_buffer.Cell(step.m_referenceColumn, lead));
        return;
    }
    if (!step.m_nested) {
        if (step.m_performId == static_cast<int>(engine::Primitive::BarsBackCounter)) {
            // Every cell's distance changes with each bar, so the whole column is rewritten: with
            // 5 rows and lead 1, rows 1 to 4 get 0 to 3.
            for (int i = 0; i < rows - lead; ++i)
                m_buffer.SetCell(column, lead + i, i);
            return;
        }
        if (step.m_performId == static_cast<int>(engine::Primitive::BufferPositionCounter)) {
            // Counts the other way: with 5 rows and lead 1, rows 1 to 4 get 5, 4, 3 and 2.
            for (int i = 0; i < rows - lead; ++i)
                m_buffer.SetCell(column, lead + i, rows - i);
            return;
        }
    }
    // Costs one computation per buffer row at every bar. It returns before the value change and
    // the propagation below, so neither applies to such a step.
    if (step.m_flags & engine::kStepBufferRecalc) {
        // Each row in turn from the oldest to the newest; the cursor comes back to where it was.
        for (int i = 0; i < rows; ++i) {
            m_buffer.Advance();
            m_buffer.SetCell(column, lead, step.Compute());
        }
        return;
    }
    double value = step.Compute();
    // Only exactly 0.5 and -0.5 are replaced; 0.4, for example, passes unchanged. The plain and
    // block paths lack this change, so the binding keeps this kind of definition off them.
    if (m_kind == engine::kDefinitionEntryExitSystem) {
        if (value == 0.5)
            value = 0.3;
        else if (value == -0.5)
            value = -0.3;
    }
    if (step.m_flags & engine::kStepBufferProp) {
        // The newest value replaces the whole history from the lead to the oldest row, so a later
        // step looking back sees it at every bar.
        for (int lag = lead; lag < rows; ++lag)
            m_buffer.SetCell(column, lag, value);
    } else {
        m_buffer.SetCell(column, lead, value);
    }
}

double CFunctionDefinition::outputAt(int lag) const
{
    return m_buffer.Cell(m_buffer.Columns() - 1, lag);
}

// Climbs out of rules and rule sets to the first caller of another kind, or to the root, and reads
// that definition's output column. The column is filled by that definition's last step, so the row
// at its lead does not hold this bar's output yet while the inner steps run.
double CFunctionDefinition::GetPreviousRuleOutput(int lag) const
{
    const CFunctionDefinition* d = this;
    while ((d->m_kind == engine::kDefinitionRuleSet || d->m_kind == engine::kDefinitionRule) && d->m_callingStep)
        d = d->m_callingStep->GetOwner();
    return d->outputAt(lag);
}

// Climbs to the nearest entry/exit system, this definition included; if there is none, the root's
// output is read.
double CFunctionDefinition::GetPreviousSystemOutput(int lag) const
{
    const CFunctionDefinition* d = this;
    while (d->m_kind != engine::kDefinitionEntryExitSystem && d->m_callingStep)
        d = d->m_callingStep->GetOwner();
    return d->outputAt(lag);
}

bool CFunctionDefinition::UsesOwnPreviousValues(bool onlyRuleLevels) const
{
    // A library answers for its own memory as a whole; onlyRuleLevels makes no difference to it.
    if (m_externalFlag)
        return m_library && m_library->UsesOwnPreviousValues();
    return std::any_of(m_steps.begin(), m_steps.end(),
                       [&](const auto& step) { return step->UsesOwnPreviousValues(onlyRuleLevels); });
}

bool CFunctionDefinition::UsesExchangeTime() const
{
    for (const auto& step : m_steps) {
        // The step it refers to was already looked at, and gives the same answer.
        if (step->m_referenceOrder != 0)
            continue;
        if (step->m_nested ? step->m_nested->UsesExchangeTime()
                           : step->m_performId == static_cast<int>(engine::Primitive::BarTimeUtc))
            return true;
    }
    return false;
}

// Reaches the steps that exist now, at all levels, so it must be called again after another Load.
void CFunctionDefinition::AttachExchangeInfo(const CExchangeInfo* exchangeInfo)
{
    for (auto& step : m_steps) {
        step->m_exchangeInfo = exchangeInfo;
        if (step->m_nested)
            step->m_nested->AttachExchangeInfo(exchangeInfo);
    }
}

void CFunctionDefinition::ReseedRandom()
{
    for (auto& step : m_steps) {
        // References draw no number of their own and are skipped. The other random steps, nested
        // ones included, all reseed the root's generator.
        if (step->m_nested)
            step->m_nested->ReseedRandom();
        else if (step->m_referenceOrder == 0 && step->m_performId == static_cast<int>(engine::Primitive::RandomUnit))
            Random().Reseed();
    }
}

// Called on a nested definition, this still seeds the root's generator and so changes the numbers
// of the whole tree.
void CFunctionDefinition::SetRandomSeed(std::uint32_t seed)
{
    Random().Seed(seed);
}

void CFunctionDefinition::ClearState()
{
    if (m_externalFlag) {
        if (m_library)
            m_library->ClearMemory();
        return;
    }
    m_buffer.Clear();
    for (auto& step : m_steps)
        if (step->m_nested)
            step->m_nested->ClearState();
}

bool CFunctionDefinition::SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                    bool overwrite)
{
    if (m_externalFlag)
        return !m_library || m_library->SaveState(store, fieldId, index, overwrite);
    // Values are stored without labels: rows from lag 0 to the oldest, all columns of a row
    // together, then the nested definitions in step order. RestoreState must read in this same
    // order. With 3 rows and 4 columns, the first nested definition starts 12 places further on.
    for (int lag = 0; lag < m_buffer.Rows(); ++lag) {
        for (int column = 0; column < m_buffer.Columns(); ++column) {
            // A failed write stops the save at once; what was written before stays in the store,
            // and index points at the value that failed.
            if (!store.WriteValue(fieldId, index, m_buffer.Cell(column, lag), overwrite))
                return false;
            ++index;
        }
    }
    for (auto& step : m_steps)
        if (step->m_nested && !step->m_nested->SaveState(store, fieldId, index, overwrite))
            return false;
    return true;
}

// Needs a buffer of the same rows and columns as when the state was saved, so ComputeLags must
// have run with the same set-up. Otherwise the values would land in the wrong cells.
bool CFunctionDefinition::RestoreState(engine::FunctionStateStore& store)
{
    if (m_externalFlag)
        return !m_library || m_library->RestoreState(store);
    m_buffer.Invalidate();
    for (int lag = 0; lag < m_buffer.Rows(); ++lag) {
        for (int column = 0; column < m_buffer.Columns(); ++column) {
            bool ok = true;
            const double value = store.ReadValue(ok);
            // When the store runs out, the cells already read stay in place and the nested
            // definitions are not touched; a caller that gets false holds a partly restored state.
            if (!ok) {
                m_buffer.SetCell(column, lag, kMissingValue);
                return false;
            }
            m_buffer.SetCell(column, lag, value);
        }
    }
    for (auto& step : m_steps)
        if (step->m_nested && !step->m_nested->RestoreState(store))
            return false;
    return true;
}
