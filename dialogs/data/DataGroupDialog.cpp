#include "dialogs/data/DataGroupDialog.h"

#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupPage.h"
#include "dialogs/data/DataGroupSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CDataGroupDialog::CDataGroupDialog(DataDialogHost& host, QWidget* parent) : QDialog(parent), m_host(host) {}

void CDataGroupDialog::InstallSheet()
{
    CDataGroupSheet& sheet = GetSheet();
    sheet.SetOwningDialog(this);
    sheet.SetDialogServices(&m_host.Dialogs());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&sheet, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    m_close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    m_close->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDataGroupDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { m_host.ShowHelp(windowTitle().section(':', 0, 0).toStdString()); });
    // The help of the dialog's caption, offered where it is installed.
    const auto offer = [this, help] { help->setEnabled(m_host.HasHelp(windowTitle().section(':', 0, 0).toStdString())); };
    connect(this, &QWidget::windowTitleChanged, help, offer);
    offer();
    sheet.setFocus();
}

void CDataGroupDialog::OnOK()
{
    if (m_closing)
        return;
    m_closing = true;
    // Cancel is not offered; a save refused after Yes has shown its message and keeps the dialog
    // open with the user's edits.
    auto* page = dynamic_cast<CDataGroupPage*>(GetSheet().ActivePage());
    const bool close = !page || page->ConfirmPendingChanges(false);
    m_closing = false;
    if (close)
        QDialog::accept();
}

void CDataGroupDialog::accept()
{
    OnOK();
}

void CDataGroupDialog::reject()
{
    OnOK();
}

} // namespace dialogs
