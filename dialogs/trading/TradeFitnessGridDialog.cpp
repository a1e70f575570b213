#include "dialogs/trading/TradeFitnessGridDialog.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/trading/TradeFitnessGrid.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CTradeFitnessGridDialog::CTradeFitnessGridDialog(CUDBTradingStyleData& style, DialogServices& dialogs, QWidget* parent)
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_grid->InitializeGrid(
        style, [this, &dialogs](const std::string& reason) { dialogs.Warn(this, "Invalid Target Value", reason); });
    resize(480, 520);
}

} // namespace dialogs
