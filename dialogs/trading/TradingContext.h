#pragma once

#include <functional>
#include <string>

class CDatabaseManager;
class CUDBDatabase;
class QDialog;
class QWidget;

namespace dialogs {

class DialogServices;

// What the trading-style dialogs take from their caller (all borrowed): where the portfolio comes
// from, the boxes, help, and how nested dialogs run. Tests replace the last two hooks to drive the
// nested dialogs headless.
struct TradingContext {
    // A portfolio item picked from the selection tree.
    struct Pick {
        long id = 0;      // data series id or field id
        std::string name; // the field's plain name (fields only)
    };
    enum class PickKind { Series, Field };

    CDatabaseManager* pool = nullptr;
    CUDBDatabase* given = nullptr; // used instead of the pool when set
    DialogServices* dialogs = nullptr;
    // Opens a help topic by its context name; none: help is not available.
    std::function<void(const std::string&)> showHelp;
    // Whether that help is installed; none: it is not, and the help buttons stand disabled.
    std::function<bool(const std::string&)> hasHelp;
    // Runs a nested dialog modally and answers its result; none: QDialog::exec.
    std::function<int(QDialog&)> runModal;
    // Picks a series or field (caption, prompt); false when cancelled. None: the selection tree
    // dialog over the whole portfolio.
    std::function<bool(PickKind, const std::string&, const std::string&, QWidget*, Pick&)> pick;

    int RunModal(QDialog& dialog) const;
    // The tree opens on the field of the preselected id when one is given.
    bool PickItem(PickKind kind, const std::string& caption, const std::string& prompt, QWidget* parent, Pick& result,
                  long preselectedFieldId = 0) const;
    void ShowHelp(const std::string& context) const;
    bool HasHelp(const std::string& context) const { return showHelp && hasHelp && hasHelp(context); }
};

// Runs body as one transaction of the database: everything it writes stays when it answers true,
// nothing of it when it answers false or throws (the failure is reported). The answer of body, or
// false after a failure.
bool WriteAsOneTransaction(CUDBDatabase& database, const std::string& owner, const std::function<bool()>& body);

} // namespace dialogs
