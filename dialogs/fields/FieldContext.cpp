#include "dialogs/fields/FieldContext.h"

#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPageRegistry.h"

#include <QDialog>

namespace dialogs {

int FieldContext::RunModal(QDialog& dialog) const
{
    return runModal ? runModal(dialog) : dialog.exec();
}

FieldHost& FieldContext::Host() const
{
    static FieldHost none;
    return host ? *host : none;
}

const FieldPageRegistry& FieldContext::Pages() const
{
    return pages ? *pages : FieldPageRegistry::Standard();
}

std::string FieldContext::GetSetting(const std::string& key, const std::string& defaultValue) const
{
    return Host().GetSetting(key, defaultValue);
}

} // namespace dialogs
