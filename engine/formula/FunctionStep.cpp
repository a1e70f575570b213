/*
 * Works out what one step of a formula definition needs from the bars around it and then computes
 * its values from the owner's value buffer. ComputeExtent comes first and derives lag, lead and
 * depth from the set-up values; it reads the extents of the steps this one refers to, so those
 * must be worked out before it. BindBuffer then turns input sources into buffer columns. After
 * that Compute yields the value of one bar, through a primitive or a nested definition, and
 * computeNestedBlock fills a block of bars with the same lag arithmetic as computeNested.
 */
#include "engine/formula/FunctionStep.h"

#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/FunctionDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "engine/formula/SlidingWindow.h"

#include <algorithm>
#include <cassert>
#include <cmath>

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

bool IsRuleLevel(short kind)
{
    return kind == engine::kDefinitionRuleSet || kind == engine::kDefinitionRule;
}

} // namespace

CFunctionStep::CFunctionStep(CFunctionDefinition* owner, short order) : m_owner(owner), m_order(order)
{
    // By default input 1 reads the first pushed value, input 2 the second and so on. Sources count
    // from 1 and columns from 0.
    for (int i = 0; i < kMaxInputs; ++i) {
        m_inputSources[i] = i + 1;
        m_inputColumns[i] = i;
    }
    m_constants.fill(0.0);
}

CFunctionStep::~CFunctionStep()
{
    Clear();
}

void CFunctionStep::Clear()
{
    // The reset leaves a null pointer, so a second call, such as the destructor's after an
    // explicit Clear, skips this branch.
    if (m_nested) {
        m_nested->Clear();
        m_nested.reset();
    }
    m_nestedInputs.Free();
}

engine::RandomGenerator& CFunctionStep::Random() const
{
    return m_owner->Random();
}

double CFunctionStep::GetBarDate() const
{
    // Lag 0 is the current bar's row. Before BindBuffer there is no row to read and the date is
    // missing.
    return m_buffer ? m_buffer->Cell(m_dateColumn, 0) : kMissingValue;
}

void CFunctionStep::BindBuffer(engine::ValueRing* buffer, int k)
{
    m_buffer = buffer;
    for (int i = 0; i < kMaxInputs; ++i) {
        const int s = m_inputSources[i];
        // A positive source s is pushed value s, a negative one is the output of step -s, whose
        // column follows the k pushed values, and zero is a constant, marked by -1. With k = 3,
        // source 2 reads column 1 and source -2 reads column 3 + 2 - 1 = 4.
        m_inputColumns[i] = s > 0 ? s - 1 : s < 0 ? k - s - 1 : -1;
    }
    m_column = k + m_order - 1;
    m_referenceColumn = m_referenceOrder > 0 ? k + m_referenceOrder - 1 : -1;
    m_dateColumn = k - 1;
}

// The window or lead parameter at an input position, from the set-up values: only a constant or
// a constant input of the definition can size the buffer.
int CFunctionStep::ReadParameter(const CNumericVector& setup, int position, bool& ok) const
{
    const int s = m_inputSources[position - 1];
    double value;
    if (s == 0)
        value = m_constants[position - 1];
    else if (s > 0 && s <= setup.Size())
        value = setup[s - 1];
    else {
        // The output of another step is not known at set-up time, so a negative source ends here
        // as well as one beyond the set-up vector.
        ok = false;
        return 0;
    }
    if (IsMissing(value))
        value = 0.0;
    // Fractions are cut towards zero, so 2.9 counts as 2 and -2.9 as -2. The range check has to
    // precede the cast, because converting a double that does not fit into an int is undefined.
    value = std::trunc(value);
    ok = std::fabs(value) <= engine::kMaxExtentParameter; // false for NaN too
    return ok ? static_cast<int>(value) : 0;
}

bool CFunctionStep::ComputeExtent(const CNumericVector& setup)
{
    // The sums at the end add to these fields, so a repeated call must start from zero.
    m_lag = m_lead = m_depth = m_ownOutputDepth = 0;
    if (m_failed)
        return false;

    if (m_referenceOrder != 0) {
        const CFunctionStep* referenced = m_owner->GetStep(m_referenceOrder);
        if (!referenced)
            return false;
        m_lag = referenced->m_lag;
        m_lead = referenced->m_lead;
        m_referenceUsesOwnPrevious = referenced->UsesOwnPreviousValues(false);
    } else if (m_nested) {
        for (int i = 0; i < m_inputCount; ++i) {
            const int s = m_inputSources[i];
            // A value computed by another step is not known yet and goes in as 0.0.
            m_nestedInputs[i] = s > 0 && s <= setup.Size() ? setup[s - 1] : s == 0 ? m_constants[i] : 0.0;
        }
        m_nested->SetCallingStep(this);
        if (!m_nested->ComputeLags(m_nestedInputs))
            return false;
        m_lag = m_nested->GetLag();
        m_lead = m_nested->GetLead();
        m_ownOutputDepth = m_nested->GetOwnOutputDepth();
        if (IsRuleLevel(m_nested->GetKind()))
            m_depth = m_ownOutputDepth;
    } else {
        if (m_performId == static_cast<int>(engine::Primitive::RandomUnit))
            Random().Reseed();
        const engine::PrimitiveExtentRule rule = engine::GetPrimitiveExtentRule(m_performId);
        if (rule.position > 0) {
            bool ok = true;
            const int value = ReadParameter(setup, rule.position, ok);
            if (!ok)
                return false;
            switch (rule.effect) {
            case engine::PrimitiveExtentRule::kLag:
                m_lag = value;
                break;
            // A window of n bars includes the current one, so a parameter of 10 reaches back 9
            // bars.
            case engine::PrimitiveExtentRule::kLagLessOne:
                m_lag = value - 1;
                break;
            case engine::PrimitiveExtentRule::kLead:
                m_lead = value;
                break;
            case engine::PrimitiveExtentRule::kNone:
                break;
            }
            m_depth = m_lag;
            if (rule.ownOutput)
                m_ownOutputDepth = m_lag;
        }
    }

    // A step lines up with the latest of the steps it reads.
    int inputLag = 0;
    int inputLead = 0;
    // Only inputs that are steps count, and the largest wins. A step with a lag of its own of 9
    // that reads steps with lags 4 and 19 ends with lag 28. Depth takes up the total lead but not
    // inputLag: 9 with a total lead of 2 gives 11.
    for (int i = 0; i < m_inputCount; ++i) {
        if (m_inputSources[i] >= 0)
            continue;
        if (const CFunctionStep* input = m_owner->GetStep(-m_inputSources[i])) {
            inputLag = std::max(inputLag, input->m_lag);
            inputLead = std::max(inputLead, input->m_lead);
        }
    }
    m_lag += inputLag;
    m_lead += inputLead;
    m_depth += m_lead;
    return true;
}

double CFunctionStep::Compute()
{
    if (!m_nested) {
        // The unsigned cast turns a negative ID into a very large one, so a single comparison
        // rejects both ends of the range.
        const unsigned id = static_cast<unsigned>(m_performId);
        return id < static_cast<unsigned>(kPrimitiveFunctionCount) ? PrimitiveFunctionTable[id](*this) : kMissingValue;
    }
    return computeNested();
}

double CFunctionStep::computeNested()
{
    // The nested definition delays its value by its own lead, so its inputs are those of the bar
    // that lies that much later than the one this step writes.
    const int lag = m_lead - m_nested->GetLead();
    // Load sized the vector for the nested definition's inputs and its date; a step whose
    // nested definition failed to load never reaches here (its owner has no buffer).
    assert(m_inputCount <= m_nested->GetInputCount() && m_nested->GetInputCount() < m_nestedInputs.Size());
    double* values = m_nestedInputs.Data();
    for (int i = 0; i < m_inputCount; ++i)
        values[i] = InputAt(i + 1, lag);
    // The date sits directly after the nested definition's declared inputs, even when this step
    // supplies fewer.
    if (m_nested->UsesDateInput())
        values[m_nested->GetInputCount()] = m_buffer ? m_buffer->Cell(m_dateColumn, lag) : kMissingValue;
    return m_nested->Evaluate(values, m_nestedInputs.Size());
}

void CFunctionStep::reserveBlock(int bars)
{
    // The row buffer holds one full input row per bar: 64 bars of width 4 need 256 values.
    if (m_blockNested) {
        const int width = m_nested->GetPushedCount();
        m_blockRuns.resize(static_cast<std::size_t>(width));
        m_blockConstants.resize(static_cast<std::size_t>(width));
        m_blockRows.resize(static_cast<std::size_t>(bars) * width);
    }
}

void CFunctionStep::computeNestedBlock(int bars)
{
    // Input i at bar j is what computeNested would hand the nested definition at bar j.
    const int lag = m_lead - m_nested->GetLead();
    const int width = m_nested->GetPushedCount();
    const int inputCount = m_nested->GetInputCount();
    for (int position = 0; position < width; ++position) {
        double value = position < m_nestedInputs.Size() ? m_nestedInputs[position] : kMissingValue;
        const double* cells = nullptr;
        if (position < m_inputCount)
            cells = BlockInput(position + 1, lag, value);
        else if (position == inputCount && m_buffer->HasColumn(m_dateColumn) && m_buffer->HasLag(lag))
            cells = m_buffer->Run(m_dateColumn, lag);
        else if (position == inputCount)
            value = kMissingValue;
        // A null run means that the single value beside it holds for the whole block.
        m_blockRuns[position] = cells;
        m_blockConstants[position] = value;
    }
    double* out = BlockOutput();
    if (m_nested->EvaluateColumns(m_blockRuns.data(), m_blockConstants.data(), width, bars, out))
        return;
    // When the nested definition does not take columns, they are rearranged into rows. Position p
    // of bar i lands at i * width + p, so with width 4, position 1 of bar 2 is element 9.
    double* rows = m_blockRows.data();
    for (int position = 0; position < width; ++position) {
        const double* cells = m_blockRuns[position];
        double* cell = rows + position;
        for (int i = 0; i < bars; ++i, cell += width)
            *cell = cells ? cells[i] : m_blockConstants[position];
    }
    m_nested->EvaluateBlock(rows, width, width, bars, out);
}

bool CFunctionStep::UsesOwnPreviousValues(bool onlyRuleLevels) const
{
    // This answer was stored by ComputeExtent and is false until that has run.
    if (m_referenceOrder != 0)
        return m_referenceUsesOwnPrevious;
    if (m_nested) {
        if (onlyRuleLevels && !IsRuleLevel(m_nested->GetKind()))
            return false;
        return m_nested->UsesOwnPreviousValues(onlyRuleLevels);
    }
    return engine::ReadsOwnPreviousOutput(m_performId);
}
