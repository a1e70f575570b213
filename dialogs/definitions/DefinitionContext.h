#pragma once

#include <functional>
#include <string>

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
    // Opens the help topic of a context name; empty: no help is offered.
    std::function<void(const std::string&)> showHelp;
    // Asked before a command that changes what a screen shot shows: false when the program runs
    // in its screen-shot mode and the user declines. Empty: always true.
    std::function<bool()> confirmScreenshotChange;

    int RunModal(QDialog& dialog) const;
    bool HasHelp() const { return static_cast<bool>(showHelp); }
    void ShowHelp(const std::string& context) const;
    bool ConfirmScreenshotChange() const;
};

// The help topic of a definition kind's dialogs.
const char* DefinitionHelpContext(short kind);

} // namespace dialogs
