#pragma once

#include <functional>
#include <string>
#include <vector>

class CDatabaseManager;
class QDialog;

namespace dialogs {

class DialogServices;

// What every definition dialog needs of the program: the connection pool (databases are acquired
// under each dialog's own owner tag), the boxes and choosers, and how a nested dialog is run.
struct DefinitionContext {
    CDatabaseManager* pool = nullptr;  // borrowed
    DialogServices* dialogs = nullptr; // borrowed
    // Runs a nested dialog or sheet modally and answers its result; tests fill it in instead.
    // Empty: the dialog's own exec.
    std::function<int(QDialog&)> runModal;
    // Starts an outside program (an editor, a terminal with a debugger) with an argument list, never
    // through a shell, and does not wait; true when it started. Empty: QProcess::startDetached.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder)>
        startDetached;

    int RunModal(QDialog& dialog) const;
};

} // namespace dialogs
