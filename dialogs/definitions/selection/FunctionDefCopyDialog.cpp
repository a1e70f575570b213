/*
 * Asks which definition to copy and which of its parts to take along, adapting its texts to the
 * kind of definition. The check boxes are mirrored into m_copy flags by ReadBoxes, on each click
 * and once more on acceptance, so the flags hold the final choice after OK. The copying itself is
 * not done here.
 */
#include "dialogs/definitions/selection/FunctionDefCopyDialog.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/DefinitionKindNames.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CFunctionDefCopyDialog::CFunctionDefCopyDialog(short kind, const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent)
{
    // The captions are pieced together from the kind's names. No space is put between article and
    // lower, so article has to bring its own, and the plural is made by adding "s" to capital.
    const auto& names = definitions::KindName(kind);
    setWindowTitle(QString("Copy ") + names.capital);
    resize(700, 480);
    m_box = new QGroupBox(QString("Select ") + names.article + names.lower + " to copy.", this);
    m_groupsLabel = new QLabel(QString(names.shortLabel) + " Groups:", m_box);
    m_definitionsLabel = new QLabel(QString(names.capital) + "s in the Selected Group:", m_box);
    m_handler = new CFunctionDefSelectHandler(kind,
                                              CFunctionDefSelectHandler::kGroupDescription |
                                                  CFunctionDefSelectHandler::kAllGroups |
                                                  CFunctionDefSelectHandler::kOfferSystemOnly,
                                              context, m_box);
    // A system is made of rule sets and an alert of rules, so the box is named after what the kind
    // holds in place of a single formula.
    m_formula = new QCheckBox(kind == kFunctionDefSystem  ? "Rule Sets"
                              : kind == kFunctionDefAlert ? "Rules"
                                                          : "Formula",
                              this);
    m_formula->setObjectName("copyFormula");
    m_message = new QCheckBox("Message", this);
    m_message->setObjectName("copyMessage");
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    m_notes = new QCheckBox("Notes && Description", this);
    m_notes->setObjectName("copyNotes");
    // The message box is meant for alerts. For other kinds it is hidden and its flag cleared
    // before the loop below, which therefore leaves it unchecked.
    if (kind != kFunctionDefAlert) {
        m_message->hide();
        m_copyMessage = false;
    }
    for (auto [box, value] :
         {std::pair{m_formula, m_copyFormula}, std::pair{m_notes, m_copyNotes}, std::pair{m_message, m_copyMessage}})
        box->setChecked(value);

    auto* grid = new QGridLayout(m_box);
    grid->addWidget(m_groupsLabel, 0, 0);
    grid->addWidget(m_definitionsLabel, 0, 1);
    grid->addWidget(m_handler, 1, 0, 1, 2);
    auto* elements = new QHBoxLayout;
    for (QCheckBox* box : {m_formula, m_message, m_notes})
        elements->addWidget(box);
    elements->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (context.HasHelp()) {
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setEnabled(context.IsHelpInstalled(dialogs::DefinitionHelpContext(kind)));
        // The context is captured by value because it is a reference parameter and the lambda runs
        // after the constructor has returned.
        connect(help, &QPushButton::clicked, this,
                [context, kind] { context.ShowHelp(dialogs::DefinitionHelpContext(kind)); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addLayout(elements);
    layout->addWidget(buttons);

    // clicked fires for user actions and not for setChecked, so the initial values set above do
    // not come back through ReadBoxes.
    for (QCheckBox* box : {m_formula, m_notes, m_message})
        connect(box, &QCheckBox::clicked, this, [this] { ReadBoxes(); });
    // Double-clicking a definition works like OK and takes the boxes as they stand.
    connect(m_handler, &CFunctionDefSelectHandler::definitionActivated, this, [this] { accept(); });
    m_handler->Refresh();
}

void CFunctionDefCopyDialog::ReadBoxes()
{
    m_copyFormula = m_formula->isChecked();
    m_copyNotes = m_notes->isChecked();
    // isVisibleTo asks whether the box would show if the dialog did, so the result is right even
    // while the dialog is not on screen. A box hidden for its kind gives false.
    m_copyMessage = m_message->isVisibleTo(this) && m_message->isChecked();
}

void CFunctionDefCopyDialog::accept()
{
    // Read again because a box changed by setChecked sends no clicked signal and would leave its
    // flag out of date.
    ReadBoxes();
    QDialog::accept();
}
