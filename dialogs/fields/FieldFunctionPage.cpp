/*
 * Lets the user pick the definition that the current output applies, either as a wizard step or as
 * a tab of the modify sheet. On activation the edit's category and current definition go into the
 * chooser, and in the wizard the output is first converted to the kind that was chosen. The
 * selection goes back to the edit only when the page is left: through OnKillActive on a tab,
 * through OnWizardNext in the wizard. Creating and importing both end in AfterNewDefinition, which
 * refills the chooser and selects the new id without touching the edit.
 */
#include "dialogs/fields/FieldFunctionPage.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/definitions/AlertSheet.h"
#include "dialogs/definitions/EntryExitSystemSheet.h"
#include "dialogs/definitions/FunctionDefSelectHandler.h"
#include "dialogs/definitions/FunctionDefSheet.h"
#include "dialogs/definitions/QuantisetSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldSheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kTagSource = "FFP:OSA";

} // namespace

const DefinitionKindNames& KindNamesOf(int category)
{
    // The category number is the row index, so the rows must keep the order of the category
    // constants. The articles carry their own trailing space, so captions join without a
    // separator: the alert row gives "Select an alert definition to apply." and "Create an
    // Alert...".
    static const DefinitionKindNames names[kDefinitionCategoryCount] = {
        {"Function", "a ", "function", "a ", "Function"},
        {"Entry/Exit System", "an ", "entry/exit system", "a ", "System"},
        {"Rule Set", "a ", "rule set", "a ", "Rule Set"},
        {"Rule", "a ", "rule", "a ", "Rule"},
        {"Alert Definition", "an ", "alert definition", "an ", "Alert"},
        {"Quantiset", "a ", "quantiset", "a ", "Solution"},
    };
    // A category outside the table, such as -1, gets the function row instead of an invalid read.
    return names[category >= 0 && category < kDefinitionCategoryCount ? category : kCategoryFunction];
}

CFieldFunctionPage::CFieldFunctionPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::Function, tr("Function"), context, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_frame = new QGroupBox(tr("Select a function to perform for this calculation."));
    auto* frameLayout = new QVBoxLayout(m_frame);
    m_chooser = new CFunctionDefSelectHandler(0, CFunctionDefSelectHandler::kAllGroups | 0x1, DefinitionsOf(context));
    frameLayout->addWidget(m_chooser);
    auto* buttons = new QHBoxLayout;
    m_create = new QPushButton(tr("Create a Definition..."));
    m_import = new QPushButton(tr("Import a Definition..."));
    buttons->addStretch();
    buttons->addWidget(m_create);
    buttons->addWidget(m_import);
    frameLayout->addLayout(buttons);
    layout->addWidget(m_frame);
    connect(m_create, &QPushButton::clicked, this, &CFieldFunctionPage::CreateDefinition);
    connect(m_import, &QPushButton::clicked, this, &CFieldFunctionPage::ImportDefinition);
    // Activating a definition in the chooser counts as pressing Next, but only in the wizard; on
    // the modify sheet it has no further effect.
    connect(m_chooser, &CFunctionDefSelectHandler::definitionActivated, this, [this] {
        if (FieldSheet() && FieldSheet()->IsWizard())
            FieldSheet()->PressNext();
    });
}

CFieldFunctionPage::~CFieldFunctionPage() = default;

void CFieldFunctionPage::SetWizardTitle()
{
    const int category = Edit() ? Edit()->m_definitionCategory : static_cast<int>(kCategoryFunction);
    SetTitleText(QString::fromStdString(GetWizardTitlePrefix() + "Select " + KindNamesOf(category).capitalised));
}

void CFieldFunctionPage::SetCaptions()
{
    const DefinitionKindNames& names =
        KindNamesOf(Edit() ? Edit()->m_definitionCategory : static_cast<int>(kCategoryFunction));
    m_frame->setTitle(QString("Select %1%2 to apply.").arg(names.article, names.lower));
    m_create->setText(QString("Create %1%2...").arg(names.shortArticle, names.shortName));
    m_import->setText(QString("Import %1%2...").arg(names.shortArticle, names.shortName));
}

bool CFieldFunctionPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    // Only a quantiset applied to a data series needs a source. The database hold ends with the
    // inner block, before the chooser loads its quantisets; if no hold was obtained, the ticker is
    // passed on empty.
    if (output && output->IsQuantiset() && edit->m_dataID != 0) {
        std::string ticker;
        {
            database::PortfolioHold db(Context().pool, Context().given, kTagSource);
            if (db)
                ticker = db.get()->GetSeriesTicker(edit->m_dataID);
        }
        m_chooser->SetSource(ticker, edit->GetDataPeriodicity());
        m_chooser->LoadSourceQuantisets();
    }
    m_chooser->SetKind(static_cast<short>(edit->m_definitionCategory));
    m_chooser->Refresh();
    SetCaptions();
    if (IsWizardMode()) {
        // The wizard may come back here after another kind was chosen.
        switch (edit->m_definitionCategory) {
        case kCategoryFunction:
            // An output that already has the right kind is left alone, so paging back and forth
            // keeps its settings. If the user first chose an entry/exit system and then returned
            // for a function, IsEntryExit() is still true and the output is converted to a
            // calculation.
            if (!output || !(output->m_originFlags & 0x2) || output->IsEntryExit() || output->IsAlert() ||
                output->IsQuantiset())
                edit->ConvertToCalculation();
            break;
        case kCategoryEntryExit:
            if (!output || !output->IsEntryExit())
                edit->ConvertToEntryExitSystem();
            break;
        case kCategoryAlert:
            if (!output || !output->IsAlert())
                edit->ConvertToAlert();
            break;
        case kCategoryQuantiset:
            if (!output || !output->IsQuantiset())
                edit->ConvertToSolutionApplier(false);
            break;
        default:
            break;
        }
        SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    }
    // The pointer read at the top may predate a conversion, so the current output is fetched again
    // before its definition id is used.
    output = edit->GetCurrentOutput();
    const long definition = output ? output->m_functionDefId : 0;
    // An id of 0 means nothing has been chosen yet, and the chooser then keeps whatever selection
    // it has.
    if (definition != 0 && definition != m_chooser->SelectedDefinitionId())
        m_chooser->SelectDefinition(static_cast<std::int32_t>(definition));
    // While the solution service uses the field, its definition must not change, so the chooser
    // and both buttons are disabled together.
    const bool locked = edit->m_inUseBySolutionService;
    m_import->setEnabled(!locked);
    m_create->setEnabled(!locked);
    m_chooser->setEnabled(!locked);
    return CFieldPage::OnSetActive();
}

bool CFieldFunctionPage::OnKillActive()
{
    // In the wizard the selection is checked in OnWizardNext instead, so this method does not
    // demand a valid definition from a user who goes Back.
    if (!IsWizardMode() && Edit()) {
        const std::int32_t chosen = m_chooser->SelectedDefinitionId();
        if (!CheckDefinitionUsable(chosen))
            return false;
        const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
        // The definition is set only when it differs, so opening and leaving the tab does not
        // alter the edit: with 12 stored and 12 selected, nothing is called.
        if (!output || output->m_functionDefId != chosen)
            Edit()->SetFunctionDefID(chosen, false);
    }
    return CFieldPage::OnKillActive();
}

PropertyPage::WizardMove CFieldFunctionPage::OnWizardNext()
{
    if (!Edit())
        return WizardMove::Default();
    const std::int32_t chosen = m_chooser->SelectedDefinitionId();
    if (!CheckDefinitionUsable(chosen))
        return WizardMove::Stay();
    // The wait cursor comes after the check because CheckDefinitionUsable may put a question to
    // the user.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output || output->m_functionDefId != chosen)
        Edit()->SetFunctionDefID(chosen, false);
    // The later pages are rebuilt from the edit, so this has to follow SetFunctionDefID. It also
    // runs when the definition is unchanged.
    if (FieldSheet())
        FieldSheet()->RebuildPagesAfterCurrent();
    QApplication::restoreOverrideCursor();
    return WizardMove::Default();
}

void CFieldFunctionPage::ResetVisited()
{
    CFieldPage::ResetVisited();
    m_chooser->InvalidateLayout();
}

void CFieldFunctionPage::CreateDefinition()
{
    if (!Edit())
        return;
    const DefinitionContext definitions = DefinitionsOf(Context());
    // A negative group id from the chooser becomes 0 before it is handed to the new sheet.
    const std::int32_t group = std::max<std::int32_t>(m_chooser->SelectedGroupId(), 0);
    std::unique_ptr<CDefinitionSheet> sheet;
    switch (Edit()->m_definitionCategory) {
    case kCategoryFunction:
        sheet = std::make_unique<CFunctionDefSheet>(this, 0, group, false, false, definitions);
        break;
    case kCategoryEntryExit:
        sheet = std::make_unique<CEntryExitSystemSheet>(this, 0, group, false, false, definitions);
        break;
    case kCategoryAlert:
        sheet = std::make_unique<CAlertSheet>(this, 0, group, false, false, definitions);
        break;
    case kCategoryQuantiset:
        sheet = std::make_unique<CQuantisetSheet>(this, 0, group, false, false, definitions);
        break;
    // Rule sets and rules have no sheet here; returning keeps the null pointer from being used
    // below.
    default:
        return;
    }
    Context().RunModal(*sheet);
    // The id is read before the sheet is destroyed, and the sheet is gone before the chooser is
    // refilled. An id of 0 still refills the groups but selects nothing.
    const std::int32_t id = sheet->GetDefinitionId();
    sheet.reset();
    AfterNewDefinition(id);
}

void CFieldFunctionPage::ImportDefinition()
{
    const long id =
        Context().Host().ImportDefinitionFile(this, Edit() && Edit()->m_definitionCategory == kCategoryQuantiset);
    AfterNewDefinition(static_cast<std::int32_t>(id));
}

void CFieldFunctionPage::AfterNewDefinition(std::int32_t id)
{
    m_chooser->ApplyDescriptionSetting();
    // The groups are refilled before the selection, since a new definition can only be selected
    // once the chooser knows of it.
    m_chooser->FillGroupList(true);
    if (id != 0)
        m_chooser->SelectDefinition(id);
}

} // namespace dialogs
