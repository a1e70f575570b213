// Copying a field onto its own data series or group through the field edit model.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/FieldEditModel.h"
#include "foundation/AppServices.h"

namespace {

// The most fields a data series or group may carry (the field edit model's save holds the same).
constexpr int kMaxFieldsOnData = 245;
// Save options of a copy.
constexpr int kSaveAsCopy = 16;

} // namespace

// ---- fields and formats ----

long CUDBDatabase::CopyField(long fieldId, std::intptr_t task)
{
    long dataId = 0;
    long groupId = 0;
    GetFieldName(fieldId, &dataId, &groupId);
    if (dataId != 0 || groupId != 0) {
        const long definition = GetDefinitionFieldId(fieldId, false, true);
        if (definition != 0) {
            auto edit = database::CreateFieldEdit();
            // An edit that could not be loaded would save an empty copy.
            if (edit->Load(*this, definition)) {
                auto copy = edit->CopyTo(dataId, groupId, fieldId);
                if (copy->GetFieldCountOnData(*this) + copy->GetOutputCount() <= kMaxFieldsOnData) {
                    // The save takes over the task's step.
                    return copy->Save(task, kSaveAsCopy, *this) ? copy->GetPrimaryOutputFieldID() : 0;
                }
            }
        }
    }
    foundation::App().AdvanceTaskProgress(task, 1);
    return 0;
}
