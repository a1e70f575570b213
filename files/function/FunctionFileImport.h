#pragma once

#include "files/function/FunctionImportTypes.h"
#include "foundation/AppServices.h"

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

class CDatabaseManager;
class CMDBDatabase;
class CMDBFunctionDefsSet;

namespace files {

class FunctionTreeNode;

// The state of one function-file import.
struct FunctionImportContext {
    bool compareExisting = false;            // quantiset import: existing definitions are compared, never changed
    bool systemUpdate = false;               // seed file: definitions become protected system definitions
    std::vector<long>* renamedIds = nullptr; // receives user definitions renamed by a system update
    int pass = 1;                            // 1 on first passes, 0 on the final pass
    int restartCount = 0;                    // first passes in a row that ended with a restart request
    std::int32_t groupId = 0;                // current group; 0 before the first group and after a skipped one
    std::int32_t parentSystemId = 0;         // last system or alert (parent of rule sets)
    std::int32_t parentRuleSetId = 0;        // last rule set (parent of rules)
    std::int32_t defId = 0;                  // current definition; 0 when none or skipped
    std::int32_t stepId = 0;                 // current step; -1 when it could not be found
    bool defExisted = false;                 // the current definition was in the database already
    bool defDiffers = false;                 // a compared block of the current definition differs
    bool restartRequested = false;           // a restart was requested for the current definition
    bool headerRecognised = false;
    bool isChildDefinition = false; // a rule set or rule
    short defType = 0;
    int nextInputOrder = 1;
    int nextStepOrder = 1;
    int nextStepInputOrder = 1;
    CFunctionImportReplaceList* replaceList = nullptr;
    std::string defName;        // the name of the current definition's header
    std::string defFormulaName; // its formula name as read
    std::string errorText;      // the failure message for the caller
};

// Reads one function file into the function database: groups, definitions, inputs, steps, their
// arguments and external-function libraries, in three modes (an ordinary import, the system
// update from the seed file, and the quantiset import, which compares and renames). A first pass
// stores, the final pass resolves the steps' references; the quantiset import may need further
// first passes when it renames. The whole file is one savepoint: a failed import leaves the
// function database as it was.
class FunctionFileImport {
public:
    static constexpr const char* kFileHeader = "Orvanta Function ";
    // Files of this version or later come from a newer program.
    static constexpr int kFirstUnknownVersion = 3;
    // Rename attempts " #2" to " #99" (and "_2" to "_99").
    static constexpr int kMaxNameNumber = 99;

    // pool: where the fields that use a replaced definition are marked for recalculation; none:
    // no field is marked.
    explicit FunctionFileImport(CMDBDatabase& database, CDatabaseManager* pool = nullptr);

    // Reads from the stream's position (a function file's header line) to "END OF FUNCTION FILE"
    // and leaves the stream behind that line. tree: only its ticked groups and definitions are
    // imported (none: everything). fileName names the file in the library question. True on
    // success; otherwise errorText holds the reason (may be empty) and nothing was changed.
    bool ImportFunctionFile(std::istream& in, const FunctionTreeNode* tree, foundation::TaskHandle task,
                            std::string& errorText, bool compareExisting, CFunctionImportReplaceList* replaceList,
                            bool systemUpdate, std::vector<long>* renamedIds, const std::string& fileName = {});

    // The caller has shown the file's libraries to the user and has the user's consent (the
    // quantiset import asks once for the whole quantiset file).
    void SetLibrariesConfirmed(bool confirmed) { m_librariesConfirmed = confirmed; }

    // The first of name " #2" ... " #99" (a trailing " #n" of name removed first) that no
    // definition has as its name in selection; empty when all are taken.
    std::string MakeUniqueSelectionName(const std::string& name);
    // The same for formula names with "_2" ... "_99".
    std::string MakeUniqueFormulaName(const std::string& name);

    // The last function, system or alert stored by the latest import (0 after a failure).
    std::int32_t GetLastImportedDefId() const { return m_lastImportedDefId; }
    // The definitions that the latest import created, in order (only those still in the
    // database: a definition the file gives twice loses the parts its first block made).
    const std::vector<std::int32_t>& GetCreatedIds() const { return m_created; }
    // What the latest successful import did besides storing the file (a definition the file gives
    // twice); each is also a warning in the message list.
    const std::vector<std::string>& GetNotices() const { return m_notices; }

private:
    bool RunPass(std::istream& in, const FunctionTreeNode* tree, foundation::TaskHandle task, bool& restart);
    bool DefinitionHeader(const std::string& key, const std::string& value, std::istream& in,
                          const FunctionTreeNode* tree, foundation::TaskHandle task);
    bool ImportGroup(const std::string& name, std::istream& in, const FunctionTreeNode* tree);
    bool ImportDefinition(const std::string& name, std::int32_t fixedId, std::istream& in, const FunctionTreeNode* tree,
                          foundation::TaskHandle task);
    void ImportInput(const std::string& name, std::istream& in);
    bool ImportStep(std::istream& in);
    bool ResolveStepReference(const std::string& name);
    void ImportStepInput(const std::string& value, std::istream& in, bool isColumn);
    bool ImportDllBlock(std::istream& in);
    bool ImportIncludedLibrary(std::istream& in, const FunctionTreeNode* tree);

    bool ScanLibraries(std::istream& in, std::vector<EmbeddedLibrary>& libraries);
    bool IsComparing() const;
    void KeepUserIdRange();
    CFunctionImportReplaceEntry* FindReplaceEntry(const std::string& name) const;
    std::int32_t FindDefinition(const std::string& name, bool byFormula, std::int32_t exceptId = 0);
    void Fail(const std::string& message);
    // Counts the definition's blocks in the file: on the first pass a repeated block replaces the
    // earlier one (and is noted); false on the final pass for a block that a later one replaced,
    // which is then read over.
    bool CountOccurrence(bool child);
    bool DefinitionExists(std::int32_t id);

    CMDBDatabase& m_database;
    CDatabaseManager* m_pool;
    FunctionImportContext m_context;
    std::vector<std::int32_t> m_created;
    std::vector<std::int32_t> m_replaced; // existing definitions replaced: their fields are marked
    std::int32_t m_lastImportedDefId = 0;
    std::string m_libraryName = "temp"; // the last library name outside a definition
    bool m_failed = false;
    bool m_librariesConfirmed = false;
    std::string m_fileName;
    std::string m_topName; // the last function, system or alert met (names its rule sets and rules)
    // Per definition: its blocks in the file as the last first pass counted them, and those the
    // final pass has met so far.
    std::map<std::int32_t, int> m_occurrences;
    std::map<std::int32_t, int> m_finalOccurrences;
    std::vector<std::string> m_notices;
};

} // namespace files
