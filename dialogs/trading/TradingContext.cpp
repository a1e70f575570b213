/*
 * Runs nested dialogs, item picking and help through the caller's hooks, with built-in behaviour
 * where a hook is empty, and wraps database writes so that they stay or vanish together.
 */
#include "dialogs/trading/TradingContext.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

#include <QDialog>

namespace dialogs {

namespace {
// Content words of the selection tree: data series only, or fields.
constexpr std::uint32_t kSeriesOnly = 0x80002;
constexpr std::uint32_t kFields = 4;
} // namespace

int TradingContext::RunModal(QDialog& dialog) const
{
    return runModal ? runModal(dialog) : dialog.exec();
}

bool TradingContext::PickItem(PickKind kind, const std::string& caption, const std::string& prompt, QWidget* parent,
                              Pick& result, long preselectedFieldId) const
{
    // The hook replaces the whole dialog and its answer is returned as is; it is not told the
    // preselected field.
    if (pick)
        return pick(kind, caption, prompt, parent, result);
    CSelectionDialog dialog(QString::fromStdString(caption), QString::fromStdString(prompt), pool, given, parent);
    dialog.SetSource(0, 1);
    dialog.Tree()->SetContentFlags(kind == PickKind::Series ? kSeriesOnly : kFields, false);
    if (preselectedFieldId > 0)
        dialog.Tree()->SetSelectedFieldId(preselectedFieldId);
    // On cancel the result keeps whatever the caller had in it.
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const CSelectionDialog::Selection& chosen = dialog.GetSelection();
    result.id = kind == PickKind::Series ? chosen.seriesId : chosen.fieldId;
    result.name = chosen.fieldName;
    return true;
}

void TradingContext::ShowHelp(const std::string& context) const
{
    if (showHelp)
        showHelp(context);
}

bool WriteAsOneTransaction(CUDBDatabase& database, const std::string& owner, const std::function<bool()>& body)
{
    bool kept = false;
    const bool committed = foundation::Guarded([&] {
        // The owner transaction takes the write lock at once; the savepoint inside it gives back
        // every row of a failed attempt.
        database.BeginTrans(owner);
        try {
            CDaoSavepoint scope(database, "trading_write");
            kept = body();
            scope.Finish(kept);
        } catch (...) {
            kept = false;
            // The savepoint has already been unwound when this handler runs, so the owner
            // transaction is ended last. Rethrowing lets Guarded see the failure.
            database.EndTrans(owner);
            throw;
        }
        // Also reached when body answers false; the savepoint has then taken the rows back.
        database.CommitTrans(owner);
    });
    // Both are needed, since a commit can fail after body answered true.
    return committed && kept;
}

} // namespace dialogs
