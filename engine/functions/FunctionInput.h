#pragma once

#include "database/common/FieldTypes.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "foundation/numeric/MissingValue.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CFunction;
class COptimizableFunction;
class CFunctionInputPtrList;
class CNumericVector;
class CUDBDatabase;
class CUDBFieldInputsSet;
class CUDBFieldsSet;
class CUDBSeriesSet;
class CUDBSeriesSetPtrList;

namespace engine {
class GeneticSearch;
} // namespace engine

// Kinds an input filter admits (CFunctionInput::PassesFilter).
enum FunctionInputFilter : unsigned {
    kFilterOrdinary = 0x1,
    kFilterCondition = 0x2,
    kFilterNegativeOrder = 0x4,
    kFilterUnbound = 0x10,
    kFilterOpenInputs = 15,    // every bound kind
    kFilterReadInputs = 255,   // everything
    kFilterCollectInputs = 19, // ordinary, conditions and constants, no desired outputs
};

// Result codes of the series opens of inputs and outputs.
enum FunctionSeriesResult : int {
    kSeriesOpened = 0,
    kSeriesNoDatabase = 2,
    kSeriesNotCreated = 7,
    kSeriesLockRefused = 10,
    kSeriesOutputLockUnavailable = 12,
    kSeriesOutputBeingWritten = 14,
    kSeriesInputLockUnavailable = 15,
    kSeriesInputBeingWritten = 16,
};

// One input of a function: the field (a column of a data series or group) or constant it reads,
// how far ahead or back it reads, its processing settings and, when the source field is an inline
// calculation, an inner function with inputs of its own. Built from a "Field Inputs" row or from
// an entry of a trading style's field lists, then resolved against the portfolio: a source field
// that is gone leaves the input unresolved (source id 0, missing value), which the driver reports.
class CFunctionInput {
public:
    CFunctionInput();
    // An input for one entry of a trading style's field lists: value 0, no optimisation range, no
    // processing; resolved with the price fallback, a constant result counts as unresolved.
    CFunctionInput(CUDBDatabase* database, std::int32_t fieldId, short lead, short order, std::int32_t dataId);
    ~CFunctionInput();
    CFunctionInput(const CFunctionInput&) = delete;
    CFunctionInput& operator=(const CFunctionInput&) = delete;

    // Copies the row's columns (the database is the row's), clears the rest and resolves.
    void InitFromRecord(const CUDBFieldInputsSet& row, std::int32_t dataId, bool constantsAllowed);
    // Resolves the source against the portfolio: a field row, a pseudo field or a name looked up
    // in the data series dataId; with priceFallback "High", "Low" and "Open" fall back to "Close".
    void Resolve(CUDBDatabase* database, std::int32_t dataId, bool priceFallback, bool constantsAllowed);
    // Frees the inner function and its inputs.
    void DestroyTree();

    bool PassesFilter(unsigned mask, bool excludeDisabled) const;
    // The source waits for a recalculation; with negativeOrderExempt a desired output without
    // change processing never counts.
    bool IsSourcePending(bool negativeOrderExempt) const;
    // Re-reads the source row; true when the input is resolved, the source has no pending update,
    // no error marks and no recalculation waiting.
    bool ValidateSource(CUDBDatabase* database);
    // Appends the input as a row of the output field; true when a source id was written, else
    // force. The set must be open.
    bool StoreToRecord(std::int32_t outputFieldId, std::int32_t replacementSourceId, CUDBFieldInputsSet& set,
                       bool force) const;
    // Writes an optimised processing size and samples (field input) or value (constant) into the
    // set's current row when it is this input's row.
    void WriteOptimizedValue(CUDBFieldInputsSet& set) const;
    // Initialises the inner function for an optimisation; an inner definition error sets the
    // error bits to 1.
    void PrepareInnerOutputs();
    // The inner list has a constant whose value is set.
    bool HasOptimizableConstants() const;
    // ---- relays to the inner function (without one: nothing, 0 or false) ----
    // Has the inner function keep the input vectors of every bar of the input's series; a result
    // code of COptimizableFunction::CollectInputVectors, 2 when the inner function cannot keep them.
    int CollectInnerInputs(CUDBDatabase* database);
    // Writes the inner function's output into the column of the samples, matched by date.
    bool FillInnerInputs(std::vector<CNumericVector*>& samples, int column, int count);
    // Keeps the inner function with its optimised constants as a field of the input's series; its
    // id, 0 when none.
    std::int32_t StoreInnerOptimizedValues();
    void AddInnerGenes(engine::GeneticSearch& search);
    bool ApplyInnerGenes(std::span<const float> genes, int& position);
    void WriteInnerConstants();

    bool IsBound() const { return m_sourceFieldId != 0; }
    bool IsConstant() const { return m_sourceFieldId == 0; }
    bool IsDisabled() const { return (m_processingFlags & kInputDisabled) != 0; }
    bool IsCondition() const { return (m_processingFlags & kInputCondition) != 0; }
    bool IsResolved() const { return m_resolved; }
    bool HasInnerFunction() const { return m_innerFunction != nullptr; }
    CFunction* GetInnerFunction() const { return m_innerFunction.get(); }
    CFunctionInputPtrList* GetInnerInputs() const { return m_innerInputs.get(); }
    CUDBSeriesSet* GetSeriesLink() const { return m_series; }
    void SetSeriesLink(CUDBSeriesSet* series) { m_series = series; }
    // The value of the current bar: the constant, the linked column's value, else missing.
    double GetCurrentValue() const;

    // ---- members (the row's columns and what resolution found) ----
    short m_order = 0;
    std::int32_t m_sourceFieldId = 0;
    std::int32_t m_storedSourceFieldId = 0;
    double m_numericValue = foundation::kMissingValue;
    double m_optimizationMinimum = foundation::kMissingValue;
    double m_optimizationMaximum = foundation::kMissingValue;
    short m_lead = 0;
    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0;
    std::string m_name;
    std::uint32_t m_resolveByName = 0;
    short m_columnIndex = 0;
    std::int32_t m_processingFlags = 0;
    short m_processingSize = 0;
    short m_samples = 0;
    short m_sourceProcessingType = 0;
    bool m_resolved = false;
    std::uint32_t m_sourcePending = 0;
    std::uint32_t m_errorBits = 0;
    // 1 up to date, 2 behind without a missing bar, 3 a bar missing, 4 processing waits for it.
    std::int32_t m_dataState = 0;

private:
    // Reads the source row; false when it is missing or pending deletion. full also takes the
    // name, series, group and by-name flag.
    bool ReadSourceRow(CUDBDatabase* database, std::int32_t fieldId, bool full, bool withName,
                       std::uint32_t* originFlags = nullptr);
    void BuildInnerFunction(CUDBDatabase* database, std::int32_t sourceFieldId, std::uint32_t originFlags);
    // The inner function when it can be optimised and has its inputs; else null.
    COptimizableFunction* InnerOptimizable() const;
    void MarkUnresolved();

    std::unique_ptr<CFunction> m_innerFunction;
    std::unique_ptr<CFunctionInputPtrList> m_innerInputs;
    CUDBSeriesSet* m_series = nullptr; // not owned; set while a run lasts
};

// The inputs of one function in binding order. The list owns its inputs (and through them their
// inner functions); it also keeps the start of the current pause for external data.
class CFunctionInputPtrList {
public:
    CFunctionInputPtrList();
    ~CFunctionInputPtrList();
    CFunctionInputPtrList(const CFunctionInputPtrList&) = delete;
    CFunctionInputPtrList& operator=(const CFunctionInputPtrList&) = delete;

    // ---- the list ----
    std::size_t size() const { return m_inputs.size(); }
    bool empty() const { return m_inputs.empty(); }
    CFunctionInput* operator[](std::size_t i) const
    {
        assert(i < m_inputs.size());
        return m_inputs[i].get();
    }
    CFunctionInput* AddHead(std::unique_ptr<CFunctionInput> input);
    CFunctionInput* AddTail(std::unique_ptr<CFunctionInput> input);
    void clear() { m_inputs.clear(); }
    auto begin() const { return m_inputs.begin(); }
    auto end() const { return m_inputs.end(); }

    // ---- a run ----
    // Finds or creates the series set of every bound input without an inner function that passes
    // the filter, takes its read lock and selects the input's column. A FunctionSeriesResult.
    int OpenInputSeries(CUDBDatabase* database, CUDBSeriesSetPtrList& seriesList, unsigned filterMask,
                        bool excludeDisabled, foundation::TaskHandle task);
    // Element j of values gets the j-th input that passes the filter (elements beyond the vector
    // are skipped). True only when a reference series is given and a linked input's series stands
    // on another date than it.
    bool ReadInputValues(CNumericVector& values, unsigned filterMask, bool excludeDisabled,
                         CUDBSeriesSet* reference) const;
    // Done before the series sets are freed.
    void ClearSeriesLinks();
    void PrepareInnerFunctions();
    // Collects the input vectors of every inner function; 5 without a database, else the first
    // code other than 0.
    int InitInnerFunctions(CUDBDatabase* database);

    // ---- counts (skipDisabled leaves disabled inputs out) ----
    // Samples of the inputs of order 0 and up.
    int GetTotalColumns(bool skipDisabled) const;
    // The same without condition inputs.
    int GetNetworkInputCount(bool skipDisabled) const;
    // Bars of history the inputs need: processing size + samples - 1, plus the lead's size for a
    // negative lead; 0 for an empty list.
    int GetMaxLookback(bool skipDisabled) const;
    // The largest lead, at least 0.
    short GetMaxLead(bool skipDisabled) const;

    // ---- searches: the source field id of the first match, 0 when none ----
    std::int32_t FindPendingSource(bool negativeOrderExempt) const;
    std::int32_t FindUpdatingSource() const;
    std::int32_t FindErroneousSource(bool includeDisabled) const;
    std::int32_t FindWaitingInput() const;

    // Run before a field is processed: compares the series of every input from another data series
    // with the field's own series (dataId) and records each input's data state. 1 when processing
    // must wait for a bar of a streaming input that is at most one bar late; waiting ends after a
    // quarter of the field's bar (at most 5 minutes) counted from the pause start.
    int CheckExternalData(CUDBDatabase* database, std::int32_t dataId);

    // ---- tests ----
    bool AreAllInputsAvailable() const;
    bool AreAllResolved() const;
    bool HasSampledInputs() const;
    bool HasInnerFunctions() const;
    bool FindDataState3() const;

    // The start of the current pause for external data; the zero date when none runs.
    foundation::DateTime m_pauseStart{0.0};

private:
    std::vector<std::unique_ptr<CFunctionInput>> m_inputs;
};
