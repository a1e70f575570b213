#include "files/quantiset/SolutionFileImport.h"

#include "database/common/TableNames.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "files/common/TextFileStream.h"
#include "files/function/FunctionFileImport.h"
#include "files/function/FunctionQueries.h"
#include "files/quantiset/SolutionFileFormat.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "platform/SqliteConnection.h"
#include "processing/tasks/Task.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

namespace files {

namespace {

namespace fs = std::filesystem;
namespace sf = files::solution;
using database::ReadTextLine;
using database::SplitKeyLine;
using database::UnescapeLineValue;
using database::WriteTextLine;

constexpr const char* kSavepoint = "files_solution_import";
constexpr const char* kDefaultGroupDescription = "Imported Quantisets";
constexpr const char* kDllFailure =
    "Creation of external prediction DLL failed. The file may be incomplete or have been modified in a text editor.";
constexpr const char* kWeightsSuffix = ".pqw";
constexpr const char* kForeignLibrarySuffix = ".dll";
// Free names are looked for up to " #9999".
constexpr int kMaxNameNumber = 9999;

// A file written beside its target under a temporary name, waiting to take the target's place.
struct StagedFile {
    std::string temporary;
    std::string target;
};

// Copies lines into a temporary beside the target (CR LF line ends) up to the end line (written
// only with keepEnd). False, and no temporary left, when it cannot be written or the end line
// never comes: the target itself is not touched here.
bool copyLinesToTemporary(std::istream& in, const std::string& target, const std::string& endLine, bool keepEnd,
                          StagedFile& staged)
{
    staged = {foundation::TemporaryPathBeside(target), target};
    std::error_code ec;
    // A leftover of an earlier run, or a link put in its place, is never written through.
    fs::remove(staged.temporary, ec);
    bool found = false;
    bool written = false;
    {
        std::ofstream file(staged.temporary, std::ios::binary | std::ios::trunc);
        if (file) {
            {
                TextFileStream text(file);
                std::ostream& out = text.Stream();
                std::string line;
                while (!found && ReadTextLine(in, line)) {
                    found = line == endLine;
                    if (!found || keepEnd)
                        WriteTextLine(out, line);
                }
            }
            file.close();
            written = !file.fail();
        }
    }
    if (found && written)
        return true;
    fs::remove(staged.temporary, ec);
    return false;
}

// Puts each staged file in its target's place (a link there is replaced, not followed) and notes
// the targets that did not exist before. False at the first that cannot be moved.
bool publishStaged(std::vector<StagedFile>& staged, std::vector<std::string>& created)
{
    while (!staged.empty()) {
        const StagedFile file = staged.front();
        std::error_code ec;
        const bool existed = fs::exists(fs::symlink_status(file.target, ec));
        fs::rename(file.temporary, file.target, ec);
        if (ec)
            return false;
        staged.erase(staged.begin());
        if (!existed)
            created.push_back(file.target);
    }
    return true;
}

} // namespace

SolutionFileImport::SolutionFileImport(CMDBDatabase& database, CDatabaseManager* pool)
    : m_database(database), m_pool(pool)
{
}

std::string SolutionFileImport::FirstFreeName(const std::string& name)
{
    const std::string base = foundation::StripNameNumber(name);
    if (FindFunctionDefByName(m_database, base, false) == 0)
        return base;
    for (int n = 2; n <= kMaxNameNumber; ++n) {
        std::string candidate = base + " #" + std::to_string(n);
        if (FindFunctionDefByName(m_database, candidate, false) == 0)
            return candidate;
    }
    return {};
}

bool SolutionFileImport::ScanLibraries(std::istream& in, std::vector<EmbeddedLibrary>& libraries)
{
    std::string line;
    std::string functionLibrary = "temp";
    while (ReadTextLine(in, line)) {
        const auto [key, value] = SplitKeyLine(line);
        EmbeddedLibrary library;
        if (key == sf::kKlvDll) {
            library.name = value;
        } else if (key == "   DLLNAME: ") {
            functionLibrary = CMDBFunctionDLLsSet::MakeBareLibraryName(value);
            continue;
        } else if (line == "FUNCTIONDLL_CODEBEGIN") {
            library.name = functionLibrary;
        } else {
            continue;
        }
        if (!DigestEmbeddedFile(in, library))
            return false;
        libraries.push_back(library);
    }
    return true;
}

long SolutionFileImport::ImportSolutionFile(const std::string& path, std::string& messageText,
                                            foundation::TaskHandle parentTask, bool quiet, bool renameOnDuplicate,
                                            std::string taskName)
{
    auto& app = foundation::App();
    m_lastImportedDefId = 0;
    messageText.clear();
    const std::string fileName = foundation::GetFileNamePart(foundation::ToInternalPath(path), true);
    if (!quiet)
        taskName = fileName;
    else if (taskName.empty())
        taskName = foundation::GetFileNamePart(foundation::ToInternalPath(path), false);
    foundation::TaskScope task(
        quiet && parentTask == 0 ? 0 : app.AddTask(parentTask, processing::kKindImporting, taskName, kImportSteps));
    bool ok = true;
    bool cancelled = false;
    auto poll = [&] {
        if (task != 0 && app.ShouldTaskStop(task, true))
            cancelled = true;
    };
    auto fail = [&](const std::string& message) {
        if (ok)
            messageText = message;
        ok = false;
    };

    std::int32_t newId = 0;
    std::vector<std::string> createdFiles;
    // Weights files wait beside their targets until the whole import has succeeded, so that a
    // failed import leaves the weights that were there as they were.
    std::vector<StagedFile> stagedWeights;
    CFunctionImportReplaceList replaceList;
    const std::string work = app.GetWorkDirectory();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("File could not be opened.");

    // ---- version line and header ----
    int version = 0;
    std::string name, groupName, groupDescription = kDefaultGroupDescription, source, description, notes;
    std::vector<std::string> inputs;
    if (ok) {
        std::string line;
        ReadTextLine(in, line);
        const auto v = line.find("v.");
        if (v == std::string::npos || v + 2 >= line.size()) {
            fail("File version missing.");
        } else {
            version = foundation::StringToInt(std::string_view(line).substr(v + 2));
            if (version >= kFirstUnknownVersion)
                fail("File created with later version of Orvanta.");
        }
    }
    if (ok) {
        bool complete = false;
        std::string line;
        while (!complete && ReadTextLine(in, line)) {
            const auto [key, value] = SplitKeyLine(line);
            if (key == sf::kHeaderEnd) {
                complete = true;
            } else if (key == sf::kName) {
                name = UnescapeLineValue(value);
            } else if (key == sf::kGroup) {
                groupName = UnescapeLineValue(value);
            } else if (key == sf::kGroupDesc) {
                groupDescription = UnescapeLineValue(value);
            } else if (key == sf::kSource) {
                source = UnescapeLineValue(value);
            } else if (key == sf::kDesc) {
                description = UnescapeLineValue(value);
            } else if (key == sf::kInput) {
                inputs.push_back(UnescapeLineValue(value));
            } else if (key == sf::kNotes) {
                if (!value.empty()) {
                    notes = value;
                    continue;
                }
                while (ReadTextLine(in, line) && line != sf::kNotesEnd) {
                    if (notes.empty() && line.empty())
                        continue;
                    if (!notes.empty())
                        notes += "\r\n";
                    notes += database::UnstuffEndMarker(line, sf::kNotesEnd);
                }
            }
        }
        // A quantiset without a name could not be found or applied again.
        if (!complete || name.empty())
            fail("Incomplete solution header section found.");
        app.AdvanceTaskProgress(task, 1);
        poll();
    }

    // Native code arrives only with the user's consent, asked once for the whole file.
    bool librariesConfirmed = false;
    if (ok && !cancelled) {
        const auto start = in.tellg();
        std::vector<EmbeddedLibrary> libraries;
        const bool scanned = ScanLibraries(in, libraries);
        in.clear();
        in.seekg(start);
        if (scanned && !libraries.empty()) {
            auto* confirmation = m_libraries ? m_libraries : GetLibraryConfirmation();
            if (!confirmation || !confirmation->ConfirmLibraries(fileName, libraries))
                fail("The file carries libraries, which were not accepted.");
            else
                librariesConfirmed = true;
        }
    }

    // ---- the clashing name ----
    bool replacing = false;
    if (ok && !cancelled) {
        std::int32_t clash = FindFunctionDefByName(m_database, name, false);
        while (clash != 0 && !replacing && !cancelled) {
            short clashType = 0;
            foundation::Guarded([&] {
                CMDBFunctionDefsSet def(&m_database);
                def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, clash);
                def.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                clashType = def.IsEOF() ? 0 : def.m_type;
            });
            // Only a quantiset is ever replaced: a function of the same name stays the user's.
            const bool replaceable = clashType == kFunctionDefSolution;
            std::string proposed = FirstFreeName(name);
            if (quiet) {
                if (renameOnDuplicate || !replaceable)
                    name = proposed;
                else
                    replacing = true;
            } else if (!m_question) {
                cancelled = true;
            } else {
                const auto choice = m_question->Ask(name, proposed, replaceable);
                if (choice == SolutionDuplicateQuestion::kSkip)
                    cancelled = true;
                else if (choice == SolutionDuplicateQuestion::kReplace && replaceable)
                    replacing = true;
                else
                    name = choice == SolutionDuplicateQuestion::kReplace ? FirstFreeName(name) : proposed;
            }
            if (name.empty())
                fail("Duplicate name detected.");
            if (!ok || replacing || cancelled)
                break;
            clash = FindFunctionDefByName(m_database, name, false);
        }
    }

    // A scope that cannot open writes nothing: the import stops and says why.
    std::optional<CDaoSavepoint> scope;
    try {
        scope.emplace(m_database, kSavepoint);
    } catch (const CDaoException& e) {
        // The import's own refusal below says why: the operation goes only to the diagnostic log.
        const std::string reason = foundation::WriteRefusalReason(e, "function database");
        if (reason.empty())
            app.ReportDaoException(&e);
        else
            foundation::LogFailureText(e);
        fail(reason.empty() ? "Internal exception." : "The quantiset could not be imported because " + reason + ".");
        task.Complete(true);
        m_lastImportedDefId = 0;
        return -1;
    }
    try {
        std::int32_t oldId = 0;
        if (ok && !cancelled && replacing) {
            CMDBFunctionDefsSet old(&m_database);
            old.SetFilterEquals(CMDBFunctionDefsTable::kNameInSelection, foundation::DbValue(name));
            old.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            if (!old.IsEOF()) {
                oldId = old.m_functionDefId;
                if (old.m_type == kFunctionDefSolution && old.m_functionGroupId != 0) {
                    const std::string oldGroup = GetFunctionGroupName(m_database, old.m_functionGroupId);
                    if (!oldGroup.empty())
                        groupName = oldGroup;
                }
            }
            old.Close();
        }
        std::int32_t groupId = 0;
        if (ok && !cancelled) {
            groupId = FindOrCreateSolutionGroup(m_database, kFunctionDefSolution, groupName, groupDescription);
            if (groupId == 0)
                fail("Creation of solution group failed.");
        }
        if (ok && !cancelled) {
            CDaoTableDef table(&m_database);
            table.Open(tables::kFunctionDefs);
            if (table.GetFieldAutoIncrementSeed(CMDBFunctionDefsTable::kFunctionDefId) < kFirstUserFunctionDefId)
                table.SetFieldAutoIncrementSeed(CMDBFunctionDefsTable::kFunctionDefId, kFirstUserFunctionDefId);
            table.Close();
            CMDBFunctionDefsSet def(&m_database);
            def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, -1);
            def.Open(kDaoForwardOnly);
            def.AddNew();
            def.m_nameInSelection = name;
            def.m_nameInFormula = "Imported from " + fileName;
            def.m_description = description;
            def.m_notes = notes;
            def.m_functionGroupId = groupId;
            def.m_type = kFunctionDefSolution;
            def.m_numberOfInputs = static_cast<short>(inputs.size());
            def.Update();
            def.Close();
            // The new row, not the one it replaces (which still has the name until the end).
            CMDBFunctionDefsSet found(&m_database);
            found.SetFilterEquals(CMDBFunctionDefsTable::kNameInSelection, foundation::DbValue(name));
            found.Open(kDaoForwardOnly | kDaoReadOnly);
            for (; !found.IsEOF(); found.MoveNext())
                if (found.m_functionDefId != oldId)
                    newId = std::max(newId, found.m_functionDefId);
            found.Close();
            if (newId == 0)
                fail("Creation of internal solution function failed.");
        }
        if (ok && !cancelled && !source.empty()) {
            foundation::Guarded([&] {
                CMDBSolutionInfoSet info(&m_database);
                info.SetFilterId(CMDBSolutionInfoTable::kFunctionDefId, newId);
                info.Open(kDaoFirstRowOnly | kDaoForwardOnly);
                info.EditOrAddNew();
                info.m_functionDefId = newId;
                const auto tab = source.find('\t');
                info.m_sourceTicker = source.substr(0, tab);
                std::int32_t periodicity = foundation::kPeriodDaily;
                if (tab != std::string::npos) {
                    const long number = foundation::StringToLong(std::string_view(source).substr(tab + 1));
                    if (version < kFirstCodedPeriodicityVersion)
                        periodicity = number == 2 ? sf::kOldIntradayPeriodicity : foundation::kPeriodDaily;
                    else
                        periodicity = static_cast<std::int32_t>(number);
                }
                info.m_sourcePeriodicity = periodicity;
                info.Update();
                info.Close();
            });
        }
        if (ok && !cancelled) {
            const bool stored = foundation::Guarded([&] {
                CMDBFunctionDefInputsSet input(&m_database);
                input.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, -1);
                input.Open(kDaoForwardOnly);
                short order = 1;
                for (const auto& inputName : inputs) {
                    input.AddNew();
                    input.m_functionDefId = newId;
                    input.m_order = order++;
                    input.m_defaultName = inputName;
                    input.m_type = 1;
                    input.Update();
                }
                input.Close();
            });
            if (!stored)
                fail("Creation of solution inputs failed.");
            app.AdvanceTaskProgress(task, 1);
            poll();
        }
        const std::string internalPath = sf::InternalFilePath(work, newId);
        if (ok && !cancelled) {
            // Named by the new id: it takes its place at once, for the renaming of functions below.
            std::vector<StagedFile> internal(1);
            if (!copyLinesToTemporary(in, internalPath, sf::kEndOfSolution, true, internal.front()) ||
                !publishStaged(internal, createdFiles))
                fail("Creation of internal solution file failed.");
            for (const StagedFile& left : internal)
                app.DeleteFileIfExists(left.temporary);
            app.AdvanceTaskProgress(task, 1);
            poll();
        }
        // ---- trailing sections ----
        std::string line;
        while (ok && !cancelled && ReadTextLine(in, line)) {
            const auto [key, value] = SplitKeyLine(line);
            if (key == sf::kWeights) {
                // The number is parsed and written again: nothing else of the line reaches a path.
                const std::string number = std::to_string(foundation::StringToInt(value));
                StagedFile weights;
                if (!copyLinesToTemporary(in, sf::WeightFilePath(work, newId, number), sf::kWeightsEnd, false, weights))
                    fail("Creation of weights file failed.");
                else
                    stagedWeights.push_back(weights);
            } else if (key == sf::kFunction) {
                FunctionFileImport functions(m_database, m_pool);
                functions.SetLibrariesConfirmed(librariesConfirmed);
                std::string error;
                if (!functions.ImportFunctionFile(in, nullptr, task, error, true, &replaceList, false, nullptr,
                                                  fileName))
                    fail("Import of function definitions included in the solution failed" +
                         (error.empty() ? std::string(".") : ": " + error));
            } else if (key == sf::kKlvDll) {
                const std::string bare = sf::CheckedBareName(value);
                // Only a library file may be placed, never a file of another kind of the folder.
                if (bare.empty() || !(foundation::EndsWithIgnoringCase(bare, CMDBFunctionDLLsSet::kLibrarySuffix) ||
                                      foundation::EndsWithIgnoringCase(bare, kForeignLibrarySuffix))) {
                    fail(kDllFailure);
                } else {
                    const std::string target = work + bare;
                    std::error_code ec;
                    const bool existed = fs::exists(fs::symlink_status(target, ec));
                    if (!CMDBDatabase::ReadEmbeddedFile(in, target, true)) {
                        fail(kDllFailure);
                    } else {
                        if (!existed)
                            createdFiles.push_back(target);
                        std::string end;
                        if (ReadTextLine(in, end) && end != sf::kKlvDllEnd)
                            fail(kDllFailure);
                    }
                }
            } else if (key == sf::kKlvWeights) {
                const std::string bare = sf::CheckedBareName(value);
                StagedFile weights;
                if (bare.empty() || !foundation::EndsWithIgnoringCase(bare, kWeightsSuffix) ||
                    !copyLinesToTemporary(in, work + bare, sf::kKlvWeightsEnd, false, weights))
                    fail("Creation of external prediction DLL weights file failed.");
                else
                    stagedWeights.push_back(weights);
            } else if (!line.empty()) {
                fail("Blank line expected in solution file.\n\n(Found: " + line + ")");
            }
            poll();
        }
        app.AdvanceTaskProgress(task, 1);

        // ---- functions imported under new names ----
        if (ok && !cancelled && !replaceList.empty()) {
            const std::string temp = fs::path(internalPath).replace_extension(".tmp").string();
            std::string reason;
            const auto rewritten = foundation::RewriteFileThroughTemporary(
                internalPath, temp,
                [&](std::istream& original, std::ostream& out) {
                    TextFileStream lines(out);
                    std::string text;
                    while (ReadTextLine(original, text)) {
                        const auto [key, value] = SplitKeyLine(text);
                        if (key == " FUNCTION: ") {
                            for (const auto& entry : replaceList)
                                if (entry.name == UnescapeLineValue(value)) {
                                    text = key + database::EscapeLineValue(entry.newName);
                                    break;
                                }
                        }
                        WriteTextLine(lines.Stream(), text);
                    }
                },
                reason);
            const std::string because = reason.empty() ? std::string(".") : ": " + reason;
            switch (rewritten) {
            case foundation::FileRewriteResult::kDone:
                break;
            case foundation::FileRewriteResult::kNotOpened:
                fail("Function replacement files could not be opened.");
                break;
            case foundation::FileRewriteResult::kNotRead:
                fail("Internal solution file could not be read for function replacement.");
                break;
            case foundation::FileRewriteResult::kNotWritten:
                fail("Function replacement file could not be written; the disk may be full" + because);
                break;
            case foundation::FileRewriteResult::kNotReplaced:
                fail("Function replacement file could not replace the internal solution file" + because);
                break;
            }
            if (ok) {
                messageText = "One or more functions included in the solution had the same name\n"
                              "but different behavior from existing functions in your portfolio.\n\n"
                              "The newly imported functions have been renamed as follows:";
                for (const auto& entry : replaceList)
                    messageText += "\n\t" + foundation::QuoteText(entry.name) + " (" + entry.formulaName + ")" +
                                   "\n\t\t--> " + foundation::QuoteText(entry.newName) + " (" + entry.newFormulaName +
                                   ")";
            }
        }
        // The predecessor goes only now that its successor is complete.
        if (ok && !cancelled && oldId != 0)
            m_database.DeleteFunctionDef(oldId);
    } catch (const CDaoException& e) {
        app.ReportDaoException(&e);
        fail("Internal exception.");
    } catch (const std::exception& e) {
        app.ReportException(&e);
        fail("Internal exception.");
    }
    if (ok && !cancelled && !publishStaged(stagedWeights, createdFiles))
        fail("Creation of weights file failed.");
    for (const StagedFile& left : stagedWeights)
        app.DeleteFileIfExists(left.temporary);
    const bool keep = ok && !cancelled;
    scope->Finish(keep);
    task.Complete(!ok);
    if (!keep) {
        for (const auto& file : createdFiles)
            app.DeleteFileIfExists(file);
        newId = 0;
    }
    m_lastImportedDefId = newId;
    m_database.SetImportWord(newId);
    if (ok)
        return cancelled ? 0 : newId;
    return -1;
}

} // namespace files
