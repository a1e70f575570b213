#pragma once

#include "definitions/FunctionDefFormulaEdit.h"
#include "definitions/FunctionDefInputEdit.h"

#include <cstdint>
#include <memory>
#include <string>

class CDatabaseManager;
class CMDBDatabase;

namespace definitions {
class FormulaDisplay;

// What the library status check learns of a user's library without loading it (loading runs the
// library's code, which only the binder does, after the user's consent). The program installs one
// that reads the file's own symbol table.
class LibraryInspector {
public:
    virtual ~LibraryInspector() = default;
    // The file is a shared object of this machine's kind.
    virtual bool IsLoadable(const std::string& path) = 0;
    virtual bool Exports(const std::string& path, const std::string& symbol) = 0;
};
// The installed inspector (borrowed); without one a library counts as not loadable.
void SetLibraryInspector(LibraryInspector* inspector);
} // namespace definitions

// The last library status before any check.
inline constexpr std::int32_t kExternalDllNeverChecked = 0x10000000;
// Library flag: the input values passed to the library include date information.
inline constexpr std::int32_t kExternalDllDateInformation = 0x1000;
// Library flag: the library is developed here from a generated project.
inline constexpr std::int32_t kExternalDllDevelop = 0x1000000;
// Library flag: the debug build of the library is used.
inline constexpr std::int32_t kExternalDllDebug = 0x2000000;

// Bits of a library status (GetDLLStatus); several may be set at once.
enum ExternalDllStatus : std::int32_t {
    kDllStatusNotExternal = 0x1,
    kDllStatusNoName = 0x2,
    kDllStatusNoPrefix = 0x4,
    kDllStatusMissing = 0x10,
    kDllStatusNotLoadable = 0x20,
    kDllStatusNoPerform = 0x40,
    kDllStatusInitFailed = 0x80,
    kDllStatusNoProject = 0x100,
    kDllStatusNoCode = 0x200,
    kDllStatusCodeNewer = 0x1000,
};
// The bits that say a library cannot be used (yet).
inline constexpr std::int32_t kDllStatusUnusable = kDllStatusNotExternal | kDllStatusNoName | kDllStatusNoPrefix |
                                                   kDllStatusMissing | kDllStatusNotLoadable | kDllStatusNoPerform;

// The editable, in-memory copy of one definition of the function database (function, entry/exit
// system, rule set, rule, alert or quantiset): its row, its inputs, its formula tree and its
// external-library settings. The definition sheets change it through these operations, read its
// marks, and write it back with Save. Main thread only; the database object belongs to the
// constructing thread.
class CFunctionDefEdit {
public:
    // Owner tag of the function database the edit acquires itself.
    static constexpr const char* kOwnerTag = "FDE";
    // Results of SetSourceField (a quantiset's build; other results are failures too).
    static constexpr int kSourceFieldSet = 0;
    static constexpr int kSourceFieldFailed = 2;
    static constexpr int kSourceFieldPending = 4; // a field it needs is not processed yet

    // id 0 starts an empty definition. sharedInputs (borrowed) makes the edit a rule on its parent's
    // inputs; parentEdit lends its database; otherwise database is used, and without one the edit
    // acquires one from pool for its lifetime.
    CFunctionDefEdit(std::int32_t id, std::int32_t groupId, bool linkInputs, CFunctionDefInputEditPtrList* sharedInputs,
                     CFunctionDefEdit* parentEdit, CMDBDatabase* database, CDatabaseManager* pool = nullptr);
    virtual ~CFunctionDefEdit();
    CFunctionDefEdit(const CFunctionDefEdit&) = delete;
    CFunctionDefEdit& operator=(const CFunctionDefEdit&) = delete;

    // ---- overridden by the definition kinds ----
    virtual std::string GetAlertMessage() const { return {}; }
    virtual bool UsesDateInformation() const;
    virtual std::string GetSourceFieldName() const { return "<error>"; }
    virtual bool IsComplete() const;
    virtual bool HasEntryRules() const { return false; }
    virtual bool HasMisplacedArrayProcessing() const;
    virtual bool HasUnexitedEntry() const { return false; }
    virtual int UsesSummaryDefinition() const;
    virtual bool IsAlert() const { return false; }
    virtual bool IsAlertRule() const;
    virtual bool IsModified() const { return m_modified; }
    virtual bool IsFormulaEmpty() const;
    virtual bool IsEntryExitSystem() const { return false; }
    virtual bool IsProcessingChanged() const { return m_processingChanged; }
    virtual bool IsSourceSignalValid() const { return true; }
    virtual bool UsesBufferedFunction() const;
    virtual bool UsesSystemOnlyDefinition() const;
    virtual std::int32_t GetSourceFieldID() const { return 0; }
    virtual bool IsQuantiset() const { return false; }
    virtual bool TakeDefinitionFrom(CFunctionDefEdit& other);
    virtual CFunctionDefFormulaEdit* SelectNodeAtPosition(int position);
    virtual void SelectFirstIncompleteNode();
    virtual void Save();
    virtual int SetSourceField(std::int32_t fieldId, std::int32_t seriesId);
    virtual bool MoveInput(int position, bool up);

    // ---- inputs ----
    void AddInput(std::unique_ptr<CFunctionDefInputEdit> input);
    // The same for an input already in the list (the generated formulas of rule sets).
    void AddInput(CFunctionDefInputEdit* input);
    void RemoveInput(int position);
    void RemoveUnusedInputs();
    std::string GetNewInputName() const;
    std::string GetInputNameAt(int position) const;
    std::string GetInputIdentifierAt(int position) const;
    const CFunctionDefInputEditPtrList& GetInputs() const { return *m_inputs; }
    CFunctionDefInputEditPtrList& GetInputs() { return *m_inputs; }

    // ---- formula ----
    CFunctionDefFormulaEdit* SelectNextNode();
    bool AddLevel();
    bool RemoveLevel();
    void ResetFormula();
    // The current node becomes a call, an input reference or a number; marks the edit when that
    // changed the formula.
    bool SetCurrentFunction(std::int32_t functionDefId);
    bool SetCurrentInput(CFunctionDefInputEdit* input);
    bool SetCurrentNumber(double value);
    std::string GetFormulaText() const;
    void RenderFormula(definitions::FormulaDisplay& display);
    std::string GetGuidanceText() const;
    CFunctionDefFormulaEdit* GetRoot() const { return m_root.get(); }
    CFunctionDefFormulaEdit* GetCurrentNode() const { return m_currentNode; }
    int GetCurrentIndex() const { return m_currentIndex; }
    int GetDisplayStart() const { return m_displayStart; }
    int GetDisplayEnd() const { return m_displayEnd; }

    // ---- saving ----
    // Save inside one savepoint of the function database: every row of the definition (and its
    // parts) or none. False when anything failed; the database is then as it was and the edit
    // keeps its id.
    bool Store();
    void SaveDefinition();
    void SaveFormula();
    void CollectCallerUsage();

    // ---- description and names ----
    void CopyDescriptionFrom(const CFunctionDefEdit& other);
    void SetUseFormulaAsDescription(bool use);
    bool GetUseFormulaAsDescription() const { return m_descriptionIsFormula != 0; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(const std::string& text);
    const std::string& GetNotes() const { return m_notes; }
    void SetNotes(const std::string& text);
    const std::string& GetNameInSelection() const { return m_nameInSelection; }
    void SetNameInSelection(const std::string& name);
    const std::string& GetNameInFormula() const { return m_nameInFormula; }
    void SetNameInFormula(const std::string& name);

    // ---- external library (stored settings) ----
    bool IsExternalDLL() const { return m_externalDll != 0; }
    void CopyDLLSettingsFrom(const CFunctionDefEdit& other);
    void SetExternalDLL(bool external);
    void LoadDLLDefaults();
    void SetDLLFlags(std::int32_t flags);
    void SetFunctionPrefix(const std::string& prefix);
    void SetDLLName(const std::string& name);
    void SetDLLPath(const std::string& path);
    void SetProjectPath(const std::string& path);
    // A function prefix must be a C identifier; the default one is made from the formula name.
    static bool IsSafeIdentifier(const std::string& text);
    static std::string MakeSafeIdentifier(const std::string& text);
    // Examines the library and its project files (ExternalDllStatus bits). The library is never
    // loaded here: callInitializer is accepted for the callers' sake and changes nothing.
    std::int32_t GetDLLStatus(bool callInitializer);
    std::int32_t GetDLLFlags() const { return m_dllFlags; }
    const std::string& GetFunctionPrefix() const { return m_functionPrefix; }
    const std::string& GetDLLName() const { return m_dllName; }
    const std::string& GetDLLPath() const { return m_dllPath; }
    const std::string& GetProjectPath() const { return m_projectPath; }
    std::int32_t GetLastDLLStatus() const { return m_lastDllStatus; }
    std::string GetDLLFileName() const;
    std::string GetProjectFileName() const;
    std::string GetCodeFileName() const;
    // Writes the library's header, code file and CMake project from the current (unsaved)
    // settings and inputs: bufferChoice a definitions::kDllBuffer... or a fixed size, the list
    // position of the size input for the by-input buffer (-1 for none), the sample flag. Answers a
    // definitions::DllTemplateResult.
    int GenerateDllTemplate(int bufferChoice, int bufferInputPosition, bool sample);

    // A part of parentId at order, written as a new row on its next save.
    void PrepareAsPart(std::int32_t parentId, short order);
    void SetProcessingChanged(bool changed) { m_processingChanged = changed; }
    // The dialogs changed something the edit does not see itself (a node's flag, an input).
    void MarkChanged(bool processing) { SetModified(processing); }
    void MarkInputsChanged()
    {
        m_inputsChanged = true;
        SetModified(false);
    }
    void SetDefaultFormatID(std::int32_t id) { m_defaultFormatId = id; }
    void SetDefaultPreprocessing(short code) { m_defaultPreprocessing = code; }

    // ---- the rest of the row and the marks ----
    std::int32_t GetID() const { return m_id; }
    std::int32_t GetGroupID() const { return m_groupId; }
    void SetGroupID(std::int32_t groupId);
    short GetKind() const { return m_kind; }
    void SetKind(short kind) { m_kind = kind; }
    std::int32_t GetParentID() const { return m_parentId; }
    short GetOrder() const { return m_order; }
    void SetParent(std::int32_t parentId, short order);
    bool IsLocked() const { return m_locked != 0; }
    // A definition the program itself installed and protects (the row's bit 0x2).
    bool IsProgramProtected() const { return m_flag2 != 0; }
    // A definition delivered with the program (an id below the user ids): its formula, rule sets
    // and rules come with it and are never rewritten by a save.
    bool IsBuiltIn() const;
    void SetLocked(bool locked);
    std::int32_t GetDefaultFormatID() const { return m_defaultFormatId; }
    short GetDefaultPreprocessing() const { return m_defaultPreprocessing; }
    bool IsInputsFrozen() const { return m_inputsFrozen != 0; }
    void SetInputsFrozen(bool frozen) { m_inputsFrozen = frozen; }
    bool IsViewOnly() const { return m_viewOnly != 0; }
    void SetViewOnly(bool viewOnly) { m_viewOnly = viewOnly; }
    bool IsInputsChanged() const { return m_inputsChanged; }
    bool OwnsInputs() const { return m_ownsInputs; }
    CFunctionDefEdit* GetParentEdit() const { return m_parentEdit; }
    CMDBDatabase* GetDatabase() const { return m_database; }

protected:
    void SetModified(bool processing);
    void LoadDefinitionRow();
    void LoadDLLRow();
    void LoadInputs();
    void LoadFormula();
    void SaveDLLRow();
    // A row of this edit or of one of its parts could not be written: the whole save fails.
    void NoteSaveFailure();
    void SelectIndex(int index);
    // Deletes the own inputs and moves all of other's into the list, in order; nothing may point
    // at the own inputs any more.
    void TakeInputsFrom(CFunctionDefEdit& other);
    // Gives every input in list order to AddInput.
    void FillInputs();

    CMDBDatabase* m_database = nullptr; // owned when m_ownsDatabase
    bool m_ownsInputs = false;
    std::string m_description;
    bool m_processingChanged = false;
    std::int32_t m_id = 0;
    std::int32_t m_groupId = 0;
    int m_inputsFrozen = 0; // other definitions call this one: inputs are never removed
    bool m_inputsChanged = false;
    bool m_linkInputs = false;
    int m_locked = 0;
    std::string m_notes;
    int m_flag2 = 0; // the row's bit 0x2, kept as loaded
    bool m_modified = false;
    std::string m_nameInSelection;
    std::string m_nameInFormula;
    int m_viewOnly = 0;
    short m_kind = 0; // FunctionDefKind
    std::int32_t m_parentId = 0;
    short m_order = 0;
    int m_descriptionIsFormula = 0;
    bool m_ownsDatabase = false;
    std::int32_t m_defaultFormatId = 0;
    short m_defaultPreprocessing = 0;
    int m_externalDll = 0;
    std::int32_t m_lastDllStatus = kExternalDllNeverChecked;
    std::int32_t m_dllFlags = 0;
    std::string m_functionPrefix;
    std::string m_dllName;
    std::string m_dllPath;
    std::string m_projectPath;
    int m_currentIndex = 0;
    int m_displayStart = 0;
    int m_displayEnd = 0;
    CFunctionDefEdit* m_parentEdit = nullptr;
    std::unique_ptr<CFunctionDefFormulaEdit> m_root;
    CFunctionDefFormulaEdit* m_currentNode = nullptr;
    CFunctionDefInputEditPtrList* m_inputs = nullptr;
    std::unique_ptr<CFunctionDefInputEditPtrList> m_ownedInputs;
    CDatabaseManager* m_pool = nullptr;
    bool m_saveFailed = false; // a write of the running Store failed
    bool m_systemOnly = false; // the stored row is marked for entry/exit systems only
};
