/*
 * Collects how a prediction is to be trained: whether its settings are optimized, which dates
 * supply the data, and further options in separate dialogs. The page is its own date range handler
 * and passes itself to the functions that load, store and edit the range. A preset is stored in
 * the edit as soon as it is chosen, but the re-optimize box waits until the page is left.
 * m_reoptimiseClicked carries that pending choice from the click to OnKillActive, and OnSetActive
 * clears it after loading the box from the edit.
 */
#include "dialogs/fields/prediction/FieldPredictionTrainingPage.h"

#include "database/common/FieldTypes.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/prediction/PredictionTrainingRange.h"
#include "dialogs/optimisation/genetic/OptimizationTrainingDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

const std::string kTagRange = "FPTP:OSA";
// These select which defaults LoadDefaultTrainingSettings loads when the user declines the current
// optimization settings.
constexpr int kBriefSettings = 1;
constexpr int kFullSettings = 2;

} // namespace

CFieldPredictionTrainingPage::CFieldPredictionTrainingPage(const FieldContext& context)
    : CFieldPage(FieldPageId::PredictionTraining, "Training Settings", context), CDateRangeHandler(kDateRangePresetMode)
{
    SetDialogServices(context.dialogs);
    // The date range base makes its controls here, so this has to run before its preset combo is
    // laid out and connected below.
    CreateControls(this);
    Controls& c = m_controls;
    auto* frame = new QGroupBox("View or modify the settings to use for training this prediction.", this);
    m_optimisationBox = new QGroupBox("Training Optimization", frame);
    c.reoptimise = new QCheckBox("Re-optimize neural network inputs and settings on save.", m_optimisationBox);
    c.optimisationSettings = new QPushButton("Optimization Settings...", m_optimisationBox);
    auto* optimisationLayout = new QVBoxLayout(m_optimisationBox);
    optimisationLayout->addWidget(c.reoptimise);
    optimisationLayout->addWidget(c.optimisationSettings);
    auto* data = new QGroupBox("Training Data", frame);
    c.exportData = new QPushButton("Export Training Data for use in Pellumin...", data);
    c.trainingRange = new QPushButton("Training Range...", data);
    auto* dataLayout = new QGridLayout(data);
    dataLayout->addWidget(new QLabel("Data used for training and testing:", data), 0, 0, 1, 2);
    dataLayout->addWidget(CDateRangeHandler::GetControls().presetCombo, 1, 0);
    dataLayout->addWidget(c.trainingRange, 1, 1);
    dataLayout->addWidget(c.exportData, 2, 0, 1, 2);
    auto* settings = new QGroupBox("Training Settings", frame);
    c.trainingSettings = new QPushButton("Training Settings...", settings);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(new QLabel("Modify training termination rules and other settings:", settings));
    settingsLayout->addWidget(c.trainingSettings);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_optimisationBox);
    frameLayout->addWidget(data);
    frameLayout->addWidget(settings);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addStretch();

    // The clicked signal comes from the user and not from setChecked, so loading the box in
    // OnSetActive does not count as a choice.
    connect(c.reoptimise, &QCheckBox::clicked, this, [this] { OnReoptimiseClicked(); });
    connect(c.optimisationSettings, &QPushButton::clicked, this, [this] {
        COptimizationTrainingDialog dialog(Edit(), OptimisationOf(Context()), this);
        Context().RunModal(dialog);
    });
    // The handler has applied the preset by the time the combo reports the choice.
    connect(CDateRangeHandler::GetControls().presetCombo, &QComboBox::activated, this, [this] { OnPresetChosen(); });
    connect(c.exportData, &QPushButton::clicked, this, [this] { ExportTrainingData(); });
    connect(c.trainingRange, &QPushButton::clicked, this, [this] { OnTrainingRange(); });
    connect(c.trainingSettings, &QPushButton::clicked, this, [this] {
        CPredictionSettingsDialog dialog(Edit(), OptimisationOf(Context()), this);
        Context().RunModal(dialog);
    });
}

void CFieldPredictionTrainingPage::SetWizardTitle()
{
    if (Edit())
        SetTitleText(
            QString::fromStdString("Predict a Value for " + Edit()->GetParentName(true) + ": Select Training Data"));
}

// True for a field with m_dataID 0 whose optimization is already on and whose current output
// carries kOriginOwnInputs. Here the box asks for another run and no longer mirrors
// m_geneticTrainingOn, so OnReoptimiseClicked words its question differently and OnKillActive
// leaves that flag alone.
bool CFieldPredictionTrainingPage::IsGroupReoptimisation() const
{
    const CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    return edit && edit->m_dataID == 0 && edit->m_geneticTrainingOn && output &&
           (output->m_originFlags & kOriginOwnInputs);
}

bool CFieldPredictionTrainingPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    // Qt stacks override cursors, so this must be matched by the restore below. An early return
    // added in between would leave the wait cursor showing.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Controls& c = m_controls;
    c.exportData->setVisible(!IsWizardMode());
    c.exportData->setEnabled(edit->m_dataID != 0);
    LoadTrainingRange(*this, *edit, Context(), kTagRange, this);
    const bool locked = edit->m_inUseBySolutionService;
    m_optimisationBox->setEnabled(!locked);
    c.reoptimise->setEnabled(!locked);
    if (edit->m_dataID != 0) {
        c.reoptimise->setChecked(edit->m_geneticTrainingOn);
    } else {
        // With m_dataID 0 the box is checked only if optimization is on and training is still
        // needed. It can therefore be clear while m_geneticTrainingOn is true.
        c.reoptimise->setChecked(edit->m_geneticTrainingOn && edit->NeedsTraining());
        const CFieldOutputEdit* output = edit->GetCurrentOutput();
        if (output && (output->m_originFlags & kOriginOwnInputs)) {
            c.reoptimise->setText("Re-optimize neural network settings for each data series.");
            // If the box is already checked for such a group it is also disabled, so the user can
            // ask for optimization here but not withdraw it.
            if (c.reoptimise->isChecked())
                c.reoptimise->setEnabled(false);
        } else {
            c.reoptimise->setText("Optimize neural network settings for each data series.");
        }
    }
    m_reoptimiseClicked = false;
    // Applied after the range has been loaded, so that the lock has the last word on the preset
    // combo.
    if (locked)
        CDateRangeHandler::GetControls().presetCombo->setEnabled(false);
    QApplication::restoreOverrideCursor();
    const bool result = CFieldPage::OnSetActive();
    SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    return result;
}

void CFieldPredictionTrainingPage::OnReoptimiseClicked()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    // Set for unchecking too, since turning optimization off must also reach the edit when the
    // page is left.
    m_reoptimiseClicked = true;
    if (!m_controls.reoptimise->isChecked())
        return;
    // The question names the current settings, and "No" loads the opposite ones. When the search
    // is too short, the text says "Brief", offers "full", and "No" loads kFullSettings.
    const bool brief = edit->m_trainingGenetic.IsSearchTooShort();
    const std::string text = std::string("You have selected to ") + (IsGroupReoptimisation() ? "re-" : "") +
                             "optimize this prediction.\n\n" + (brief ? "Brief" : "Full") +
                             " optimization settings are currently selected.\n" +
                             "Would you like to optimize with these settings?\n\n" +
                             "(Selecting \"No\" will change to " + (brief ? "full" : "brief") + " settings.)";
    switch (Dialogs().Ask(this, "Keep Optimization Settings?", text, DialogServices::Icon::Question,
                          DialogServices::Buttons::YesNoCancel)) {
    case DialogServices::Answer::Cancel:
        m_controls.reoptimise->setChecked(false);
        break;
    case DialogServices::Answer::No: {
        // The settings switch while the re-optimise choice itself waits for the page to be left.
        const bool on = edit->m_geneticTrainingOn;
        edit->LoadDefaultTrainingSettings(brief ? kFullSettings : kBriefSettings, nullptr);
        // Whatever loading the defaults does to this flag, the old value is put back, so
        // OnKillActive still compares the box with the state from before the click.
        edit->m_geneticTrainingOn = on;
        break;
    }
    default:
        break;
    }
}

// Stores the range at once, so a chosen preset does not depend on OnKillActive.
void CFieldPredictionTrainingPage::OnPresetChosen()
{
    if (Edit())
        StoreTrainingRange(*this, *Edit());
}

void CFieldPredictionTrainingPage::OnTrainingRange()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    RunTrainingRangeDialog(*this, *edit, Context(), this);
}

// Applies the pending box choice, then deals with a network whose sizing is marked incomplete,
// before the base class handles leaving the page.
bool CFieldPredictionTrainingPage::OnKillActive()
{
    CFieldEdit* edit = Edit();
    // An untouched box must not be stored. With m_dataID 0, optimization on and no training
    // needed, it is shown clear, and saving that would turn optimization off though the user did
    // nothing.
    if (edit && m_reoptimiseClicked) {
        const bool checked = m_controls.reoptimise->isChecked();
        // In this case m_geneticTrainingOn is already true, so comparing it with the box would
        // miss a request to run again. A checked box asks for retraining directly, and a clear one
        // changes nothing.
        if (IsGroupReoptimisation()) {
            if (checked)
                edit->SetChangeLevel(kChangeRetrain);
        } else if (checked != edit->m_geneticTrainingOn) {
            edit->m_geneticTrainingOn = checked;
            if (checked) {
                // Turning optimization on calls for retraining. Turning it off is only a
                // display-level change, with m_settingsChanged set to record it.
                edit->SetChangeLevel(kChangeRetrain);
            } else {
                edit->SetChangeLevel(kChangeDisplay);
                edit->m_settingsChanged = true;
            }
        }
        // Cleared once applied, so leaving the page again without a new click does not request the
        // change twice.
        m_reoptimiseClicked = false;
    }
    // The question is asked only outside the wizard. Declining it clears the mark, so it is not
    // repeated on the next exit unless the mark is set again.
    if (edit && !IsWizardMode() && edit->m_sizingIncomplete) {
        if (Dialogs().AskYesNo(this, "Update Model?",
                               "Would you like the model to be updated to reflect\nchanges in the training data?\n\n"
                               "Updating the model will cause this prediction to\nbe retrained after the OK button is "
                               "pressed,\ncausing any previous training to be lost."))
            edit->AdjustHiddenLayerSizes(false);
        else
            edit->m_sizingIncomplete = false;
    }
    return CFieldPage::OnKillActive();
}

CFieldPage::WizardMove CFieldPredictionTrainingPage::OnWizardNext()
{
    // When the sheet has a Model page, that page checks the training samples in its own
    // OnWizardNext, so the check is left to it. Otherwise it is made here, and a refusal keeps the
    // user on this page.
    if (FieldSheet() && FieldSheet()->HasModelPage())
        return WizardMove::Default();
    return ConfirmTrainingSamples() ? WizardMove::Default() : WizardMove::Stay();
}

} // namespace dialogs
