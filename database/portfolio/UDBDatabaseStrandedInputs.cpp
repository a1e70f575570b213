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

using foundation::DbValue;

namespace {

constexpr std::uint32_t kPriorityKeepsField = 0x400054;

// Whether a row of the table names the field in the column; a failed look-up counts as none.
bool named(CUDBDatabase& db, const char* table, long fieldId)
{
    return foundation::GuardedOr(false, [&] {
        if (!db.TableExists(table))
            return false;
        CDaoRecordset set(&db);
        set.m_filter = "[Field ID] = ?";
        set.m_filterParams = {DbValue(fieldId)};
        set.Open(kScan, "SELECT [Field ID] FROM " + kdb::Bracketed(table));
        return !set.IsEOF();
    });
}

// Whether the field may be removed once the ignored fields are gone: not a raw column, a signal
// (other than an optimal signal), an analysis, alert, fixed or marker field, not required by a
// field that stays, not alerted or shown, and named by no trading style or view. The least form
// of the usage query: a group placeholder's users are read from the dependency rows alone.
bool canRemoveField(CUDBDatabase& db, long fieldId, const CIDList& ignore)
{
    CUDBFieldTypeInfo info;
    std::uint32_t priority = 0;
    bool found = false;
    foundation::Guarded([&] {
        CUDBFieldsSet set(&db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kScan);
        if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete) {
            set.GetTypeInfo(info);
            priority = set.m_priorityFlags;
            found = true;
        }
    });
    const std::uint32_t origin = info.originFlags;
    if (!found || (origin & kOriginRawData) || (info.type == kFieldTypeSignal && !(origin & kOriginOptimalSignal)) ||
        (origin & (kOriginSignalAnalysis | kOriginAlert | kOriginFixed | kOriginBit1000000)) ||
        info.type == kFieldTypeMarker || (priority & kPriorityKeepsField))
        return false;

    bool needed = false;
    foundation::Guarded([&] {
        CUDBFieldDependencySet set(&db);
        set.SetFilterId(CUDBFieldDependencyTable::kRequiredID, fieldId);
        set.Open(kScan);
        for (; !set.IsEOF() && !needed; set.MoveNext()) {
            const long user = set.m_fieldID;
            if (!(set.m_type & 0xF) || !(set.m_reference & 0x11) || ContainsId(ignore, user))
                continue;
            CUDBFieldTypeInfo userInfo;
            if (db.GetFieldNameAndTypeInfo(user, userInfo, nullptr, nullptr, true).empty())
                continue; // gone or pending deletion
            // An instance goes with the definition it follows.
            if (!(userInfo.originFlags & kOriginHasInputs) && ContainsId(ignore, userInfo.definitionFieldID))
                continue;
            needed = true;
        }
    });
    return !needed && !named(db, tables::kTradingFields, fieldId) && !named(db, tables::kDataViewFields, fieldId);
}

} // namespace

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
            GetFieldInputIds(field, &inputs, 15);
            for (long input : inputs) {
                if (input < 1)
                    continue;
                CIDList definitions;
                CollectDefinitionFieldIds(input, definitions, true);
                if (definitions.empty() || std::any_of(definitions.begin(), definitions.end(),
                                                       [&](long d) { return ContainsId(deletion, d); }))
                    continue;
                if (!std::all_of(definitions.begin(), definitions.end(),
                                 [&](long d) { return canRemoveField(*this, d, deletion); }))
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
