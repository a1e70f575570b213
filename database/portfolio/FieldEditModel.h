#pragma once

#include "foundation/AppServices.h"

#include <functional>
#include <memory>

class CUDBDatabase;

namespace database {

// The field edit model as the portfolio object's copying of a field uses it: an edit loaded from a
// field's definition, copied onto a data series or group, and saved there as new fields. The
// program's field edit model installs a factory of its own edits at start-up; until one is
// installed, FieldRowsEdit (a copy of the definition's own rows) stands in.
class FieldEditModel {
public:
    virtual ~FieldEditModel() = default;

    // Loads the field (its outputs, inputs and settings); false on error.
    virtual bool Load(CUDBDatabase& database, long fieldId) = 0;
    // A copy of this edit placed on the data series (or, with data id 0, the group) as a new field;
    // fieldId is the field the copy was made from.
    virtual std::unique_ptr<FieldEditModel> CopyTo(long dataId, long groupId, long fieldId) const = 0;
    // The fields already on the edit's data series or group, without the edit's own outputs.
    virtual int GetFieldCountOnData(CUDBDatabase& database) = 0;
    virtual int GetOutputCount() const = 0;
    // Saves the edit as fields (creating them when new) and advances the task; false on failure,
    // reported by the edit itself.
    virtual bool Save(foundation::TaskHandle task, int options, CUDBDatabase& database) = 0;
    // The field id of the edit's first output; 0 when it has none.
    virtual long GetPrimaryOutputFieldID() const = 0;
    // Saves, as a field of the new "Active Solutions" group, the analysis of the service signal
    // that the group shows; its field id, 0 when none was made (the stand-in makes none).
    virtual long CreateServiceSignalAnalysis(CUDBDatabase& database, long groupId)
    {
        (void)database, (void)groupId;
        return 0;
    }
};

using FieldEditFactory = std::function<std::unique_ptr<FieldEditModel>()>;

// Installs the factory of the program's field edits (an empty one restores the stand-in) and
// returns the one installed before.
FieldEditFactory InstallFieldEditFactory(FieldEditFactory factory);
// A new, empty edit of the installed factory.
std::unique_ptr<FieldEditModel> CreateFieldEdit();

} // namespace database
