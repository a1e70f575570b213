#include "dialogs/definitions/DefinitionContext.h"

#include "database/functiondb/MDBFunctionDefsTable.h"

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
