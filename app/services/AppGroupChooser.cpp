#include "database/portfolio/PortfolioRows.h"
#include "app/services/AppGroupChooser.h"

#include "app/OrvantaApp.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"

namespace app {

long AppGroupChooser::ChooseGroup(QWidget* parent, const std::string& title, const std::string& prompt,
                                  CUDBDatabase* database, long preselected)
{
    dialogs::CSelectionDialog dialog(QString::fromStdString(title), QString::fromStdString(prompt),
                                     database ? nullptr : m_app.Pool(), database, parent);
    // Every group of the portfolio, the given one chosen as the dialog opens.
    dialog.SetSource(0, database::GroupRow::kTopGroupId);
    dialogs::SelectionItemData chosen;
    chosen.groupId = preselected;
    dialog.Tree()->Model().SetSelectionToRestore(chosen);
    dialog.Tree()->SetContentFlags(dialogs::kSelectGroups, false);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.GetSelection().groupId;
}

} // namespace app
