#pragma once

#include "definitions/FunctionDefInputEdit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMDBDatabase;
class CMDBFunctionDefInputsSet;
class CMDBFunctionStepInputsSet;
class CMDBFunctionStepsSet;

namespace definitions {
class FormulaDisplay;
}

// What a formula node holds.
enum FormulaNodeState : std::int32_t {
    kFormulaNodeUnset = 0, // a root that was never filled
    kFormulaNodeEmpty = 1, // an empty slot
    kFormulaNodeFilled = 3,
};

// The formula editor's pages that may fill a node.
enum FormulaPageMask : int {
    kFormulaPageFunction = 1,
    kFormulaPageInput = 2,
    kFormulaPageNumber = 4,
};

// What a filled node is (0 while it is not filled).
enum FormulaContentKind : int {
    kFormulaContentNone = 0,
    kFormulaContentFunction = 1,
    kFormulaContentInput = 2,
    kFormulaContentNumber = 4,
};

class CFunctionDefFormulaEdit;
using CFunctionDefFormulaEditPtrList = std::vector<std::unique_ptr<CFunctionDefFormulaEdit>>;

// One node of a definition's formula: the root is the main function, every other node fills one
// input slot of the function its parent calls. A filled node is a call of another definition
// (one child per input of it), a reference to an input of the edited definition, or a number.
// Nodes are addressed by preorder index relative to a node (the node itself is 0). In the
// function database a call is one "Function Steps" row and each argument one "Function Step
// Inputs" row.
class CFunctionDefFormulaEdit {
public:
    // A fresh node: unset, slot type 1, slot name "function".
    CFunctionDefFormulaEdit();
    // A call of the Identity function that takes over existing's place (slot, parent) and holds
    // it as its first argument.
    CFunctionDefFormulaEdit(CMDBDatabase& database, std::unique_ptr<CFunctionDefFormulaEdit> existing);
    // An empty slot for the input row of the called definition.
    CFunctionDefFormulaEdit(const CMDBFunctionDefInputsSet& row, CFunctionDefFormulaEdit* parent, bool byNumber);
    // An argument read from a step-input row.
    CFunctionDefFormulaEdit(const CMDBFunctionStepInputsSet& row, CFunctionDefFormulaEdit* parent);
    ~CFunctionDefFormulaEdit();
    CFunctionDefFormulaEdit(const CFunctionDefFormulaEdit&) = delete;
    CFunctionDefFormulaEdit& operator=(const CFunctionDefFormulaEdit&) = delete;

    // ---- contents (each false when nothing changed) ----
    bool SetFunction(CMDBDatabase& database, std::int32_t functionDefId);
    bool SetInput(CFunctionDefInputEdit* input);
    bool SetNumber(double value);
    // Reads the called definition's names and flags and fits the children to its inputs.
    void LoadFunction(CMDBDatabase& database, bool byNumber);
    // The slot this node fills changes to the input row's type and name.
    void ApplyInputDefinition(const CMDBFunctionDefInputsSet& row);
    // The "Current: " mark of a call (special array processing).
    void SetCurrentValue(bool on) { m_currentValue = on; }

    // ---- reading and writing the step tables ----
    void LoadStep(CMDBDatabase& database, const CMDBFunctionStepsSet& step);
    void LinkInputs(const CFunctionDefInputEditPtrList& inputs);
    void SetBuiltIn(CMDBDatabase& database, std::int32_t functionDefId);
    // False when a row could not be written (the rest is still attempted where it can hang on
    // something).
    bool SaveSteps(CMDBDatabase& database, std::int32_t functionDefId, int& counter);
    bool SaveStepInput(CMDBDatabase& database, std::int32_t stepId, int position) const;

    // ---- navigation ----
    int GetNodeCount() const;
    CFunctionDefFormulaEdit* GetNodeAt(int index);
    int GetFirstIncompleteIndex() const;
    int GetAllowedPages() const;
    int GetContentKind() const;
    void InsertLevelAt(CMDBDatabase& database, int index);
    void RemoveLevelAt(int index);
    // The root's level removal: the first argument with this node's slot, detached; null when
    // this node has no argument.
    std::unique_ptr<CFunctionDefFormulaEdit> TakeFirstArgumentAsReplacement();

    // ---- checks over the subtree ----
    int UsesDateInformation() const;
    int UsesBufferedFunction() const;
    int UsesSummaryDefinition() const;
    int UsesSystemOnlyDefinition() const;
    int HasUnshieldedArrayProcessing() const;
    int CanUseCurrentValue() const;

    // ---- text and display ----
    std::string GetText() const;
    void Render(definitions::FormulaDisplay& display, int currentIndex);
    void Highlight(definitions::FormulaDisplay& display, int currentIndex) const;
    std::string Describe() const;
    int GetIndexAtPosition(int position) const;

    // ---- state ----
    std::int32_t GetFunction() const { return m_function; }
    std::int32_t GetFunctionGroup() const { return m_functionGroup; }
    short GetReference() const { return m_reference; }
    bool GetCurrentValue() const { return m_currentValue; }
    double GetValue() const { return m_value; }
    double GetOptMin() const { return m_optMin; }
    double GetOptMax() const { return m_optMax; }
    short GetInputFlags() const { return m_inputFlags; }
    FormulaNodeState GetState() const { return m_state; }
    CFunctionDefInputEdit* GetInput() const { return m_input; }
    short GetSlotType() const { return m_slotType; }
    const std::string& GetSlotName() const { return m_slotName; }
    const std::string& GetNameInFormula() const { return m_nameInFormula; }
    const std::string& GetNameInSelection() const { return m_nameInSelection; }
    int GetStepOrder() const { return m_stepOrder; }
    int GetRenderStart() const { return m_renderStart; }
    int GetRenderEnd() const { return m_renderEnd; }
    CFunctionDefFormulaEdit* GetParent() const { return m_parent; }
    void SetParent(CFunctionDefFormulaEdit* parent) { m_parent = parent; }
    void SetSlot(const std::string& slotName, short slotType);
    const CFunctionDefFormulaEditPtrList& GetChildren() const { return m_children; }

private:
    void DropInput();
    void ClearCall(FormulaNodeState state);
    bool IsShieldingArray() const;
    std::unique_ptr<CFunctionDefFormulaEdit>* FindChildSlot(int index, int& childIndex);

    CFunctionDefFormulaEditPtrList m_children;
    std::int32_t m_function = 0;      // id of the called definition; 0 when the node calls nothing
    std::int32_t m_functionGroup = 0; // "[Function Group ID]" of the called definition
    // Argument rows: the "[Input Column]" (negative: minus the computing step's order; positive:
    // the input number; 0: a number). Input references hold the input's number.
    short m_reference = 0;
    // The called definition's flags: date information, buffer, entry/exit systems only, summary.
    int m_usesDate = 0;
    int m_hasBuffer = 0;
    int m_systemOnly = 0;
    int m_summary = 0;
    int m_currentValue = 0; // use the current value throughout the surrounding array function
    double m_value = 0;     // a number; for an empty slot the default value of its input
    double m_optMin = 0;    // the slot's default optimisation range
    double m_optMax = 0;
    short m_inputFlags = 0; // "[Flags]" of the input the slot stands for
    FormulaNodeState m_state = kFormulaNodeUnset;
    CFunctionDefInputEdit* m_input = nullptr; // referenced input (borrowed)
    short m_slotType = 1;                     // FunctionInputKind of the slot this node fills
    std::string m_nameInFormula;
    std::string m_nameInSelection;
    std::string m_slotName = "function";
    int m_stepOrder = 0;   // "[Order]" of the node's step on the last save
    int m_renderStart = 0; // range in the formula display from the last Render
    int m_renderEnd = 0;
    CFunctionDefFormulaEdit* m_parent = nullptr;
};
