#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

int dialogs::DefinitionContext::RunModal(QDialog& dialog) const
{
    return runModal ? runModal(dialog) : dialog.exec();
}
