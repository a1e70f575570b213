#pragma once

#include <functional>
#include <string>
#include <vector>

class CDatabaseManager;
class CFunctionDefEdit;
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
    // Opens the help topic of a context name; empty: no help is offered.
    std::function<void(const std::string&)> showHelp;
    // Whether a context's help is installed; empty: none is, and the help buttons stand disabled.
    std::function<bool(const std::string&)> hasHelp;
    // Asked before a command that changes what a screen shot shows: false when the program runs
    // in its screen-shot mode and the user declines. Empty: always true.
    std::function<bool()> confirmScreenshotChange;
    // The program runs in its diagnostic mode (extra checks and messages).
    bool diagnosticMode = false;

    int RunModal(QDialog& dialog) const;
    bool HasHelp() const { return static_cast<bool>(showHelp); }
    bool IsHelpInstalled(const std::string& context) const { return showHelp && hasHelp && hasHelp(context); }
    void ShowHelp(const std::string& context) const;
    bool ConfirmScreenshotChange() const;
};

// The help topic of a definition kind's dialogs.
const char* DefinitionHelpContext(short kind);
// The help topic of an edited function or entry/exit system (functions when edit is null).
const char* DefinitionHelpContext(const CFunctionDefEdit* edit);

} // namespace dialogs
