/*
 * Exports functions and quantisets to files and imports them again, with the questions and
 * messages the user sees on the way. Each command first holds a function database from the pool,
 * then lets the user choose what and where, then hands the work to the readers and writers in
 * files. Functions pass through two parallel trees: one of check-tree nodes for the selection
 * dialog, one for the file code, with the ticks carried from the first to the second. Both
 * function imports end in ImportSelectedFunctions. The folder last used is kept as a setting, one
 * for functions and one for solutions.
 */
#include "app/frame/FunctionFileCommands.h"

#include "app/OrvantaApp.h"
#include "app/services/DialogServices.h"
#include "app/services/ShellServices.h"
#include "database/common/CheckTreeNode.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/checktree/FunctionExportTree.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "files/common/FunctionTree.h"
#include "files/function/FunctionFileSelection.h"
#include "files/function/FunctionFileWriter.h"
#include "files/quantiset/SolutionFileFormat.h"
#include "files/quantiset/SolutionFileImport.h"
#include "files/quantiset/SolutionFileWriter.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/StringHelpers.h"
#include "processing/tasks/Task.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFunctionFolderKey = "Function Directory";
constexpr const char* kSolutionFolderKey = "Solution Directory";
constexpr const char* kFunctionFilter = "Orvanta Functions (*.vqf)";
constexpr const char* kFunctionOpenFilter = "Orvanta Functions (*.vqf);;All Files (*)";
constexpr const char* kSolutionFilter = "Orvanta Solutions (*.vqs);;All Files (*)";
constexpr const char* kSolutionSaveFilter = "Orvanta Solutions (*.vqs)";
constexpr const char* kSampleSolutionsFolder = "Sample Solutions";

// The default file name of each section of the export tree when it alone is exported.
struct SectionFileName {
    const char* section;
    const char* fileName;
};
constexpr SectionFileName kSectionFileNames[] = {
    {"Entry/Exit Systems", "System"},
    {"Alert Definitions", "Alert"},
    {"Functions", "Function"},
};
constexpr const char* kFallbackFileName = "Function";
constexpr const char* kSeveralSectionsFileName = "Functions";

// Whether a file can be written at path, found out without truncating a file that is there (the
// export replaces it only once its successor is whole) and without leaving a file that was not.
bool CanWriteWithoutTouching(const std::string& path)
{
    // The status is that of the path itself, not of a link's target, so a link counts as existing
    // even when its target is missing and is not removed below.
    std::error_code error;
    const bool existed = fs::exists(fs::symlink_status(path, error));
    bool writable = false;
    {
        // Append mode creates a missing file but keeps the content of an existing one. The inner
        // block closes the stream before the removal, because Windows refuses to delete a file
        // that is open this way.
        std::ofstream probe(path, std::ios::binary | std::ios::app);
        writable = static_cast<bool>(probe);
    }
    // Cleans up just what the probe created: a file that was there before stays, and after a
    // failed open there is nothing to remove.
    if (writable && !existed)
        fs::remove(path, error);
    return writable;
}

// Releases the function database object of a command at its end.
class HeldFunctionDatabase {
public:
    // A null pool gives a null database, so callers test Get() alone. The tag is kept as a pointer
    // and used again at the release, so it must outlive this object; the commands pass string
    // literals.
    HeldFunctionDatabase(CDatabaseManager* pool, const char* tag)
        : m_pool(pool), m_tag(tag), m_database(pool ? pool->AcquireFunctionDatabase(tag) : nullptr)
    {
    }
    ~HeldFunctionDatabase()
    {
        // A database in hand implies a pool, so m_pool needs no test of its own here.
        if (m_database)
            m_pool->ReleaseDatabase(m_tag, m_database);
    }
    HeldFunctionDatabase(const HeldFunctionDatabase&) = delete;
    HeldFunctionDatabase& operator=(const HeldFunctionDatabase&) = delete;
    CMDBDatabase* Get() const { return m_database; }

private:
    CDatabaseManager* m_pool;
    const char* m_tag;
    CMDBDatabase* m_database;
};

// Gathers the ids of the ticked definitions below the node, in tree order. The id is the number in
// the key text: "87" gives 87. Children are visited whether or not their parent is ticked, so a
// single tick inside a partly selected group is found.
void CollectCheckedDefinitions(const CCheckTreeNode* node, std::vector<long>& ids)
{
    for (const CCheckTreeNode* child = node->GetFirstChild(); child; child = child->m_next) {
        if (child->m_typeCode == CExportFunctionTreeNode::kDefinition && child->IsSelected())
            ids.push_back(foundation::StringToLong(child->m_keyText));
        CollectCheckedDefinitions(child, ids);
    }
}

// Takes the names of the definitions without looking at their ticks, so the tree must have been
// pruned to the selection first. The search does not go below a definition.
void CollectDefinitionNames(const files::FunctionTreeNode& node, std::vector<std::string>& names)
{
    for (const auto& child : node.GetChildren()) {
        if (child->GetType() == files::kTreeDefinition)
            names.push_back(child->GetName());
        else
            CollectDefinitionNames(*child, names);
    }
}

// A quantiset whose name is taken: imported under the first free name, put in the place of the
// existing one, or skipped, as the user answers.
class DuplicateNameQuestion : public files::SolutionDuplicateQuestion {
public:
    DuplicateNameQuestion(dialogs::DialogServices& dialogs, QWidget* parent) : m_dialogs(dialogs), m_parent(parent) {}
    // The proposed name is shown but left unchanged. Without an offer to replace, the question
    // shrinks to OK or Cancel, so kReplace can be the answer only when replaceOffered is true.
    Choice Ask(const std::string& existingName, std::string& proposedName, bool replaceOffered) override
    {
        using Services = dialogs::DialogServices;
        std::string text = "A definition named " + foundation::QuoteText(existingName) + " already exists.\n\n";
        if (replaceOffered) {
            text += "Yes: import the quantiset as " + foundation::QuoteText(proposedName) +
                    ".\nNo: replace the existing quantiset.\nCancel: skip this file.";
            switch (m_dialogs.Ask(m_parent, "Import Quantiset with Duplicate Name", text, Services::Icon::Question,
                                  Services::Buttons::YesNoCancel)) {
            case Services::Answer::Yes:
                return kRename;
            case Services::Answer::No:
                return kReplace;
            // Cancel, or an answer other than Yes and No, skips the file, so nothing is renamed or
            // replaced without a clear choice.
            default:
                return kSkip;
            }
        }
        text += "Import the quantiset as " + foundation::QuoteText(proposedName) + "?";
        return m_dialogs.Ask(m_parent, "Import Quantiset with Duplicate Name", text, Services::Icon::Question,
                             Services::Buttons::OkCancel) == Services::Answer::Ok
                   ? kRename
                   : kSkip;
    }

private:
    dialogs::DialogServices& m_dialogs;
    QWidget* m_parent;
};

std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().generic_string();
}

// The reader starts each failed file's line with a line break.
std::string WithoutLeadingBreaks(const std::string& text)
{
    // "\n\nA.vqf failed" becomes "A.vqf failed". A text of line breaks alone becomes empty, which
    // callers use to leave out the reason.
    const auto start = text.find_first_not_of('\n');
    return start == std::string::npos ? std::string() : text.substr(start);
}

using dialogs::WaitCursor;

// The selection dialog shows check-tree nodes; the reader and the import work on the files'
// tree. Both trees have the same kinds and check states, so each shown node is paired with its
// source and the ticks are copied back after OK.
using ImportNodePairs = std::vector<std::pair<CCheckTreeNode*, files::FunctionTreeNode*>>;

// Copies the tree below source to target level by level and notes each pair, a parent ahead of its
// children. The pairs are plain pointers into both trees, so neither tree may lose nodes or go
// away before CopyImportTicks has run.
void MirrorImportTree(files::FunctionTreeNode& source, CCheckTreeNode& target, ImportNodePairs& pairs)
{
    for (const auto& child : source.GetChildren()) {
        auto* node = new CImportFunctionTreeNode(child->GetType());
        target.AddChild(node);
        const bool isFile = child->GetType() == files::kTreeFile;
        // A file keeps its full path as the key and shows its last part: "/data/My.vqf" is listed
        // as "My.vqf".
        node->m_keyText = child->GetName();
        node->m_name = isFile ? fs::path(child->GetName()).filename().string() : child->GetName();
        node->m_definitionKind = child->GetDefinitionType();
        node->m_dllName = child->GetLibraryName();
        node->m_exists = child->Exists();
        // A failed node needs its failure text along with its state, so it goes through SetFailed
        // instead of a plain copy of the state.
        if (child->GetState() == files::kTreeFailed)
            node->SetFailed(child->GetFailure());
        else
            node->m_state = child->GetState();
        pairs.emplace_back(node, child.get());
        MirrorImportTree(*child, *node, pairs);
    }
}

void CopyImportTicks(const ImportNodePairs& pairs)
{
    // A node that failed on either side keeps its state; copying a tick over it would lose the
    // failure and could put an unreadable definition into the import.
    for (const auto& [shown, source] : pairs)
        if (source->GetState() != files::kTreeFailed && shown->m_state != kCheckFailed)
            source->SetState(shown->m_state);
}

} // namespace

// The two selectors run their dialogs modally and return true when the user accepts; the ticks
// come back in the tree passed in. They hold the dialog services by reference and the parent as a
// pointer, so both must still exist when a command runs.
FunctionFileCommands::FunctionFileCommands(COrvantaApp& app, dialogs::DialogServices& dialogs, QWidget* parent)
    : m_app(app), m_dialogs(dialogs), m_parent(parent), m_select([&dialogs, parent](CCheckTreeNode& root) {
          dialogs::CExportFunctionTreeDialog dialog(&root, dialogs, parent);
          return dialog.exec() == QDialog::Accepted;
      }),
      m_selectImport([&dialogs, parent](CCheckTreeNode& root) {
          dialogs::CImportFunctionTreeDialog dialog(&root, dialogs, parent);
          return dialog.exec() == QDialog::Accepted;
      })
{
}

// The name depends on how much is exported. One definition in one section gives its own name;
// three definitions in "Alert Definitions" give "Alert.vqf"; definitions from two sections give
// "Functions.vqf". A single section without an entry in the table gives "Function.vqf".
std::string FunctionFileCommands::DefaultFunctionFileName(const std::vector<std::string>& sections,
                                                          const std::vector<std::string>& definitions)
{
    std::string name = kSeveralSectionsFileName;
    if (sections.size() == 1 && definitions.size() == 1) {
        name = definitions.front();
    } else if (sections.size() == 1) {
        name = kFallbackFileName;
        for (const auto& entry : kSectionFileNames)
            if (sections.front() == entry.section)
                name = entry.fileName;
    }
    // A definition's name may hold characters that a file name can't, so the cleaning comes before
    // the extension is added.
    foundation::MakeFileNameSafeKeepCommas(name);
    return name + ".vqf";
}

std::string FunctionFileCommands::ChooseNewFile(const std::string& title, const std::string& defaultName,
                                                const std::string& folderKey, const std::string& defaultFolder,
                                                const std::string& filter)
{
    std::string folder = m_app.Services().GetSetting(folderKey, defaultFolder);
    // Asks until the user cancels, which returns an empty path, or names a file that can be
    // written. After a failure the chooser opens again in the folder just tried, with the default
    // name.
    while (true) {
        const std::string path =
            m_dialogs.ChooseSaveFile(m_parent, title, (fs::path(folder) / defaultName).string(), filter);
        if (path.empty())
            return {};
        if (CanWriteWithoutTouching(path)) {
            // The folder is remembered once a file in it has proved writable, so a failed try does
            // not change the setting. Both exports hold a database by now, which takes a pool, so
            // the pool is not tested for null.
            m_app.Pool()->SetSetting(folderKey, FolderOf(path));
            return path;
        }
        m_dialogs.Warn(m_parent, "Error Creating File",
                       "There was an error creating the file:\n" + path + "\n\nTry another name or path.");
        folder = FolderOf(path);
    }
}

// Returns true once the file is written. False covers a missing database, an empty tree, a
// cancelled dialog and a failed export alike; the user has been told where there was something to
// tell.
bool FunctionFileCommands::ExportFunctions()
{
    HeldFunctionDatabase held(m_app.Pool(), "MF:OBEF");
    CMDBDatabase* database = held.Get();
    if (!database)
        return false;
    const bool diagnostic = m_app.Services().IsDiagnosticMode();
    std::unique_ptr<CExportFunctionTreeNode> shown = BuildFunctionExportTree(*database, "Root", diagnostic);
    // The root is always there when the tree is built, so having no child is what shows that there
    // are no functions to offer.
    if (!shown || !shown->GetFirstChild()) {
        m_dialogs.Warn(m_parent, "No Functions Available", "No non-internal functions are loaded.");
        return false;
    }
    if (!m_select(*shown))
        return false;
    // The dialog's tree and the writer's tree are of different types. The ids of the ticked
    // definitions are the link: they are read from the first and ticked again in the second, which
    // is built from the same database with the same diagnostic flag so that both offer the same
    // definitions.
    std::vector<long> ids;
    CollectCheckedDefinitions(shown.get(), ids);
    std::unique_ptr<files::FunctionTreeNode> tree = files::BuildFunctionExportTree(*database, "Root", diagnostic);
    if (ids.empty() || !tree || !tree->CheckNodesInIdList(ids)) {
        m_dialogs.Warn(m_parent, "No Functions Available", "No functions were selected.");
        return false;
    }
    // Has to come before the names are collected: the default file name counts sections and
    // definitions, and those left unticked would turn a single "Alert" export into "Functions".
    tree->PruneUnchecked();

    std::vector<std::string> sections;
    for (const auto& section : tree->GetChildren())
        sections.push_back(section->GetName());
    std::vector<std::string> definitions;
    CollectDefinitionNames(*tree, definitions);
    const std::string path = ChooseNewFile("Export Functions As", DefaultFunctionFileName(sections, definitions),
                                           kFunctionFolderKey, m_app.GetInstallDirectory(), kFunctionFilter);
    if (path.empty())
        return false;

    // Becomes true only when the rewrite reports kDone, so a body that breaks off early leaves it
    // false and leads to the warning below.
    bool written = false;
    foundation::Guarded([&] {
        foundation::TaskScope task(m_app.Services(), m_app.Services().AddTask(0, kTaskExporting, "Selected Functions",
                                                                              tree->CountCheckedDefinitions()));
        std::string reason;
        written = foundation::WriteFileThroughTemporary(
                      path, foundation::TemporaryPathBeside(path),
                      [&](std::ostream& out) {
                          return files::FunctionFileWriter(*database).WriteFunctionFile(*tree, out, kExportFileVersion,
                                                                                        task, false);
                      },
                      reason) == foundation::FileRewriteResult::kDone;
        // The argument says whether the task failed, hence the negation.
        task.Complete(!written);
    });
    // A failed export leaves the chosen file as it was.
    if (!written)
        m_dialogs.Warn(m_parent, "Export Failed", "An internal error occurred during the export.");
    return written;
}

bool FunctionFileCommands::ExportQuantiset()
{
    HeldFunctionDatabase held(m_app.Pool(), "MF:OBES");
    CMDBDatabase* database = held.Get();
    // The chooser fills in both values. An id of 0 means no quantiset, even when the chooser
    // returns true; the version starts at the current format, which holds unless the chooser
    // changes it.
    long quantisetId = 0;
    int version = files::solution::kCurrentVersion;
    if (!database || !m_chooseQuantiset || !m_chooseQuantiset(quantisetId, version) || quantisetId == 0)
        return false;
    std::string name = database->GetFunctionDefName(static_cast<std::int32_t>(quantisetId));
    foundation::MakeFileNameSafeKeepCommas(name);
    // The folder name is appended as it is, so the install directory has to end in a separator.
    const std::string defaultFolder = m_app.GetInstallDirectory() + kSampleSolutionsFolder;
    const std::string path =
        ChooseNewFile("Export Quantiset As", name + ".vqs", kSolutionFolderKey, defaultFolder, kSolutionSaveFilter);
    // As with the functions, a cancelled chooser ends the export silently.
    if (path.empty())
        return false;
    bool written = false;
    // Tells a user's cancel from a failure: both leave written false, but only the failure brings
    // up a warning.
    bool cancelled = false;
    std::string errorText;
    foundation::Guarded([&] {
        written = files::SolutionFileWriter(*database).ExportSolutionToFile(static_cast<std::int32_t>(quantisetId),
                                                                            path, cancelled, errorText, version);
    });
    // A failed export leaves the chosen file as it was.
    if (!written && !cancelled)
        m_dialogs.Warn(m_parent, "Export Failed", "An error occurred during export.\n\n" + errorText);
    return written;
}

// Returns 0 when the import is not attempted, be it for a missing database, a cancelled question,
// an unreadable file or an empty selection. Once it has been attempted, the result is the
// database's import word, even if errors were reported.
long FunctionFileCommands::ImportFunctionFiles()
{
    HeldFunctionDatabase held(m_app.Pool(), "MF:IF");
    CMDBDatabase* database = held.Get();
    if (!database)
        return 0;
    const std::string folder = m_app.Services().GetSetting(kFunctionFolderKey, m_app.GetInstallDirectory());
    // The dialog services choose one file at a time; the reading below takes several.
    const std::string chosen =
        m_dialogs.ChooseOpenFile(m_parent, "Select Files With Functions To Import", folder, kFunctionOpenFilter);
    if (chosen.empty())
        return 0;
    const std::vector<std::string> paths{chosen};
    // Stored as soon as a file is chosen, so the folder is remembered even if the file turns out
    // unreadable or the import is cancelled later.
    m_app.Pool()->SetSetting(kFunctionFolderKey, FolderOf(paths.front()));

    files::FunctionTreeNode root(files::kTreeRoot, "Root");
    files::FunctionTreeNode* last = nullptr;
    bool readable = true;
    {
        // The wait cursor lasts for this block alone, so it is gone before the message or the
        // selection dialog appears.
        const WaitCursor wait;
        for (const std::string& path : paths) {
            // The root owns the file node; last merely points at it. As paths holds one entry, the
            // loop runs and last is not null afterwards.
            last = root.AddChild(std::make_unique<files::FunctionTreeNode>(files::kTreeFile, path));
            // A file that cannot be read stops the import once every file was read.
            if (!foundation::GuardedOr(false, [&] { return files::LoadFunctionFileTree(*database, *last); }))
                readable = false;
        }
    }
    if (!readable) {
        m_dialogs.Tell(m_parent, "File Corrupted", "The file could not be loaded.",
                       dialogs::DialogServices::Icon::Error);
        return 0;
    }
    // The seed file is taken as a whole after one yes-or-no question, with the ticks its loading
    // left. Another file goes through the selection dialog, where the user ticks single functions.
    if (last->IsSeedFile()) {
        if (!m_dialogs.AskYesNo(m_parent, "Import Function Seed File",
                                "You have selected to import the Orvanta function seed file.\n\nThis will re-import "
                                "all of the functions which are shipped\nwith Orvanta in order to make sure that "
                                "your\nfunction definitions are correct and up to date.\n\nWould you like to "
                                "continue with this operation?"))
            return 0;
    } else {
        CImportFunctionTreeNode shown(files::kTreeRoot);
        shown.m_name = root.GetName();
        ImportNodePairs pairs;
        MirrorImportTree(root, shown, pairs);
        if (!m_selectImport(shown))
            return 0;
        // Must precede the count: until the ticks are copied back, root still has the states from
        // loading and not the user's choice.
        CopyImportTicks(pairs);
        if (root.CountCheckedDefinitions() == 0) {
            m_dialogs.Tell(m_parent, "No Functions Selected", "No functions were selected for import.");
            return 0;
        }
    }
    std::string errorText;
    // Counted before the import so that the closing message speaks of what was selected. A count
    // of 0, possible here for a seed file alone, imports nothing and shows no completion message.
    const int selected = root.CountCheckedDefinitions();
    if (!ImportSelectedFunctions(root, errorText)) {
        const std::string reason = WithoutLeadingBreaks(errorText);
        m_dialogs.Warn(m_parent, "Import Encountered Errors",
                       "Importing the selected functions encountered errors." +
                           (reason.empty() ? std::string() : "\n\n" + reason));
    } else if (selected > 0) {
        // As the solutions' import does: the user learns what came in.
        m_dialogs.Tell(m_parent, "Import Complete",
                       selected == 1 ? std::string("The selected function has been imported.")
                                     : "The " + std::to_string(selected) + " selected functions have been imported.");
    }
    return database->GetImportWord();
}

// Imports the ticked definitions of the first file under root; both callers here put exactly one
// file there. No database or an empty root gives false with errorText untouched, while a file
// without a ticked definition gives true, since nothing was left undone.
bool FunctionFileCommands::ImportSelectedFunctions(files::FunctionTreeNode& root, std::string& errorText)
{
    // Held under a tag of its own, because the callers still hold theirs under another while this
    // runs.
    HeldFunctionDatabase held(m_app.Pool(), "MF:HIF");
    CMDBDatabase* database = held.Get();
    if (!database || !root.HasChildren())
        return false;
    const int definitions = root.CountCheckedDefinitions();
    if (definitions == 0)
        return true;
    files::FunctionTreeNode& first = *root.GetChildren().front();
    const bool seed = first.IsSeedFile();
    auto& services = m_app.Services();
    std::vector<long> renamed;
    const bool imported =
        files::ImportFunctionFilesAsUpdate(*database, m_app.Pool(), first, definitions, errorText, seed, &renamed);
    // The import collects the user functions it had to rename to make room for the seed's. They
    // are reported even when the import failed, but a program not yet ready or hidden in the tray
    // shows no message box. The result does not depend on this.
    if (seed && !renamed.empty() && services.IsInterfaceReady() && !services.IsHiddenInTray())
        m_dialogs.Warn(m_parent, "User Functions Modified", files::DescribeRenamedFunctions(*database, renamed));
    return imported;
}

// Imports a function file without letting the user choose: no file chooser, no seed question and
// no selection dialog, so the ticks set by loading decide. Failures come back in errorText for the
// caller to show. Without a database the result is false and errorText stays as it was.
bool FunctionFileCommands::ImportSystemFunctionFile(const std::string& path, std::string& errorText)
{
    HeldFunctionDatabase held(m_app.Pool(), "MF:IF");
    CMDBDatabase* database = held.Get();
    if (!database)
        return false;
    files::FunctionTreeNode root(files::kTreeRoot, "Root");
    files::FunctionTreeNode* file = root.AddChild(std::make_unique<files::FunctionTreeNode>(files::kTreeFile, path));
    if (!foundation::GuardedOr(false, [&] { return files::LoadFunctionFileTree(*database, *file); })) {
        errorText = "The file could not be loaded.";
        return false;
    }
    const bool imported = ImportSelectedFunctions(root, errorText);
    // Done on success too, so the caller can append the text to a message of its own without stray
    // blank lines.
    errorText = WithoutLeadingBreaks(errorText);
    return imported;
}

// Returns the import's positive result for the last file handled, or 0 when that file failed or
// was skipped or when no file was chosen.
long FunctionFileCommands::ImportSolutionFiles()
{
    HeldFunctionDatabase held(m_app.Pool(), "MF:IS");
    CMDBDatabase* database = held.Get();
    if (!database)
        return 0;
    const std::string defaultFolder = m_app.GetInstallDirectory() + kSampleSolutionsFolder;
    const std::string folder = m_app.Services().GetSetting(kSolutionFolderKey, defaultFolder);
    // The dialog services choose one file at a time.
    const std::string chosen =
        m_dialogs.ChooseOpenFile(m_parent, "Select Files With Solutions To Import", folder, kSolutionFilter);
    if (chosen.empty())
        return 0;
    const std::vector<std::string> paths{chosen};
    m_app.Pool()->SetSetting(kSolutionFolderKey, FolderOf(paths.front()));

    auto& services = m_app.Services();
    // The task is sized by files, not by the definitions in them, and its scope spans the loop so
    // that each import can report to it and be stopped through it.
    foundation::TaskScope task(services, services.AddTask(0, processing::kKindImporting, "Selected Solutions",
                                                          static_cast<int>(paths.size())));
    int errors = 0;
    int skipped = 0;
    int imported = 0;
    long result = 0;
    files::SolutionFileImport import(*database, m_app.Pool());
    // Handed over by address, so it must live until the last import is done.
    DuplicateNameQuestion question(m_dialogs, m_parent);
    import.SetDuplicateQuestion(&question);
    for (const std::string& path : paths) {
        // A stop is looked for between files; the files imported before it still count in the
        // closing message.
        if (services.ShouldTaskStop(task, true))
            break;
        std::string message;
        // The sign of the result sorts the file: below 0 is an error, 0 a skip, above 0 an import.
        // The fallback of -1 makes a call that breaks off count as an error, though message may
        // then be empty.
        result = foundation::GuardedOr(
            -1L, [&] { return import.ImportSolutionFile(path, message, task, false, false, {}); });
        if (result < 0) {
            m_dialogs.Tell(m_parent, "Import Error",
                           "An error occurred during the import of " + foundation::QuoteText(path) +
                               "\n\nReason: " + message,
                           dialogs::DialogServices::Icon::Error);
            ++errors;
            // Keeps the error code from the caller, for whom 0 means that nothing came in.
            result = 0;
        } else if (result == 0) {
            ++skipped;
        } else {
            ++imported;
            // A message beside a positive result is a warning: the solution is in, so the file
            // counts as imported.
            if (!message.empty())
                m_dialogs.Tell(m_parent, "Import Warning",
                               "A warning was generated during the import of " + foundation::QuoteText(path) + ".\n\n" +
                                   message);
        }
    }
    task.Complete(errors > 0);
    // With nothing imported, a single error makes the title "Import Failed"; skips alone, or a
    // stop before the first file, make it "Import Skipped".
    if (imported < 1) {
        m_dialogs.Tell(m_parent, errors > 0 ? "Import Failed" : "Import Skipped", "No solutions have been imported.");
    } else {
        // "Remaining" is used when some files failed or were skipped: 2 imported and 1 failed read
        // "The remaining solutions have been imported."
        m_dialogs.Tell(m_parent, "Import Complete",
                       std::string(errors > 0 || skipped > 0 ? "The remaining" : "The selected") + " solution" +
                           (imported == 1 ? " has" : "s have") + " been imported.");
    }
    return result;
}

} // namespace app
