#include "dialogs/definitions/DefinitionContext.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/FunctionDefEdit.h"

#include <QDialog>

int dialogs::DefinitionContext::RunModal(QDialog& dialog) const
{
    return runModal ? runModal(dialog) : dialog.exec();
}

void dialogs::DefinitionContext::ShowHelp(const std::string& context) const
{
    if (showHelp)
        showHelp(context);
}

bool dialogs::DefinitionContext::ConfirmScreenshotChange() const
{
    return !confirmScreenshotChange || confirmScreenshotChange();
}

const char* dialogs::DefinitionHelpContext(short kind)
{
    switch (kind) {
    case kFunctionDefSystem:
        return "DefineSystems";
    case kFunctionDefAlert:
        return "DefineAlerts";
    case kFunctionDefSolution:
        return "DefineSolutions";
    default:
        return "DefineFunctions";
    }
}

const char* dialogs::DefinitionHelpContext(const CFunctionDefEdit* edit)
{
    return DefinitionHelpContext(edit && edit->IsEntryExitSystem() ? kFunctionDefSystem : kFunctionDefFunction);
}
