/*
 * Moves a prediction's optimisation range between the field edit and the date range handler of a
 * training page. Loading fills the handler from the edit and the database, storing writes the
 * handler's result back, and the range dialog runs between a store and a reload, so the edit
 * carries the range in both directions.
 */
#include "dialogs/fields/prediction/PredictionTrainingRange.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

namespace dialogs {

bool LoadTrainingRange(CDateRangeHandler& handler, CFieldEdit& edit, const FieldContext& context,
                       const std::string& tag, QWidget* page)
{
    database::PortfolioHold db(context.pool, context.given, tag);
    if (!db)
        return false;
    const foundation::DateTime last = edit.GetDataLastDate(db.get());
    handler.SetAvailableRange(edit.GetFirstCommonInputDate(db.get()), last);
    // Only a group without a data series of its own needs the comparison of ending dates.
    if (edit.m_dataID == 0 && edit.m_groupID != 0) {
        foundation::DateTime groupFirst(0.0);
        foundation::DateTime groupLast(0.0);
        std::int32_t period = 0;
        foundation::Guarded([&] {
            db.get()->MergeGroupDateRange(edit.m_groupID, groupFirst, groupLast, period,
                                          CUDBDatabase::kMergeLatestLast);
        });
        // Status and value are both compared, so dates with equal values but different status
        // still count as different.
        handler.m_showEndingDate = groupLast.GetStatus() != last.GetStatus() || groupLast.Value() != last.Value();
    }
    handler.SetSelectedRange(edit.m_optimizationStart, edit.m_optimizationEnd);
    handler.m_dataPeriodicity = edit.GetDataPeriodicity();
    handler.InitControls(page, edit.m_dataID, edit.m_groupID);
    return true;
}

void StoreTrainingRange(const CDateRangeHandler& handler, CFieldEdit& edit)
{
    edit.SetOptimizationStartDate(handler.ResultStart());
    edit.SetOptimizationEndDate(handler.ResultEnd());
}

void RunTrainingRangeDialog(CDateRangeHandler& handler, CFieldEdit& edit, const FieldContext& context, QWidget* parent)
{
    // The dialog works on the edit, so choices made on the page must be stored there before it
    // opens.
    StoreTrainingRange(handler, edit);
    COptimizationRangeDialog dialog(edit, OptimisationOf(context), parent);
    context.RunModal(dialog);
    // The range is read back however the dialog was closed.
    handler.SetSelectedRange(edit.m_optimizationStart, edit.m_optimizationEnd);
    handler.EnableControls();
}

} // namespace dialogs
