#include "dialogs/fields/FieldContext.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPageRegistry.h"

#include <QDialog>

namespace dialogs {

int FieldContext::RunModal(QDialog& dialog) const
{
    return runModal ? runModal(dialog) : dialog.exec();
}

DialogServices& FieldContext::Dialogs() const
{
    static class Silent : public DialogServices {
    public:
        Answer AskUser(QWidget*, const std::string&, const std::string&, Icon, Buttons buttons) override
        {
            return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
        }
        std::string ChooseFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
        std::string ChooseOpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override
        {
            return {};
        }
        std::string ChooseSaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override
        {
            return {};
        }
    } silent;
    return dialogs ? *dialogs : silent;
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

TradingContext TradingOf(const FieldContext& context)
{
    TradingContext trading;
    trading.pool = context.pool;
    trading.given = context.given;
    trading.dialogs = context.dialogs;
    trading.runModal = context.runModal;
    FieldHost* host = &context.Host();
    trading.showHelp = [host](const std::string& topic) { host->ShowHelp(topic); };
    trading.hasHelp = [host](const std::string& topic) { return host->HasHelp(topic); };
    return trading;
}

OptimisationContext OptimisationOf(const FieldContext& context)
{
    OptimisationContext optimisation;
    optimisation.pool = context.pool;
    optimisation.given = context.given;
    optimisation.functions = context.functions;
    optimisation.dialogs = context.dialogs;
    optimisation.help = &context.Host();
    return optimisation;
}

DefinitionContext DefinitionsOf(const FieldContext& context)
{
    DefinitionContext definitions;
    definitions.pool = context.pool;
    definitions.dialogs = &context.Dialogs();
    definitions.runModal = context.runModal;
    return definitions;
}

} // namespace dialogs
