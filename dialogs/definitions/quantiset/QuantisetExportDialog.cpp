/*
 * Lets the user pick a quantiset and an export format, and hands both to the caller through
 * getters read after the dialog closes with OK. The selection lives in the handler widget and is
 * read from there each time, while the format is copied out of the combo box in accept(). OK, a
 * double click and the create wizard all end in accept(), so the test for a selection sits there.
 * Nothing is exported here.
 */
#include "dialogs/definitions/quantiset/QuantisetExportDialog.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "dialogs/definitions/quantiset/QuantisetSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CQuantisetExportDialog::CQuantisetExportDialog(const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setWindowTitle("Export Quantiset");
    resize(700, 460);
    auto* box = new QGroupBox("Select a quantiset to export.", this);
    m_handler = new CFunctionDefSelectHandler(
        kFunctionDefSolution, CFunctionDefSelectHandler::kGroupDescription | CFunctionDefSelectHandler::kAllGroups,
        context, box);
    m_create = new QPushButton("Create a New Quantiset...", box);
    m_create->setObjectName("createQuantiset");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_handler);
    boxLayout->addWidget(m_create, 0, Qt::AlignLeft);
    m_version = new QComboBox(this);
    m_version->setObjectName("version");
    for (const auto& [text, version] :
         {std::pair{"For Orvanta v3.1 or higher", 5}, std::pair{"For Orvanta v3.0 or higher", 4},
          std::pair{"For Orvanta v2.1 or higher", 3}, std::pair{"For Orvanta v2.0 or higher", 2}})
        m_version->addItem(text, version);
    // Index 0 is the entry with data 5, the same value m_formatVersion starts with.
    m_version->setCurrentIndex(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    if (m_context.HasHelp()) {
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setEnabled(m_context.IsHelpInstalled(dialogs::DefinitionHelpContext(kFunctionDefSolution)));
        connect(help, &QPushButton::clicked, this,
                [this] { m_context.ShowHelp(dialogs::DefinitionHelpContext(kFunctionDefSolution)); });
    }
    // QDialog::accept is virtual, so naming the base method here still runs the override below
    // with its selection check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow("Export Format:", m_version);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Follows the selection while the dialog is open; an id of 0 means that no definition is
    // selected.
    connect(m_handler, &CFunctionDefSelectHandler::definitionSelected, this,
            [this] { m_ok->setEnabled(m_handler->SelectedDefinitionId() != 0); });
    connect(m_handler, &CFunctionDefSelectHandler::definitionActivated, this, [this] { accept(); });
    connect(m_create, &QPushButton::clicked, this, [this] { CreateQuantiset(); });
    m_handler->Refresh();
    // Sets the first state of OK directly, so that it is right whether or not Refresh emitted a
    // selection signal.
    m_ok->setEnabled(m_handler->SelectedDefinitionId() != 0);
}

long CQuantisetExportDialog::SelectedQuantisetId() const
{
    return m_handler->SelectedDefinitionId();
}

void CQuantisetExportDialog::accept()
{
    // Activation in the list and CreateQuantiset come here without passing through the OK button,
    // so its disabled state is not enough to stop an empty choice.
    if (m_handler->SelectedDefinitionId() == 0)
        return;
    // With no current entry the index is -1 and m_formatVersion keeps its earlier value.
    if (m_version->currentIndex() >= 0)
        m_formatVersion = m_version->currentData().toInt();
    QDialog::accept();
}

void CQuantisetExportDialog::CreateQuantiset()
{
    if (!m_context.ConfirmScreenshotChange())
        return;
    // The id is copied out because the sheet is destroyed at the end of the inner block, before
    // this dialog accepts.
    std::int32_t created = 0;
    {
        CQuantisetSheet sheet(this, 0, m_handler->SelectedGroupId(), false, false, m_context);
        m_context.RunModal(sheet);
        created = sheet.GetDefinitionId();
    }
    if (created == 0)
        return;
    // Must come before accept(), which reads the id back from the handler and does nothing while
    // that is 0.
    m_handler->SetSelectedDefinitionId(created);
    accept();
}
