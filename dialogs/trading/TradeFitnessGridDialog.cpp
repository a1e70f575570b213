/*
 * Builds the modal window around the criteria grid and connects its buttons. The grid's model
 * writes accepted edits straight into the style passed in, so OK and Cancel differ only in the
 * dialog's result. The style, the services and the help context are held by reference or pointer
 * and must outlive the dialog.
 */
#include "dialogs/trading/TradeFitnessGridDialog.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/trading/TradeFitnessGrid.h"
#include "dialogs/trading/TradingContext.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// The help of the trading-style dialogs, which the dialog belongs to.
const std::string kHelpContext = "DefineStyles";

} // namespace

CTradeFitnessGridDialog::CTradeFitnessGridDialog(CUDBTradingStyleData& style, DialogServices& dialogs, QWidget* parent,
                                                 const TradingContext* help)
    : QDialog(parent)
{
    setWindowTitle("Modify Legacy Fitness Settings");
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Evaluation Values for Optimization", this);
    auto* inner = new QVBoxLayout(box);
    m_grid = new CTradeFitnessGrid(box);
    inner->addWidget(m_grid);
    layout->addWidget(box);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    QPushButton* helpButton = buttons->button(QDialogButtonBox::Help);
    // Without a context, or when it has no such topic, the button stays visible but disabled.
    helpButton->setEnabled(help && help->HasHelp(kHelpContext));
    if (help)
        connect(helpButton, &QPushButton::clicked, this, [help] { help->ShowHelp(kHelpContext); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The model calls this hook with the reason for a refused target, and the warning then appears
    // over this dialog.
    m_grid->InitializeGrid(
        style, [this, &dialogs](const std::string& reason) { dialogs.Warn(this, "Invalid Target Value", reason); });
    resize(480, 520);
}

} // namespace dialogs
