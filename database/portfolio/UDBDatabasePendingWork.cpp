// Whether fields still have processing work waiting, for views, automation, repair and shut-down.

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"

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

bool CUDBDatabase::LookUpInputProcessing(long fieldId, long& definitionField, bool& pending)
{
    definitionField = 0;
    pending = false;
    platform::SqliteConnection* connection = Connection();
    if (fieldId < 1 || !connection)
        return false;
    // A scheduler pass asks this for every waiting task: one cached statement of four columns
    // instead of two record sets of the whole row.
    try {
        auto statement = connection->Acquire("SELECT [Origin Flags], [Pending Update Type], [Processing Type], "
                                             "length([Name]) FROM [Fields] WHERE [Field ID] = ?");
        statement->BindInt64(1, fieldId);
        if (!statement->Step())
            return false;
        const auto origin = static_cast<std::uint32_t>(statement->ColumnInt64(0));
        const auto pendingUpdate = static_cast<short>(statement->ColumnInt64(1));
        const auto processing = static_cast<short>(statement->ColumnInt64(2));
        const bool named = statement->ColumnInt64(3) > 0;
        statement->Reset();
        // A primary output (or raw data) is its own definition; a secondary output follows its
        // primary's row.
        if (!named || pendingUpdate == kPendingDelete || !(origin & (kOriginPrimaryOutput | kOriginRawData)))
            return false;
        definitionField = fieldId;
        pending = processing >= kProcessRecalculate && (origin & kOriginNotProcessed) == 0;
        return true;
    } catch (const platform::SqliteError&) {
        definitionField = 0;
        return false;
    }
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
