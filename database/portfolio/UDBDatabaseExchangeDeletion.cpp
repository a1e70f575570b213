// Deleting an exchange together with the series' references to it.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/tables/UDBDataTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

#include <vector>

// Collects the ids of the series on the exchange first, because the update sets their exchange id
// to 0 and the same filter would then find none of them. The delete and the update share one
// savepoint, finished once both have run. The series are announced after that, so a failed
// deletion returns false and announces nothing.
bool CUDBDatabase::DeleteExchange(long exchangeId)
{
    std::vector<long> referencing;
    const bool deleted = foundation::Guarded([&] {
        {
            CUDBDataSet set(this);
            set.SetFilterId(CUDBDataSet::kExchangeId, exchangeId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                referencing.push_back(set.m_dataId);
        }
        const std::vector<foundation::DbValue> params = {foundation::DbValue(static_cast<std::int32_t>(exchangeId))};
        CDaoSavepoint step(*this, "exchange_delete");
        Execute("DELETE FROM [Exchanges] WHERE [Exchange ID] = ?", params);
        Execute("UPDATE [Data] SET [Exchange ID] = 0 WHERE [Exchange ID] = ?", params);
        step.Finish(true);
    });
    if (!deleted)
        return false;
    for (long dataId : referencing)
        Announce({.dataId = dataId, .flags = kChangeSettings});
    return true;
}
