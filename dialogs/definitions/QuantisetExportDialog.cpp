#include "dialogs/definitions/QuantisetExportDialog.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "dialogs/definitions/FunctionDefSelectHandler.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CQuantisetExportDialog::CQuantisetExportDialog(const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Export Quantiset");
    resize(700, 460);
    auto* box = new QGroupBox("Select a quantiset to export.", this);
    m_handler = new CFunctionDefSelectHandler(
        kFunctionDefSolution, CFunctionDefSelectHandler::kGroupDescription | CFunctionDefSelectHandler::kAllGroups,
        context, box);
    (new QVBoxLayout(box))->addWidget(m_handler);
    m_version = new QComboBox(this);
    m_version->setObjectName("version");
    for (const auto& [text, version] :
         {std::pair{"For Orvanta v3.1 or higher", 5}, std::pair{"For Orvanta v3.0 or higher", 4},
          std::pair{"For Orvanta v2.1 or higher", 3}, std::pair{"For Orvanta v2.0 or higher", 2}})
        m_version->addItem(text, version);
    m_version->setCurrentIndex(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow("Export Format:", m_version);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(m_handler, &CFunctionDefSelectHandler::definitionSelected, this,
            [this] { m_ok->setEnabled(m_handler->SelectedDefinitionId() != 0); });
    connect(m_handler, &CFunctionDefSelectHandler::definitionActivated, this, [this] { accept(); });
    m_handler->Refresh();
    m_ok->setEnabled(m_handler->SelectedDefinitionId() != 0);
}

long CQuantisetExportDialog::SelectedQuantisetId() const
{
    return m_handler->SelectedDefinitionId();
}

void CQuantisetExportDialog::accept()
{
    if (m_handler->SelectedDefinitionId() == 0)
        return;
    if (m_version->currentIndex() >= 0)
        m_formatVersion = m_version->currentData().toInt();
    QDialog::accept();
}
