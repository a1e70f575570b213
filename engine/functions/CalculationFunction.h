#pragma once

#include "engine/functions/OptimizableFunction.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class CExchangeInfo;
class CFunctionDefinition;
class CKDBDatabase;

// An alert of an earlier bar waiting to be reported.
struct CAlertCacheEntry {
    std::string text;
    foundation::DateTime date;
};

// Alerts raised while a recalculation walks over past bars, oldest first.
using CAlertCache = std::deque<CAlertCacheEntry>;

namespace engine {

// How calculation functions reach the function database of the calling thread: the program
// installs an acquirer over its database manager ("CF:I" tag), tests one over their own file.
struct FunctionDatabaseAccess {
    std::function<CKDBDatabase*(const std::string& tag)> acquire;
    std::function<void(const std::string& tag, CKDBDatabase* database)> release;
};
void SetFunctionDatabaseAccess(FunctionDatabaseAccess access);
// A copy of the installed access (prediction functions read topology components through it).
FunctionDatabaseAccess GetFunctionDatabaseAccess();

// Installs the calculation function as the creator of calculation fields (FieldFunctionFactory).
void RegisterCalculationFunction();

// The alert text's number format: the built-in "Price" display format (word 3380), in the C locale
// ("." decimal point, "," between thousands); the user's text goes through NumberForUser.
std::string FormatAlertNumber(double value);

} // namespace engine

// The function object of a calculation field: the value of a function definition (a formula of
// built-in primitives or an external-function library) applied to the field's inputs, bar by bar.
//
// Entry points for the field-processing driver, one worker thread:
//  - Construction from the field's "Fields" row ([Function Def ID]; a row pending deletion gives
//    an empty object) and the output field id; or engine::CreateFieldFunction once
//    engine::RegisterCalculationFunction has run.
//  - Initialize(inputs, outputs, false): loads and prepares the definition with the constants of
//    unbound inputs. Failure only through HasDefinitionError(); the driver then reports "The
//    definition for this field contains an error." An input list whose length differs from
//    GetExpectedInputCount() must not be run either.
//  - A function from the streaming cache: Reattach(database) instead of both.
//  - RestoreState(database) (false: start over with ClearState) or ClearState.
//  - Per bar: Perform(inputs, outputs) with the inputs in list order followed by the bar's date
//    when UsesDateInput(); output element 0 gets the value, the missing value when the definition
//    is absent or the vector short. GetLag/GetLead give the bars the definition looks back/ahead.
//  - Or, when PerformsBlocks(), runs of bars at once through PerformBlock: the same values and the
//    same memory afterwards as one Perform per bar.
//  - Alerts (IsAlert() and the first output's alert mark): GenerateAlert(isLastBar, inputs) after
//    Perform for a bar whose value is neither 0 nor missing and which lies after the last
//    processed date; FlushAlertCache(false) once the loop reached the end of the data.
//  - SaveState(database, overwrite) at the end.
// For an optimisation: Initialize(inputs, outputs, true), then COptimizableFunction's sequence.
class CCalculationFunction : public COptimizableFunction {
public:
    CCalculationFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);
    ~CCalculationFunction() override;

    bool IsAlert() const override;
    bool IsCalculation() const override { return true; }
    bool UsesDateInput() const override;
    bool UsesOwnPreviousOutputs() const override;
    short GetLag() const override;
    short GetLead() const override;
    short GetExpectedInputCount() const override;

    void ClearState(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs) override;
    void Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool optimize) override;
    void Reattach(CUDBDatabase* database) override;
    void Perform(const CNumericVector& inputs, CNumericVector& outputs) override;
    // True when PerformBlock evaluates runs of bars in blocks (the definition has a block form and
    // blocks are enabled); a caller otherwise gains nothing over Perform bar by bar.
    bool PerformsBlocks() const;
    // Output element 0 of bars consecutive bars into values, the bits that bars calls of Perform
    // would give, and the same memory afterwards: row i of inputs (inputs + i * stride, count
    // values) is bar i's input vector.
    void PerformBlock(const double* inputs, int stride, int count, int bars, double* values);
    // Process-wide switch of PerformsBlocks (on by default): off, every calculation takes the
    // bar-by-bar path. Tests and benchmarks compare both paths with it.
    static void EnableBlocks(bool enabled);
    static bool BlocksEnabled();
    bool RestoreState(CUDBDatabase* database) override;
    bool SaveState(CUDBDatabase* database, bool overwrite) override;

    std::int32_t StoreOptimizedInputs(std::int32_t dataId, CFunctionInputPtrList& inputs) override;
    void AddGenes(engine::GeneticSearch& search) override;
    bool ApplyGenes(std::span<const float> genes, int& position) override;
    void WriteConstantsToInputs(CFunctionInputPtrList& inputs) override;
    void PrepareOptimizationHook() override;
    void BeginPeriod(int barIndex) override;
    void PerformStoredBar(int barIndex, CNumericVector& outputs) override;

    // ---- alerts ----
    // Expands the alert text for the current bar; at the last bar the cached alerts are reported
    // first and this one is posted as an alert, otherwise it is cached. Either way the automation
    // alert event is fired.
    void GenerateAlert(bool isLastBar, const CFunctionInputPtrList& inputs);
    // Reports the cached alerts as delayed alerts and empties the cache.
    void FlushAlertCache(bool newerAlertFollows);
    // The alert text with its placeholders replaced for the current bar.
    // forUser: numbers in the user's locale (the message), else in the C locale (the bus).
    std::string ExpandAlertText(const CFunctionInputPtrList& inputs, bool forUser = true) const;

    // ---- members ----
    std::int32_t GetDefinitionId() const { return m_definitionId; }
    CFunctionDefinition* GetDefinition() const { return m_definition.get(); }
    const std::string& GetAlertText() const { return m_alertText; }
    void SetAlertText(const std::string& text) { m_alertText = text; }
    const CAlertCache& GetAlertCache() const { return m_alertCache; }
    const CNumericVector* GetOptimizationConstants() const { return m_optimizationConstants.get(); }

private:
    void InitializeDefinition(CKDBDatabase* functionDatabase, CFunctionInputPtrList& inputs,
                              CFunctionOutputPtrList& outputs, bool optimize, bool& error);
    bool AttachExchange(CFunctionOutputPtrList& outputs);
    // The definition's value memory at the current row (lag 0) or the previous one.
    double MemoryValue(int column, int lag) const;
    double MemoryDate(int lag) const;
    std::string PlaceholderText(int kind, int index, const CFunctionInputPtrList& inputs, bool forUser) const;
    // Copies the optimised constants into the kept vector of the bar; null when there is none.
    CNumericVector* ApplyConstantsToBar(int barIndex);

    std::int32_t m_definitionId = 0;
    std::unique_ptr<CFunctionDefinition> m_definition;
    std::string m_alertText;
    CAlertCache m_alertCache;
    std::unique_ptr<CNumericVector> m_optimizationConstants;
    std::unique_ptr<CExchangeInfo> m_exchangeInfo;
    CFunctionInputPtrList* m_inputs = nullptr; // not owned: the list given to Initialize
};
