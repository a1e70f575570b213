/*
 * Lets the user wrap the current node in another level, take its level away or switch its
 * current-value flag. Each action changes the shared m_edit and then has m_handler refresh the
 * formula, while OnSetActive works the other way and reads the current node into the controls.
 * Without an m_edit these methods do nothing.
 */
#include "dialogs/definitions/formula/FormulaSpecialPage.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CFormulaSpecialPage::CFormulaSpecialPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFormulaPage("Special Processing", context, parent)
{
    auto* levels = new QGroupBox("Add / Remove Processing Levels", this);
    m_add = new QPushButton(" Add\nLevel", levels);
    m_add->setObjectName("addLevel");
    m_remove = new QPushButton("Remove\n  Level", levels);
    m_remove->setObjectName("removeLevel");
    auto* grid = new QGridLayout(levels);
    grid->addWidget(m_add, 0, 0);
    grid->addWidget(new QLabel("Add an Identity function around the selected item.\nThe Identity function can then "
                               "be changed to any\nother function definition.",
                               levels),
                    0, 1);
    grid->addWidget(m_remove, 1, 0);
    grid->addWidget(new QLabel("Remove the selected function,\nkeeping its first input as the current entry.", levels),
                    1, 1);
    auto* arrays = new QGroupBox("Special Array Processing", this);
    m_currentValue = new QCheckBox(
        "Use the current value of the selected function\nfor all values in the surrounding array function.", arrays);
    m_currentValue->setObjectName("currentValue");
    (new QVBoxLayout(arrays))->addWidget(m_currentValue);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(levels);
    layout->addWidget(arrays);
    connect(m_add, &QPushButton::clicked, this, [this] { AddLevel(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveLevel(); });
    connect(m_currentValue, &QCheckBox::toggled, this, [this](bool on) { SetCurrentValue(on); });
}

void CFormulaSpecialPage::OnSetActive()
{
    if (!m_edit)
        return;
    const CFunctionDefFormulaEdit* node = m_edit->GetCurrentNode();
    // Filling the box must not count as a click: without the blocker, setChecked could emit
    // toggled, which runs SetCurrentValue and a formula refresh.
    const QSignalBlocker block(m_currentValue);
    // A flag that is already set keeps the box enabled even where the node could not newly take
    // it, so the user can still clear it.
    m_currentValue->setEnabled(node->CanUseCurrentValue() || node->GetCurrentValue());
    m_currentValue->setChecked(node->GetCurrentValue());
    m_add->setEnabled((node->GetAllowedPages() & kFormulaPageFunction) != 0);
    // A node whose function number is 0 has no function level to remove.
    m_remove->setEnabled(node->GetFunction() != 0);
}

void CFormulaSpecialPage::AddLevel()
{
    if (!m_edit)
        return;
    m_edit->AddLevel();
    m_handler->RefreshFormula(true);
}

void CFormulaSpecialPage::RemoveLevel()
{
    if (!m_edit)
        return;
    const std::string question = "Remove the level containing the " +
                                 foundation::QuoteText(m_edit->GetCurrentNode()->GetNameInSelection()) + " function?";
    // With no dialog services the question cannot be asked, which counts as No: the level stays.
    if (!m_context.dialogs || !m_context.dialogs->AskYesNo(this, "Remove Level", question))
        return;
    m_edit->RemoveLevel();
    m_handler->RefreshFormula(true);
}

void CFormulaSpecialPage::SetCurrentValue(bool on)
{
    CFunctionDefFormulaEdit* node = m_edit ? m_edit->GetCurrentNode() : nullptr;
    if (!node)
        return;
    // Only a real difference marks the definition as changed; setting the value it already has
    // leaves that mark alone, though the formula is refreshed either way.
    if (node->GetCurrentValue() != on) {
        node->SetCurrentValue(on);
        m_edit->MarkChanged(true);
    }
    m_handler->RefreshFormula(true);
}
