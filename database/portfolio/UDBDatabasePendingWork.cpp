// Whether fields still have processing work waiting, for views, automation, repair and shut-down.

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

// ---- pending processing work ----

bool CUDBDatabase::IsFieldPendingProcessing(long fieldId, bool recalculationOrAbove, bool ignoreFailed)
{
    // Unknown fields count as busy unless failed ones are ignored: callers waiting for quiet must
    // not go on while the answer is unsure.
    const bool defaultAnswer = !ignoreFailed;
    if (fieldId < 1)
        return defaultAnswer;
    return foundation::GuardedOr(defaultAnswer, [&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF() || set.m_pendingUpdateType == kPendingDelete)
            return defaultAnswer;
        const bool pending =
            recalculationOrAbove ? set.m_processingType >= kProcessRecalculate : set.m_processingType != kProcessNone;
        if (pending && ignoreFailed && (set.m_originFlags & kOriginNotProcessed) != 0)
            return false;
        return pending;
    });
}

bool CUDBDatabase::AnyFieldPendingProcessing(bool countFailed)
{
    return foundation::GuardedOr(false, [&] {
        CUDBFieldsSet set(this);
        set.m_filter = "[Processing Type] <> 0";
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            if (countFailed || (set.m_originFlags & kOriginNotProcessed) == 0)
                return true;
        return false;
    });
}
