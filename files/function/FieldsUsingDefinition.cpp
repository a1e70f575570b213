/*
 * Finds the portfolio fields that depend on a function definition and marks them for
 * recalculation. The walk follows the function steps from the definition to those that perform it,
 * directly or through others, and each definition found then has its own fields marked. A separate
 * reader fetches the stored source of a solution.
 */
#include "files/function/FieldsUsingDefinition.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"

#include <set>
#include <vector>

namespace files {

namespace {

constexpr const char* kMarkTag = "MDB:MFFD";
constexpr const char* kProgressText = "Processing:";
// Marks made by the function import ask for the whole series.
constexpr long kMarkWholeRange = 0x1000;

// The field ids are collected and the set closed before any field is marked, so no marking happens
// while the set is being read. The count is then also known for the progress display.
void markDirectUsers(CUDBDatabase& portfolio, std::int32_t functionDefId)
{
    auto& app = foundation::App();
    foundation::Guarded([&] {
        std::vector<long> fields;
        CUDBFieldsSet set(&portfolio);
        set.SetFilterId(CUDBFieldsTable::kFunctionDefID, functionDefId);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        // Fields that are waiting for deletion or have a fixed origin are left out.
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete && (set.m_originFlags & kOriginFixed) == 0)
                fields.push_back(set.m_fieldID);
        set.Close();
        // Progress is shown only when no other display is running. The same flag guards the step
        // and the end, so a display begun by a caller is neither advanced nor closed here.
        const bool progress = !fields.empty() && app.IsInterfaceReady() && !app.IsProgressActive();
        if (progress)
            app.BeginProgress(kProgressText, static_cast<int>(fields.size()));
        const foundation::DateTime none(0.0);
        for (const long field : fields) {
            (void)portfolio.MarkFieldForProcessing(field, kProcessRecalculate, none, none, kMarkWholeRange);
            if (progress)
                app.StepProgress();
        }
        if (progress)
            app.EndProgress();
    });
}

} // namespace

// The result starts with functionDefId itself. If 20 performs 10 and 30 performs 20, asking for 10
// gives 10, 20, 30; if 10 also performs 30, it is not added again.
std::vector<std::int32_t> CollectDefinitionsUsing(CMDBDatabase& functions, std::int32_t functionDefId)
{
    // Breadth first over "is performed by", each definition once: stored rows that perform each
    // other in a ring end the walk.
    std::vector<std::int32_t> order{functionDefId};
    std::set<std::int32_t> visited{functionDefId};
    // order is both the queue and the result and grows during the loop, so it is walked by index
    // with its size read anew each time. Iterators would not survive the push_back.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::int32_t id = order[i];
        foundation::Guarded([&] {
            CMDBFunctionStepsSet steps(&functions);
            steps.SetFilterId(CMDBFunctionStepsTable::kPerformFunctionDefId, id);
            steps.Open(kDaoForwardOnly | kDaoReadOnly);
            // Steps without a positive definition id are ignored; insert reports whether an id is
            // new.
            for (; !steps.IsEOF(); steps.MoveNext())
                if (steps.m_functionDefId > 0 && visited.insert(steps.m_functionDefId).second)
                    order.push_back(steps.m_functionDefId);
            steps.Close();
        });
    }
    return order;
}

void MarkFieldsUsingFunctionDef(CMDBDatabase& functions, CUDBDatabase& portfolio, std::int32_t functionDefId)
{
    if (functionDefId <= 0)
        return;
    // The list includes the definition itself, so its direct users are marked along with the
    // indirect ones.
    for (const auto id : CollectDefinitionsUsing(functions, functionDefId))
        markDirectUsers(portfolio, id);
}

void MarkFieldsUsingFunctionDef(CMDBDatabase& functions, CDatabaseManager* pool, std::int32_t functionDefId)
{
    if (!pool || functionDefId <= 0)
        return;
    // When no database is obtained, nothing is marked and the caller is not told. Otherwise it is
    // released below under the same tag.
    CUDBDatabase* portfolio = pool->AcquirePortfolioDatabase(kMarkTag, kAcquireCloseOnRelease);
    if (!portfolio)
        return;
    MarkFieldsUsingFunctionDef(functions, *portfolio, functionDefId);
    pool->ReleaseDatabase(kMarkTag, portfolio);
}

void GetSolutionSource(CMDBDatabase& functions, std::int32_t functionDefId, CSolutionSourceInfo& info)
{
    // Cleared first, so a definition without a stored row leaves no values from an earlier use of
    // info.
    info.Clear();
    foundation::Guarded([&] {
        CMDBSolutionInfoSet set(&functions);
        set.SetFilterId(CMDBSolutionInfoTable::kFunctionDefId, functionDefId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF()) {
            info.m_sourceTicker = set.m_sourceTicker;
            info.m_sourcePeriodicity = set.m_sourcePeriodicity;
        }
        set.Close();
    });
}

} // namespace files
