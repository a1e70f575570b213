#pragma once

#include "engine/formula/FunctionStep.h"
#include "engine/formula/RandomGenerator.h"
#include "engine/formula/ValueRing.h"
#include "foundation/numeric/NumericVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CExchangeInfo;
class CKDBDatabase;

namespace engine {
class ExternalFunctionLibrary;
class FunctionDefinitionSource;
class FunctionStateStore;
} // namespace engine

// The steps of a definition, owned, in step order.
using CFunctionStepPtrList = std::vector<std::unique_ptr<CFunctionStep>>;

// The compiled, executable form of one function definition: a built-in primitive wrapped in one
// step, a composite formula of steps that call primitives or other definitions, or a definition
// computed by an external-function library. It works out how many bars of history (lag, depth)
// and of look-ahead (lead) the formula needs, keeps the recent input and step values in a ring
// buffer, and evaluates the formula one bar at a time. Its value for a bar is the last step's
// value "lead" bars back; the caller shifts it into place.
//
// Lifecycle: Load, LoadInputGeneKinds when optimised, ComputeLags with the set-up values,
// AttachExchangeInfo when it UsesExchangeTime, ReseedRandom, RestoreState or ClearState, then one
// Evaluate per bar in date order and SaveState after the run. Everything runs on the thread that
// owns the object; evaluation allocates nothing.
class CFunctionDefinition {
public:
    CFunctionDefinition();
    ~CFunctionDefinition();
    CFunctionDefinition(const CFunctionDefinition&) = delete;
    CFunctionDefinition& operator=(const CFunctionDefinition&) = delete;

    // Builds the definition from its rows; false (and IsFailed) when it cannot be compiled. A
    // failed definition must not be evaluated.
    bool Load(engine::FunctionDefinitionSource& source, std::int32_t definitionId);
    // The same from the function database (open on the calling thread).
    bool Load(CKDBDatabase* functionDatabase, std::int32_t definitionId);
    // Releases the steps (and the definitions they call), the buffer, the gene kinds and an
    // external library.
    void Clear();

    // Integer or real genes per input for the optimiser: 1 series (or unlisted), 2 integer, 3 real.
    bool LoadInputGeneKinds(engine::FunctionDefinitionSource* source);
    bool LoadInputGeneKinds(CKDBDatabase* functionDatabase);
    short GetInputGeneKind(int index) const;

    // Lag, lead and depth for the set-up values (date flag + input count values: each constant
    // input's value, the missing value for series inputs), and a new, empty buffer.
    bool ComputeLags(const CNumericVector& setup);
    // The definition's value for the current bar from the inputs in order, followed by the bar's
    // date when the definition reads it.
    double Evaluate(const CNumericVector& inputs);
    double Evaluate(const double* inputs, int count);
    // The values of bars consecutive bars: row i of inputs (inputs + i * stride, count values
    // read as Evaluate reads them) holds bar i's inputs, and out[i] receives what Evaluate would
    // give for it. The values, the buffer and every later value are the same bits as bars calls of
    // Evaluate. When EvaluatesBlocks, each step runs over many bars at a time (a step that has no
    // block form bar by bar within the block); otherwise the bars are evaluated one by one.
    void EvaluateBlock(const double* inputs, int stride, int count, int bars, double* out);
    // The same for up to kBlockBars bars given input by input (the date last when the definition
    // reads it): input i is runs[i][0] to runs[i][bars - 1], or values[i] for every bar when
    // runs[i] is null; count inputs are given, the rest are missing. Only when EvaluatesBlocks,
    // or for an external library that exports a block form: false (and nothing evaluated)
    // otherwise.
    bool EvaluateColumns(const double* const* runs, const double* values, int count, int bars, double* out);
    // True when the steps can run one after the other over a block of bars: every step reads
    // only the definition's inputs and earlier steps' final values (nothing a later step or a
    // later bar of the block still writes), none rewrites its history, reads the formula's own
    // output or draws random numbers. Known once the extents are computed.
    bool EvaluatesBlocks() const { return m_blocks; }
    // True when evaluating touches nothing outside the definition: no enclosing formula's output,
    // no random generator shared along the nesting.
    bool IsSelfContained() const { return m_selfContained; }
    // Bars per block of EvaluateBlock: enough to spread the fixed cost of a step, few enough to
    // keep a block's cells in the cache.
    static constexpr int kBlockBars = 1024;

    bool UsesOwnPreviousValues(bool onlyRuleLevels) const;
    bool UsesExchangeTime() const;
    // Hands the exchange calendar (not owned) to every step, recursively.
    void AttachExchangeInfo(const CExchangeInfo* exchangeInfo);
    void ReseedRandom();
    // Seeds the evaluation's random generator; for reproducible runs.
    void SetRandomSeed(std::uint32_t seed);
    void ClearState();
    // Writes the buffer (lag 0 to the oldest row, each row's columns in order) and then the
    // nested definitions' buffers as consecutive values numbered from index.
    bool SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite);
    bool RestoreState(engine::FunctionStateStore& store);

    // The output of the enclosing formula a bars back: the walk goes up through rule sets and
    // rules (rule variant) or up to the enclosing entry/exit system (system variant).
    double GetPreviousRuleOutput(int lag) const;
    double GetPreviousSystemOutput(int lag) const;

    // ---- names the calculation function uses for the same operations ----
    bool Prepare(const CNumericVector& constants) { return ComputeLags(constants); }
    bool LoadInputTypes(CKDBDatabase* functionDatabase) { return LoadInputGeneKinds(functionDatabase); }
    short GetInputType(int index) const { return GetInputGeneKind(index); }
    void ClearMemory() { ClearState(); }
    bool NeedsExchangeInfo() const { return UsesExchangeTime(); }
    void SetExchangeInfo(const CExchangeInfo* exchangeInfo) { AttachExchangeInfo(exchangeInfo); }

    // ---- members ----
    short GetLag() const { return m_lag; }
    short GetLead() const { return m_lead; }
    short GetDepth() const { return m_depth; }
    short GetOwnOutputDepth() const { return m_ownOutputDepth; }
    short GetInputCount() const { return m_inputCount; }
    short GetStepCount() const { return m_stepCount; }
    // Non-zero when the last input value of a bar is its date.
    std::int32_t GetDateFlag() const { return m_dateFlag; }
    bool UsesDateInput() const { return m_dateFlag != 0; }
    short GetKind() const { return m_kind; }
    bool IsFailed() const { return m_failed; }
    std::int32_t GetDefinitionId() const { return m_definitionId; }
    bool IsExternal() const { return m_externalFlag != 0; }
    const CFunctionStepPtrList& GetSteps() const { return m_steps; }
    CFunctionStep* GetStep(int order) const;
    const engine::ValueRing& GetValueBuffer() const { return m_buffer; }
    CFunctionStep* GetCallingStep() const { return m_callingStep; }
    void SetCallingStep(CFunctionStep* step) { m_callingStep = step; }
    // The outermost definition of a nesting; its random generator serves every step below it.
    const CFunctionDefinition* GetRoot() const;
    engine::RandomGenerator& Random() const;
    // Values pushed per bar: the inputs and, with the date flag, the date.
    int GetPushedCount() const { return m_inputCount + (m_dateFlag ? 1 : 0); }

private:
    bool load(engine::FunctionDefinitionSource& source, std::int32_t definitionId, std::vector<std::int32_t>& loading);
    bool loadExternal(engine::FunctionDefinitionSource& source);
    bool computeExternalLags(const CNumericVector& setup);
    void bindSteps();
    void bindBlocks();
    void shareBlockSums();
    bool reserveBlocks();
    void evaluateStep(CFunctionStep& step);
    // True when the step's block form wrote its values (through CFunctionStep::BlockOutput).
    bool evaluateStepBlock(CFunctionStep& step, int bars);
    // The steps over the bars of the block just pushed, and the values of those bars.
    void walkBlock(int bars, double* out);
    double outputAt(int lag) const;

    short m_lag = 0;
    short m_lead = 0;
    short m_depth = 0;
    short m_ownOutputDepth = 0;
    short m_inputCount = 0;
    short m_stepCount = 0;
    std::int32_t m_dateFlag = 0;
    CFunctionStepPtrList m_steps;
    engine::ValueRing m_buffer;
    short m_kind = 0;
    CFunctionStep* m_callingStep = nullptr;
    bool m_failed = false;
    std::int32_t m_definitionId = 0;
    std::unique_ptr<short[]> m_inputGeneKinds;
    std::int32_t m_externalFlag = 0;
    std::unique_ptr<engine::ExternalFunctionLibrary> m_library;
    mutable engine::RandomGenerator m_random;
    bool m_blocks = false;
    bool m_selfContained = false;
};
