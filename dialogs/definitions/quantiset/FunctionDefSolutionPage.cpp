#include "dialogs/definitions/quantiset/FunctionDefSolutionPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include "database/common/FieldTypes.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The source name comes with its ampersands doubled for controls that read mnemonics; a label
// shows it as it is.
QString PlainName(const std::string& escaped)
{
    return QString::fromStdString(escaped).replace("&&", "&");
}

} // namespace

CFunctionDefSolutionPage::CFunctionDefSolutionPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Source Field", context, parent)
{
    if (m_context.pool)
        m_portfolio = m_context.pool->AcquirePortfolioDatabase(kOwnerTag);
    auto* box = new QGroupBox("Select a field to base this quantiset on.", this);
    m_sourceLabel = new QLabel("Source:", box);
    m_sourceName = new QLabel(box);
    m_sourceName->setObjectName("sourceName");
    m_updateBox = new QCheckBox("Update the processing of this quantiset.", box);
    m_updateBox->setObjectName("updateProcessing");
    m_tree = new dialogs::CSelectionTreeCtrl(m_context.pool, m_portfolio, box);
    m_tree->setObjectName("sourceTree");
    m_nonSignals = new QCheckBox("Display non-signals in the list of potential source fields.", box);
    m_nonSignals->setObjectName("nonSignals");
    m_weights = new QCheckBox("Include training weights of predictions with this quantiset.", box);
    m_weights->setObjectName("weights");
    m_update = new QPushButton("Update", box);
    m_update->setObjectName("update");
    auto* grid = new QGridLayout(box);
    grid->addWidget(m_sourceLabel, 0, 0);
    grid->addWidget(m_sourceName, 0, 1, 1, 2);
    grid->addWidget(m_updateBox, 1, 0, 1, 2);
    grid->addWidget(m_update, 1, 2);
    grid->addWidget(m_tree, 2, 0, 1, 3);
    grid->addWidget(m_nonSignals, 3, 0, 1, 3);
    grid->addWidget(m_weights, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    (new QVBoxLayout(this))->addWidget(box);

    connect(m_updateBox, &QCheckBox::clicked, this, [this] { OnUpdateCheck(); });
    connect(m_nonSignals, &QCheckBox::clicked, this, [this] { OnShowNonSignals(); });
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnSourceDoubleClicked(); });
}

CFunctionDefSolutionPage::~CFunctionDefSolutionPage()
{
    // The tree reads through the held portfolio; it goes first.
    delete m_tree;
    if (m_portfolio && m_context.pool)
        m_context.pool->ReleaseDatabase(kOwnerTag, m_portfolio);
}

void CFunctionDefSolutionPage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Select Source Field";
}

bool CFunctionDefSolutionPage::OnSetActive()
{
    if (!m_visited) {
        m_tree->SetSource(0, 0);
        m_tree->SetContentFlags(kSignalFields, false);
        m_weights->setChecked(true);
        const long source = m_edit->GetSourceFieldID();
        if (source != 0 && m_portfolio) {
            CUDBFieldTypeInfo info;
            m_portfolio->GetFieldNameAndTypeInfo(source, info);
            if (info.type != kFieldTypeSignal) {
                m_nonSignals->setChecked(true);
                m_tree->SetContentFlags(kAllFields, false);
            }
            m_tree->SetSelectedFieldId(source);
        }
        m_tree->Reload(true);
    }
    if (IsWizard()) {
        Sheet()->SetWizardButtons(dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext);
        // The tree takes the room of the rebuild controls.
        for (QWidget* w : {static_cast<QWidget*>(m_sourceLabel), static_cast<QWidget*>(m_sourceName),
                           static_cast<QWidget*>(m_updateBox), static_cast<QWidget*>(m_update)})
            w->hide();
    } else {
        m_sourceName->setText(PlainName(m_edit->GetSourceFieldName()));
        OnUpdateCheck();
    }
    return CFunctionDefPropertyPage::OnSetActive();
}

void CFunctionDefSolutionPage::OnUpdateCheck()
{
    const bool on = m_updateBox->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_update), static_cast<QWidget*>(m_weights),
                       static_cast<QWidget*>(m_nonSignals)})
        w->setEnabled(on);
}

void CFunctionDefSolutionPage::OnShowNonSignals()
{
    if (m_tree->HasValidSelection())
        m_tree->SetSelectedFieldId(m_tree->GetSelectedFieldId());
    m_tree->SetContentFlags(m_nonSignals->isChecked() ? kAllFields : kSignalFields, true);
    m_tree->Reload(true);
}

void CFunctionDefSolutionPage::OnSourceDoubleClicked()
{
    if (!m_tree->HasValidSelection())
        return;
    if (IsWizard())
        Sheet()->PressNext();
    else
        OnUpdate();
}

void CFunctionDefSolutionPage::OnUpdate()
{
    ApplySourceField();
}

bool CFunctionDefSolutionPage::ApplySourceField()
{
    const bool wizard = IsWizard();
    const std::string title = wizard ? "Create Failed" : "Update Failed";
    const std::string done = wizard ? "created" : "updated";
    const std::string doing = wizard ? "creating" : "updating";
    if (!m_tree->HasValidSelection()) {
        Warn("Source Field Required", "The quantiset requires a field to be selected.");
        return false;
    }
    long fieldId = m_tree->GetSelectedFieldId();
    if (fieldId < 0) {
        // A built-in column of a series stands for that series' own field.
        const long series = m_tree->GetSelectedSeriesId();
        const long builtIn = fieldId;
        fieldId = 0;
        if (series > 0 && m_portfolio) {
            fieldId = m_portfolio->ResolveBuiltInFieldId(series, builtIn);
            if (fieldId <= 0)
                fieldId = m_portfolio->FindSeriesFieldId(series, CUDBDatabase::GetBuiltInFieldName(builtIn), true);
        }
    }
    int result = CFunctionDefEdit::kSourceFieldFailed;
    if (fieldId > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = m_edit->SetSourceField(static_cast<std::int32_t>(fieldId), m_weights->isChecked() ? 1 : 0);
        QApplication::restoreOverrideCursor();
        m_updatePerformed = true;
    }
    if (result == 0) {
        m_sourceName->setText(PlainName(m_edit->GetSourceFieldName()));
        if (!wizard && m_context.dialogs)
            m_context.dialogs->Tell(this, "Update Successful", "The quantiset has been updated.");
        return true;
    }
    if (result == CFunctionDefEdit::kSourceFieldPending) {
        Warn(title, "The quantiset could not be " + done + ".\n\nOne or more of the required fields are pending.");
        return false;
    }
    Warn(title, "An error occurred " + doing +
                    " the quantiset.\n\nThis may be caused by incorrect information in your portfolio database."
                    "\n\nUse \"Repair Portfolio Files...\" in the File menu, then retry the operation.\nIf this does "
                    "not appear to fix the problem, contact Orvanta support.");
    return false;
}

dialogs::PropertyPage::WizardMove CFunctionDefSolutionPage::OnWizardNext()
{
    if (IsWizard() && !ApplySourceField())
        return WizardMove::Stay();
    return WizardMove::Default();
}

bool CFunctionDefSolutionPage::OnKillActive()
{
    if (IsWizard() || !m_updateBox->isChecked() || m_updatePerformed)
        return true;
    return m_context.dialogs &&
           m_context.dialogs->AskYesNo(this, "Continue Without Update?",
                                       "You selected to update the processing of this solution,\nbut did not perform "
                                       "the update.\n\nContinue without performing update?");
}
