/*
 * Keeps the table from page ids to the functions that make the pages. Standard() fills one shared
 * table on its first call by running each family's registration, and Create() looks ids up in it,
 * giving null for an id without a creator.
 */
#include "dialogs/fields/FieldPageRegistry.h"

#include "dialogs/fields/FieldPage.h"
#include "dialogs/fields/prediction/PredictionFieldPages.h"
#include "dialogs/fields/signal/SignalContexts.h"

namespace dialogs {

void FieldPageRegistry::Register(FieldPageId id, Creator creator)
{
    m_creators[static_cast<std::size_t>(id)] = std::move(creator);
}

bool FieldPageRegistry::Has(FieldPageId id) const
{
    // Count is one past the last slot of the array, so it is refused before indexing.
    return id != FieldPageId::Count && static_cast<bool>(m_creators[static_cast<std::size_t>(id)]);
}

std::unique_ptr<CFieldPage> FieldPageRegistry::Create(FieldPageId id, const FieldContext& context) const
{
    if (!Has(id))
        return nullptr;
    return m_creators[static_cast<std::size_t>(id)](context);
}

const FieldPageRegistry& FieldPageRegistry::Standard()
{
    static const FieldPageRegistry registry = [] {
        FieldPageRegistry all;
        RegisterAllFieldPages(all);
        return all;
    }();
    return registry;
}

void RegisterAllFieldPages(FieldPageRegistry& registry)
{
    RegisterCoreFieldPages(registry);
    RegisterPredictionFieldPages(registry);
    // The prediction and signal page families add their registration calls here.
    RegisterSignalFieldPages(registry);
}

} // namespace dialogs
