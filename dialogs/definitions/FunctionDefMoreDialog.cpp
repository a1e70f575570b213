#include "dialogs/definitions/FunctionDefMoreDialog.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/DatabaseManager.h"
#include "definitions/DefinitionCatalog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CFunctionDefMoreDialog::CFunctionDefMoreDialog(std::int32_t definitionId, const dialogs::DefinitionContext& context,
                                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("More Information");
    auto makeText = [this] {
        auto* label = new QLabel("<internal error>", this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };
    m_name = makeText();
    m_formulaName = makeText();
    m_description = makeText();
    m_formulaLabel = new QLabel("Abbreviation:", this);
    m_notes = new QPlainTextEdit("<internal error>", this);
    m_notes->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow("Definition:", m_name);
    form->addRow(m_formulaLabel, m_formulaName);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Done", QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_description);
    layout->addWidget(m_notes);
    layout->addWidget(buttons);

    CMDBDatabase* database = context.pool ? context.pool->AcquireFunctionDatabase(kOwnerTag) : nullptr;
    if (!database)
        return;
    if (const auto row = definitions::DefinitionCatalog(*database).Definition(definitionId)) {
        m_name->setText(QString::fromStdString(row->name));
        setWindowTitle(QString::fromStdString("Information about " + row->name));
        const bool quantiset = row->kind == kFunctionDefSolution;
        m_formulaName->setVisible(!quantiset);
        m_formulaLabel->setVisible(!quantiset);
        m_formulaName->setText(QString::fromStdString(row->formulaName));
        m_description->setText(QString::fromStdString(row->description));
        m_notes->setPlainText(row->notes.empty() ? "No additional notes are available for this definition."
                                                 : QString::fromStdString(row->notes));
    }
    context.pool->ReleaseDatabase(kOwnerTag, database);
}
