/*
 * Edits a list of averaged fields on a private copy and writes it back only when OK goes through.
 * Adding and removing change the copy and then rebuild the visible list from it, so row numbers
 * and copy indexes match. The next-bar choice lives in the check box alone until accept stamps it
 * on every entry.
 */
#include "dialogs/trading/TradeFieldsDialog.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/trading/TradingContext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

// The context is kept by reference and the target by pointer, so both must outlive the dialog, and
// the target must not be null because it is copied at once.
CTradeFieldsDialog::CTradeFieldsDialog(const TradingContext& context, QWidget* parent, CUDBTradingFieldsList* target,
                                       const std::string& captionSuffix, bool nextBarWarning)
    : QDialog(parent), m_context(context), m_target(target), m_suffix(captionSuffix), m_warnNextBar(nextBarWarning)
{
    m_working.CopyFrom(*m_target);
    setWindowTitle(QString::fromStdString("Select Trading Style Fields: " + m_suffix));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Add or remove fields to average for this value.", this);
    auto* inner = new QHBoxLayout(box);
    m_list = new QListWidget(box);
    inner->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    auto* add = new QPushButton("Add New...", box);
    m_remove = new QPushButton("Remove", box);
    side->addWidget(add);
    side->addWidget(m_remove);
    side->addStretch(1);
    inner->addLayout(side);
    layout->addWidget(box);
    m_nextBar = new QCheckBox("Use values from next bar.", this);
    layout->addWidget(m_nextBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton("OK", this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { OnAddNew(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { m_context.ShowHelp("TradingStyleFields"); });
    help->setEnabled(m_context.HasHelp("TradingStyleFields"));
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

    // One check box stands for the whole list, so the first entry decides its state; a list with
    // mixed offsets becomes uniform on OK.
    m_nextBar->setChecked(!m_working.empty() && m_working.front().m_offset == 1);
    FillList(false);
}

void CTradeFieldsDialog::FillList(bool selectLast)
{
    // The row is read before clear() loses it, so a removal keeps the selection in place: removing
    // row 1 of 3 selects row 1 again, while removing row 2 of 3 falls back to row 1.
    int index = std::max(0, m_list->currentRow());
    const int count = static_cast<int>(m_working.size());
    if (selectLast || index >= count)
        index = count - 1;
    // With signals blocked, currentRowChanged cannot run UpdateButtons on a half-filled list; the
    // call at the end makes up for it.
    m_list->blockSignals(true);
    m_list->clear();
    for (const CUDBTradingFieldData& entry : m_working)
        m_list->addItem(QString::fromStdString(entry.m_fieldName));
    if (m_working.empty()) {
        // This placeholder is a list row with no entry behind it, so emptiness must be judged by
        // m_working and not by the row count of the widget.
        m_list->addItem("No fields specified.");
        m_list->setEnabled(false);
    } else {
        m_list->setEnabled(true);
        m_list->setCurrentRow(std::max(0, index));
    }
    m_list->blockSignals(false);
    UpdateButtons();
}

void CTradeFieldsDialog::UpdateButtons()
{
    const bool any = !m_working.empty();
    m_remove->setEnabled(any && m_list->currentRow() >= 0);
    m_ok->setEnabled(any);
}

void CTradeFieldsDialog::OnAddNew()
{
    TradingContext::Pick picked;
    if (!m_context.PickItem(TradingContext::PickKind::Field, "Select a Field to Add",
                            "Select field to add to price average.", this, picked) ||
        picked.id == 0)
        return;
    // The offset is provisional, since accept overwrites it. Duplicates are not filtered: a field
    // picked twice is listed twice.
    CUDBTradingFieldData entry;
    entry.m_fieldId = static_cast<std::int32_t>(picked.id);
    entry.m_fieldName = picked.name;
    entry.m_offset = 0;
    m_working.push_back(entry);
    FillList(true);
}

void CTradeFieldsDialog::OnRemove()
{
    const int row = m_list->currentRow();
    // Checking against m_working also rejects the placeholder row, which is row 0 of an empty
    // list.
    if (row < 0 || row >= static_cast<int>(m_working.size()))
        return;
    m_working.erase(m_working.begin() + row);
    FillList(false);
}

void CTradeFieldsDialog::accept()
{
    if (m_working.empty())
        return; // OK is disabled: an empty list is never stored from here
    const bool next = m_nextBar->isChecked();
    for (CUDBTradingFieldData& entry : m_working)
        entry.m_offset = next ? 1 : 0;
    // A single field other than Open is enough to ask: Open with High from the next bar brings the
    // question, Open alone does not, because a bar's open is known as soon as the bar starts.
    const bool otherThanOpen = std::any_of(m_working.begin(), m_working.end(), [](const CUDBTradingFieldData& entry) {
        return entry.m_fieldName != "Open";
    });
    if (m_warnNextBar && next && otherThanOpen &&
        !m_context.dialogs->AskYesNo(this, "Use Value From Next Bar?",
                                     "You have selected to use a value other than the open from the next bar.\n\n"
                                     "This value is probably not available until the bar has completed, which\n"
                                     "means it would not be realistically available as the " +
                                         m_suffix + ".\n\nContinue with this selection?"))
        return;
    // The target changes only here, after the question. Answering No keeps the dialog open with
    // the offsets stamped on the working copy only, and the next OK stamps them afresh.
    m_target->CopyFrom(m_working);
    QDialog::accept();
}

} // namespace dialogs
