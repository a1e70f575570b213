#pragma once

#include "engine/formula/PrimitiveFunctionTable.h"
#include "engine/formula/ValueRing.h"
#include "foundation/numeric/NumericVector.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

class CExchangeInfo;
class CFunctionDefinition;

namespace engine {
class RandomGenerator;
class SlidingWindow;
} // namespace engine

// One step of a compiled definition: a call of a built-in primitive or of another definition on
// inputs that are the definition's inputs, earlier steps' values or constants, or a repeat of an
// identical earlier step. Its value for a bar goes into its own column of the owner's value
// buffer, written "lead" bars back so that steps that look ahead line up with the bar they
// describe. The primitives read the step's inputs through the accessors below.
class CFunctionStep {
public:
    static constexpr int kMaxInputs = 256;

    CFunctionStep(CFunctionDefinition* owner, short order);
    ~CFunctionStep();
    CFunctionStep(const CFunctionStep&) = delete;
    CFunctionStep& operator=(const CFunctionStep&) = delete;

    // Lag, lead and depth of the step for the set-up values (constants of the definition's
    // inputs, missing for series inputs); false when they cannot be worked out.
    // Not only a computation: a step of the random primitive reseeds the evaluation's generator.
    bool ComputeExtent(const CNumericVector& setup);
    // The step's value for the current bar (the buffer positioned at that bar).
    double Compute();
    bool UsesOwnPreviousValues(bool onlyRuleLevels) const;
    // Clears and releases the nested definition and its input vector.
    void Clear();

    // ---- reading inputs (positions are 1-based) ----
    // Input at the step's own lag: the constant, or the input or step column lead bars back.
    double Input(int position) const { return InputAt(position, m_lead); }
    double InputAt(int position, int lag) const
    {
        assert(position >= 1 && position <= kMaxInputs);
        const int column = m_inputColumns[position - 1];
        if (column < 0)
            return m_constants[position - 1];
        return m_buffer ? m_buffer->Cell(column, lag) : foundation::kMissingValue;
    }
    bool IsConstantInput(int position) const { return m_inputSources[position - 1] == 0; }
    // The buffer column an input reads (-1 for a constant); valid once the extents are computed.
    int InputColumn(int position) const { return m_inputColumns[position - 1]; }
    const engine::ValueRing* Buffer() const { return m_buffer; }
    // The bar's date: the last pushed input value of the current row.
    double GetBarDate() const;

    // ---- reading inputs over a block of bars (see CFunctionDefinition::EvaluateBlock) ----
    // Input position at lag from each bar of the block, the cursor on its first bar: the cell of
    // the first bar, the next bars' cells following one after the other; or null when every bar
    // reads the same value, which goes into value (the constant, or missing outside the buffer).
    const double* BlockInput(int position, int lag, double& value) const
    {
        assert(position >= 1 && position <= kMaxInputs);
        const int column = m_inputColumns[position - 1];
        if (column < 0) {
            value = m_constants[position - 1];
            return nullptr;
        }
        if (!m_buffer || !m_buffer->HasColumn(column) || !m_buffer->HasLag(lag)) {
            value = foundation::kMissingValue;
            return nullptr;
        }
        if (lag == 0 && m_buffer->IsSameThroughBlock(column)) {
            value = m_buffer->At(column, 0); // a constant handed to a nested definition
            return nullptr;
        }
        return m_buffer->Run(column, lag);
    }
    // Where the step's values for the bars of the block go, the first bar's first: its own cells
    // at its lead, or the caller's values when the owner hands them over (the last step).
    double* BlockOutput() const { return m_blockTarget ? m_blockTarget : m_buffer->Run(m_column, m_lead); }
    // Whole-number scratch for the block forms of the primitives, kept between blocks.
    std::vector<std::int64_t>& BlockScratch() { return m_blockScratch; }
    // The totals this exact block sum shares with other sums of its column; null when none.
    engine::BlockSumTotals* SharedBlockSums() const { return m_sharedSums.get(); }

    // ---- members ----
    CFunctionDefinition* GetOwner() const { return m_owner; }
    short GetOrder() const { return m_order; }
    std::int32_t GetPerformId() const { return m_performId; }
    CFunctionDefinition* GetNestedDefinition() const { return m_nested.get(); }
    int GetDepth() const { return m_depth; }
    int GetOwnOutputDepth() const { return m_ownOutputDepth; }
    int GetLag() const { return m_lag; }
    int GetLead() const { return m_lead; }
    std::int32_t GetFlags() const { return m_flags; }
    int GetReferenceOrder() const { return m_referenceOrder; }
    bool IsFailed() const { return m_failed; }
    int GetInputCount() const { return m_inputCount; }
    int GetInputSource(int position) const { return m_inputSources[position - 1]; }
    double GetConstant(int position) const { return m_constants[position - 1]; }
    const CExchangeInfo* GetExchangeInfo() const { return m_exchangeInfo; }
    // The column the step writes.
    int GetColumn() const { return m_column; }

    // The random generator of the evaluation the step belongs to.
    engine::RandomGenerator& Random() const;
    // Scratch values for primitives that sort a window; kept between bars so evaluation does not
    // allocate once it has grown.
    std::vector<double>& Scratch() { return m_scratch; }
    // The window a sum, extreme or truth-count step slides bar by bar over its first input; null
    // when the step scans (a constant input, a column that is rewritten, a recomputed step).
    engine::SlidingWindow* Window() const { return m_window.get(); }

private:
    friend class CFunctionDefinition;

    // Where the step reads and writes, once the owner's buffer exists: k is the number of input
    // values pushed per bar.
    void BindBuffer(engine::ValueRing* buffer, int k);
    int ReadParameter(const CNumericVector& setup, int position, bool& ok) const;

    CFunctionDefinition* m_owner;
    short m_order;
    std::int32_t m_performId = 0;
    std::unique_ptr<CFunctionDefinition> m_nested;
    CNumericVector m_nestedInputs;
    int m_depth = 0;
    int m_ownOutputDepth = 0;
    engine::ValueRing* m_buffer = nullptr;
    std::int32_t m_flags = 0;
    int m_lag = 0;
    int m_lead = 0;
    int m_referenceOrder = 0;
    bool m_referenceUsesOwnPrevious = false;
    bool m_failed = false;
    int m_inputCount = 0;
    std::array<int, kMaxInputs> m_inputSources;
    std::array<double, kMaxInputs> m_constants;
    const CExchangeInfo* m_exchangeInfo = nullptr;

    // Resolved by BindBuffer.
    std::array<int, kMaxInputs> m_inputColumns;
    int m_column = -1;
    int m_referenceColumn = -1;
    int m_dateColumn = -1;
    std::vector<double> m_scratch;
    std::unique_ptr<engine::SlidingWindow> m_window;
    // Set by the owner once the buffer exists: a primitive computed once per bar and written at
    // its lead, which the owner calls directly.
    PrimitiveFunction m_plainPrimitive = nullptr;
    // The same for a call of another definition.
    bool m_plainNested = false;
    // The primitive's block form, for a plain step whose block form may run (it does not read its
    // own column); null: computed bar by bar within a block.
    PrimitiveBlockFunction m_blockPrimitive = nullptr;
    // A plain call of another definition that may hand it whole blocks.
    bool m_blockNested = false;
    double* m_blockTarget = nullptr;
    std::vector<std::int64_t> m_blockScratch;
    std::shared_ptr<engine::BlockSumTotals> m_sharedSums;
    // The nested definition's inputs over a block: runs of the buffer or one value each, and
    // rows for a nested definition that is evaluated bar by bar.
    std::vector<const double*> m_blockRuns;
    std::vector<double> m_blockConstants;
    std::vector<double> m_blockRows;
    double computeNested();
    // The step over bars bars of a block, the cursor on the first: the nested definition gets
    // them all at once.
    void computeNestedBlock(int bars);
    // Room for blocks of up to bars bars.
    void reserveBlock(int bars);
};
