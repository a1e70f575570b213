/*
 * Holds one definition in memory as a tree of formula nodes plus an ordered input list, and moves
 * it between memory and the function database. Edits act on a current node, kept both as a pointer
 * and as an index into the tree, so code that replaces nodes must select again or the pointer
 * dangles. Nodes count their uses of inputs, and inputs without uses leave the list. Parts work on
 * their parent's database. Store wraps the virtual Save in a savepoint, and failures inside it
 * travel up the parent chain as a flag.
 */
#include "definitions/FunctionDefEdit.h"

#include "database/common/TableNames.h"
#include "database/common/UserSettingKeys.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/pool/DatabaseManager.h"
#include "definitions/FormulaDisplay.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

// Project-file format of the development environment code 0x60; every other code uses the newer.
constexpr std::int32_t kDllEnvironmentMask = 0xff;
// Caller chains of rules are climbed at most this far.
constexpr int kMaxCallerLevels = 5;

// Argument kinds of CollectCallerUsage.
constexpr int kCallerNestedCall = 1;
constexpr int kCallerWholeNumber = 2;
constexpr int kCallerNumber = 3;

// An empty path stays empty: a slash added to it would turn "not set" into the root folder.
std::string WithTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void SetBit(std::int32_t& flags, std::int32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

} // namespace

// The database comes from the parent, else from the caller, else from the pool, and only the last
// case makes this edit responsible for giving it back. Shared inputs mark the edit as a rule until
// its row says otherwise. With id 0 or without a database the edit stays empty and nothing is
// read.
CFunctionDefEdit::CFunctionDefEdit(std::int32_t id, std::int32_t groupId, bool linkInputs,
                                   CFunctionDefInputEditPtrList* sharedInputs, CFunctionDefEdit* parentEdit,
                                   CMDBDatabase* database, CDatabaseManager* pool)
    : m_id(id), m_groupId(groupId), m_linkInputs(linkInputs), m_parentEdit(parentEdit), m_pool(pool)
{
    m_root = std::make_unique<CFunctionDefFormulaEdit>();
    m_currentNode = m_root.get();
    if (sharedInputs) {
        m_inputs = sharedInputs;
        m_kind = kFunctionDefRule;
    } else {
        m_ownedInputs = std::make_unique<CFunctionDefInputEditPtrList>();
        m_ownedInputs->reserve(10);
        m_inputs = m_ownedInputs.get();
        m_ownsInputs = true;
    }
    if (parentEdit) {
        m_database = parentEdit->m_database;
    } else if (database) {
        m_database = database;
    } else if (pool) {
        m_database = pool->AcquireFunctionDatabase(kOwnerTag);
        m_ownsDatabase = m_database != nullptr;
    }
    if (id == 0 || !m_database)
        return;

    // The order matters: the definition row says whether there is a library row to read and how
    // the inputs count their uses, and the inputs must be there before the formula is linked to
    // them. Each part has its own guard, so a failure in one does not keep the others from
    // loading.
    foundation::GuardedAll([&] { LoadDefinitionRow(); });
    if (m_externalDll)
        foundation::GuardedAll([&] { LoadDLLRow(); });
    foundation::GuardedAll([&] { LoadInputs(); });
    foundation::GuardedAll([&] { LoadFormula(); });
    if (m_id >= kFirstUserFunctionDefId) {
        if (m_linkInputs)
            m_root->LinkInputs(*m_inputs);
        // Collects how callers use the inputs for plain functions only; systems, rule sets, rules
        // and alerts skip these queries.
        if (m_kind == kFunctionDefFunction)
            foundation::GuardedAll([&] { CollectCallerUsage(); });
    } else {
        // A built-in definition has no formula of its own to edit. Its root becomes a call of the
        // definition itself, with its inputs linked as the arguments.
        m_root->SetBuiltIn(*m_database, m_id);
        m_root->LinkInputs(*m_inputs);
    }
}

CFunctionDefEdit::~CFunctionDefEdit()
{
    // The nodes give their uses back to the inputs, so they go first.
    m_root.reset();
    m_ownedInputs.reset();
    // A database that came from a parent or from the caller stays with its holder.
    if (m_ownsDatabase && m_pool)
        m_pool->ReleaseDatabase(kOwnerTag, m_database);
}

// Unpacks the row and its flag bits into members. Without a row the defaults stay, and m_id keeps
// the value passed in.
void CFunctionDefEdit::LoadDefinitionRow()
{
    CMDBFunctionDefsSet row(m_database);
    row.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, m_id);
    row.Open(kFirstRowReadOnly);
    if (row.IsEOF())
        return;
    m_groupId = row.m_functionGroupId;
    m_kind = row.m_type;
    m_parentId = row.m_primaryFunctionDefId;
    m_order = row.m_order;
    m_nameInSelection = row.m_nameInSelection;
    m_nameInFormula = row.m_nameInFormula;
    m_description = row.m_description;
    m_notes = row.m_notes;
    m_locked = (row.m_flags & kFunctionDefLocked) != 0;
    m_flag2 = (row.m_flags & kFunctionDefFromSeed) != 0;
    m_descriptionIsFormula = (row.m_flags & kFunctionDefDescriptionIsFormula) != 0;
    m_defaultFormatId = row.m_defaultFormatId;
    m_defaultPreprocessing = row.m_defaultPreprocessing;
    m_externalDll = (row.m_flags & kFunctionDefExternalDll) != 0;
    m_systemOnly = (row.m_flags & kFunctionDefSystemOnly) != 0;
}

void CFunctionDefEdit::LoadDLLRow()
{
    CMDBFunctionDLLsSet row(m_database);
    row.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, m_id);
    row.Open(kFirstRowReadOnly);
    if (row.IsEOF())
        return;
    m_dllFlags = row.m_flags;
    m_functionPrefix = row.m_functionPrefix;
    m_dllName = row.m_dllName;
    m_dllPath = row.m_dllPath;
    m_projectPath = row.m_projectPath;
}

void CFunctionDefEdit::LoadInputs()
{
    CMDBFunctionDefInputsSet row(m_database);
    row.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, m_id);
    row.SetSortOrder(CMDBFunctionDefInputsTable::kOrder);
    row.Open(kScan);
    for (; !row.IsEOF(); row.MoveNext()) {
        auto input = std::make_unique<CFunctionDefInputEdit>(row);
        // A library's inputs are used by the library, which no node shows.
        if (m_externalDll)
            input->AddUse(kFunctionInputSeries, 1);
        m_inputs->push_back(std::move(input));
    }
}

void CFunctionDefEdit::LoadFormula()
{
    CMDBFunctionStepsSet step(m_database);
    step.SetFilterId(CMDBFunctionStepsTable::kFunctionDefId, m_id);
    step.SetSortOrder(CMDBFunctionStepsTable::kOrder, true);
    step.Open(kScan);
    for (; !step.IsEOF(); step.MoveNext())
        m_root->LoadStep(*m_database, step);
}

// Tells each input what callers pass for it: a nested call, a whole number, another number or an
// input of a certain type, together with the caller's name. It first lists the steps that call
// this definition, then finds the named owner of each step and matches the step's arguments to the
// inputs by place.
void CFunctionDefEdit::CollectCallerUsage()
{
    struct Call {
        std::int32_t stepId;
        std::int32_t definitionId;
    };
    // The calls are copied out first, so that scan is closed before further queries run for each
    // of them.
    std::vector<Call> calls;
    {
        CMDBFunctionStepsSet step(m_database);
        step.SetFilterId(CMDBFunctionStepsTable::kPerformFunctionDefId, m_id);
        step.Open(kScan);
        for (; !step.IsEOF(); step.MoveNext())
            calls.push_back({step.m_functionStepId, step.m_functionDefId});
    }
    for (const Call& call : calls) {
        // Rules and rule sets name the definition they belong to as the caller.
        std::int32_t callerId = call.definitionId;
        std::string callerName;
        // Climbs from a rule to its rule set and on to the system or alert: level 0 is the rule,
        // level 1 the rule set, level 2 the owner that gives the name. The level limit ends the
        // climb even if the rows refer to each other in a circle. callerId finishes on the owner,
        // which the input lookup below needs, as parts store no inputs of their own.
        for (int level = 0;; ++level) {
            CMDBFunctionDefsSet def(m_database);
            def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, callerId);
            def.Open(kFirstRowReadOnly);
            if (def.IsEOF())
                break;
            const bool subDefinition = def.m_type == kFunctionDefRuleSet || def.m_type == kFunctionDefRule;
            if (subDefinition && level < kMaxCallerLevels) {
                callerId = def.m_primaryFunctionDefId;
                continue;
            }
            callerName = def.m_nameInSelection;
            break;
        }

        CMDBFunctionStepInputsSet arg(m_database);
        arg.SetFilterId(CMDBFunctionStepInputsTable::kFunctionStepId, call.stepId);
        arg.SetSortOrder(CMDBFunctionStepInputsTable::kOrder);
        arg.Open(kScan);
        // Stops at the shorter of the two lists, so a step with fewer or more arguments than there
        // are inputs does no harm.
        for (std::size_t i = 0; i < m_inputs->size() && !arg.IsEOF(); ++i, arg.MoveNext()) {
            int kind = 0;
            // The column says where the argument comes from: below 0 a nested call, 0 a constant,
            // above 0 the number of one of the caller's inputs, counted from 1.
            if (arg.m_inputColumn < 0) {
                kind = kCallerNestedCall;
            } else if (arg.m_inputColumn == 0) {
                // A constant equal to its own ceiling is whole: 3.0 counts as a whole number, 2.5
                // does not.
                kind = arg.m_numericValue == std::ceil(arg.m_numericValue) ? kCallerWholeNumber : kCallerNumber;
            } else {
                CMDBFunctionDefInputsSet callerInput(m_database);
                callerInput.SetFilterTwoIds(CMDBFunctionDefInputsTable::kFunctionDefId, callerId,
                                            CMDBFunctionDefInputsTable::kOrder, arg.m_inputColumn);
                callerInput.Open(kFirstRowReadOnly);
                // The kind stays 0 when the caller's input is not found or has this type, so only
                // the caller's name carries information then.
                if (!callerInput.IsEOF() && callerInput.m_type != kFunctionInputNumDefCon)
                    kind = callerInput.m_type;
            }
            (*m_inputs)[i]->AddCallerName(kind, callerName);
        }
    }
}

// Pass true for changes that can alter calculated results, such as the formula or the library, and
// false for names, notes and the like. The processing flag is set here but not cleared by a later
// call with false.
void CFunctionDefEdit::SetModified(bool processing)
{
    m_modified = true;
    if (processing)
        m_processingChanged = true;
}

// ---- virtual checks ----

bool CFunctionDefEdit::UsesDateInformation() const
{
    if (m_externalDll)
        return (m_dllFlags & kExternalDllDateInformation) != 0;
    return m_root && m_root->UsesDateInformation();
}

// The index of the first incomplete node is negative when there is none.
bool CFunctionDefEdit::IsComplete() const
{
    return m_root->GetFirstIncompleteIndex() < 0;
}

// Built-in definitions are not reported; new ones (id 0) and user definitions are.
bool CFunctionDefEdit::HasMisplacedArrayProcessing() const
{
    return m_root->HasUnshieldedArrayProcessing() && (m_id == 0 || m_id >= kFirstUserFunctionDefId);
}

int CFunctionDefEdit::UsesSummaryDefinition() const
{
    return m_root->UsesSummaryDefinition();
}

// Climbs through the parents, from rule to rule set to owner, until one is an alert. A part
// without a parent edit answers false.
bool CFunctionDefEdit::IsAlertRule() const
{
    if (IsAlert())
        return true;
    if ((m_kind == kFunctionDefRuleSet || m_kind == kFunctionDefRule) && m_parentEdit)
        return m_parentEdit->IsAlertRule();
    return false;
}

bool CFunctionDefEdit::IsFormulaEmpty() const
{
    return m_root->GetState() != kFormulaNodeFilled;
}

bool CFunctionDefEdit::UsesBufferedFunction() const
{
    return m_root->UsesBufferedFunction() != 0;
}

bool CFunctionDefEdit::UsesSystemOnlyDefinition() const
{
    return m_root->UsesSystemOnlyDefinition() != 0;
}

// Moves the formula and the inputs out of the other edit rather than copying them, so the other
// one is empty afterwards. Names, description and notes are not taken. The old root is dropped
// before the inputs are replaced, because its nodes still give uses back to them.
bool CFunctionDefEdit::TakeDefinitionFrom(CFunctionDefEdit& other)
{
    CopyDLLSettingsFrom(other);
    m_root = std::move(other.m_root);
    if (!m_root)
        m_root = std::make_unique<CFunctionDefFormulaEdit>();
    // The other edit stays usable with an empty formula.
    other.m_root = std::make_unique<CFunctionDefFormulaEdit>();
    // The current node is a plain pointer into the tree, so it has to be set again, together with
    // its index, whenever the root is exchanged.
    other.m_currentNode = other.m_root.get();
    other.m_currentIndex = 0;
    m_currentNode = m_root.get();
    m_currentIndex = 0;
    if (m_ownsInputs)
        TakeInputsFrom(other);
    m_defaultFormatId = other.m_defaultFormatId;
    m_defaultPreprocessing = other.m_defaultPreprocessing;
    m_modified = m_processingChanged = m_inputsChanged = true;
    return true;
}

// Null tells the caller that no node lies at the position. The selection then falls back to the
// root, so the edit still has a current node to work on.
CFunctionDefFormulaEdit* CFunctionDefEdit::SelectNodeAtPosition(int position)
{
    m_currentIndex = m_root->GetIndexAtPosition(position);
    m_currentNode = m_root->GetNodeAt(m_currentIndex);
    if (!m_currentNode) {
        m_currentNode = m_root.get();
        m_currentIndex = 0;
        return nullptr;
    }
    return m_currentNode;
}

// Only the owning pointers change lists; the input objects stay at their addresses, so nodes that
// refer to them remain valid. The target list is cleared first, so other must be an edit with a
// list of its own.
void CFunctionDefEdit::TakeInputsFrom(CFunctionDefEdit& other)
{
    m_inputs->clear();
    for (auto& input : *other.m_inputs)
        m_inputs->push_back(std::move(input));
    other.m_inputs->clear();
}

// An index without a node selects the root instead, so m_currentNode does not become null.
void CFunctionDefEdit::SelectIndex(int index)
{
    m_currentIndex = index;
    m_currentNode = m_root->GetNodeAt(index);
    if (!m_currentNode) {
        m_currentNode = m_root.get();
        m_currentIndex = 0;
    }
}

// With a complete formula the index is negative, and SelectIndex falls back to the root when it
// finds no node there.
void CFunctionDefEdit::SelectFirstIncompleteNode()
{
    SelectIndex(m_root->GetFirstIncompleteIndex());
}

// The definition goes first: a new one gets its id there, and the formula's steps are filed under
// that id. It also clears the old steps of a user definition before the new ones are written.
void CFunctionDefEdit::Save()
{
    SaveDefinition();
    SaveFormula();
}

int CFunctionDefEdit::SetSourceField(std::int32_t fieldId, std::int32_t seriesId)
{
    (void)fieldId;
    (void)seriesId;
    return kSourceFieldFailed;
}

// Swaps two neighbours in the list and corrects their stored numbers to match. Moving position 1
// up turns its number from 2 to 1 and the other from 1 to 2. At either end of the list it answers
// false and changes nothing.
bool CFunctionDefEdit::MoveInput(int position, bool up)
{
    const int other = up ? position - 1 : position + 1;
    const int count = static_cast<int>(m_inputs->size());
    if (position < 0 || position >= count || other < 0 || other >= count)
        return false;
    auto& inputs = *m_inputs;
    inputs[position]->SetNumber(static_cast<short>(inputs[position]->GetNumber() + (up ? -1 : 1)));
    inputs[other]->SetNumber(static_cast<short>(inputs[other]->GetNumber() + (up ? 1 : -1)));
    std::swap(inputs[position], inputs[other]);
    m_inputsChanged = true;
    m_modified = true;
    return true;
}

// ---- inputs ----

void CFunctionDefEdit::AddInput(std::unique_ptr<CFunctionDefInputEdit> input)
{
    // The address is kept because the owning pointer is empty after the move, while the object
    // itself stays where it is.
    CFunctionDefInputEdit* added = input.get();
    auto& inputs = *m_inputs;
    if (std::none_of(inputs.begin(), inputs.end(), [&](const auto& i) { return i.get() == added; })) {
        // Input numbers count from 1, so the new last one is the old size plus one.
        input->SetNumber(static_cast<short>(inputs.size() + 1));
        inputs.push_back(std::move(input));
        m_inputsChanged = true;
    } else {
        (void)input.release(); // the list owns it already
    }
    AddInput(added);
}

// Puts the input into the current node and steps on, also when the node refuses it. The clean-up
// follows because the node may have held the last use of another input. A library definition has
// no formula to fill, so nothing happens for it.
void CFunctionDefEdit::AddInput(CFunctionDefInputEdit* input)
{
    if (m_externalDll || !m_currentNode)
        return;
    if (m_currentNode->SetInput(input)) {
        RemoveUnusedInputs();
        SetModified(true);
    }
    SelectNextNode();
}

// Expects the selection on the first argument of a call. Each input goes into one node and moves
// the selection on, so afterwards it stands on the node behind the last argument filled.
void CFunctionDefEdit::FillInputs()
{
    // By place: an input that nothing uses may leave the list on the way, never one before i.
    for (std::size_t i = 0; i < m_inputs->size(); ++i)
        AddInput((*m_inputs)[i].get());
}

// Takes back one use, the counterpart of the use LoadInputs adds for a library's input. The input
// leaves the list only when no other use remains.
void CFunctionDefEdit::RemoveInput(int position)
{
    if (m_inputsFrozen || position < 0 || position >= static_cast<int>(m_inputs->size()))
        return;
    (*m_inputs)[position]->AddUse(kFunctionInputSeries, -1);
    RemoveUnusedInputs();
}

// Erases inputs without uses and closes the gaps in the numbering in the same pass: of the inputs
// 1, 2 and 3 with 2 unused, the last becomes 2. While the inputs are frozen nothing is removed. An
// input's address must not be used after this unless the input is known to have a use.
void CFunctionDefEdit::RemoveUnusedInputs()
{
    if (m_inputsFrozen)
        return;
    auto& inputs = *m_inputs;
    short removed = 0;
    for (auto it = inputs.begin(); it != inputs.end();) {
        if ((*it)->GetUseCount() <= 0) {
            it = inputs.erase(it);
            m_inputsChanged = true;
            ++removed;
        } else {
            (*it)->SetNumber(static_cast<short>((*it)->GetNumber() - removed));
            ++it;
        }
    }
}

// Tries "Input", then "Input #2", "Input #3" and so on. The list is finite, so a free name turns
// up; the comparison is exact, so "input" does not block "Input".
std::string CFunctionDefEdit::GetNewInputName() const
{
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? "Input" : "Input #" + std::to_string(n);
        if (std::none_of(m_inputs->begin(), m_inputs->end(), [&](const auto& i) { return i->GetName() == name; }))
            return name;
    }
}

std::string CFunctionDefEdit::GetInputNameAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_inputs->size()))
        return {};
    return (*m_inputs)[position]->GetName();
}

std::string CFunctionDefEdit::GetInputIdentifierAt(int position) const
{
    // Input names become names of generated code: identifiers only.
    return MakeSafeIdentifier(GetInputNameAt(position));
}

// ---- formula ----

CFunctionDefFormulaEdit* CFunctionDefEdit::SelectNextNode()
{
    // Runs through the nodes by index and wraps from the last one to the root, so in a tree of one
    // node the selection stays put.
    int index = m_currentIndex + 1;
    if (index >= m_root->GetNodeCount())
        index = 0;
    m_currentIndex = index;
    m_currentNode = m_root->GetNodeAt(index);
    if (!m_currentNode) {
        m_currentNode = m_root.get();
        m_currentIndex = 0;
        return nullptr;
    }
    return m_currentNode;
}

// Puts a new level around the selected node. At the root the old tree moves into the new outer
// node, elsewhere the root inserts the level at the index. The index is kept, so the selection
// lands on the new level. Needs a database, as the nodes are built with one.
bool CFunctionDefEdit::AddLevel()
{
    if (m_currentIndex == 0) {
        m_root = std::make_unique<CFunctionDefFormulaEdit>(*m_database, std::move(m_root));
    } else {
        m_root->InsertLevelAt(*m_database, m_currentIndex);
    }
    // The shape of the tree has changed under the old pointer, so the node is looked up again by
    // its index.
    SelectIndex(m_currentIndex);
    SetModified(true);
    return true;
}

// Replaces the selected call by its first argument. The other arguments go with the call, so
// inputs that only they used are cleaned up afterwards.
bool CFunctionDefEdit::RemoveLevel()
{
    if (m_currentIndex == 0) {
        // A call without arguments keeps its place: there is nothing to lift into it.
        if (auto replacement = m_root->TakeFirstArgumentAsReplacement())
            m_root = std::move(replacement);
    } else {
        m_root->RemoveLevelAt(m_currentIndex);
    }
    SelectIndex(m_currentIndex);
    RemoveUnusedInputs();
    SetModified(true);
    return true;
}

// Leaves the input list and the modified flags alone. Callers that rebuild the formula depend on
// that: inputs left without uses disappear only at the next RemoveUnusedInputs.
void CFunctionDefEdit::ResetFormula()
{
    m_root = std::make_unique<CFunctionDefFormulaEdit>();
    m_currentNode = m_root.get();
    m_currentIndex = 0;
}

// A refused function leaves the formula and the flags as they were. On success the node's former
// content is gone, which may have been the last use of an input, hence the clean-up. Needs a
// database.
bool CFunctionDefEdit::SetCurrentFunction(std::int32_t functionDefId)
{
    if (!m_currentNode->SetFunction(*m_database, functionDefId))
        return false;
    RemoveUnusedInputs();
    SetModified(true);
    return true;
}

bool CFunctionDefEdit::SetCurrentInput(CFunctionDefInputEdit* input)
{
    if (!m_currentNode->SetInput(input))
        return false;
    RemoveUnusedInputs();
    SetModified(true);
    return true;
}

bool CFunctionDefEdit::SetCurrentNumber(double value)
{
    if (!m_currentNode->SetNumber(value))
        return false;
    RemoveUnusedInputs();
    SetModified(true);
    return true;
}

std::string CFunctionDefEdit::GetFormulaText() const
{
    if (m_externalDll)
        return "Function \"" + m_functionPrefix + "\" in external DLL \"" + m_dllName +
               CMDBFunctionDLLsSet::kLibrarySuffix + "\".";
    return m_root->GetText();
}

void CFunctionDefEdit::RenderFormula(definitions::FormulaDisplay& display)
{
    // The formula is appended to text the display may already hold, so the range it covers is
    // noted as start and end.
    m_displayStart = display.GetTextLength();
    m_root->Render(display, m_currentIndex);
    m_displayEnd = display.GetTextLength();
}

// Locked, view-only and built-in definitions get a plain description of the selected node.
// Otherwise the text starts with "Modify the" for a filled node and "Select a" for an open one,
// and names the slot of the parent call or, at the root, the main function.
std::string CFunctionDefEdit::GetGuidanceText() const
{
    const bool editable = !m_locked && !m_viewOnly && (m_id == 0 || m_id >= kFirstUserFunctionDefId);
    if (!editable)
        return "Highlighting " + m_currentNode->Describe() + ".";
    std::string text = m_currentNode->GetState() == kFormulaNodeFilled ? "Modify the" : "Select a";
    if (const CFunctionDefFormulaEdit* parent = m_currentNode->GetParent())
        return text + " value for the \"" + m_currentNode->GetSlotName() + "\" input to " + parent->Describe() + ".";
    return text + (m_parentEdit ? " main function for this rule." : " main function for this function definition.");
}

// ---- saving ----

bool CFunctionDefEdit::IsBuiltIn() const
{
    // Id 0 means not yet stored, so it does not count as built in.
    return m_id > 0 && m_id < kFirstUserFunctionDefId;
}

// Writes the definition's row, then replaces its inputs and library settings. It runs in two
// guarded steps, because the dependent rows need the id that the first step may create. Failures
// are noted rather than returned, so a caller such as Save carries on and Store decides in the
// end.
void CFunctionDefEdit::SaveDefinition()
{
    if (!m_database)
        return;
    // Parts have no names of their own; theirs are made from the owner and the place. Order 2
    // under parent 1200 gives "1200-2" as selection name.
    if (m_parentId != 0) {
        m_nameInSelection = std::to_string(m_parentId) + "-" + std::to_string(m_order);
        m_nameInFormula =
            (m_kind == kFunctionDefRuleSet ? kRuleSetFormulaPrefix : kRuleFormulaPrefix) + std::to_string(m_order);
    }
    // Line breaks are taken out of the description for good, in the edit as well as in the row.
    // The words on either side join without a blank.
    std::erase(m_description, '\n');
    std::erase(m_description, '\r');

    bool isNew = false;
    std::int32_t insertedId = 0;
    const bool written = foundation::GuardedAll([&] {
        CMDBFunctionDefsSet row(m_database);
        row.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, m_id);
        row.Open(kFirstRowEditable);
        isNew = row.EditOrAddNew();
        row.m_functionGroupId = m_groupId;
        row.m_type = m_kind;
        row.m_primaryFunctionDefId = m_parentId;
        row.m_order = m_order;
        row.m_nameInSelection = m_nameInSelection;
        row.m_nameInFormula = m_nameInFormula;
        row.m_description = m_description;
        row.m_notes = m_notes;
        row.m_numberOfInputs = static_cast<short>(m_inputs->size());
        row.m_defaultFormatId = m_defaultFormatId;
        row.m_defaultPreprocessing = m_defaultPreprocessing;
        // Starts from the flags in the row, so bits that are not set here, such as
        // kFunctionDefFromSeed, survive the save.
        std::int32_t flags = row.m_flags;
        SetBit(flags, kFunctionDefLocked, m_locked);
        SetBit(flags, kFunctionDefDescriptionIsFormula, m_descriptionIsFormula);
        SetBit(flags, kFunctionDefHasDate, UsesDateInformation());
        SetBit(flags, kFunctionDefHasBuffer, UsesBufferedFunction());
        // A definition marked for systems only stays so, whatever its formula calls now.
        SetBit(flags, kFunctionDefSystemOnly, m_systemOnly || UsesSystemOnlyDefinition());
        SetBit(flags, kFunctionDefSummary, UsesSummaryDefinition() != 0);
        SetBit(flags, kFunctionDefExternalDll, m_externalDll);
        row.m_flags = flags;
        row.Update();
        // The inserted row is the current one: its id is the definition's, whatever its name.
        if (isNew)
            insertedId =
                static_cast<std::int32_t>(row.GetFieldVariantByName(CMDBFunctionDefsTable::kFunctionDefId).AsInt());
    });
    // A new row that reports no id is a failure too, since nothing could be filed under it.
    if (!written || (isNew && insertedId <= 0)) {
        NoteSaveFailure();
        return;
    }
    if (isNew)
        m_id = insertedId;
    // Rows under id 0 would belong to no definition.
    if (m_id == 0)
        return;

    const bool children = foundation::GuardedAll([&] {
        // A built-in definition loses only its input rows, because SaveFormula does not write its
        // steps again. For a user definition the dependent rows go, and the steps have to be
        // written afresh afterwards.
        if (IsBuiltIn())
            m_database->DeleteWhere(tables::kFunctionDefInputs, CMDBFunctionDefInputsTable::kFunctionDefId,
                                    foundation::DbValue(m_id));
        else
            m_database->DeleteFunctionDefChildren(m_id);
        // Parts work on their owner's list, so storing it here would file the same inputs a second
        // time.
        if (!m_ownsInputs)
            return;
        for (const auto& input : *m_inputs) {
            CMDBFunctionDefInputsSet row(m_database);
            row.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, m_id);
            row.Open(kFirstRowEditable);
            row.AddNew();
            input->StoreInto(row);
            // Set after StoreInto, so the row belongs to this definition even when the input was
            // taken from another edit.
            row.m_functionDefId = m_id;
            row.Update();
        }
    });
    // The library row is written only for external definitions, and only once the rows before it
    // went through.
    if (!children || (m_externalDll && !foundation::GuardedAll([&] { SaveDLLRow(); })))
        NoteSaveFailure();
}

// Marking the owners as well lets Store on a system or alert see that one of its parts failed.
void CFunctionDefEdit::NoteSaveFailure()
{
    // Parts point at their owner in memory; the chain is finite.
    for (CFunctionDefEdit* edit = this; edit; edit = edit->m_parentEdit)
        edit->m_saveFailed = true;
}

// Saves all or nothing: Save runs inside a savepoint, which is finished as good only if no part
// noted a failure. Without a database or a savepoint it answers false before anything is written.
bool CFunctionDefEdit::Store()
{
    if (!m_database)
        return false;
    const std::int32_t id = m_id;
    m_saveFailed = false;
    std::unique_ptr<CDaoSavepoint> savepoint;
    if (!foundation::GuardedAll([&] { savepoint = std::make_unique<CDaoSavepoint>(*m_database, "definition_save"); }))
        return false;
    Save();
    const bool saved = !m_saveFailed;
    savepoint->Finish(saved);
    // After a rollback the inserted row is gone, so the id it gave must not stay; otherwise a new
    // definition would look like a stored one.
    if (!saved)
        m_id = id;
    return saved;
}

void CFunctionDefEdit::SaveDLLRow()
{
    CMDBFunctionDLLsSet row(m_database);
    row.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, m_id);
    row.Open(kFirstRowEditable);
    row.EditOrAddNew();
    row.m_functionDefId = m_id;
    row.m_flags = m_dllFlags;
    row.m_functionPrefix = m_functionPrefix;
    row.m_dllName = m_dllName;
    row.m_dllPath = m_dllPath;
    row.m_projectPath = m_projectPath;
    row.Update();
}

void CFunctionDefEdit::SaveFormula()
{
    // A built-in shows as a call of itself; stored, it would call itself for ever.
    if (!m_database || m_id == 0 || m_id < kFirstUserFunctionDefId)
        return;
    int counter = 0;
    if (!m_root->SaveSteps(*m_database, m_id, counter))
        NoteSaveFailure();
}

// ---- description, names and the row ----

void CFunctionDefEdit::CopyDescriptionFrom(const CFunctionDefEdit& other)
{
    m_description = other.m_description;
    m_notes = other.m_notes;
    SetModified(false);
}

// Switching on replaces the description at once by the formula text. Switching off keeps that text
// as an ordinary description.
void CFunctionDefEdit::SetUseFormulaAsDescription(bool use)
{
    if ((m_descriptionIsFormula != 0) == use)
        return;
    m_descriptionIsFormula = use;
    SetModified(false);
    if (use)
        m_description = GetFormulaText();
}

void CFunctionDefEdit::SetDescription(const std::string& text)
{
    if (text == m_description)
        return;
    m_description = text;
    SetModified(false);
}

void CFunctionDefEdit::SetNotes(const std::string& text)
{
    if (text == m_notes)
        return;
    m_notes = text;
    SetModified(false);
}

void CFunctionDefEdit::SetNameInSelection(const std::string& name)
{
    if (name == m_nameInSelection)
        return;
    m_nameInSelection = name;
    SetModified(false);
}

void CFunctionDefEdit::SetNameInFormula(const std::string& name)
{
    if (name == m_nameInFormula)
        return;
    // A library that cannot be used yet follows the definition's new name; a usable one keeps its.
    if (m_externalDll && m_functionPrefix == CFunctionDefEdit::MakeSafeIdentifier(m_nameInFormula) &&
        (GetDLLStatus(false) & kDllStatusUnusable) != 0)
        SetFunctionPrefix(CFunctionDefEdit::MakeSafeIdentifier(name));
    // Comes after the check above, which compares the function prefix with the old name.
    m_nameInFormula = name;
    SetModified(false);
}

void CFunctionDefEdit::SetGroupID(std::int32_t groupId)
{
    if (groupId == m_groupId)
        return;
    m_groupId = groupId;
    SetModified(false);
}

void CFunctionDefEdit::SetParent(std::int32_t parentId, short order)
{
    m_parentId = parentId;
    m_order = order;
    SetModified(false);
}

// Id 0 makes the next save insert a new row for the part instead of looking for its former one. A
// new parent id alone does not count as a change, but a different order does.
void CFunctionDefEdit::PrepareAsPart(std::int32_t parentId, short order)
{
    m_id = 0;
    m_parentId = parentId;
    if (order != m_order)
        SetModified(false);
    m_order = order;
}

void CFunctionDefEdit::SetLocked(bool locked)
{
    if ((m_locked != 0) == locked)
        return;
    m_locked = locked;
    SetModified(false);
}

// Sets no modified flag; TakeDefinitionFrom and CopySystemFrom do that themselves after calling
// it.
void CFunctionDefEdit::CopyDLLSettingsFrom(const CFunctionDefEdit& other)
{
    m_externalDll = other.m_externalDll;
    m_dllFlags = other.m_dllFlags;
    m_functionPrefix = other.m_functionPrefix;
    m_dllName = other.m_dllName;
    m_dllPath = other.m_dllPath;
    m_projectPath = other.m_projectPath;
}

// Joins the pieces without a separator, so it relies on m_dllPath ending in a slash, which
// SetDLLPath ensures.
std::string CFunctionDefEdit::GetDLLFileName() const
{
    return m_dllPath + m_dllName + CMDBFunctionDLLsSet::kLibrarySuffix;
}

std::string CFunctionDefEdit::GetProjectFileName() const
{
    // Generated projects are CMake projects, whatever the environment.
    return m_projectPath + "CMakeLists.txt";
}

std::string CFunctionDefEdit::GetCodeFileName() const
{
    return m_projectPath + m_functionPrefix + ".cpp";
}

// ---- external library settings ----

namespace {

// Not owned, so it must live as long as it is set. While it is null, GetDLLStatus reports an
// existing library as not loadable.
definitions::LibraryInspector* g_libraryInspector = nullptr;

} // namespace

// The casts to unsigned char are needed because the character functions are undefined for negative
// values. Empty text and a leading digit are refused.
bool CFunctionDefEdit::IsSafeIdentifier(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); });
}

// Keeps ASCII letters, digits and underscores, turns a run of blanks into one underscore, and
// drops the rest. "2 Day  Avg%" becomes "2_Day_Avg" and then, because of the leading digit,
// "_2_Day_Avg". Leading blanks vanish, and text without a usable character gives an empty result.
std::string CFunctionDefEdit::MakeSafeIdentifier(const std::string& text)
{
    std::string result;
    for (const char c : text)
        if (c == '_' || (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80))
            result += c;
        else if (c == ' ' && !result.empty() && result.back() != '_')
            result += '_';
    if (!result.empty() && std::isdigit(static_cast<unsigned char>(result[0])))
        result.insert(result.begin(), '_');
    return result;
}

void definitions::SetLibraryInspector(LibraryInspector* inspector)
{
    g_libraryInspector = inspector;
}

void CFunctionDefEdit::SetExternalDLL(bool external)
{
    if ((m_externalDll != 0) == external)
        return;
    m_externalDll = external;
    // Defaults are loaded only while there is no prefix, so switching the library off and on again
    // keeps the settings already made.
    if (external && m_functionPrefix.empty())
        LoadDLLDefaults();
    SetModified(true);
}

// Derives the settings from the formula name and the user's library folder. "My Avg" gives the
// prefix and library name "My_Avg", a project folder "My_Avg/" below that folder, and the library
// in the folder itself. The built-in default flags serve when there is no database or the setting
// cannot be read.
void CFunctionDefEdit::LoadDLLDefaults()
{
    std::string flags = UserSettingKeys::kDllFlags.defaultValue;
    if (m_database)
        foundation::GuardedAll([&] {
            flags =
                m_database->GetSettingValue(UserSettingKeys::kDllFlags.key, UserSettingKeys::kDllFlags.defaultValue);
        });
    // A setting that is not a number gives 0.
    m_dllFlags = 0;
    std::from_chars(flags.data(), flags.data() + flags.size(), m_dllFlags);
    m_functionPrefix = CFunctionDefEdit::MakeSafeIdentifier(m_nameInFormula);
    m_dllName = m_functionPrefix;
    const std::string folder = foundation::App().GetUserFunctionDllDirectory();
    m_projectPath = folder + m_dllName + "/";
    m_dllPath = folder;
}

// Besides the flags this keeps the library path in step with the build the user chose, and
// remembers the environment as the default for later definitions.
void CFunctionDefEdit::SetDLLFlags(std::int32_t flags)
{
    if (flags == m_dllFlags)
        return;
    const std::int32_t old = m_dllFlags;
    m_dllFlags = flags;
    SetModified(true);
    const bool debug = (flags & kExternalDllDebug) != 0;
    // When development is switched on while the library still lies in the common folder, its path
    // moves to the build folder inside the project. A path the user has chosen is left alone.
    if (!(old & kExternalDllDevelop) && (flags & kExternalDllDevelop) &&
        m_dllPath == foundation::App().GetUserFunctionDllDirectory())
        m_dllPath = m_projectPath + (debug ? "Debug/" : "Release/");
    // Switching between debug and release exchanges only the last folder, so a path ending in
    // "Release/" then ends in "Debug/". If the step above has just set the path, it already ends
    // in the new folder and nothing more happens.
    if ((old & kExternalDllDebug) != (flags & kExternalDllDebug)) {
        const std::string from = debug ? "Release/" : "Debug/";
        const std::string to = debug ? "Debug/" : "Release/";
        if (m_dllPath.size() > from.size() && EndsWith(m_dllPath, from))
            m_dllPath = m_dllPath.substr(0, m_dllPath.size() - from.size()) + to;
    }
    if (m_database)
        foundation::GuardedAll([&] {
            // Only the low eight bits, the environment, become the stored default; the other flags
            // belong to this definition alone.
            m_database->SetSettingValue(UserSettingKeys::kDllFlags.key, std::to_string(flags & kDllEnvironmentMask));
        });
}

void CFunctionDefEdit::SetFunctionPrefix(const std::string& prefix)
{
    // The prefix names functions of generated code and the library's file: identifiers only.
    if (prefix == m_functionPrefix || !IsSafeIdentifier(prefix))
        return;
    // The library name follows the prefix as long as the two are equal. This has to be tested
    // before the prefix is overwritten, and the change can carry on through SetDLLName to the
    // project folder.
    if (m_dllName == m_functionPrefix)
        SetDLLName(prefix);
    m_functionPrefix = prefix;
    SetModified(true);
    // The generated text quotes the prefix, so a description made from the formula would be out of
    // date.
    if (m_descriptionIsFormula)
        m_description = GetFormulaText();
}

void CFunctionDefEdit::SetDLLName(const std::string& name)
{
    // A plain file name: nothing that leads into another folder.
    if (name == m_dllName || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return;
    const std::string folder = foundation::App().GetUserFunctionDllDirectory();
    // A project folder that is still the default one for the old name moves along with the new
    // name. It must be compared before m_dllName changes.
    if (m_projectPath == folder + m_dllName + "/")
        SetProjectPath(folder + name);
    m_dllName = name;
    SetModified(true);
    if (m_descriptionIsFormula)
        m_description = GetFormulaText();
}

void CFunctionDefEdit::SetDLLPath(const std::string& path)
{
    const std::string value = WithTrailingSlash(path);
    if (value == m_dllPath)
        return;
    m_dllPath = value;
    SetModified(true);
}

// A library path inside the old project folder moves with the project: with "P/A/" changed to
// "P/B", a library in "P/A/Release/" goes to "P/B/Release/".
void CFunctionDefEdit::SetProjectPath(const std::string& path)
{
    const std::string value = WithTrailingSlash(path);
    if (value == m_projectPath)
        return;
    // An empty old path is left out, because each library path would count as starting with it.
    if (!m_projectPath.empty() && m_dllPath.rfind(m_projectPath, 0) == 0)
        m_dllPath = value + m_dllPath.substr(m_projectPath.size());
    m_projectPath = value;
    SetModified(false);
}

// Checks the files on disk and returns the findings as bits. Of the library checks the first
// failure decides, since the later ones need a library that loads; project and code are looked at
// independently of it. Not a pure query: it stores the status and may mark the processing as
// changed.
std::int32_t CFunctionDefEdit::GetDLLStatus(bool callInitializer)
{
    (void)callInitializer;
    if (!m_externalDll)
        return kDllStatusNotExternal;
    namespace fs = std::filesystem;
    std::int32_t status = 0;
    std::error_code error;
    fs::file_time_type libraryTime{};
    if (m_dllName.empty()) {
        status = kDllStatusNoName;
    } else {
        const std::string library = GetDLLFileName();
        // The overload with an error code does not throw, so a missing or unreadable file simply
        // sets the error.
        libraryTime = fs::last_write_time(library, error);
        if (error)
            status |= kDllStatusMissing;
        else if (!g_libraryInspector || !g_libraryInspector->IsLoadable(library))
            status |= kDllStatusNotLoadable;
        else if (m_functionPrefix.empty())
            status |= kDllStatusNoPrefix;
        else if (!g_libraryInspector->Exports(library, m_functionPrefix + "_Perform"))
            status |= kDllStatusNoPerform;

        if (!fs::exists(GetProjectFileName(), error))
            status |= kDllStatusNoProject;
        if (m_functionPrefix.empty()) {
            status |= kDllStatusNoPrefix;
        } else if (!fs::exists(GetCodeFileName(), error)) {
            status |= kDllStatusNoCode;
        } else if (status == 0) {
            // Dates are compared only when nothing else is amiss. Code written after the library
            // means that the library does not yet contain the latest code.
            const auto codeTime = fs::last_write_time(GetCodeFileName(), error);
            if (!error && codeTime > libraryTime)
                status = kDllStatusCodeNewer;
        }
    }
    constexpr std::int32_t kProcessingBits = 0x10F7;
    // The exclusive or leaves the bits that differ from the last check, and the mask picks those
    // that count as a change of processing. The first check only sets the starting point and marks
    // nothing.
    if (m_lastDllStatus != kExternalDllNeverChecked && ((m_lastDllStatus ^ status) & kProcessingBits))
        m_processingChanged = true;
    m_lastDllStatus = status;
    return status;
}
