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
    dialog.SetSource(0, preselected);
    dialog.Tree()->SetContentFlags(dialogs::kSelectGroups, false);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.GetSelection().groupId;
}

} // namespace app
