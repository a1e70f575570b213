#pragma once

#include "dialogs/definitions/DefinitionContext.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/trading/TradingContext.h"

#include <functional>
#include <string>

class CDatabaseManager;
class CMDBDatabase;
class CUDBDatabase;
class QDialog;

namespace foundation {
class ProgressService;
}

namespace dialogs {

class DialogServices;
class OptionsServices;
class FieldHost;
class FieldPageRegistry;

// What every field sheet and page takes from its opener (all borrowed): where the databases come
// from, the boxes, the main frame's services, the pages that exist for each field kind, and how a
// nested dialog runs.
struct FieldContext {
    CDatabaseManager* pool = nullptr;
    CUDBDatabase* given = nullptr;     // used instead of the pool when set
    CMDBDatabase* functions = nullptr; // the function database, instead of the pool's
    DialogServices* dialogs = nullptr;
    FieldHost* host = nullptr;                       // none: the settings read empty and the frame calls do nothing
    OptionsServices* options = nullptr;              // the analysis pages' settings (none: they read defaults)
    foundation::ProgressService* progress = nullptr; // the frame's progress for long analysis fills
    bool diagnosticMode = false;                     // the "bwmode" switch
    const FieldPageRegistry* pages = nullptr;        // none: FieldPageRegistry::Standard()
    // Runs a nested dialog or sheet modally and answers its result; none: QDialog::exec.
    std::function<int(QDialog&)> runModal;

    int RunModal(QDialog& dialog) const;
    // The boxes; none given: every question gets its safe default (OK, No or Cancel).
    DialogServices& Dialogs() const;
    FieldHost& Host() const;
    const FieldPageRegistry& Pages() const;
    std::string GetSetting(const std::string& key, const std::string& defaultValue = {}) const;
};

// The field context as the trading-style, optimisation and definition dialogs take it.
TradingContext TradingOf(const FieldContext& context);
OptimisationContext OptimisationOf(const FieldContext& context);
DefinitionContext DefinitionsOf(const FieldContext& context);

} // namespace dialogs
