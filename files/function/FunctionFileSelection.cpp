/*
 * Turns function files into a tree of sections, groups and definitions that can be ticked, and
 * imports what is ticked in that tree. LoadFunctionFileTree must run first, because
 * ImportFunctionFiles skips a file node that has no children. ImportFunctionFilesAsUpdate wraps
 * that import in an update scope and a task, and CheckSystemFunctionUpdate drives the whole chain
 * for the installed seed file. The chain shares one stored setting, the seed file's modification
 * time: it is written after a successful system update and read to decide whether the next one is
 * due.
 */
#include "files/function/FunctionFileSelection.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "files/common/FunctionTree.h"
#include "files/function/FunctionFileImport.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "processing/tasks/Task.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>

namespace files {

namespace {

using database::ReadTextLine;
using database::SplitKeyLine;
using database::UnescapeLineValue;

// Written by ImportFunctionFiles and read by IsSystemFunctionUpdateDue, as decimal text of the
// file's modification time in seconds. With a different key the stored time would not be found,
// and the update would count as due again.
constexpr const char* kSeedFileDateKey = "Function Seed File Date";
// Each ticked definition advances the task once per pass.
constexpr int kStepsPerDefinition = 2;
// The structural update an import of function files runs as.
constexpr const char* kImportUpdateName = "HIF";

// Type and flags mean something only when found is true; otherwise they keep their zero defaults.
struct DefinitionRow {
    bool found = false;
    short type = 0;
    std::int32_t flags = 0;
};

// Looks a definition up by whichever name column the caller passes, the selection name or the
// formula name. Only the first matching row is read, and its values are copied out before the set
// is closed.
DefinitionRow findDefinition(CMDBDatabase& database, const char* column, const std::string& name)
{
    DefinitionRow row;
    CMDBFunctionDefsSet set(&database);
    set.SetFilterEquals(column, foundation::DbValue(name));
    set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
    if (!set.IsEOF()) {
        row.found = true;
        row.type = set.m_type;
        row.flags = set.m_flags;
    }
    set.Close();
    return row;
}

// Modification time in seconds, or -1 when the path cannot be queried. Callers test for a negative
// value, so a missing file is not mistaken for a very old one.
long long fileTime(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_mtime);
}

} // namespace

// Works as a small state machine over the lines: a group waits for its type, then becomes the
// current group, and a definition line makes the current definition to which the following detail
// lines apply. Each new group or definition line clears the current definition first, so details
// cannot land on the previous one.
bool LoadFunctionFileTree(CMDBDatabase& database, FunctionTreeNode& fileNode)
{
    // Binary mode matters because libraries are embedded between the text lines; text mode on
    // Windows would translate line ends and treat a Ctrl+Z byte as the end of the file.
    std::ifstream in(fileNode.GetName(), std::ios::binary);
    if (!in) {
        fileNode.Fail("Function file open failed.");
        return false;
    }
    auto functions = std::make_unique<FunctionTreeNode>(kTreeSection, "Functions", kFunctionDefFunction);
    auto systems = std::make_unique<FunctionTreeNode>(kTreeSection, "Entry/Exit Systems", kFunctionDefSystem);
    auto alerts = std::make_unique<FunctionTreeNode>(kTreeSection, "Alerts", kFunctionDefAlert);
    std::string line;
    // This consumes the header line, so the loop below starts at the line after it. The seed mark
    // must be set before the loop, since it decides how existing definitions are treated.
    if (ReadTextLine(in, line) && line.find("Seed") != std::string::npos)
        fileNode.SetSeedFile(true);
    const bool seed = fileNode.IsSeedFile();

    // Holds a group whose type is still unknown, because the type decides which section will own
    // it. A group still waiting when the file ends is dropped.
    std::unique_ptr<FunctionTreeNode> waitingGroup;
    FunctionTreeNode* group = nullptr;
    FunctionTreeNode* definition = nullptr;
    foundation::Guarded([&] {
        while (ReadTextLine(in, line)) {
            const auto [key, value] = SplitKeyLine(line);
            if (key == "GROUP: ") {
                waitingGroup = std::make_unique<FunctionTreeNode>(kTreeGroup, UnescapeLineValue(value));
                group = nullptr;
                definition = nullptr;
                continue;
            }
            // Everything up to the type line is passed over, except another group line, which is
            // tested earlier and replaces the waiting group.
            if (waitingGroup) {
                if (key != "   G_TYPE: ")
                    continue;
                // Any value other than "system" or "alert" counts as a function group.
                const short type = value == "system"  ? kFunctionDefSystem
                                   : value == "alert" ? kFunctionDefAlert
                                                      : kFunctionDefFunction;
                // A stored group of the same name but another type marks this one as failed; it is
                // still added, so the reason stays visible in the tree.
                CMDBFunctionGroupsSet stored(&database);
                stored.SetFilterEquals(CMDBFunctionGroupsTable::kName, foundation::DbValue(waitingGroup->GetName()));
                stored.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                if (!stored.IsEOF() && stored.m_type != type)
                    waitingGroup->Fail("Incorrect Type");
                stored.Close();
                // Must be a reference: the sections are unique pointers and cannot be copied.
                // Moving the waiting group out also ends the waiting state for the next line.
                auto& section = type == kFunctionDefSystem ? systems : type == kFunctionDefAlert ? alerts : functions;
                group = section->AddChild(std::move(waitingGroup));
                continue;
            }
            if (key == "FUNCTION: " || key == "IFUNCTION: " || key == "SYSTEM: " || key == "ALERT: ") {
                definition = nullptr;
                // Without a typed group the definition has no place in the tree; definition stays
                // null, so its detail lines are ignored too.
                if (!group)
                    continue;
                std::string name = value;
                // Drops everything up to the first bar: "IFUNCTION: 17|Average" gives "Average".
                // The cut is made on the raw value, before unescaping.
                if (key == "IFUNCTION: ")
                    if (const auto bar = name.find('|'); bar != std::string::npos)
                        name = name.substr(bar + 1);
                name = UnescapeLineValue(name);
                const short type = key == "SYSTEM: "  ? kFunctionDefSystem
                                   : key == "ALERT: " ? kFunctionDefAlert
                                                      : kFunctionDefFunction;
                definition = group->AddChild(std::make_unique<FunctionTreeNode>(kTreeDefinition, name));
                definition->SetDefinitionType(type);
                const auto stored = findDefinition(database, CMDBFunctionDefsTable::kNameInSelection, name);
                if (stored.found) {
                    // A clash of types fails in seed files as well. The protected and existing
                    // marks are for ordinary files only, so a seed file's definitions keep their
                    // state even when the stored ones are locked.
                    if (stored.type != type) {
                        definition->Fail("Name Used For Another Type");
                    } else if (!seed) {
                        if (stored.flags & (kFunctionDefLocked | kFunctionDefFromSeed)) {
                            definition->SetProtected(true);
                            definition->Fail("Protected");
                        } else {
                            definition->SetExists();
                        }
                    }
                }
            } else if (line == "   LOCKED" && definition && definition->IsProtected()) {
                // A locked definition may be replaced by a locked one.
                definition->SetState(kTreeChecked);
                definition->SetExists();
            } else if (key == "   DLLNAME: " && definition) {
                definition->SetLibraryName(value);
                definition->SetUsesLibrary(true);
            } else if (key == "   FORMULA: " && definition && !seed) {
                // The formula name is checked separately because a definition can be new by its
                // selection name and still meet a stored one here. It is then marked as existing,
                // or failed if the stored one is protected.
                const auto stored =
                    findDefinition(database, CMDBFunctionDefsTable::kNameInFormula, UnescapeLineValue(value));
                if (stored.found) {
                    if (stored.flags & (kFunctionDefLocked | kFunctionDefFromSeed))
                        definition->Fail("Protected");
                    else
                        definition->SetExists();
                }
            } else if (line == "FUNCTIONDLL_CODEBEGIN") {
                // The library is checked, never written or loaded.
                std::string end;
                // The library's bytes have to be skipped as a block, or they would be read as key
                // lines. The end marker must follow directly; if it doesn't, the position in the
                // file is unreliable and scanning stops.
                if (!CMDBDatabase::SkipEmbeddedFile(in) || !ReadTextLine(in, end) || end != "FUNCTIONDLL_CODEEND") {
                    fileNode.Fail("DLL Corrupted");
                    break;
                }
            }
        }
    });
    // A section counts only with a definition: groups without one (rule sets and rules travel
    // with their system) are left out.
    for (auto* section : {&functions, &systems, &alerts}) {
        // Empty groups are collected first and removed afterwards, since removing a child while
        // looping over the children would invalidate the loop.
        std::vector<const FunctionTreeNode*> empty;
        for (const auto& groupNode : (*section)->GetChildren())
            if (!groupNode->HasChildren())
                empty.push_back(groupNode.get());
        for (const auto* node : empty)
            (*section)->RemoveChild(node);
    }
    for (auto* section : {&functions, &systems, &alerts})
        if ((*section)->HasChildren())
            fileNode.AddChild(std::move(*section));
    if (!fileNode.HasChildren()) {
        fileNode.Fail("Invalid function file.");
        return false;
    }
    // Sections found before a corrupted library are attached all the same, so having children is
    // not enough for success.
    return fileNode.GetState() != kTreeFailed;
}

bool ImportFunctionFiles(CMDBDatabase& database, CDatabaseManager* pool, FunctionTreeNode& firstFileNode,
                         foundation::TaskHandle task, std::string& errorText, bool systemUpdate,
                         std::vector<long>* renamedIds)
{
    auto& app = foundation::App();
    database.SetImportWord(0);
    bool result = true;
    std::vector<FunctionTreeNode*> files{&firstFileNode};
    // Takes the given node and the siblings after it: with siblings A, B and C and B given, the
    // list is B, C. A node without a parent is imported alone.
    if (const auto* parent = firstFileNode.GetParent()) {
        files.clear();
        bool after = false;
        for (const auto& sibling : parent->GetChildren()) {
            after = after || sibling.get() == &firstFileNode;
            if (after)
                files.push_back(sibling.get());
        }
    }
    for (auto* file : files) {
        if (!file->IsSelected() || !file->HasChildren())
            continue;
        std::ifstream in(file->GetName(), std::ios::binary);
        if (!in) {
            result = false;
            continue;
        }
        const std::string name = foundation::GetFileNamePart(foundation::ToInternalPath(file->GetName()), true);
        // A new importer for each file, so that no counters or notices carry over. One file's
        // failure does not stop the next, while files already imported stay imported.
        FunctionFileImport import(database, pool);
        std::string error;
        if (!import.ImportFunctionFile(in, file, task, error, false, nullptr, systemUpdate, renamedIds, name)) {
            result = false;
            errorText += "\n" + name + ": " + (error.empty() ? std::string("General Error Processing File") : error);
        } else {
            // Overwritten by each successful file, so the last of them decides the final value.
            database.SetImportWord(import.GetLastImportedDefId());
        }
    }
    // One failed file is enough to leave the stored time alone, which keeps the update due.
    if (systemUpdate && result) {
        const std::string seed = app.GetInstallDirectory() + CMDBDatabase::kSeedFunctionFileName;
        const long long time = fileTime(seed);
        if (time >= 0)
            database.SetSettingValue(kSeedFileDateKey, std::to_string(time));
    }
    return result;
}

bool IsSystemFunctionUpdateDue(CMDBDatabase& database, const std::string& seedPath)
{
    const long long time = fileTime(seedPath);
    if (time < 0)
        return false;
    const std::string stored = database.GetSettingValue(kSeedFileDateKey, {});
    // With a stored time of 1,000,000 and a day of 86,400 seconds, a file time of 1,086,400 is not
    // yet due and 1,086,401 is. An empty setting is due at once.
    return stored.empty() || time > foundation::StringToLong(stored) + foundation::kDaySeconds;
}

// Names are looked up when the text is built, so it must be called after the import to show the
// new ones.
std::string DescribeRenamedFunctions(CMDBDatabase& database, const std::vector<long>& renamedIds)
{
    std::string text = "The names of the following functions were modified since they"
                       "\nduplicated the names of new system functions that were imported:\n";
    for (const long id : renamedIds)
        text += "\n\t" + database.GetFunctionDefName(static_cast<std::int32_t>(id), false) + " (" +
                database.GetFunctionDefName(static_cast<std::int32_t>(id), true) + ")";
    text += "\n\nNote: Any solutions using these functions may not resolve properly."
            "\nThe functions associated with invalidated solutions can be updated"
            "\nby updating the solution from its definition field.";
    return text;
}

bool ImportFunctionFilesAsUpdate(CMDBDatabase& database, CDatabaseManager* pool, FunctionTreeNode& firstFileNode,
                                 int definitions, std::string& errorText, bool systemUpdate,
                                 std::vector<long>* renamedIds)
{
    auto& app = foundation::App();
    // The update ends in full: the data manager runs again and serves what was queued meanwhile.
    const foundation::UpdateScope update(kImportUpdateName);
    // Declared after the update scope and therefore destroyed before it: the task ends while the
    // update is still in force. Thirty definitions give a task of 60 steps.
    foundation::TaskScope task(app.AddTask(0, processing::kKindImporting,
                                           systemUpdate ? "System Functions" : "Selected Functions",
                                           kStepsPerDefinition * definitions));
    app.DisableTaskCancel(task);
    const bool ok = foundation::GuardedOr(false, [&] {
        return ImportFunctionFiles(database, pool, firstFileNode, task, errorText, systemUpdate, renamedIds);
    });
    if (!ok)
        task.Fail();
    return ok;
}

bool CheckSystemFunctionUpdate(CMDBDatabase& database, CDatabaseManager* pool, SystemFunctionUpdateHost& host)
{
    auto& app = foundation::App();
    const std::string seed = app.GetInstallDirectory() + CMDBDatabase::kSeedFunctionFileName;
    if (!IsSystemFunctionUpdateDue(database, seed))
        return false;
    if (!host.AskYesNo("Update System Functions?",
                       "The Orvanta system function file has been updated. This file\ncontains updates to the "
                       "functions provided with Orvanta.\n\nWould you like to import the updated system functions "
                       "at this time?"))
        return true;
    // The root owns the file node and must outlive the plain pointer used below.
    FunctionTreeNode root(kTreeRoot, "Root");
    auto* file = root.AddChild(std::make_unique<FunctionTreeNode>(kTreeFile, seed));
    std::string error;
    std::vector<long> renamed;
    bool ok = false;
    if (!LoadFunctionFileTree(database, *file)) {
        error = "The file could not be read.";
    } else {
        // The ticked definitions can be counted only after loading. Whether this runs as a system
        // update depends on the "Seed" mark read from the file, not on its path.
        ok = ImportFunctionFilesAsUpdate(database, pool, *file, file->CountCheckedDefinitions(), error,
                                         file->IsSeedFile(), &renamed);
    }
    if (ok) {
        if (!renamed.empty())
            host.ShowWarning("User Functions Modified", DescribeRenamedFunctions(database, renamed));
        host.ShowInformation("Update Complete", "The system functions have been updated.");
    } else {
        host.ShowWarning("Internal Error", "Internal Error. The system functions could not be updated." +
                                               (error.empty() ? std::string() : "\n\n" + error));
    }
    return true;
}

} // namespace files
