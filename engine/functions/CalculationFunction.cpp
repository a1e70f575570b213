/*
 * Wraps a formula definition loaded from the function database so that a field can be computed bar
 * by bar or in blocks, have its constants optimised, and raise text alerts. Initialize loads and
 * prepares the definition, and nearly everything after that delegates to it, including its value
 * memory, from which the alert text is filled. An optimisation keeps the constants under trial in
 * a vector where a missing slot means "not optimised", and the gene, bar and write-back steps all
 * rely on that mark. Alerts for past bars wait in a cache until a last-bar alert or an explicit
 * flush posts them. Access to the function database is process-wide, guarded by a mutex and
 * borrowed through a scoped lease.
 */
#include "engine/functions/CalculationFunction.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/FunctionDefinitionSource.h"
#include "engine/functions/FieldFunctionEdit.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/FunctionStateStore.h"
#include "engine/functions/GeneticSearch.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateFormatFlags.h"
#include "foundation/time/ExchangeInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace engine {

namespace {

// Acquire and release must pass the same tag, so both take it from here.
constexpr const char* kOwnerTag = "CF:I";

std::atomic<bool>& blocksEnabled()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}

std::mutex& accessMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The shared instance has no locking of its own: hold accessMutex() while reading or replacing it.
FunctionDatabaseAccess& access()
{
    static FunctionDatabaseAccess instance;
    return instance;
}

// Acquires the function database for a scope and gives it back.
class FunctionDatabaseLease {
public:
    FunctionDatabaseLease()
    {
        {
            // The access is copied under the lock and called after it is dropped, so a slow
            // acquire blocks nobody. The copy also makes the destructor release through the same
            // access that acquired, even if another one has been installed meanwhile.
            std::lock_guard lock(accessMutex());
            m_access = access();
        }
        // With no acquirer installed the lease stays empty and get() returns null, which
        // Initialize turns into a definition error.
        if (m_access.acquire)
            m_database = m_access.acquire(kOwnerTag);
    }
    ~FunctionDatabaseLease()
    {
        if (m_database && m_access.release)
            m_access.release(kOwnerTag, m_database);
    }
    // A copy would give the same database back twice.
    FunctionDatabaseLease(const FunctionDatabaseLease&) = delete;
    FunctionDatabaseLease& operator=(const FunctionDatabaseLease&) = delete;
    CKDBDatabase* get() const { return m_database; }

private:
    FunctionDatabaseAccess m_access;
    CKDBDatabase* m_database = nullptr;
};

std::unique_ptr<CFunction> createCalculation(CUDBDatabase&, const CUDBFieldsSet& row, std::int32_t fieldId)
{
    return std::make_unique<CCalculationFunction>(row, fieldId);
}

// The word of a signal value.
const char* signalWord(double value)
{
    // The tests run from the strongest signal inwards, so their order matters: 0.7 is "Enter
    // Long", 0.3 falls through to "Exit Short", -0.3 to "Exit Long", and 0.1 to "Hold". Testing
    // 0.2 before 0.5 would turn every long entry into a short exit.
    if (IsMissing(value))
        return "Null";
    if (value >= 0.5)
        return "Enter Long";
    if (value <= -0.5)
        return "Enter Short";
    if (value >= 0.2)
        return "Exit Short";
    if (value <= -0.2)
        return "Exit Long";
    return "Hold";
}

// A bar's date in an alert's text in the user's date format, as the Messages and Alerts window
// dates the message (a two-digit year beside a time of day, no seconds).
std::string formatAlertDate(const DateTime& date)
{
    return foundation::App().FormatDate(date, foundation::kDateTwoDigitYearWithTime | foundation::kTimeNoSeconds);
}

} // namespace

// Leases already open keep the access they copied; only later ones see the new one.
void SetFunctionDatabaseAccess(FunctionDatabaseAccess newAccess)
{
    std::lock_guard lock(accessMutex());
    access() = std::move(newAccess);
}

FunctionDatabaseAccess GetFunctionDatabaseAccess()
{
    std::lock_guard lock(accessMutex());
    return access();
}

void RegisterCalculationFunction()
{
    SetFunctionCreator(FunctionClass::kCalculation, &createCalculation);
}

std::string FormatAlertNumber(double value)
{
    // The empty result makes ExpandAlertText print its error marker in place of the number.
    if (IsMissing(value))
        return {};
    std::string text = foundation::FormatDouble(value, CUDBFormatsSet::kPriceFlags & 0xF, false);
    // The Price format writes "," between the thousands, as the windows show its values.
    const std::size_t digits = text.find_first_of("0123456789");
    // Without a decimal point the integer part ends at the end of the text. Commas go in from
    // right to left, so the positions still to be visited do not shift: "1234567.5" has its point
    // at 7, gets a comma at 4 and then at 1, giving "1,234,567.5". Counting from the first digit
    // keeps a sign out of the grouping, so "-123.4" gets no comma.
    const std::size_t point = std::min(text.find('.'), text.size());
    if (digits != std::string::npos)
        for (std::size_t at = point; at > digits + 3; at -= 3)
            text.insert(at - 3, ",");
    return text;
}

} // namespace engine

CCalculationFunction::CCalculationFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId)
    : COptimizableFunction(row, outputFieldId)
{
    // For a row pending deletion the id stays 0, and Initialize then reports an error without
    // loading anything.
    if (row.m_pendingUpdateType != kPendingDelete)
        m_definitionId = row.m_functionDefID;
}

CCalculationFunction::~CCalculationFunction()
{
    // Cleared while all members are still alive. m_exchangeInfo is declared after m_definition and
    // so is destroyed before it, although the definition may hold a raw pointer to it.
    if (m_definition)
        m_definition->Clear();
}

bool CCalculationFunction::IsAlert() const
{
    // This and the following queries also work before Initialize: without a definition they answer
    // false or 0.
    return m_definition && m_definition->GetKind() == engine::kDefinitionAlert;
}

bool CCalculationFunction::UsesDateInput() const
{
    return m_definition && m_definition->UsesDateInput();
}

bool CCalculationFunction::UsesOwnPreviousOutputs() const
{
    return m_definition && m_definition->UsesOwnPreviousValues(false);
}

short CCalculationFunction::GetLag() const
{
    return m_definition ? m_definition->GetLag() : 0;
}

short CCalculationFunction::GetLead() const
{
    return m_definition ? m_definition->GetLead() : 0;
}

short CCalculationFunction::GetExpectedInputCount() const
{
    return m_definition ? m_definition->GetInputCount() : 0;
}

void CCalculationFunction::ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&)
{
    if (m_definition)
        m_definition->ClearMemory();
}

void CCalculationFunction::Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool optimize)
{
    // Reused functions keep their definition; a second initialisation is a caller's error.
    if (IsInitialized()) {
        // The first definition and its memory stay as they are; only the error flag changes.
        SetDefinitionError(true);
        return;
    }
    bool error = false;
    const bool initialized = foundation::GuardedAll([&] {
        // Only the address is kept, and AddGenes reads through it later, so the caller's list must
        // outlive the optimisation.
        m_inputs = &inputs;
        // The lease ends with this lambda, so the function database is given back before the
        // exchange lookup, which uses the portfolio database.
        engine::FunctionDatabaseLease functionDatabase;
        if (!functionDatabase.get() || m_definitionId == 0)
            error = true;
        else
            InitializeDefinition(functionDatabase.get(), inputs, outputs, optimize, error);
    });
    if (!initialized)
        error = true;
    // Only possible now, because the loaded definition is what tells whether it needs exchange
    // data. A definition that needs it and cannot get it is an error, not a calculation with
    // defaults.
    if (!error && m_definition && m_definition->NeedsExchangeInfo())
        error = !foundation::GuardedAllOr(false, [&] { return AttachExchange(outputs); });
    if (error)
        SetDefinitionError(true);
    // Set after a failure too, so a failed object cannot be initialised again. Callers must look
    // at the error flag, not at this one, to learn whether it can run.
    SetInitialized(true);
}

void CCalculationFunction::InitializeDefinition(CKDBDatabase* functionDatabase, CFunctionInputPtrList& inputs,
                                                CFunctionOutputPtrList&, bool optimize, bool& error)
{
    auto definition = std::make_unique<CFunctionDefinition>();
    const bool loaded = definition->Load(functionDatabase, m_definitionId);
    // The member takes over the definition even when loading failed, so a non-null m_definition
    // does not prove that initialisation succeeded.
    m_definition = std::move(definition);
    if (!loaded || m_definition->IsFailed()) {
        error = true;
        return;
    }
    // The input types are needed only by AddGenes, to choose between integer and real genes, so a
    // plain calculation skips this read.
    if (optimize && !m_definition->LoadInputTypes(functionDatabase)) {
        error = true;
        return;
    }

    const int inputCount = static_cast<int>(inputs.size());
    // One slot for each input and, if the definition uses dates, one more for the bar's date:
    // three inputs and a date make four slots. The optimisation constants have no date slot.
    CNumericVector constants((m_definition->UsesDateInput() ? 1 : 0) + inputCount);
    if (optimize)
        m_optimizationConstants = std::make_unique<CNumericVector>(inputCount);
    for (const auto& input : inputs) {
        // The order is 1-based, so input p fills slot p - 1.
        const int p = input->m_order;
        if (p < 1 || p > constants.Size()) {
            error = true;
            break;
        }
        const bool unbound = input->m_sourceFieldId == 0;
        if (!optimize || !(input->m_processingFlags & kInputOptimize)) {
            // An input bound to a field changes from bar to bar, so it is passed as missing; only
            // an unbound one has a value that can be fixed at preparation.
            constants[p - 1] = unbound ? input->m_numericValue : kMissingValue;
        } else if (unbound && !IsMissing(input->m_numericValue)) {
            // Prepared with the largest value the gene can take, so the history suffices for any.
            constants[p - 1] = input->m_optimizationMaximum;
            // The starting value is kept apart from the maximum used for preparation: it seeds the
            // gene, and being non-missing marks the slot as optimised.
            if (p - 1 < m_optimizationConstants->Size())
                (*m_optimizationConstants)[p - 1] = input->m_numericValue;
        }
    }
    if (!error && !m_definition->Prepare(constants))
        error = true;

    if (m_definition->GetKind() == engine::kDefinitionAlert) {
        CMDBFunctionDefsSet rules(functionDatabase);
        rules.SetFilterId(CMDBFunctionDefsTable::kPrimaryFunctionDefId, m_definitionId);
        rules.Open();
        // Without a row the alert text stays empty, and GenerateAlert substitutes a fixed notice.
        if (!rules.IsEOF())
            m_alertText = rules.m_notes;
        rules.Close();
    }
}

// Goes from the first output's data id to its data row, from there to the exchange id, and then to
// the exchange details. A gap anywhere on that path returns false, which Initialize reports as a
// definition error.
bool CCalculationFunction::AttachExchange(CFunctionOutputPtrList& outputs)
{
    CUDBDatabase* database = GetDatabase();
    if (outputs.empty() || !database)
        return false;
    const std::int32_t dataId = outputs[0]->m_dataId;
    if (dataId == 0)
        return false;
    CUDBDataSet data(database);
    data.SetFilterId(CUDBDataSet::kDataId, dataId);
    data.Open();
    const std::int32_t exchangeId = data.IsEOF() ? 0 : data.m_exchangeId;
    data.Close();
    if (exchangeId == 0)
        return false;
    // Owned here because the definition receives only a raw pointer; the object must live as long
    // as the definition may use it.
    if (!m_exchangeInfo) {
        m_exchangeInfo = std::make_unique<CExchangeInfo>();
        m_exchangeInfo->Reset();
    }
    // The pointer is handed over only once the details have been filled in.
    if (!database->GetExchange(exchangeId, *m_exchangeInfo))
        return false;
    m_definition->SetExchangeInfo(m_exchangeInfo.get());
    return true;
}

void CCalculationFunction::Reattach(CUDBDatabase* database)
{
    CFunction::Reattach(database);
    // The formula engine binds no step to a database, so there is nothing to re-bind.
}

void CCalculationFunction::Perform(const CNumericVector& inputs, CNumericVector& outputs)
{
    if (outputs.Size() < 1)
        return;
    // A short vector must not reach Evaluate, which would be given fewer values than the
    // definition pushes. The bar gets a missing value instead.
    if (!m_definition || inputs.Size() < m_definition->GetPushedCount()) {
        outputs[0] = kMissingValue;
        return;
    }
    outputs[0] = m_definition->Evaluate(inputs);
}

bool CCalculationFunction::PerformsBlocks() const
{
    return m_definition && m_definition->EvaluatesBlocks() && BlocksEnabled();
}

void CCalculationFunction::PerformBlock(const double* inputs, int stride, int count, int bars, double* values)
{
    if (bars <= 0)
        return;
    // Perform evaluates nothing for a short vector; neither does this.
    if (!m_definition || count < m_definition->GetPushedCount()) {
        std::fill_n(values, bars, kMissingValue);
        return;
    }
    // A few bars (a streaming update) gain nothing from a block, whose first one reserves the
    // block buffers of the definition: they go bar by bar, with the same bits.
    constexpr int kFewBars = 16;
    // 15 bars still go one at a time; 16 are the first to go as a block.
    if (bars < kFewBars) {
        // Bar i starts i * stride doubles into the array: with a stride of 8, bar 2 begins at
        // inputs[16]. The offset is computed in 64 bits so that the product cannot overflow an
        // int.
        for (int i = 0; i < bars; ++i)
            values[i] = m_definition->Evaluate(inputs + static_cast<long long>(i) * stride, count);
        return;
    }
    m_definition->EvaluateBlock(inputs, stride, count, bars, values);
}

void CCalculationFunction::EnableBlocks(bool enabled)
{
    // Relaxed order is enough because the flag publishes no other data; a thread may just see the
    // switch a little late.
    engine::blocksEnabled().store(enabled, std::memory_order_relaxed);
}

bool CCalculationFunction::BlocksEnabled()
{
    return engine::blocksEnabled().load(std::memory_order_relaxed);
}

bool CCalculationFunction::RestoreState(CUDBDatabase* database)
{
    if (!m_definition)
        return false;
    return RestoreStateRows(database, [this](engine::FunctionStateStore& store) {
        if (!m_definition->RestoreState(store))
            return false;
        // Rows left over belong to another layout: the state is not this definition's.
        bool more = true;
        // The flag starts as true, so the restore succeeds only if this read clears it.
        store.ReadValue(more);
        return !more;
    });
}

bool CCalculationFunction::SaveState(CUDBDatabase* database, bool overwrite)
{
    if (!m_definition)
        return false;
    return SaveStateRows(
        database, overwrite,
        [this](engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwriteRows) {
            if (!m_definition->SaveState(store, fieldId, index, overwriteRows))
                return false;
            // Freshly written rows leave no old ones behind. When overwriting, rows beyond the
            // last one written mean that the stored state had a different layout, so the save is
            // reported as failed.
            if (!overwriteRows)
                return true;
            bool more = true;
            store.ReadValue(more);
            return !more;
        });
}

// ---- optimisation of constants ----

void CCalculationFunction::AddGenes(engine::GeneticSearch& search)
{
    // Needs Initialize to have run, which stores the input list and the definition.
    if (!m_inputs || !m_definition)
        return;
    int i = 0;
    for (const auto& input : *m_inputs) {
        // Looks up by list position, whereas the values were stored by m_order, so the list has to
        // be sorted by that order.
        const double initial = m_optimizationConstants && i < m_optimizationConstants->Size()
                                   ? (*m_optimizationConstants)[i]
                                   : kMissingValue;
        // A constant without a value takes no gene, as ApplyGenes reads none for it: a gene here
        // would shift every later gene, the style's among them.
        if (input->m_sourceFieldId == 0 && (input->m_processingFlags & kInputOptimize) && !IsMissing(initial)) {
            const auto minimum = static_cast<float>(input->m_optimizationMinimum);
            const auto maximum = static_cast<float>(input->m_optimizationMaximum);
            if (m_definition->GetInputType(i) == engine::kInputInteger)
                search.AddIntegerGene(minimum, maximum, static_cast<float>(initial), 1, 0);
            else
                search.AddRealGene(minimum, maximum, static_cast<float>(initial), 1, 0);
        }
        // Counts inputs without a gene too, keeping i in step with the slots and the input types.
        ++i;
    }
}

// Takes genes in the order in which AddGenes added them and moves the shared position past them,
// so the next reader of the genome starts at the right place. With constants {5, missing, 0.5} and
// position 2, genes[2] goes to slot 0, genes[3] to slot 2, and position ends at 4.
bool CCalculationFunction::ApplyGenes(std::span<const float> genes, int& position)
{
    if (!m_definition || !m_optimizationConstants)
        return false;
    const int count = std::min<int>(m_definition->GetInputCount(), m_optimizationConstants->Size());
    for (int i = 0; i < count; ++i) {
        if (IsMissing((*m_optimizationConstants)[i]))
            continue;
        // A genome that is too short fails here, but slots filled before this point keep their new
        // values.
        if (position < 0 || position >= static_cast<int>(genes.size()))
            return false;
        (*m_optimizationConstants)[i] = genes[static_cast<std::size_t>(position++)];
    }
    return true;
}

CNumericVector* CCalculationFunction::ApplyConstantsToBar(int barIndex)
{
    if (barIndex < 0 || barIndex >= GetBarCount() || !m_inputVectors[static_cast<std::size_t>(barIndex)])
        return nullptr;
    CNumericVector& bar = *m_inputVectors[static_cast<std::size_t>(barIndex)];
    if (m_optimizationConstants && m_definition) {
        // The bar's vector may also hold the date after the inputs; taking the smallest of the
        // three sizes keeps the copy off it. Slots with a missing constant keep the bar's own
        // value.
        const int count =
            std::min({static_cast<int>(m_definition->GetInputCount()), m_optimizationConstants->Size(), bar.Size()});
        for (int i = 0; i < count; ++i)
            if (!IsMissing((*m_optimizationConstants)[i]))
                bar[i] = (*m_optimizationConstants)[i];
    }
    return &bar;
}

void CCalculationFunction::BeginPeriod(int barIndex)
{
    if (!m_optimizationConstants || !m_definition)
        return;
    // The stored vector is changed in place, so it also carries the new constants into the
    // preparation below.
    CNumericVector* bar = ApplyConstantsToBar(barIndex);
    // Constant inputs are fixed at preparation: prepare again with this genome's constants.
    if (bar)
        m_definition->Prepare(*bar);
}

void CCalculationFunction::PerformStoredBar(int barIndex, CNumericVector& outputs)
{
    // Applied again for each bar, since a stored vector may still hold the constants of an earlier
    // genome.
    CNumericVector* bar = ApplyConstantsToBar(barIndex);
    if (bar)
        Perform(*bar, outputs);
    else if (outputs.Size() > 0)
        outputs[0] = kMissingValue;
}

void CCalculationFunction::PrepareOptimizationHook()
{
    // A formula that reads its own earlier results depends on the whole history, so its subsets
    // have to start at bar 0.
    const bool fromStart = UsesOwnPreviousOutputs();
    const int back = GetLead() + GetLag();
    for (int subset : {kTraining, kTestingSubset}) {
        int& start = m_subsetFirst[subset];
        if (start == -1)
            continue;
        // Moves the start back by the bars the definition reaches: with a lag of 20 and a lead of
        // 2, start 100 becomes 78, and start 10 stops at 0. The reference writes straight into
        // m_subsetFirst; -1 is left as it is.
        start = fromStart ? 0 : std::max(0, start - back);
    }
}

void CCalculationFunction::WriteConstantsToInputs(CFunctionInputPtrList& inputs)
{
    // Slot i is written to input i, which is only meaningful when both have the same length.
    if (!m_optimizationConstants || m_optimizationConstants->Size() != static_cast<int>(inputs.size()))
        return;
    for (int i = 0; i < m_optimizationConstants->Size(); ++i) {
        const double value = (*m_optimizationConstants)[i];
        if (IsMissing(value))
            continue;
        inputs[static_cast<std::size_t>(i)]->m_numericValue = value;
        // Source field 0 marks the input as a constant, so the value just written is the one used.
        inputs[static_cast<std::size_t>(i)]->m_sourceFieldId = 0;
    }
}

// Builds a calculation field on the given data from the values now in inputs, so optimised
// constants must have been written there first. Returns the id of the matching or newly saved
// field, or 0 on failure.
std::int32_t CCalculationFunction::StoreOptimizedInputs(std::int32_t dataId, CFunctionInputPtrList& inputs)
{
    CUDBDatabase* database = GetDatabase();
    if (dataId == 0 || m_definitionId == 0 || !database)
        return 0;
    auto edit = engine::CreateFieldFunctionEdit();
    if (!edit)
        return 0;
    return foundation::GuardedAllOr<std::int32_t>(0, [&]() -> std::int32_t {
        edit->ResetToDefaults();
        if (!edit->LoadNew(*database, dataId))
            return 0;
        edit->ConvertToCalculation();
        edit->SetFunctionDefID(m_definitionId);
        edit->SetCurrentInput(0);
        constexpr double kTolerance = 1e-8;
        for (const auto& input : inputs) {
            if (input->m_sourceFieldId != 0) {
                edit->SetCurrentInputField(input->m_sourceFieldId);
            } else if (engine::FieldFunctionInputEdit* current = edit->GetCurrentInput()) {
                const double value = input->m_numericValue;
                const double before = current->GetValue();
                // Differences below the tolerance leave the edit's constant alone: 0.5 against
                // 0.500000001 is no change. An input still bound to a field is always replaced,
                // whatever its value.
                if (value <= before - kTolerance || value >= before + kTolerance || current->GetSourceFieldId() != 0)
                    current->SetConstant(value, foundation::FormatDoubleFull(value));
            }
            // Moves on even when nothing was set, keeping the edit's current input level with the
            // loop.
            edit->SetCurrentInput(edit->GetCurrentInputIndex() + 1);
        }
        // An identical field already there is used instead of a copy.
        if (edit->FindMatchingFieldByName(*database, edit->GetDefaultName()))
            return static_cast<std::int32_t>(edit->GetPrimaryOutputFieldID());
        edit->UpdateDefaultOutputName();
        if (!edit->Save(*database))
            return 0;
        return static_cast<std::int32_t>(edit->GetPrimaryOutputFieldID());
    });
}

// ---- alerts ----

double CCalculationFunction::MemoryValue(int column, int lag) const
{
    if (!m_definition)
        return kMissingValue;
    return m_definition->GetValueBuffer().Cell(column, lag);
}

double CCalculationFunction::MemoryDate(int lag) const
{
    if (!m_definition)
        return 0.0;
    const engine::ValueRing& ring = m_definition->GetValueBuffer();
    // The date is stored in the column after the inputs: with inputs in columns 0 to 2 it is
    // column 3.
    const int column = m_definition->GetInputCount();
    if (ring.IsEmpty() || !m_definition->UsesDateInput())
        return 0.0;
    return ring.Cell(column, lag);
}

std::string CCalculationFunction::PlaceholderText(int kind, int index, const CFunctionInputPtrList& inputs,
                                                  bool forUser) const
{
    // Kinds 1 to 3 read the current row as number, signal word and date; 4 to 6 give the same
    // three for the previous row. Kind 0 describes the input itself, by value if it is a constant
    // and otherwise by name.
    const int lag = kind >= 4 ? 1 : 0;
    const auto number = [forUser](std::string text) {
        return forUser ? foundation::App().NumberForUser(std::move(text)) : text;
    };
    switch (kind) {
    case 0: {
        if (index < 0 || index >= static_cast<int>(inputs.size()))
            return {};
        const CFunctionInput& input = *inputs[static_cast<std::size_t>(index)];
        if (input.m_sourceFieldId == 0) {
            const double value = IsMissing(input.m_numericValue) ? 0.0 : input.m_numericValue;
            return number(foundation::FormatDoubleFull(value));
        }
        if (input.m_sourceFieldId >= kLowestBuiltInField && input.m_sourceFieldId <= kBuiltInFieldDisplayDate)
            return CUDBDatabase::GetBuiltInFieldName(input.m_sourceFieldId);
        return input.m_name;
    }
    case 1:
    case 4:
        return number(engine::FormatAlertNumber(MemoryValue(index, lag)));
    case 2:
    case 5:
        return engine::signalWord(MemoryValue(index, lag));
    case 3:
    case 6: {
        // The index plays no part here, as a row has just one date.
        const double date = MemoryDate(lag);
        return engine::formatAlertDate(DateTime(date));
    }
    default:
        return {};
    }
}

// Replaces each "[kind:index]" in one pass and copies the text between them unchanged. In "[4:2]",
// open is 0, colon is 2 and the closing bracket is at 4, so kind is 4 and index is 2. Inserted
// text is not scanned again, so brackets in an input's name do no harm.
std::string CCalculationFunction::ExpandAlertText(const CFunctionInputPtrList& inputs, bool forUser) const
{
    const std::string& text = m_alertText;
    std::string result;
    result.reserve(text.size());
    std::size_t open = std::string::npos;  // position of the remembered "[" in text
    std::size_t colon = std::string::npos; // position of the remembered ":" in text
    std::size_t copied = 0;                // text before this is in result
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            // A later "[" replaces an earlier one: in "[a[1:0]" only "[1:0]" is expanded and "[a"
            // stays as text.
            open = i;
            colon = std::string::npos;
        } else if (c == ':') {
            if (open != std::string::npos && colon == std::string::npos)
                colon = i;
        } else if (c == ']') {
            // Brackets with no colon or with an empty side, such as "[x]", "[:0]" or "[1:]", stay
            // in the text as written.
            if (open == std::string::npos || colon == std::string::npos || colon == open + 1 || i == colon + 1)
                continue;
            long kind = foundation::StringToLong(std::string_view(text).substr(open + 1, colon - open - 1));
            long index = foundation::StringToLong(std::string_view(text).substr(colon + 1, i - colon - 1));
            // Numbers out of range fall back instead of failing: with two inputs, "[9:5]" is read
            // as "[1:0]".
            if (kind < 0 || kind > 6)
                kind = 1;
            if (index < 0 || index >= static_cast<long>(inputs.size()))
                index = 0;
            std::string replacement = PlaceholderText(static_cast<int>(kind), static_cast<int>(index), inputs, forUser);
            if (replacement.empty())
                replacement = "<error>";
            result.append(text, copied, open - copied);
            result += replacement;
            copied = i + 1;
            open = colon = std::string::npos;
        }
    }
    // Adds what follows the last placeholder, or the whole text if there was none. When a
    // placeholder ends the text, copied equals its size, which append accepts as an empty piece.
    result.append(text, copied, std::string::npos);
    return result;
}

void CCalculationFunction::GenerateAlert(bool isLastBar, const CFunctionInputPtrList& inputs)
{
    // The message is the user's text, its numbers in the user's locale; the automation event keeps
    // its numbers in the C locale, as everything on the bus.
    std::string text = ExpandAlertText(inputs, true);
    std::string eventText = ExpandAlertText(inputs, false);
    if (text.empty())
        text = eventText = "<alert text not set>";
    // Row 0 of the memory is the bar evaluated last, so this must run after that bar's evaluation
    // and before the next one.
    const DateTime date(MemoryDate(0));
    auto& app = foundation::App();
    if (isLastBar) {
        // The cached alerts belong to earlier bars and go out first, which keeps the messages in
        // date order.
        FlushAlertCache(true);
        app.AddFieldMessage(GetOutputFieldId(), text, foundation::kMessageAlert, 0, date);
    } else {
        m_alertCache.push_back({text, date});
    }
    app.FireAlertEvent(GetOutputFieldId(), date, eventText, isLastBar);
}

void CCalculationFunction::FlushAlertCache(bool newerAlertFollows)
{
    constexpr int kQuiet = 0x100;
    auto& app = foundation::App();
    const std::int32_t fieldId = GetOutputFieldId();
    const std::size_t n = m_alertCache.size();
    // From three entries on, all but the newest are merged into one message. Five cached alerts
    // give "4 delayed alerts", dated from the first to the fourth and quoting the fifth's text;
    // the fifth then follows as a message of its own.
    if (n >= 3) {
        const CAlertCacheEntry& first = m_alertCache.front();
        const CAlertCacheEntry& beforeLast = m_alertCache[n - 2];
        char count[16];
        std::snprintf(count, sizeof count, "%d", static_cast<int>(n - 1));
        const std::string summary = std::string(count) + " delayed alerts were generated " + "between " +
                                    engine::formatAlertDate(first.date) + " and " +
                                    engine::formatAlertDate(beforeLast.date) + " similar to " + "\"" +
                                    m_alertCache.back().text + "\".";
        app.AddFieldMessage(fieldId, summary, foundation::kMessageAlertOld, kQuiet, beforeLast.date);
        // first and beforeLast refer to entries in the cache and become invalid here, so the
        // summary has to be posted before this.
        m_alertCache.erase(m_alertCache.begin(), m_alertCache.end() - 1);
    }
    while (!m_alertCache.empty()) {
        const CAlertCacheEntry entry = std::move(m_alertCache.front());
        m_alertCache.pop_front();
        // Every message but the newest gets kQuiet. The last one cached goes without it only if
        // the caller has no newer alert to post.
        const int flags = (!m_alertCache.empty() || newerAlertFollows) ? kQuiet : 0;
        app.AddFieldMessage(fieldId, "Delayed Alert: " + entry.text, foundation::kMessageAlertOld, flags, entry.date);
    }
}
