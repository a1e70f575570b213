#pragma once

#include <functional>
#include <string>
#include <vector>

class CCheckTreeNode;
class QWidget;

namespace files {
class FunctionTreeNode;
}

namespace dialogs {
class DialogServices;
}

namespace app {

class COrvantaApp;

// The main frame's commands that exchange definitions with files: "Export Functions" (a
// function file of the definitions the user ticks), "Import Functions" (the definitions the user
// ticks in a function file) and "Import Quantiset" (whole quantiset files).
// The file formats are the function database's; these commands choose the files, show the
// progress as tasks and report each refusal.
class FunctionFileCommands {
public:
    static constexpr int kExportFileVersion = 2;

    // Runs the function selection over the tree modally: true for OK (the tree then holds the
    // ticks). Tests replace it.
    using SelectionRunner = std::function<bool(CCheckTreeNode& root)>;

    // Runs the import selection over the tree of the chosen files modally: true for OK (the tree
    // then holds the ticks). Tests replace it.
    using ImportSelectionRunner = std::function<bool(CCheckTreeNode& root)>;

    // Chooses the quantiset to export and the file version to write: false when cancelled.
    using QuantisetChooser = std::function<bool(long& quantisetId, int& version)>;

    FunctionFileCommands(COrvantaApp& app, dialogs::DialogServices& dialogs, QWidget* parent);

    void SetSelectionRunner(SelectionRunner runner) { m_select = std::move(runner); }
    void SetImportSelectionRunner(ImportSelectionRunner runner) { m_selectImport = std::move(runner); }
    // Export Quantiset needs the quantiset selection; the command is offered only with one.
    void SetQuantisetChooser(QuantisetChooser chooser) { m_chooseQuantiset = std::move(chooser); }
    bool HasQuantisetChooser() const { return static_cast<bool>(m_chooseQuantiset); }

    // Export Functions. True when a file was written.
    bool ExportFunctions();
    // Import Functions: the id of the last definition imported (0 when nothing was imported).
    long ImportFunctionFiles();
    // Imports the ticked definitions below the root's file nodes as one task; a renamed user
    // function (the seed file's new system functions take precedence) is listed to the user.
    // False when the import failed; errorText then holds one line per failed file.
    bool ImportSelectedFunctions(files::FunctionTreeNode& root, std::string& errorText);
    // The start of day's update of the system functions: reads the seed file and imports every
    // definition in it. False with the reason (which may be empty) when it failed.
    bool ImportSystemFunctionFile(const std::string& path, std::string& errorText);
    // Import Quantiset: the last file's result (the new quantiset's id; 0 after an error, a skip
    // or a cancel).
    long ImportSolutionFiles();
    // Export Quantiset. True when a file was written.
    bool ExportQuantiset();

    // The default name of a function file for the ticked tree: one definition names it, one
    // category names it after the category, several give "Functions"; safe for a file name,
    // with ".vqf".
    static std::string DefaultFunctionFileName(const std::vector<std::string>& sections,
                                               const std::vector<std::string>& definitions);

private:
    // The save chooser until a file can be created; empty when the user cancels.
    std::string ChooseNewFile(const std::string& title, const std::string& defaultName, const std::string& folderKey,
                              const std::string& defaultFolder, const std::string& filter);

    COrvantaApp& m_app;
    dialogs::DialogServices& m_dialogs;
    QWidget* m_parent;
    SelectionRunner m_select;
    ImportSelectionRunner m_selectImport;
    QuantisetChooser m_chooseQuantiset;
};

} // namespace app
