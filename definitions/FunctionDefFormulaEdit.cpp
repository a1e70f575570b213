/*
 * Keeps a formula as a tree whose nodes are empty slots, numbers, references to inputs, or
 * function calls with their arguments as children. Stored steps are loaded from the highest order
 * down, then LinkInputs turns input numbers into pointers; saving writes arguments before the call
 * that uses them. Nodes are addressed by preorder index relative to the node asked, so 0 is that
 * node itself. A node owns its children but only points at its input, whose use count per slot
 * type it must keep balanced. Render records the text ranges that Highlight and GetIndexAtPosition
 * read, so it has to run first.
 */
#include "definitions/FunctionDefFormulaEdit.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "definitions/FormulaDisplay.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <set>

using definitions::FormulaDisplay;
using engine::Primitive;

namespace {

// Also serves as the slot name of an argument read from a stored step, until LoadFunction applies
// the definition's real name.
constexpr const char* kNoFunctionName = "ERROR";
constexpr const char* kNoFunctionSelectionName = "Unknown Function";
constexpr const char* kCurrentValuePrefix = "Current: ";

constexpr int Id(Primitive p)
{
    return static_cast<int>(p);
}

// The counter primitives: array processing that no enclosing array function shields.
bool IsCounter(std::int32_t function)
{
    return function == Id(Primitive::BarsBackCounter) || function == Id(Primitive::BufferPositionCounter);
}

std::string FormatNumber(double value)
{
    return foundation::FormatDoubleFull(value);
}

} // namespace

CFunctionDefFormulaEdit::CFunctionDefFormulaEdit() = default;

// Wraps an existing node in a call to Identity that takes over its slot and parent. The node has
// to be among the children before SetFunction runs, because LoadFunction reuses children by
// position and would otherwise create an empty first argument.
CFunctionDefFormulaEdit::CFunctionDefFormulaEdit(CMDBDatabase& database,
                                                 std::unique_ptr<CFunctionDefFormulaEdit> existing)
{
    m_slotType = existing->m_slotType;
    m_slotName = existing->m_slotName;
    m_parent = existing->m_parent;
    existing->m_parent = this;
    m_children.push_back(std::move(existing));
    SetFunction(database, Id(Primitive::Identity));
}

// Builds an empty slot that carries the default as its value. With byNumber the slot also
// remembers its own order as an input number, so that LinkInputs can later attach the input with
// that number.
CFunctionDefFormulaEdit::CFunctionDefFormulaEdit(const CMDBFunctionDefInputsSet& row, CFunctionDefFormulaEdit* parent,
                                                 bool byNumber)
    : m_reference(byNumber ? row.m_order : 0), m_value(row.m_defaultValue), m_optMin(row.m_defaultOptMin),
      m_optMax(row.m_defaultOptMax), m_inputFlags(row.m_flags), m_state(kFormulaNodeEmpty), m_slotType(row.m_type),
      m_slotName(row.m_defaultName), m_parent(parent)
{
}

// The stored input column has three meanings: a positive value is an input number, a negative one
// is the negated order of another step, and 0 means the numeric value itself. Only the last is
// complete at once; the other two stay empty until LinkInputs or LoadStep resolves them.
CFunctionDefFormulaEdit::CFunctionDefFormulaEdit(const CMDBFunctionStepInputsSet& row, CFunctionDefFormulaEdit* parent)
    : m_reference(row.m_inputColumn), m_value(row.m_numericValue), m_optMin(row.m_numericValue),
      m_optMax(row.m_numericValue), m_state(row.m_inputColumn == 0 ? kFormulaNodeFilled : kFormulaNodeEmpty),
      m_slotType(0), m_slotName(kNoFunctionName), m_parent(parent)
{
}

// The input is dereferenced here, so it has to outlive the nodes that point to it.
CFunctionDefFormulaEdit::~CFunctionDefFormulaEdit()
{
    if (m_input)
        m_input->AddUse(m_slotType, -1);
}

void CFunctionDefFormulaEdit::DropInput()
{
    if (m_input)
        m_input->AddUse(m_slotType, -1);
    m_input = nullptr;
}

// Resets only what describes a call. The value, the reference, the input and the children are left
// to the caller.
void CFunctionDefFormulaEdit::ClearCall(FormulaNodeState state)
{
    m_function = 0;
    m_functionGroup = 0;
    m_nameInFormula = kNoFunctionName;
    m_nameInSelection = kNoFunctionSelectionName;
    m_usesDate = m_hasBuffer = m_systemOnly = m_summary = 0;
    m_currentValue = 0;
    m_state = state;
}

// Returns whether anything changed. The children are kept on purpose: LoadFunction fits them to
// the new definition by position, so going from two arguments to three keeps both and adds an
// empty slot, while going to one destroys the second.
bool CFunctionDefFormulaEdit::SetFunction(CMDBDatabase& database, std::int32_t functionDefId)
{
    if (m_function == functionDefId && !m_input)
        return false;
    m_function = functionDefId;
    DropInput();
    m_value = 0;
    m_reference = 0;
    m_state = kFormulaNodeFilled;
    LoadFunction(database, false);
    return true;
}

bool CFunctionDefFormulaEdit::SetInput(CFunctionDefInputEdit* input)
{
    if (!input || (m_input == input && m_function == 0))
        return false;
    // The old use is given back before the new one is counted, and before m_input is overwritten,
    // since DropInput works on the current pointer.
    DropInput();
    input->AddUse(m_slotType, 1);
    m_input = input;
    m_reference = input->GetNumber();
    m_value = 0;
    ClearCall(kFormulaNodeFilled);
    m_children.clear();
    return true;
}

bool CFunctionDefFormulaEdit::SetNumber(double value)
{
    // An empty slot holds its default as value but is not yet that number.
    if (m_state == kFormulaNodeFilled && m_function == 0 && !m_input && m_value == value)
        return false;
    m_value = value;
    DropInput();
    m_reference = 0;
    ClearCall(kFormulaNodeFilled);
    m_children.clear();
    return true;
}

// Reads the definition of m_function and makes the children match its input rows. byNumber affects
// only children created here, not those already present.
void CFunctionDefFormulaEdit::LoadFunction(CMDBDatabase& database, bool byNumber)
{
    m_nameInFormula = kNoFunctionName;
    m_nameInSelection = kNoFunctionSelectionName;
    m_usesDate = m_hasBuffer = m_systemOnly = m_summary = 0;

    bool found = false;
    std::int32_t parentId = 0;
    foundation::GuardedAll([&] {
        CMDBFunctionDefsSet def(&database);
        def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, m_function);
        def.Open(kFirstRowReadOnly);
        // This leaves only the lambda: the placeholder names stay, and the input rows are still
        // looked up under m_function itself.
        if (def.IsEOF())
            return;
        found = true;
        m_nameInFormula = def.m_nameInFormula;
        m_nameInSelection = def.m_nameInSelection;
        m_functionGroup = def.m_functionGroupId;
        m_usesDate = (def.m_flags & kFunctionDefHasDate) != 0;
        m_hasBuffer = (def.m_flags & kFunctionDefHasBuffer) != 0;
        m_systemOnly = (def.m_flags & kFunctionDefSystemOnly) != 0;
        m_summary = (def.m_flags & kFunctionDefSummary) != 0;
        parentId = def.m_primaryFunctionDefId;
    });

    // Rules take their slots from the definition at the top of their chain of parents. A chain
    // that comes back on itself ends where it would repeat.
    std::int32_t owner = m_function;
    // If 500 has parent 400 and 400 has none, the slots come from 400. If 400 names 500 as its
    // parent, the second insert of 500 fails and the walk ends with 500 as the owner.
    if (found && parentId != 0) {
        foundation::GuardedAll([&] {
            std::set<std::int32_t> seen{m_function};
            owner = parentId;
            while (seen.insert(owner).second) {
                CMDBFunctionDefsSet def(&database);
                def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, owner);
                def.Open(kFirstRowReadOnly);
                if (def.IsEOF() || def.m_primaryFunctionDefId == 0)
                    break;
                owner = def.m_primaryFunctionDefId;
            }
        });
    }

    foundation::GuardedAll([&] {
        CMDBFunctionDefInputsSet row(&database);
        row.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, owner);
        // The sort order matters because the k-th row is matched to the k-th child.
        row.SetSortOrder(CMDBFunctionDefInputsTable::kOrder);
        row.Open(kScan);
        std::size_t k = 0;
        for (; !row.IsEOF(); row.MoveNext(), ++k) {
            if (k < m_children.size())
                m_children[k]->ApplyInputDefinition(row);
            else
                m_children.push_back(std::make_unique<CFunctionDefFormulaEdit>(row, this, byNumber));
        }
        // Arguments beyond the last row are destroyed with everything below them, and their
        // destructors give back the input uses. A definition without input rows therefore leaves
        // no children.
        if (k < m_children.size())
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(k), m_children.end());
    });
}

// Fits an existing argument to a new slot type, keeping its content where the type allows it.
void CFunctionDefFormulaEdit::ApplyInputDefinition(const CMDBFunctionDefInputsSet& row)
{
    // The use is given back under the old type before m_slotType changes and is counted again at
    // the end under the new one. A refused input can thus simply be set to null, as its use has
    // already been returned.
    if (m_input)
        m_input->AddUse(m_slotType, -1);
    m_slotType = row.m_type;
    m_slotName = row.m_defaultName;

    // Which input kinds a slot of the new type refuses; a refused reference leaves an empty slot.
    auto refuses = [&](std::initializer_list<short> kinds) {
        return m_input && std::find(kinds.begin(), kinds.end(), m_input->GetType()) != kinds.end();
    };
    bool drop = false;
    switch (m_slotType) {
    case kFunctionInputSeries:
        drop = refuses({kFunctionInputInteger, kFunctionInputFloat});
        break;
    // Integer and float slots cannot hold a call, which matches GetAllowedPages. A float slot
    // still accepts an integer input, but an integer slot refuses a float one.
    case kFunctionInputInteger:
    case kFunctionInputFloat:
        m_children.clear();
        drop =
            m_slotType == kFunctionInputInteger
                ? refuses({kFunctionInputNumeric, kFunctionInputSeries, kFunctionInputFloat, kFunctionInputNumDefCon})
                : refuses({kFunctionInputNumeric, kFunctionInputSeries, kFunctionInputNumDefCon});
        if (m_function != 0)
            ClearCall(kFormulaNodeEmpty);
        break;
    default:
        break;
    }
    if (drop) {
        m_input = nullptr;
        m_reference = 0;
        m_state = kFormulaNodeEmpty;
    }
    if (m_input)
        m_input->AddUse(m_slotType, 1);
}

// Offers one stored step to the whole subtree; the node whose reference is the step's negated
// order takes it. SaveSteps gives the root the highest order, so steps must arrive in descending
// order. For F(G(x),3), step 2 is F and fills the root, creating children with references -1 and
// 0; step 1 is G and then fills the first child.
void CFunctionDefFormulaEdit::LoadStep(CMDBDatabase& database, const CMDBFunctionStepsSet& step)
{
    // Visiting the children first means that arguments created below are not offered the step that
    // created them.
    for (auto& child : m_children)
        child->LoadStep(database, step);
    // An unset node accepts whichever step comes first, which is how the root gets its call
    // without being referenced by another step.
    if (m_state == kFormulaNodeUnset)
        m_reference = static_cast<short>(-step.m_order);
    if (m_reference != -step.m_order)
        return;
    m_function = step.m_performFunctionDefId;
    m_value = 0;
    m_currentValue = (step.m_flags & kFunctionStepBufferProp) != 0;
    m_state = kFormulaNodeFilled;
    foundation::GuardedAll([&] {
        CMDBFunctionStepInputsSet args(&database);
        args.SetFilterId(CMDBFunctionStepInputsTable::kFunctionStepId, step.m_functionStepId);
        args.SetSortOrder(CMDBFunctionStepInputsTable::kOrder);
        args.Open(kScan);
        for (; !args.IsEOF(); args.MoveNext())
            m_children.push_back(std::make_unique<CFunctionDefFormulaEdit>(args, this));
    });
    // The arguments read above have no slot type or name yet. Loading the definition after them
    // supplies both, and adds empty slots for arguments that were not stored.
    if (m_function != 0)
        LoadFunction(database, false);
}

// Has to follow the loading of all steps, because the use is counted under m_slotType and stored
// arguments get their real type only from LoadFunction. Nodes with a negative or zero reference
// are passed over.
void CFunctionDefFormulaEdit::LinkInputs(const CFunctionDefInputEditPtrList& inputs)
{
    if (m_reference > 0 && !m_input && m_function == 0) {
        for (const auto& input : inputs) {
            if (input->GetNumber() == m_reference) {
                // Only a plain pointer is kept; the list goes on owning the input.
                m_input = input.get();
                m_input->AddUse(m_slotType, 1);
                m_state = kFormulaNodeFilled;
                break;
            }
        }
    }
    for (auto& child : m_children)
        child->LinkInputs(inputs);
}

// Shows a built-in function applied to its own inputs: the slots are created with their order as
// reference, and LinkInputs then puts input 1 in slot 1, input 2 in slot 2, and so on. Existing
// children would be reused without such a number, so the node should have none. Ids from
// kFirstUserFunctionDefId up are ignored.
void CFunctionDefFormulaEdit::SetBuiltIn(CMDBDatabase& database, std::int32_t functionDefId)
{
    if (functionDefId >= kFirstUserFunctionDefId)
        return;
    m_function = functionDefId;
    LoadFunction(database, true);
    m_state = kFormulaNodeFilled;
}

// Writes the calls of this subtree in postorder, one step each, advancing counter for each step.
// The arguments' steps come first because SaveStepInput refers to them by the m_stepOrder assigned
// here. Returns false if any write failed.
bool CFunctionDefFormulaEdit::SaveSteps(CMDBDatabase& database, std::int32_t functionDefId, int& counter)
{
    bool saved = true;
    for (auto& child : m_children)
        if (child->m_function != 0)
            saved = child->SaveSteps(database, functionDefId, counter) && saved;
    m_stepOrder = ++counter;
    // A formula that is only a number or an input (a generated rule set or system that never
    // signals) has no call of its own: it is stored as Identity of that value, since a step that
    // calls nothing evaluates to missing.
    const bool bareRoot = m_parent == nullptr && m_function == 0;

    std::int32_t stepId = 0;
    foundation::GuardedAll([&] {
        CMDBFunctionStepsSet step(&database);
        step.SetFilterTwoIds(CMDBFunctionStepsTable::kFunctionDefId, functionDefId, CMDBFunctionStepsTable::kOrder,
                             m_stepOrder);
        step.Open(kFirstRowEditable);
        step.EditOrAddNew();
        step.m_functionDefId = functionDefId;
        step.m_order = static_cast<short>(m_stepOrder);
        step.m_performFunctionDefId = bareRoot ? Id(Primitive::Identity) : m_function;
        // LoadStep reads this flag back into m_currentValue. The recalculation flag is derived
        // from the tree at each save and is not read back; counters are left out of it although
        // they count as unshielded themselves.
        if (m_currentValue)
            step.m_flags = kFunctionStepBufferProp;
        else if (HasUnshieldedArrayProcessing() && !IsCounter(m_function))
            step.m_flags = kFunctionStepBufferRecalc;
        step.Update();
        // The row is fetched again so that its step id can be read. The id remains 0 if that point
        // is not reached or no row comes back.
        step.Requery();
        if (!step.IsEOF())
            stepId = step.m_functionStepId;
    });
    // Arguments of a step that was not written would hang on no step.
    if (stepId == 0)
        return false;
    // The root writes its own value or input as the single argument, so a bare 5 is stored as
    // Identity of 5 and loads again as a call with one child.
    if (bareRoot)
        return SaveStepInput(database, stepId, 1);
    for (std::size_t i = 0; i < m_children.size(); ++i)
        saved = m_children[i]->SaveStepInput(database, stepId, static_cast<int>(i) + 1) && saved;
    return saved;
}

// Writes this node as one argument of a step, using the column coding that the step-input
// constructor reads. For a call, m_stepOrder must already be set by SaveSteps. The row is always
// added, never edited.
bool CFunctionDefFormulaEdit::SaveStepInput(CMDBDatabase& database, std::int32_t stepId, int position) const
{
    return foundation::GuardedAll([&] {
        CMDBFunctionStepInputsSet arg(&database);
        arg.SetFilterId(CMDBFunctionStepInputsTable::kFunctionStepId, stepId);
        arg.Open(kFirstRowEditable);
        arg.AddNew();
        arg.m_functionStepId = stepId;
        arg.m_order = static_cast<short>(position);
        if (m_function != 0) {
            arg.m_inputColumn = static_cast<short>(-m_stepOrder);
            arg.m_numericValue = 0;
        } else if (m_input) {
            arg.m_inputColumn = m_input->GetNumber();
            arg.m_numericValue = 0;
        } else {
            arg.m_inputColumn = 0;
            arg.m_numericValue = m_value;
        }
        arg.Update();
    });
}

// Counts this node and everything below it. The index arithmetic elsewhere uses this count to step
// over whole subtrees.
int CFunctionDefFormulaEdit::GetNodeCount() const
{
    int count = 1;
    for (const auto& child : m_children)
        count += child->GetNodeCount();
    return count;
}

CFunctionDefFormulaEdit* CFunctionDefFormulaEdit::GetNodeAt(int index)
{
    if (index < 0)
        return nullptr;
    if (index == 0)
        return this;
    int childIndex = 0;
    auto* slot = FindChildSlot(index, childIndex);
    return slot ? (*slot)->GetNodeAt(childIndex) : nullptr;
}

// Finds the direct child whose subtree contains index and converts the index to that child's own
// numbering. With children of 3 and 1 nodes, index 4 gives a rest of 3, skips the first child and
// yields the second with childIndex 0. Expects index to be at least 1; an index past the last node
// gives null.
std::unique_ptr<CFunctionDefFormulaEdit>* CFunctionDefFormulaEdit::FindChildSlot(int index, int& childIndex)
{
    int rest = index - 1;
    for (auto& child : m_children) {
        const int count = child->GetNodeCount();
        if (rest < count) {
            childIndex = rest;
            return &child;
        }
        rest -= count;
    }
    return nullptr;
}

// Returns the preorder index of the first slot that is not filled, or -1 if there is none. For
// F(3,empty) the number returns -1 and moves offset to 2, and the empty slot returns 0, so the
// result is 2.
int CFunctionDefFormulaEdit::GetFirstIncompleteIndex() const
{
    if (m_state != kFormulaNodeFilled)
        return 0;
    if (m_function == 0)
        return -1;
    int offset = 1;
    for (const auto& child : m_children) {
        const int found = child->GetFirstIncompleteIndex();
        if (found >= 0)
            return offset + found;
        offset += child->GetNodeCount();
    }
    return -1;
}

// The root must be a call, a series slot takes no plain number, and integer and float slots take
// no call.
int CFunctionDefFormulaEdit::GetAllowedPages() const
{
    if (!m_parent)
        return kFormulaPageFunction;
    switch (m_slotType) {
    case kFunctionInputNumeric:
    case kFunctionInputNumDefCon:
        return kFormulaPageFunction | kFormulaPageInput | kFormulaPageNumber;
    case kFunctionInputSeries:
        return kFormulaPageFunction | kFormulaPageInput;
    case kFunctionInputInteger:
    case kFunctionInputFloat:
        return kFormulaPageInput | kFormulaPageNumber;
    default:
        return 0;
    }
}

int CFunctionDefFormulaEdit::GetContentKind() const
{
    // The state has to be tested first, since an empty slot also holds a default value and would
    // pass for a number.
    if (m_state != kFormulaNodeFilled)
        return kFormulaContentNone;
    if (m_function != 0)
        return kFormulaContentFunction;
    return m_input ? kFormulaContentInput : kFormulaContentNumber;
}

// Puts an Identity call around the node at index, which becomes its first argument. Only child
// slots are searched, so the root cannot be wrapped this way.
void CFunctionDefFormulaEdit::InsertLevelAt(CMDBDatabase& database, int index)
{
    int childIndex = 0;
    auto* slot = FindChildSlot(index, childIndex);
    if (!slot)
        return;
    if (childIndex == 0)
        *slot = std::make_unique<CFunctionDefFormulaEdit>(database, std::move(*slot));
    else
        (*slot)->InsertLevelAt(database, childIndex);
}

// Replaces the call at index with its first argument; the other arguments are destroyed along with
// the call. The root itself is not replaced.
void CFunctionDefFormulaEdit::RemoveLevelAt(int index)
{
    int childIndex = 0;
    auto* slot = FindChildSlot(index, childIndex);
    if (!slot)
        return;
    if (childIndex != 0) {
        (*slot)->RemoveLevelAt(childIndex);
        return;
    }
    // A call without arguments has nothing to keep in its place: it stays.
    if (auto replacement = (*slot)->TakeFirstArgumentAsReplacement())
        *slot = std::move(replacement);
}

// Detaches the first argument and gives it this node's parent and slot. This node is left one
// argument short and is meant to be discarded by the caller.
std::unique_ptr<CFunctionDefFormulaEdit> CFunctionDefFormulaEdit::TakeFirstArgumentAsReplacement()
{
    if (m_children.empty())
        return nullptr;
    auto first = std::move(m_children.front());
    m_children.erase(m_children.begin());
    first->m_parent = m_parent;
    first->SetSlot(m_slotName, m_slotType);
    return first;
}

void CFunctionDefFormulaEdit::SetSlot(const std::string& slotName, short slotType)
{
    // The use moves from the old type to the new one, so this must happen while m_slotType still
    // holds the old type.
    if (m_input) {
        m_input->AddUse(m_slotType, -1);
        m_input->AddUse(slotType, 1);
    }
    m_slotName = slotName;
    m_slotType = slotType;
}

int CFunctionDefFormulaEdit::UsesDateInformation() const
{
    if (m_usesDate)
        return 1;
    return std::any_of(m_children.begin(), m_children.end(), [](const auto& c) { return c->UsesDateInformation(); });
}

int CFunctionDefFormulaEdit::UsesBufferedFunction() const
{
    if (m_hasBuffer)
        return 1;
    return std::any_of(m_children.begin(), m_children.end(), [](const auto& c) { return c->UsesBufferedFunction(); });
}

int CFunctionDefFormulaEdit::UsesSummaryDefinition() const
{
    if (m_summary)
        return m_summary;
    for (const auto& child : m_children)
        if (child->m_function != 0)
            if (const int found = child->UsesSummaryDefinition())
                return found;
    return 0;
}

// Follows only numeric slots, starting with this node's own. A slot of another type hides its call
// and everything beneath it from the search.
int CFunctionDefFormulaEdit::UsesSystemOnlyDefinition() const
{
    if (m_slotType != kFunctionInputNumeric)
        return 0;
    if (m_systemOnly)
        return 1;
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const auto& c) { return c->UsesSystemOnlyDefinition(); });
}

// The two previous-output primitives do not shield, even when their definition is flagged as
// having a buffer.
bool CFunctionDefFormulaEdit::IsShieldingArray() const
{
    return m_hasBuffer && m_function != Id(Primitive::PreviousRuleOutput) &&
           m_function != Id(Primitive::PreviousRuleOutputVariable);
}

// A shielding call hides its whole branch. With S shielding, S(BarsBackCounter) gives 0, while a
// call that does not shield gives 1 around the same counter.
int CFunctionDefFormulaEdit::HasUnshieldedArrayProcessing() const
{
    if (IsShieldingArray())
        return 0;
    if (m_currentValue || IsCounter(m_function))
        return 1;
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const auto& c) { return c->HasUnshieldedArrayProcessing(); });
}

// True for a call that does not shield and whose nearest shielding ancestor is a built-in
// function. In S(A(B(x))) with S built-in and shielding, A and B qualify; S does not because it
// shields, and x does not because it is no call. Reaching the root without meeting a shield gives
// 0.
int CFunctionDefFormulaEdit::CanUseCurrentValue() const
{
    const CFunctionDefFormulaEdit* node = this;
    while (node->m_function != 0) {
        if (node->IsShieldingArray() || !node->m_parent)
            return 0;
        const CFunctionDefFormulaEdit* parent = node->m_parent;
        if (parent->IsShieldingArray())
            return parent->m_function != 0 && parent->m_function < kFirstUserFunctionDefId;
        node = parent;
    }
    return 0;
}

std::string CFunctionDefFormulaEdit::GetText() const
{
    if (m_state != kFormulaNodeFilled)
        return m_slotName;
    if (m_function != 0) {
        std::string text = m_currentValue ? kCurrentValuePrefix : "";
        text += m_nameInFormula + " (";
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                text += ",";
            text += m_children[i]->GetText();
        }
        return text + ")";
    }
    return m_input ? m_input->GetName() : FormatNumber(m_value);
}

// Appends the subtree to the display and records where each node's text lies. currentIndex is
// relative to this node; a negative value or one past its last node means the current node is
// elsewhere.
void CFunctionDefFormulaEdit::Render(FormulaDisplay& display, int currentIndex)
{
    using namespace definitions;
    if (m_parent)
        display.AppendText(" ", kFormulaTextPlain);
    // The leading blank is outside the recorded range, while the trailing blank added at the end
    // is inside it.
    m_renderStart = display.GetTextLength();
    if (m_state == kFormulaNodeFilled && m_function != 0) {
        if (m_currentValue)
            display.AppendText(kCurrentValuePrefix, kFormulaTextPlain);
        // The call's own text is bold while one of its arguments is the current node.
        bool currentArgument = false;
        // Offsets are the indexes of the direct arguments. In F(A(x),B) they are 1 and 3, so index
        // 3 makes F bold, while index 2 makes only A bold.
        for (int i = 0, offset = 1; i < static_cast<int>(m_children.size()); ++i) {
            currentArgument = currentArgument || offset == currentIndex;
            offset += m_children[i]->GetNodeCount();
        }
        const unsigned weight = currentArgument ? kFormulaTextBold : kFormulaTextPlain;
        display.AppendText(m_nameInFormula + " (", weight);
        int before = 0;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                display.AppendText(",", kFormulaTextPlain);
            m_children[i]->Render(display, currentIndex - 1 - before);
            before += m_children[i]->GetNodeCount();
        }
        display.AppendText(")", weight);
    } else if (m_state == kFormulaNodeFilled && m_input) {
        display.AppendText(m_input->GetName(), kFormulaTextUnderline);
    } else if (m_state == kFormulaNodeFilled) {
        display.AppendText(FormatNumber(m_value), kFormulaTextPlain);
    } else {
        display.AppendText(m_slotName, kFormulaTextItalic);
    }
    display.AppendText(" ", kFormulaTextPlain);
    m_renderEnd = display.GetTextLength();
}

// Selects the current node's text using the ranges of the last Render, so the display must still
// hold that text.
void CFunctionDefFormulaEdit::Highlight(FormulaDisplay& display, int currentIndex) const
{
    if (currentIndex == 0) {
        display.SetSelection(m_renderStart, m_renderEnd);
        const int first = display.GetFirstVisibleLine();
        const int startLine = display.GetLineFromPosition(m_renderStart);
        const int endLine = display.GetLineFromPosition(m_renderEnd);
        // Scrolls down until the end is on the third visible line, but never so far that the start
        // leaves the top. With first 0, start 4 and end 5 it moves 3 lines; with start 1 and end 6
        // it moves only 1.
        if (endLine > first + 2 && first < startLine)
            display.ScrollLines(std::min(startLine - first, endLine - first - 2));
        return;
    }
    if (currentIndex < 0 || m_function == 0)
        return;
    int before = 0;
    for (const auto& child : m_children) {
        // An index past the child's last node never reaches 0 inside that child, so at most one
        // node makes a selection.
        child->Highlight(display, currentIndex - 1 - before);
        before += child->GetNodeCount();
    }
}

// A call is described by its own name, anything else by its slot and the parent it belongs to, as
// in "the Length input to the Average function". Only a root that is not a call gets the last
// text.
std::string CFunctionDefFormulaEdit::Describe() const
{
    if (m_state == kFormulaNodeFilled && m_function != 0)
        return "the " + m_nameInSelection + " function";
    if (m_parent)
        return "the " + m_slotName + " input to " + m_parent->Describe();
    return "the unresolved main function";
}

// Maps a text position to a preorder index, using the ranges of the last Render. In "F ( A , 3 ) "
// counted from 0, A covers 4 to 5 and the comma is at 6, so 6 gives index 2, while the blank at 3
// and the parenthesis at 10 give 0.
int CFunctionDefFormulaEdit::GetIndexAtPosition(int position) const
{
    // A rendered range ends after its trailing blank, so the end itself is the next character
    // (a separator or the closing parenthesis): the separator belongs to the argument after it,
    // the parentheses and the name to the call.
    int offset = 1;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const auto& child = m_children[i];
        const int start = i == 0 ? child->m_renderStart : m_children[i - 1]->m_renderEnd;
        if (position >= start && position < child->m_renderEnd)
            return offset + child->GetIndexAtPosition(position);
        offset += child->GetNodeCount();
    }
    return 0;
}
