// The input fields a deletion of fields would leave without users.

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/KDBDatabase.h"

#include <algorithm>
#include <string>

void CUDBDatabase::CollectStrandedInputFields(const CIDList& fieldIds, CIDList& stranded, const CIDList& keep)
{
    CIDList deletion;
    for (long id : fieldIds)
        CollectDefinitionFieldIds(id, deletion, true);
    // Each round may strand the inputs of what the round before stranded; the deletion set only
    // grows, so the rounds end.
    for (bool appended = true; appended;) {
        appended = false;
        for (std::size_t i = 0; i < deletion.size(); ++i) {
            const long field = deletion[i];
            if (ContainsId(keep, field))
                continue;
            CIDList inputs;
            (void)GetFieldInputIds(field, &inputs, 15);
            for (long input : inputs) {
                if (input < 1)
                    continue;
                CIDList definitions;
                CollectDefinitionFieldIds(input, definitions, true);
                if (definitions.empty() || std::any_of(definitions.begin(), definitions.end(),
                                                       [&](long d) { return ContainsId(deletion, d); }))
                    continue;
                if (!std::all_of(definitions.begin(), definitions.end(),
                                 [&](long d) { return CanRemoveField(d, &deletion); }))
                    continue;
                for (long d : definitions) {
                    if (!ContainsId(stranded, d))
                        stranded.push_back(d);
                    deletion.push_back(d);
                }
                appended = true;
            }
        }
    }
}
