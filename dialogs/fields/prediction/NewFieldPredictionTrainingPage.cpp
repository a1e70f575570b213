/*
 * Sets how a new prediction is trained and on which data, and decides whether the model page comes
 * next. Activation derives the training mode from the field edit and loads the date range into the
 * inherited handler. A click on a mode changes the edit at once, whereas the range is stored only
 * on Back or Next. Next also records the model page choice before the sheet rebuilds the pages
 * that follow, because the sheet reads it through WantsModelPage.
 */
#include "dialogs/fields/prediction/NewFieldPredictionTrainingPage.h"

#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/prediction/PredictionTrainingRange.h"
#include "dialogs/optimisation/genetic/OptimizationTrainingDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

const std::string kTagRange = "NFPTP:OSA";

} // namespace

CNewFieldPredictionTrainingPage::CNewFieldPredictionTrainingPage(const FieldContext& context)
    : CFieldPage(FieldPageId::NewPredictionOptions, "Predict a Value: Select Training Options", context),
      CDateRangeHandler(kDateRangePresetMode)
{
    SetDialogServices(context.dialogs);
    // The handler's controls have to exist before the layout below places its preset combo. They
    // are separate from this page's own m_controls.
    CreateControls(this);
    Controls& c = m_controls;
    auto* frame = new QGroupBox("Select the general options to use for making this prediction.", this);
    auto* how = new QGroupBox("How should this model be trained?", frame);
    c.modes[kQuick] = new QRadioButton("Train without optimizing the inputs (quick).", how);
    c.modes[kBrief] = new QRadioButton("Briefly optimize the inputs and settings.", how);
    c.modes[kExtensive] = new QRadioButton("Extensively optimize the inputs and settings (slow).", how);
    c.trainingSettings = new QPushButton("Training Settings...", how);
    c.optimisationSettings = new QPushButton("Optimization Settings...", how);
    auto* howLayout = new QGridLayout(how);
    // The mode number serves as index into the buttons and as grid row, so the enum values must
    // stay 0 to 2 without gaps.
    for (int mode = kQuick; mode <= kExtensive; ++mode)
        howLayout->addWidget(c.modes[mode], mode, 0);
    howLayout->addWidget(c.trainingSettings, 0, 1);
    howLayout->addWidget(c.optimisationSettings, 1, 1);
    auto* what = new QGroupBox("What data should be used to train this model?", frame);
    c.trainingRange = new QPushButton("Training Range...", what);
    auto* whatLayout = new QGridLayout(what);
    whatLayout->addWidget(CDateRangeHandler::GetControls().presetCombo, 0, 0);
    whatLayout->addWidget(c.trainingRange, 0, 1);
    c.viewModel = new QCheckBox("View or modify the neural network model for this prediction.", frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(how);
    frameLayout->addWidget(what);
    frameLayout->addWidget(c.viewModel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addStretch();

    // The mode is captured by value, so each button passes its own number. The clicked signal
    // comes from the user and not from setChecked, so showing the page does not load defaults over
    // existing settings.
    for (int mode = kQuick; mode <= kExtensive; ++mode)
        connect(c.modes[mode], &QRadioButton::clicked, this, [this, mode] { OnMode(mode); });
    connect(c.trainingRange, &QPushButton::clicked, this, [this] { OnTrainingRange(); });
    connect(c.trainingSettings, &QPushButton::clicked, this, [this] { OnTrainingSettings(); });
    connect(c.optimisationSettings, &QPushButton::clicked, this, [this] { OnOptimisationSettings(); });
}

void CNewFieldPredictionTrainingPage::SetWizardTitle()
{
    if (Edit())
        SetTitleText(QString::fromStdString("Predict a Value for " + Edit()->GetParentName(true) + ": Select Options"));
}

bool CNewFieldPredictionTrainingPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (edit) {
        Controls& c = m_controls;
        const bool nested = edit->HasNestedInputEdit();
        // Inputs made from optimisable functions only take values through an optimisation.
        c.modes[kQuick]->setEnabled(!nested);
        int mode = kQuick;
        // The edit stores no mode as such: genetic training off reads as quick, on with a search
        // that is too short as brief, and on otherwise as extensive.
        if (edit->m_geneticTrainingOn)
            mode = edit->m_trainingGenetic.IsSearchTooShort() ? kBrief : kExtensive;
        // With nested inputs quick is not available, so an edit without genetic training moves to
        // brief. The brief defaults are loaded explicitly because checking the button below does
        // not call OnMode; otherwise the button and the edit would disagree.
        if (nested && mode == kQuick) {
            mode = kBrief;
            edit->LoadDefaultTrainingSettings(kBrief, nullptr);
        }
        c.modes[mode]->setChecked(true);
        LoadTrainingRange(*this, *edit, Context(), kTagRange, this);
    }
    const bool result = CFieldPage::OnSetActive();
    SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    return result;
}

void CNewFieldPredictionTrainingPage::OnMode(int mode)
{
    // Clicking the mode that is already checked loads its defaults again.
    if (Edit())
        Edit()->LoadDefaultTrainingSettings(mode, nullptr);
}

void CNewFieldPredictionTrainingPage::OnTrainingRange()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    RunTrainingRangeDialog(*this, *edit, Context(), this);
}

void CNewFieldPredictionTrainingPage::OnTrainingSettings()
{
    CPredictionSettingsDialog dialog(Edit(), OptimisationOf(Context()), this);
    Context().RunModal(dialog);
}

void CNewFieldPredictionTrainingPage::OnOptimisationSettings()
{
    COptimizationTrainingDialog dialog(Edit(), OptimisationOf(Context()), this);
    Context().RunModal(dialog);
}

CFieldPage::WizardMove CNewFieldPredictionTrainingPage::OnWizardBack()
{
    // Going back stores the range too, since the next activation reads it from the edit and would
    // otherwise lose the choice.
    if (Edit())
        StoreTrainingRange(*this, *Edit());
    return WizardMove::Default();
}

CFieldPage::WizardMove CNewFieldPredictionTrainingPage::OnWizardNext()
{
    if (Edit())
        StoreTrainingRange(*this, *Edit());
    // Must be set before the rebuild below, which depends on it. The number of training samples is
    // confirmed here only when the model page is skipped; a refusal stays on the page and leaves
    // the following pages as they were.
    m_viewModel = m_controls.viewModel->isChecked();
    if (!m_viewModel && !ConfirmTrainingSamples())
        return WizardMove::Stay();
    if (FieldSheet())
        FieldSheet()->RebuildPagesAfterCurrent();
    return WizardMove::Default();
}

} // namespace dialogs
