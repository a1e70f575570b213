#include "files/function/FunctionFileImport.h"

#include "database/common/TableNames.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "files/common/FunctionTree.h"
#include "files/common/Sha256.h"
#include "files/function/FieldsUsingDefinition.h"
#include "foundation/AppServices.h"
#include "foundation/ScopedPairs.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace files {

namespace {

namespace fs = std::filesystem;

using database::ReadTextLine;
using database::SplitKeyLine;
using database::StartsWith;
using database::UnescapeLineValue;

constexpr const char* kSavepoint = "files_function_import";
constexpr const char* kPendingImport = "<pending_import>";
constexpr const char* kEndLine = "END OF FUNCTION FILE";
constexpr const char* kCodeBegin = "FUNCTIONDLL_CODEBEGIN";
constexpr const char* kCodeEnd = "FUNCTIONDLL_CODEEND";
constexpr std::string_view kRuleSetLine = " RULESET: ";
constexpr std::string_view kRuleLine = "  RULE: ";
constexpr std::string_view kDllNameKey = "   DLLNAME: ";
// The longest numeric suffix that the renaming rules take off a formula name ("_" and 4 digits).
constexpr std::size_t kFormulaSuffixWindow = 5;

std::atomic<LibraryConfirmation*> g_confirmation{nullptr};

// "Name_12" -> "Name" (the "_" among the last five characters, not last, followed by a number).
std::string stripFormulaNumber(const std::string& name)
{
    const auto underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size() ||
        name.size() - underscore > kFormulaSuffixWindow)
        return name;
    if (!foundation::IsNumericText(std::string_view(name).substr(underscore + 1), '.'))
        return name;
    return name.substr(0, underscore);
}

// The order a rule-set or rule name carries: the whole number after its prefix.
bool childOrder(const std::string& name, std::string_view filePrefix, std::string_view dbPrefix, int& order)
{
    std::string_view rest;
    if (StartsWith(name, filePrefix))
        rest = std::string_view(name).substr(filePrefix.size());
    else if (StartsWith(name, dbPrefix))
        rest = std::string_view(name).substr(dbPrefix.size());
    else
        return false;
    order = foundation::StringToInt(rest);
    return true;
}

// Opens the single definition row of that id for reading or editing.
void openDefinition(CMDBFunctionDefsSet& set, std::int32_t id, bool edit)
{
    set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, id);
    set.Open(kDaoFirstRowOnly | kDaoForwardOnly | (edit ? 0u : kDaoReadOnly));
}

} // namespace

bool DigestEmbeddedFile(std::istream& in, EmbeddedLibrary& library)
{
    std::string countLine;
    if (!ReadTextLine(in, countLine))
        return false;
    const long long count = foundation::StringToLong(countLine);
    if (count <= 0 || count > CMDBDatabase::kMaxEmbeddedFileSize)
        return false;
    Sha256 digest;
    char buffer[65536];
    for (long long left = count; left > 0;) {
        const auto want = static_cast<std::streamsize>(std::min<long long>(sizeof buffer, left));
        in.read(buffer, want);
        if (in.gcount() != want)
            return false;
        digest.Update(buffer, static_cast<std::size_t>(want));
        left -= want;
    }
    library.size = count;
    library.sha256 = digest.HexDigest();
    return true;
}

LibraryConfirmation* InstallLibraryConfirmation(LibraryConfirmation* confirmation)
{
    return g_confirmation.exchange(confirmation);
}

LibraryConfirmation* GetLibraryConfirmation()
{
    return g_confirmation.load();
}

void FunctionFileImport::KeepUserIdRange()
{
    // Ids below 10000 are the built-in definitions': a user definition must never get one, also
    // in a database whose id counter still stands among them.
    CDaoTableDef table(&m_database);
    table.Open(tables::kFunctionDefs);
    if (table.GetFieldAutoIncrementSeed(CMDBFunctionDefsTable::kFunctionDefId) < kFirstUserFunctionDefId)
        table.SetFieldAutoIncrementSeed(CMDBFunctionDefsTable::kFunctionDefId, kFirstUserFunctionDefId);
    table.Close();
}

FunctionFileImport::FunctionFileImport(CMDBDatabase& database, CDatabaseManager* pool)
    : m_database(database), m_pool(pool)
{
}

void FunctionFileImport::Fail(const std::string& message)
{
    m_failed = true;
    if (m_context.errorText.empty())
        m_context.errorText = message;
}

bool FunctionFileImport::IsComparing() const
{
    // Definitions that this import created are its own: they are written like any new one.
    return m_context.compareExisting && m_context.defExisted &&
           std::find(m_created.begin(), m_created.end(), m_context.defId) == m_created.end();
}

CFunctionImportReplaceEntry* FunctionFileImport::FindReplaceEntry(const std::string& name) const
{
    if (!m_context.replaceList)
        return nullptr;
    for (auto& entry : *m_context.replaceList)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

std::int32_t FunctionFileImport::FindDefinition(const std::string& name, bool byFormula, std::int32_t exceptId)
{
    CMDBFunctionDefsSet set(&m_database);
    set.SetFilterEquals(byFormula ? CMDBFunctionDefsTable::kNameInFormula : CMDBFunctionDefsTable::kNameInSelection,
                        foundation::DbValue(name));
    set.Open(kDaoForwardOnly | kDaoReadOnly);
    std::int32_t id = 0;
    for (; !set.IsEOF() && id == 0; set.MoveNext())
        if (set.m_functionDefId != exceptId)
            id = set.m_functionDefId;
    set.Close();
    return id;
}

std::string FunctionFileImport::MakeUniqueSelectionName(const std::string& name)
{
    const std::string base = foundation::StripNameNumber(name);
    for (int n = 2; n <= kMaxNameNumber; ++n) {
        std::string candidate = base + " #" + std::to_string(n);
        if (FindDefinition(candidate, false) == 0)
            return candidate;
    }
    return {};
}

std::string FunctionFileImport::MakeUniqueFormulaName(const std::string& name)
{
    const std::string base = stripFormulaNumber(name);
    for (int n = 2; n <= kMaxNameNumber; ++n) {
        std::string candidate = base + "_" + std::to_string(n);
        if (FindDefinition(candidate, true) == 0)
            return candidate;
    }
    return {};
}

bool FunctionFileImport::ScanLibraries(std::istream& in, std::vector<EmbeddedLibrary>& libraries)
{
    std::string line;
    std::string name = "temp";
    while (ReadTextLine(in, line)) {
        database::RemoveLineBreaks(line);
        if (line == kEndLine)
            break;
        if (StartsWith(line, kDllNameKey)) {
            name = CMDBFunctionDLLsSet::MakeBareLibraryName(line.substr(kDllNameKey.size()));
            continue;
        }
        if (line != kCodeBegin)
            continue;
        EmbeddedLibrary library{name, 0, {}};
        if (!DigestEmbeddedFile(in, library))
            return false;
        libraries.push_back(library);
    }
    return true;
}

bool FunctionFileImport::ImportFunctionFile(std::istream& in, const FunctionTreeNode* tree, foundation::TaskHandle task,
                                            std::string& errorText, bool compareExisting,
                                            CFunctionImportReplaceList* replaceList, bool systemUpdate,
                                            std::vector<long>* renamedIds, const std::string& fileName)
{
    auto& app = foundation::App();
    m_lastImportedDefId = 0;
    m_database.SetImportWord(0);
    m_created.clear();
    m_replaced.clear();
    m_failed = false;
    m_libraryName = "temp";
    m_fileName = fileName;
    m_notices.clear();
    if (compareExisting && !replaceList)
        return false;
    m_context = FunctionImportContext{};
    m_context.compareExisting = compareExisting;
    m_context.systemUpdate = systemUpdate;
    m_context.renamedIds = renamedIds;
    m_context.replaceList = replaceList;
    const auto start = in.tellg();
    if (start < 0)
        return false;

    // Native code never arrives unasked: the user sees every embedded library first.
    std::vector<EmbeddedLibrary> libraries;
    if (!ScanLibraries(in, libraries)) {
        errorText = "DLL reference could not be imported.";
        return false;
    }
    std::vector<std::string> newLibraryFiles;
    if (!libraries.empty()) {
        auto* confirmation = GetLibraryConfirmation();
        if (!m_librariesConfirmed && (!confirmation || !confirmation->ConfirmLibraries(fileName, libraries))) {
            errorText = "The file carries function libraries, which were not accepted.";
            return false;
        }
        const std::string folder = app.GetUserFunctionDllDirectory();
        for (const auto& library : libraries) {
            const std::string path = folder + library.name + CMDBFunctionDLLsSet::kLibrarySuffix;
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(path, ec)))
                newLibraryFiles.push_back(path);
        }
    }

    const foundation::TaskManagerSuspension suspension;
    bool ok = false;
    try {
        CDaoSavepoint scope(m_database, kSavepoint);
        m_context.pass = 1;
        m_context.restartCount = 0;
        while (m_context.pass >= 0 && !m_failed) {
            auto& c = m_context;
            c.groupId = c.parentSystemId = c.parentRuleSetId = c.defId = c.stepId = 0;
            c.defExisted = c.defDiffers = c.restartRequested = c.headerRecognised = c.isChildDefinition = false;
            c.defType = 0;
            c.nextInputOrder = c.nextStepOrder = c.nextStepInputOrder = 1;
            if (c.pass == 1) {
                m_occurrences.clear();
                m_notices.clear();
            } else {
                m_finalOccurrences.clear();
            }
            in.clear();
            in.seekg(start);
            if (!in) {
                m_failed = true;
                break;
            }
            bool restart = false;
            if (!RunPass(in, tree, task, restart))
                m_failed = true;
            if (m_failed)
                break;
            if (restart) {
                ++c.restartCount;
            } else {
                c.restartCount = 0;
                --c.pass;
            }
        }
        ok = !m_failed;
        if (ok) {
            // A definition given twice took with it what the file's first block of it made.
            std::erase_if(m_created, [this](std::int32_t id) { return !DefinitionExists(id); });
            if (m_lastImportedDefId != 0 && !DefinitionExists(m_lastImportedDefId))
                m_lastImportedDefId = 0;
        }
        scope.Finish(ok);
    } catch (const CDaoException& e) {
        // A refusal with a reason (another program's hold) is told, as the import's own refusals are.
        if (const std::string reason = foundation::ReportRefusedWrite(e, "function database");
            !reason.empty() && m_context.errorText.empty())
            m_context.errorText = "The functions could not be imported because " + reason + ".";
        ok = false;
    } catch (const std::exception& e) {
        app.ReportException(&e);
        ok = false;
    }
    errorText = m_context.errorText;
    if (!ok) {
        // The savepoint took the rows back; libraries that this import placed go too.
        for (const auto& path : newLibraryFiles)
            app.DeleteFileIfExists(path);
        m_created.clear();
        m_lastImportedDefId = 0;
        m_database.SetImportWord(0);
    } else {
        // Only now that the definitions are committed do their fields need recalculating.
        for (const auto id : m_replaced)
            MarkFieldsUsingFunctionDef(m_database, m_pool, id);
        for (const auto& notice : m_notices)
            app.AddMessage(foundation::kSourceUnknown, notice, foundation::kMessageWarning);
    }
    if (!ok)
        m_notices.clear();
    return ok;
}

bool FunctionFileImport::RunPass(std::istream& in, const FunctionTreeNode* tree, foundation::TaskHandle task,
                                 bool& restart)
{
    auto& c = m_context;
    std::string line;
    while (!m_failed && ReadTextLine(in, line)) {
        if (line == kEndLine)
            return true;
        const auto [key, value] = SplitKeyLine(line);
        if (key == "GROUP: ") {
            if (!ImportGroup(UnescapeLineValue(value), in, tree))
                Fail("Group could not be loaded.");
        } else if (c.groupId == 0) {
            if (line == kCodeBegin) {
                // The bytes of a library in a group that is not imported are read over, never
                // taken for lines.
                std::string end;
                if (!CMDBDatabase::SkipEmbeddedFile(in) || !ReadTextLine(in, end) || end != kCodeEnd)
                    Fail("Included DLL could not be imported.");
            } else if (value.empty() && line.size() > std::string_view(kFileHeader).size() &&
                       StartsWith(line, kFileHeader)) {
                const auto v = line.find("v.");
                if (v != std::string::npos && v + 2 < line.size() &&
                    foundation::StringToLong(std::string_view(line).substr(v + 2)) >= kFirstUnknownVersion)
                    Fail("File created with later version of Orvanta.");
            }
        } else if (key == "ALERT: " || key == "FUNCTION: " || key == "IFUNCTION: " || key == "SYSTEM: " ||
                   key == kRuleSetLine || key == kRuleLine) {
            if (!DefinitionHeader(key, value, in, tree, task))
                m_failed = true;
        } else if (c.defId != 0 && line == "   FUNCTIONDLL") {
            if (!ImportDllBlock(in))
                Fail("DLL reference could not be imported.");
        } else if (c.defId != 0 && key == "   INPUT: ") {
            ImportInput(UnescapeLineValue(value), in);
        } else if (c.defId != 0 && key == "   STEP: ") {
            if (!ImportStep(in))
                m_failed = true;
        } else if (c.defId != 0 && c.stepId != 0 && key == "      INPUT COLUMN: ") {
            ImportStepInput(value, in, true);
        } else if (c.defId != 0 && c.stepId != 0 && key == "      INPUT VALUE: ") {
            ImportStepInput(value, in, false);
        } else if (c.defId != 0) {
            if (!(c.pass == 0 && c.stepId != 0))
                m_failed = true;
        } else if (key == kDllNameKey) {
            m_libraryName = CMDBFunctionDLLsSet::MakeBareLibraryName(value);
        } else if (line == kCodeBegin) {
            if (!ImportIncludedLibrary(in, tree))
                Fail("Included DLL could not be imported.");
        }
        if (m_failed)
            return false;
        if (c.defDiffers && !c.restartRequested) {
            c.restartRequested = true;
            restart = true;
            if (c.compareExisting && c.defExisted && c.pass == 1 && c.replaceList) {
                if (auto* entry = FindReplaceEntry(c.defName)) {
                    entry->newName.clear();
                    entry->newFormulaName.clear();
                } else {
                    c.replaceList->push_back({c.defName, c.defFormulaName, {}, {}});
                }
            } else {
                m_failed = true;
                return false;
            }
        }
    }
    return !m_failed;
}

bool FunctionFileImport::DefinitionHeader(const std::string& key, const std::string& value, std::istream& in,
                                          const FunctionTreeNode* tree, foundation::TaskHandle task)
{
    auto& c = m_context;
    c.headerRecognised = false;
    c.isChildDefinition = false;
    c.defType = 0;
    std::string name;
    std::int32_t fixedId = 0;
    bool accepted = false;
    int order = 0;
    if (key == "FUNCTION: " || key == "SYSTEM: " || key == "ALERT: " || key == "IFUNCTION: ") {
        c.defType = key == "SYSTEM: "  ? kFunctionDefSystem
                    : key == "ALERT: " ? kFunctionDefAlert
                                       : kFunctionDefFunction;
        name = value;
        // A built-in definition carries its id before "|"; a user function's name is taken whole.
        const auto bar = value.find('|');
        if (key != "FUNCTION: " && bar != std::string::npos) {
            const std::string idText = value.substr(0, bar);
            if (key == "IFUNCTION: " || (!idText.empty() && foundation::IsNumericText(idText, '.'))) {
                fixedId = static_cast<std::int32_t>(foundation::StringToLong(idText));
                name = value.substr(bar + 1);
            }
        }
        name = UnescapeLineValue(name);
        c.defId = c.parentSystemId = c.parentRuleSetId = 0;
        accepted = true;
    } else if (key == kRuleSetLine) {
        if (c.parentSystemId != 0) {
            c.defType = kFunctionDefRuleSet;
            // The whole order: rule sets 10 and up keep names of their own.
            order = foundation::StringToInt(value);
            name = std::to_string(c.parentSystemId) + "-" + std::to_string(order);
            c.defId = c.parentRuleSetId = 0;
            c.isChildDefinition = true;
            accepted = true;
        }
    } else if (key == kRuleLine) {
        if (c.parentRuleSetId != 0) {
            c.defType = kFunctionDefRule;
            order = foundation::StringToInt(value);
            name = std::to_string(c.parentRuleSetId) + "-" + std::to_string(order);
            c.defId = 0;
            c.isChildDefinition = true;
            accepted = true;
        }
    }
    if (!accepted)
        return true;
    c.headerRecognised = true;
    (void)order;
    if (!ImportDefinition(name, fixedId, in, tree, task))
        return false;
    if (c.pass == 1 && c.defId != 0 && !c.defExisted &&
        std::find(m_created.begin(), m_created.end(), c.defId) == m_created.end())
        m_created.push_back(c.defId);
    return true;
}

bool FunctionFileImport::ImportGroup(const std::string& name, std::istream& in, const FunctionTreeNode* tree)
{
    auto& c = m_context;
    c.groupId = c.parentSystemId = c.parentRuleSetId = c.defId = c.stepId = 0;
    if (tree) {
        if (const auto* node = tree->FindNode(kTreeGroup, name); node && !node->IsSelected())
            return true;
    }
    CMDBFunctionGroupsSet group(&m_database);
    group.SetFilterEquals(CMDBFunctionGroupsTable::kName, foundation::DbValue(name));
    group.Open(kDaoFirstRowOnly | kDaoForwardOnly);
    bool isNew = false;
    if (group.IsEOF()) {
        group.AddNew();
        group.m_name = name;
        group.Update();
        group.Requery();
        isNew = true;
    }
    if (group.IsEOF())
        return false;
    c.groupId = group.m_functionGroupId;
    group.Edit();
    group.ReadText(in, isNew);
    if (c.pass == 1 && !(c.compareExisting && isNew))
        group.Update();
    else
        group.CancelUpdate();
    group.Close();
    return true;
}

bool FunctionFileImport::ImportDefinition(const std::string& name, std::int32_t fixedId, std::istream& in,
                                          const FunctionTreeNode* tree, foundation::TaskHandle task)
{
    auto& c = m_context;
    auto& app = foundation::App();
    c.nextInputOrder = 1;
    c.nextStepOrder = 1;
    c.stepId = 0;
    c.defName = name;
    const bool child = c.isChildDefinition;

    if (tree && !child) {
        if (const auto* node = tree->FindNode(kTreeDefinition, name); node && !node->IsSelected()) {
            c.defId = 0;
            return true;
        }
    }

    std::string importName = name;
    CFunctionImportReplaceEntry* entry = nullptr;
    if (!c.systemUpdate && c.replaceList) {
        entry = FindReplaceEntry(name);
        if (entry) {
            if (entry->newName.empty()) {
                if (c.restartCount == 0)
                    return false;
                const std::string number = std::to_string(c.restartCount + 1);
                entry->newName = foundation::StripNameNumber(name) + " #" + number;
                entry->newFormulaName = stripFormulaNumber(entry->formulaName) + "_" + number;
            }
            importName = entry->newName;
        }
    }

    std::int32_t existing = FindDefinition(importName, false);
    if (c.systemUpdate) {
        // User definitions in the way of a system definition move aside under a new name.
        while (existing != 0) {
            CMDBFunctionDefsSet row(&m_database);
            openDefinition(row, existing, true);
            if (row.IsEOF() || (row.m_flags & kFunctionDefFromSeed) != 0)
                break;
            const std::string newName = MakeUniqueSelectionName(importName);
            if (newName.empty()) {
                Fail("Could not rename existing function.");
                return false;
            }
            row.Edit();
            row.m_nameInSelection = newName;
            row.Update();
            row.Close();
            if (c.renamedIds && std::find(c.renamedIds->begin(), c.renamedIds->end(), existing) == c.renamedIds->end())
                c.renamedIds->push_back(existing);
            existing = FindDefinition(importName, false);
        }
    }

    if (existing == 0) {
        if (fixedId <= 0)
            KeepUserIdRange();
        CMDBFunctionDefsSet row(&m_database);
        row.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, -1);
        row.Open(kDaoForwardOnly);
        row.AddNew();
        row.m_nameInSelection = importName;
        row.m_functionGroupId = c.groupId;
        row.m_type = c.defType;
        if (child) {
            row.m_primaryFunctionDefId = c.defType == kFunctionDefRuleSet ? c.parentSystemId : c.parentRuleSetId;
            const std::string number = importName.substr(importName.find('-') + 1);
            row.m_order = static_cast<short>(foundation::StringToInt(number));
            row.m_nameInFormula =
                std::string(c.defType == kFunctionDefRuleSet ? kRuleSetFormulaPrefix : kRuleFormulaPrefix) + number;
        } else {
            row.m_nameInFormula = kPendingImport;
        }
        row.Update();
        row.Close();
        existing = FindDefinition(importName, false);
        // A built-in definition keeps its id when that id is free.
        if (existing != 0 && fixedId > 0 && fixedId < kFirstUserFunctionDefId && fixedId != existing) {
            CMDBFunctionDefsSet taken(&m_database);
            openDefinition(taken, fixedId, false);
            const bool free = taken.IsEOF();
            taken.Close();
            if (free) {
                m_database.Execute("UPDATE [Function Defs] SET [Function Def ID] = ? WHERE [Function Def ID] = ?",
                                   {foundation::DbValue(fixedId), foundation::DbValue(existing)});
                existing = fixedId;
            }
        }
        c.defExisted = false;
    } else {
        c.defExisted = true;
        CMDBFunctionDefsSet row(&m_database);
        openDefinition(row, existing, true);
        if (!row.IsEOF()) {
            // Replacing a definition of another kind would leave a row of one kind with the
            // blocks of another; only the quantiset import (which renames) may meet one.
            if (row.m_type != c.defType && !c.compareExisting) {
                Fail("Name Used For Another Type");
                return false;
            }
            if (c.systemUpdate && c.pass == 1 && row.m_functionGroupId != c.groupId) {
                row.Edit();
                row.m_functionGroupId = c.groupId;
                row.Update();
            }
        }
        row.Close();
    }

    c.defDiffers = false;
    c.restartRequested = false;
    if (existing == 0)
        return false;
    c.defId = existing;
    const bool comparing = IsComparing();
    if (!child)
        m_topName = name;

    if (c.pass == 1) {
        CountOccurrence(child);
        CMDBFunctionDefsSet row(&m_database);
        openDefinition(row, c.defId, true);
        if (row.IsEOF())
            return false;
        CMDBFunctionDefsSet read(&m_database);
        CMDBFunctionDefsSet& target = comparing ? read : row;
        if (comparing) {
            read.m_functionDefId = row.m_functionDefId;
            read.m_nameInSelection = row.m_nameInSelection;
            read.m_type = c.defType;
        } else {
            row.Edit();
        }
        target.ReadText(in);
        if (!child) {
            c.defFormulaName = target.m_nameInFormula;
            m_lastImportedDefId = c.defId;
            m_database.SetImportWord(c.defId);
        }
        const bool entryApplies = entry && importName == entry->newName && !entry->newFormulaName.empty();
        if (entryApplies)
            target.m_nameInFormula = entry->newFormulaName;
        if (c.systemUpdate) {
            target.m_flags |= kFunctionDefLocked | kFunctionDefFromSeed;
            if (!c.defExisted && !child) {
                if (const auto other = FindDefinition(target.m_nameInFormula, true, c.defId)) {
                    CMDBFunctionDefsSet clash(&m_database);
                    openDefinition(clash, other, true);
                    const std::string renamed = MakeUniqueFormulaName(target.m_nameInFormula);
                    if (!clash.IsEOF() && !renamed.empty()) {
                        clash.Edit();
                        clash.m_nameInFormula = renamed;
                        clash.Update();
                    }
                    clash.Close();
                    if (c.renamedIds &&
                        std::find(c.renamedIds->begin(), c.renamedIds->end(), other) == c.renamedIds->end())
                        c.renamedIds->push_back(other);
                }
            }
        } else if (!child && FindDefinition(target.m_nameInFormula, true, c.defId) != 0) {
            if (comparing) {
                c.defDiffers = true;
            } else {
                target.m_nameInFormula = MakeUniqueFormulaName(target.m_nameInFormula);
                if (entryApplies)
                    entry->newFormulaName = target.m_nameInFormula;
                if (target.m_nameInFormula.empty())
                    return false;
            }
        }
        if (!comparing) {
            row.Update();
            if (c.defExisted && !c.compareExisting && !c.systemUpdate)
                m_replaced.push_back(c.defId);
        } else if (!c.defDiffers) {
            if (!row.IsSameDefinition(read))
                c.defDiffers = true;
        }
        row.Close();
    } else {
        if (!CountOccurrence(child)) {
            // A block that a later one replaced: read over, and its parts with it.
            CMDBFunctionDefsSet read(&m_database);
            read.ReadText(in);
            c.defId = 0;
            return true;
        }
        CMDBFunctionDefsSet row(&m_database);
        openDefinition(row, c.defId, true);
        if (row.IsEOF())
            return false;
        // The first pass stored the block; this pass reads over it and completes the row. The
        // formula name stays as the first pass stored it (made unique or replaced there).
        CMDBFunctionDefsSet read(&m_database);
        read.m_functionDefId = row.m_functionDefId;
        read.ReadText(in);
        if (!comparing) {
            row.Edit();
            if (c.systemUpdate)
                row.m_flags |= kFunctionDefLocked | kFunctionDefFromSeed;
            CMDBFunctionDefInputsSet inputs(&m_database);
            inputs.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, child ? c.parentSystemId : c.defId);
            inputs.Open(kDaoForwardOnly | kDaoReadOnly | kDaoCountRecords);
            row.m_numberOfInputs = static_cast<short>(inputs.GetRecordCount());
            inputs.Close();
            row.Update();
        }
        row.Close();
    }

    if (!child && !c.compareExisting && task != 0)
        app.AdvanceTaskProgress(task, 1);
    if (c.defType == kFunctionDefSystem || c.defType == kFunctionDefAlert)
        c.parentSystemId = c.defId;
    else if (c.defType == kFunctionDefRuleSet)
        c.parentRuleSetId = c.defId;
    // The blocks that follow create the definition's parts anew: those of a replaced definition,
    // and those that an earlier first pass of this import stored for a definition it created.
    const bool ownDefinition = std::find(m_created.begin(), m_created.end(), c.defId) != m_created.end();
    if (c.pass == 1 && c.defExisted && c.defId >= kFirstUserFunctionDefId && (!c.compareExisting || ownDefinition))
        m_database.DeleteFunctionDefChildren(c.defId);
    return true;
}

bool FunctionFileImport::CountOccurrence(bool child)
{
    auto& c = m_context;
    if (c.pass != 1)
        return ++m_finalOccurrences[c.defId] >= m_occurrences[c.defId];
    if (++m_occurrences[c.defId] == 2) {
        const std::string order = c.defName.substr(c.defName.find('-') + 1);
        const std::string what =
            !child ? "\"" + c.defName + "\""
                   : (c.defType == kFunctionDefRuleSet ? "Rule set " : "Rule ") + order + " of \"" + m_topName + "\"";
        m_notices.push_back(what + " is defined twice in " + (m_fileName.empty() ? "the file" : m_fileName) +
                            ": the later definition replaced the earlier one with its inputs, steps, rule sets and "
                            "rules.");
    }
    return true;
}

bool FunctionFileImport::DefinitionExists(std::int32_t id)
{
    CMDBFunctionDefsSet row(&m_database);
    openDefinition(row, id, false);
    return !row.IsEOF();
}

void FunctionFileImport::ImportInput(const std::string& name, std::istream& in)
{
    auto& c = m_context;
    CMDBFunctionDefInputsSet read(&m_database);
    if (c.pass != 1) {
        read.ReadText(in);
        return;
    }
    const int order = c.nextInputOrder++;
    CMDBFunctionDefInputsSet input(&m_database);
    input.SetFilterTwoIds(CMDBFunctionDefInputsTable::kFunctionDefId, c.defId, CMDBFunctionDefInputsTable::kOrder,
                          order);
    input.Open(kDaoFirstRowOnly | kDaoForwardOnly);
    if (IsComparing()) {
        read.ReadText(in);
        if (!c.defDiffers && (input.IsEOF() || !input.HasSameType(read)))
            c.defDiffers = true;
    } else {
        input.EditOrAddNew();
        input.m_functionDefId = c.defId;
        input.m_order = static_cast<short>(order);
        input.m_defaultName = name;
        input.ReadText(in);
        input.Update();
    }
    input.Close();
}

bool FunctionFileImport::ImportStep(std::istream& in)
{
    auto& c = m_context;
    const int order = c.nextStepOrder;
    c.nextStepInputOrder = 1;
    const bool comparing = IsComparing();
    if (c.pass == 0) {
        CMDBFunctionStepsSet read(&m_database);
        if (!ResolveStepReference(UnescapeLineValue(read.ReadText(in))))
            return false;
    } else if (comparing) {
        CMDBFunctionStepsSet read(&m_database);
        const std::string name = UnescapeLineValue(read.ReadText(in));
        if (!c.defDiffers) {
            CMDBFunctionStepsSet stored(&m_database);
            stored.SetFilterTwoIds(CMDBFunctionStepsTable::kFunctionDefId, c.defId, CMDBFunctionStepsTable::kOrder,
                                   order);
            stored.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            const bool missing = stored.IsEOF();
            stored.Close();
            if (missing)
                c.defDiffers = true;
            else if (!ResolveStepReference(name))
                return false;
        }
    } else {
        CMDBFunctionStepsSet step(&m_database);
        step.SetFilterId(CMDBFunctionStepsTable::kFunctionStepId, -1);
        step.Open(kDaoForwardOnly);
        step.AddNew();
        step.m_functionDefId = c.defId;
        step.m_order = static_cast<short>(order);
        step.ReadText(in);
        step.m_performFunctionDefId = 0;
        step.Update();
        step.Close();
    }
    CMDBFunctionStepsSet found(&m_database);
    found.SetFilterTwoIds(CMDBFunctionStepsTable::kFunctionDefId, c.defId, CMDBFunctionStepsTable::kOrder, order);
    found.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
    const bool missing = found.IsEOF();
    c.stepId = missing ? -1 : found.m_functionStepId;
    found.Close();
    ++c.nextStepOrder;
    return !missing || c.defDiffers;
}

bool FunctionFileImport::ResolveStepReference(const std::string& name)
{
    auto& c = m_context;
    const bool comparing = IsComparing();
    if (c.pass != 0 && !comparing)
        return true;
    std::int32_t target = 0;
    std::string lookedUp = name;
    if (!name.empty()) {
        int order = 0;
        // A rule set's ("~RS" in the database) before a rule's ("~R") prefix.
        if (childOrder(name, kRuleSetLine, kRuleSetFormulaPrefix, order)) {
            lookedUp = std::to_string(c.parentSystemId) + "-" + std::to_string(order);
            target = FindDefinition(lookedUp, false);
        } else if (childOrder(name, kRuleLine, kRuleFormulaPrefix, order)) {
            lookedUp = std::to_string(c.parentRuleSetId) + "-" + std::to_string(order);
            target = FindDefinition(lookedUp, false);
        } else {
            if (c.replaceList)
                for (const auto& entry : *c.replaceList)
                    if (entry.formulaName == name && !entry.newFormulaName.empty()) {
                        lookedUp = entry.newFormulaName;
                        break;
                    }
            target = FindDefinition(lookedUp, true);
        }
        if (target == 0) {
            Fail("Reference to unknown function: " + lookedUp);
            return false;
        }
    }
    CMDBFunctionStepsSet step(&m_database);
    step.SetFilterTwoIds(CMDBFunctionStepsTable::kFunctionDefId, c.defId, CMDBFunctionStepsTable::kOrder,
                         c.nextStepOrder);
    step.Open(kDaoFirstRowOnly | kDaoForwardOnly);
    bool ok = true;
    if (c.pass != 0) {
        if (step.IsEOF() || (step.m_performFunctionDefId != 0 && step.m_performFunctionDefId != target))
            c.defDiffers = true;
    } else if (step.IsEOF()) {
        ok = false;
    } else if (!comparing) {
        step.Edit();
        step.m_performFunctionDefId = target;
        step.Update();
    } else if (step.m_performFunctionDefId == 0) {
        step.Edit();
        step.m_performFunctionDefId = target;
        step.Update();
    } else if (step.m_performFunctionDefId != target) {
        ok = false;
    }
    step.Close();
    return ok;
}

void FunctionFileImport::ImportStepInput(const std::string& value, std::istream& in, bool isColumn)
{
    auto& c = m_context;
    if (c.pass != 1) {
        CMDBFunctionStepInputsSet::SkipTextLine(in);
        return;
    }
    const int order = c.nextStepInputOrder++;
    CMDBFunctionStepInputsSet read(&m_database);
    read.m_functionStepId = c.stepId;
    read.m_order = static_cast<short>(order);
    if (isColumn)
        read.m_inputColumn = static_cast<short>(foundation::StringToInt(value));
    else
        read.m_numericValue = foundation::StringToDouble(value);
    CMDBFunctionStepInputsSet::SkipTextLine(in);
    if (IsComparing()) {
        if (c.defDiffers)
            return;
        CMDBFunctionStepInputsSet stored(&m_database);
        stored.SetFilterTwoIds(CMDBFunctionStepInputsTable::kFunctionStepId, c.stepId,
                               CMDBFunctionStepInputsTable::kOrder, order);
        stored.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (stored.IsEOF() || !stored.IsSameInput(read))
            c.defDiffers = true;
        stored.Close();
        return;
    }
    CMDBFunctionStepInputsSet argument(&m_database);
    argument.SetFilterId(CMDBFunctionStepInputsTable::kFunctionStepId, -1);
    argument.Open(kDaoForwardOnly);
    argument.AddNew();
    argument.m_functionStepId = c.stepId;
    argument.m_order = static_cast<short>(order);
    argument.m_inputColumn = read.m_inputColumn;
    argument.m_numericValue = read.m_numericValue;
    argument.Update();
    argument.Close();
}

bool FunctionFileImport::ImportDllBlock(std::istream& in)
{
    auto& c = m_context;
    if (c.pass != 1) {
        CMDBFunctionDLLsSet read(&m_database);
        return read.ReadText(in, false);
    }
    CMDBFunctionDLLsSet library(&m_database);
    library.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, c.defId);
    library.Open(kDaoFirstRowOnly | kDaoForwardOnly);
    bool result = true;
    if (IsComparing()) {
        CMDBFunctionDLLsSet read(&m_database);
        result = read.ReadText(in, false);
        if (!c.defDiffers && library.IsEOF())
            c.defDiffers = true;
    } else {
        library.EditOrAddNew();
        library.m_functionDefId = c.defId;
        result = library.ReadText(in, true);
        if (result)
            library.Update();
        else
            library.CancelUpdate();
    }
    library.Close();
    return result;
}

bool FunctionFileImport::ImportIncludedLibrary(std::istream& in, const FunctionTreeNode* tree)
{
    auto& app = foundation::App();
    // The bytes of a library whose first definition was not imported, kept when a ticked
    // definition of the tree uses that library. Only the first pass places it.
    bool wanted = false;
    if (tree && m_context.pass == 1) {
        std::vector<const FunctionTreeNode*> stack{tree};
        while (!stack.empty() && !wanted) {
            const auto* node = stack.back();
            stack.pop_back();
            if (node->GetType() == kTreeDefinition && node->GetState() == kTreeChecked &&
                CMDBFunctionDLLsSet::MakeBareLibraryName(node->GetLibraryName()) == m_libraryName)
                wanted = true;
            for (const auto& childNode : node->GetChildren())
                stack.push_back(childNode.get());
        }
    }
    const std::string target = app.GetUserFunctionDllDirectory() + m_libraryName + CMDBFunctionDLLsSet::kLibrarySuffix;
    std::error_code ec;
    bool read = false;
    if (wanted && !m_libraryName.empty() && !fs::exists(fs::symlink_status(target, ec)))
        read = CMDBDatabase::ReadEmbeddedFile(in, target, false);
    else
        read = CMDBDatabase::SkipEmbeddedFile(in);
    if (!read)
        return false;
    std::string end;
    return ReadTextLine(in, end) && end == kCodeEnd;
}

} // namespace files
