#pragma once

#include "foundation/AppServices.h"

#include <string>
#include <vector>

class CDatabaseManager;
class CMDBDatabase;

namespace files {

class FunctionTreeNode;

// Scans the function file that the file node names into section, group and definition nodes below
// it, marking what exists already, what is protected and what cannot be imported. False (the file
// node failed) when the file cannot be opened or holds no definition.
bool LoadFunctionFileTree(CMDBDatabase& database, FunctionTreeNode& fileNode);

// Imports the ticked definitions of the file node and of each following sibling, file by file.
// errorText gains one line per failed file. With systemUpdate and every file imported, the seed
// file's time is stored under "Function Seed File Date".
bool ImportFunctionFiles(CMDBDatabase& database, CDatabaseManager* pool, FunctionTreeNode& firstFileNode,
                         foundation::TaskHandle task, std::string& errorText, bool systemUpdate,
                         std::vector<long>* renamedIds);

// ImportFunctionFiles as one structural update of the program ("HIF") with a task of its own:
// the data manager is held while the definitions change and runs again afterwards, also when the
// import fails. definitions is the number of ticked definitions (the task's size).
bool ImportFunctionFilesAsUpdate(CMDBDatabase& database, CDatabaseManager* pool, FunctionTreeNode& firstFileNode,
                                 int definitions, std::string& errorText, bool systemUpdate,
                                 std::vector<long>* renamedIds);

// What the update of the system functions needs of the user interface: the question and the two
// boxes. The program shows message boxes; tests script the answers.
class SystemFunctionUpdateHost {
public:
    virtual ~SystemFunctionUpdateHost() = default;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    virtual void ShowInformation(const std::string& caption, const std::string& text) = 0;
    virtual void ShowWarning(const std::string& caption, const std::string& text) = 0;
};

// Whether the installation's seed function file is newer (by more than a day) than the one last
// imported, or none was imported yet.
bool IsSystemFunctionUpdateDue(CMDBDatabase& database, const std::string& seedPath);

// Offers the update of the system functions when it is due and, on Yes, imports the seed file as
// a system update: user functions in the way are renamed (" #2") and listed to the user. True
// whenever the question was asked; No leaves the stored date, so the offer comes again.
bool CheckSystemFunctionUpdate(CMDBDatabase& database, CDatabaseManager* pool, SystemFunctionUpdateHost& host);

// The text of "User Functions Modified" for the renamed definitions.
std::string DescribeRenamedFunctions(CMDBDatabase& database, const std::vector<long>& renamedIds);

} // namespace files
