// The prediction pages of the new-field wizard: what to predict, the inputs, the training options
// and the name, ending in a saved prediction whose training is queued.

#include "BuildDir.h"
#include "PredictionFieldFixture.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/NewFieldManualPage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/NewFieldTypePage.h"
#include "dialogs/fields/prediction/FieldPredictionInputsPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionEndPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionOutputsPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionTrainingPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>

namespace fieldstest {
namespace {

using dialogs::FieldPageId;
using dialogs::PropertySheet;
using foundation::DbValue;

// Picks an entry by its full text, as the entries' positions depend on the fields of the series. A
// missing text fails the test by name, but the ASSERT returns from this helper only and the caller
// goes on. The signal is sent by hand because setCurrentIndex does not emit activated.
void Choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// A picture of the wizard's page for a look by eye.
void Snap(QWidget& wizard, const std::string& name)
{
    const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
    // Does nothing if the folder is already there, so the tests may run in any order.
    std::filesystem::create_directories(artifacts);
    // A fixed size keeps the pictures comparable between runs.
    wizard.resize(640, 480);
    // Only the saving is checked; what the picture shows is not compared with anything.
    EXPECT_TRUE(wizard.grab().save(QString::fromStdString((artifacts / (name + ".png")).string())));
}

// Adds two helpers to the common fixture. Each test makes its own wizard and passes it in, so no
// wizard is shared between tests.
class PredictionWizardPages : public PredictionPageTest {
protected:
    dialogs::CNewFieldPredictionOutputsPage* Outputs(PredictionWizard& wizard)
    {
        return static_cast<dialogs::CNewFieldPredictionOutputsPage*>(wizard.Page(FieldPageId::NewPredictionOutputs));
    }
    // Picks the series' "High" in the inputs page's tree and adds it.
    void AddHighInput(PredictionWizard& wizard)
    {
        // The page is looked up by its id, not by being active, so the caller brings the wizard to
        // the inputs page first.
        auto* inputs = static_cast<dialogs::CFieldPredictionInputsPage*>(wizard.Page(FieldPageId::PredictionInputs));
        dialogs::CSelectionTreeCtrl* tree = inputs->GetControls().tree;
        QTreeWidgetItem* high = tree->FindItem("High");
        // Leaves only this helper on failure. The callers notice a missing input by their own
        // count, or by Next being refused.
        ASSERT_NE(high, nullptr);
        tree->clearSelection();
        high->setSelected(true);
        inputs->GetControls().add->click();
    }
};

TEST_F(PredictionWizardPages, APredictionMadeThroughThePagesIsSavedWithItsTrainingQueued)
{
    PredictionWizard wizard(Context(), m_series, 0);
    // The wizard's own edit. The pages write to it as the user goes along, so the checks below
    // read it without asking the pages.
    CFieldEdit& edit = *wizard.GetFieldEdit();
    auto* outputs = Outputs(wizard);
    ASSERT_EQ(wizard.ActivePage(), outputs);
    EXPECT_EQ(outputs->WizardTitle().toStdString(),
              "Predict a Value for " + edit.GetParentName(true) + ": Select Desired Outputs");
    ASSERT_TRUE(wizard.GetFieldEdit()->IsPrediction());
    // Without optimal signals the list opens on the entry that would create one: nothing to predict yet.
    const auto& c = outputs->GetControls();
    EXPECT_EQ(c.values->itemData(0).toLongLong(), dialogs::kNewOptimalSignalEntry);
    EXPECT_EQ(edit.GetCurrentOutput()->m_definitionFieldId, dialogs::kNewOptimalSignalEntry);
    // The samples can't be set while the output points at the entry that would create a field.
    EXPECT_FALSE(c.samples->isEnabled());

    Choose(c.values, "Close");
    EXPECT_EQ(edit.GetCurrentOutput()->m_definitionFieldId, m_close);
    EXPECT_TRUE(c.samples->isEnabled());
    // Next is offered now that a real field is chosen.
    EXPECT_EQ(wizard.WizardButtons(), PropertySheet::WizardBack | PropertySheet::WizardNext);
    c.samples->SetText("3");
    // Leaving the box is what takes the typed 3 over into the edit.
    c.samples->onLeave();
    EXPECT_EQ(edit.GetCurrentOutput()->m_samplesInAdvance, 3);
    Snap(wizard, "prediction-wizard-outputs");
    ASSERT_TRUE(wizard.PressNext());

    auto* inputs = wizard.Page(FieldPageId::PredictionInputs);
    ASSERT_EQ(wizard.ActivePage(), inputs);
    AddHighInput(wizard);
    ASSERT_EQ(edit.GetInputs().size(), 1u);
    EXPECT_EQ(wizard.WizardButtons(), PropertySheet::WizardBack | PropertySheet::WizardNext);
    Snap(wizard, "prediction-wizard-inputs");
    ASSERT_TRUE(wizard.PressNext());

    auto* options =
        static_cast<dialogs::CNewFieldPredictionTrainingPage*>(wizard.Page(FieldPageId::NewPredictionOptions));
    ASSERT_EQ(wizard.ActivePage(), options);
    // A new prediction starts with the brief optimisation; quick trains without optimising.
    EXPECT_TRUE(options->PageControls().modes[dialogs::CNewFieldPredictionTrainingPage::kBrief]->isChecked());
    // This click decides two later checks: the stored prediction trains without optimising, and
    // its processing type is kProcessTrain.
    options->PageControls().modes[dialogs::CNewFieldPredictionTrainingPage::kQuick]->click();
    EXPECT_FALSE(edit.m_geneticTrainingOn);
    // Asks for the model page, which the wizard puts between this page and the last one when Next
    // is pressed.
    options->PageControls().viewModel->setChecked(true);
    Snap(wizard, "prediction-wizard-options");
    ASSERT_TRUE(wizard.PressNext());
    ASSERT_TRUE(wizard.HoldsPage(FieldPageId::PredictionModel)) << "asked for: the model page follows";
    ASSERT_EQ(wizard.ActivePage(), wizard.Page(FieldPageId::PredictionModel));
    Snap(wizard, "prediction-wizard-model");
    // Goes back from the model page to the options, so the choice can be undone and Next pressed a
    // second time.
    ASSERT_TRUE(wizard.PressBack());
    options->PageControls().viewModel->setChecked(false);
    ASSERT_TRUE(wizard.PressNext());
    // The model page was in the wizard a moment ago, so Next has to take it out again and not just
    // leave it unadded.
    EXPECT_FALSE(wizard.HoldsPage(FieldPageId::PredictionModel)) << "the model page only when asked for";

    auto* end = static_cast<dialogs::CNewFieldPredictionEndPage*>(wizard.Page(FieldPageId::NewPredictionEnd));
    ASSERT_EQ(wizard.ActivePage(), end);
    // The blanks around the name are there on purpose: the name is stored as "Close Forecast",
    // without them.
    end->GetControls().names->setCurrentText("  Close Forecast ");
    Snap(wizard, "prediction-wizard-end");
    // The finish is asked of the page directly, because this wizard is not run as a dialog. The
    // page accepts the name, and SaveOnClose then writes the prediction.
    ASSERT_TRUE(end->OnWizardFinish());
    wizard.SaveOnClose();

    const long id = edit.GetPrimaryOutputFieldID(false);
    ASSERT_NE(id, 0);
    EXPECT_EQ(Value("SELECT [Name] FROM [Fields] WHERE [Field ID] = ?", {DbValue(static_cast<std::int32_t>(id))}),
              "Close Forecast");
    // A separate edit loaded from the database, so that the checks see what was stored and not
    // what the wizard still holds in memory.
    CFieldEdit stored;
    ASSERT_TRUE(stored.Load(&m_db, id, 0, 0, 0));
    EXPECT_TRUE(stored.IsPrediction());
    EXPECT_EQ(stored.GetCurrentOutput()->m_definitionFieldId, m_close);
    EXPECT_EQ(stored.GetCurrentOutput()->m_samplesInAdvance, 3);
    ASSERT_EQ(stored.GetInputs().size(), 1u);
    EXPECT_EQ(stored.GetInputs().front()->m_sourceText, "High");
    EXPECT_FALSE(stored.m_geneticTrainingOn);
    // Quick training queues kProcessTrain; the wizard test below keeps the brief default and finds
    // kProcessOptimize.
    EXPECT_EQ(
        Count("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(static_cast<std::int32_t>(id))}),
        kProcessTrain)
        << "the new prediction waits for its training";
}

// The same prediction through the program's own wizard, started on the prediction kind.
TEST_F(PredictionWizardPages, ThePredictionKindOfTheNewFieldWizardSavesAPredictionWithItsTrainingQueued)
{
    dialogs::RegisterCoreFieldPages(m_pages);
    // Unlike the test above, this one runs the whole wizard, from its start to the field it
    // reports as created.
    dialogs::CNewFieldSheet wizard(Context(), nullptr, m_series, 0, dialogs::kWizardPrediction);
    long created = 0;
    // Called while Run is waiting for the wizard, it walks through the pages as a user would.
    // Dialogs other than this wizard are turned away.
    m_runModal = [&](QDialog& dialog) {
        if (&dialog != &wizard)
            return int(QDialog::Rejected);
        // An introduction may come first.
        for (int i = 0; i < 2 && !dynamic_cast<dialogs::CNewFieldPredictionOutputsPage*>(wizard.ActivePage()); ++i)
            EXPECT_TRUE(wizard.PressNext());
        // The loop above presses Next twice at most, so a wizard that never reaches the outputs
        // page fails here and does not hang.
        auto* outputs = dynamic_cast<dialogs::CNewFieldPredictionOutputsPage*>(wizard.ActivePage());
        // ASSERT can't be used in a lambda that returns a value, so each page is checked with
        // EXPECT followed by an explicit return.
        EXPECT_NE(outputs, nullptr);
        if (!outputs)
            return int(QDialog::Rejected);
        Choose(outputs->GetControls().values, "Close");
        EXPECT_TRUE(wizard.PressNext());
        auto* inputs = dynamic_cast<dialogs::CFieldPredictionInputsPage*>(wizard.ActivePage());
        EXPECT_NE(inputs, nullptr);
        if (!inputs)
            return int(QDialog::Rejected);
        QTreeWidgetItem* high = inputs->GetControls().tree->FindItem("High");
        EXPECT_NE(high, nullptr);
        if (!high)
            return int(QDialog::Rejected);
        inputs->GetControls().tree->clearSelection();
        high->setSelected(true);
        inputs->GetControls().add->click();
        EXPECT_TRUE(wizard.PressNext());
        auto* options = dynamic_cast<dialogs::CNewFieldPredictionTrainingPage*>(wizard.ActivePage());
        EXPECT_NE(options, nullptr);
        if (!options)
            return int(QDialog::Rejected);
        // Unchecked so that the next page is the one with the name and not the model page.
        options->PageControls().viewModel->setChecked(false);
        EXPECT_TRUE(wizard.PressNext());
        auto* end = dynamic_cast<dialogs::CNewFieldPredictionEndPage*>(wizard.ActivePage());
        EXPECT_NE(end, nullptr);
        if (!end)
            return int(QDialog::Rejected);
        end->GetControls().names->setCurrentText("Close Forecast");
        EXPECT_TRUE(wizard.PressFinish());
        // The wizard's own result after Finish, so a refused Finish makes Run fail below.
        return wizard.result();
    };
    // The series has no trading settings: the wizard asks before starting.
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    // The titles of the boxes are printed on failure, as an unexpected question or refusal is the
    // likely reason for a wizard that did not finish.
    ASSERT_EQ(wizard.Run(), QDialog::Accepted) << ::testing::PrintToString(m_boxes.Titles());
    created = wizard.GetCreatedFieldID();
    ASSERT_NE(created, 0);
    EXPECT_EQ(m_db.FindFieldId("Close Forecast", m_series, 0), created);
    CFieldEdit stored;
    ASSERT_TRUE(stored.Load(&m_db, created, 0, 0, 0));
    EXPECT_TRUE(stored.IsPrediction());
    EXPECT_EQ(stored.GetCurrentOutput()->m_definitionFieldId, m_close);
    ASSERT_EQ(stored.GetInputs().size(), 1u);
    EXPECT_EQ(stored.GetInputs().front()->m_sourceText, "High");
    // No training mode was clicked on the way, so the brief default is what was saved.
    EXPECT_TRUE(stored.m_geneticTrainingOn);
    EXPECT_EQ(Count("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?",
                    {DbValue(static_cast<std::int32_t>(created))}),
              kProcessOptimize)
        << "the brief training (the default) optimises the network: the new prediction waits for it";
}

TEST_F(PredictionWizardPages, OutputsMustPredictAFieldAndCarryNamesOfTheirOwn)
{
    PredictionWizard wizard(Context(), m_series, 0);
    CFieldEdit& edit = *wizard.GetFieldEdit();
    const auto& c = Outputs(wizard)->GetControls();
    // Unchecking "several values" while two outputs exist is refused.
    Choose(c.values, "Close");
    c.multiple->click();
    c.addNew->click();
    ASSERT_EQ(edit.GetOutputs().size(), 2u);
    EXPECT_EQ(edit.GetCurrentOutput()->m_definitionFieldId, dialogs::kNewOptimalSignalEntry)
        << "a new output starts on the first entry";
    // The second output is unfinished, so Next is gone although the first output has its field.
    EXPECT_EQ(wizard.WizardButtons(), PropertySheet::WizardBack) << "Next waits for a field to predict";
    EXPECT_TRUE(c.remove->isEnabled());
    // The box stays clickable here and the click is refused with a message, while the modify sheet
    // disables it once there are two outputs.
    c.multiple->click();
    EXPECT_EQ(m_boxes.Titles().back(), "Multiple Outputs Defined");
    EXPECT_TRUE(c.multiple->isChecked());
    // Applies to the current output, which is the new second one; the first still predicts
    // "Close".
    Choose(c.values, "High");
    EXPECT_EQ(wizard.WizardButtons(), PropertySheet::WizardBack | PropertySheet::WizardNext);
    ASSERT_TRUE(wizard.PressNext());
    AddHighInput(wizard);
    ASSERT_TRUE(wizard.PressNext());
    // The second Next in a row: the first left the inputs page for the options, this one leaves
    // the options for the names. The model page was not asked for.
    ASSERT_TRUE(wizard.PressNext());
    auto* end = static_cast<dialogs::CNewFieldPredictionEndPage*>(wizard.Page(FieldPageId::NewPredictionEnd));
    ASSERT_EQ(wizard.ActivePage(), end);
    EXPECT_FALSE(end->GetControls().outputsBox->isHidden());
    EXPECT_EQ(end->GetControls().outputs->count(), 2);
    EXPECT_TRUE(end->GetControls().groupDisplay->isHidden()) << "a series field joins no group display";
    // Both outputs given one name: Finish refuses.
    for (int row : {0, 1}) {
        // Selecting the row decides which output the name box belongs to, so it comes before the
        // text.
        end->GetControls().outputs->setCurrentRow(row);
        end->GetControls().names->setCurrentText("Twin");
        // Sent by hand, as setting the text does not count as finished editing. It hands over the
        // name of this row before the loop moves to the next.
        emit end->GetControls().names->lineEdit()->editingFinished();
    }
    EXPECT_FALSE(end->OnWizardFinish());
    EXPECT_EQ(m_boxes.Titles().back(), "Duplicate Field Names");
    // A refused finish must not leave the edit marked for saving.
    EXPECT_FALSE(edit.m_saveRequested);
    // Row 1 is still selected after the loop, so this renames the second output. No
    // editingFinished follows, so the finish has to pick up the text itself.
    end->GetControls().names->setCurrentText("Twin High");
    EXPECT_TRUE(end->OnWizardFinish());
    EXPECT_TRUE(edit.m_saveRequested);
    EXPECT_EQ(edit.GetOutputs()[1]->m_name, "Twin High");
}

TEST_F(PredictionWizardPages, AnInputWithItsOwnFieldCannotBeTrainedQuickly)
{
    const long function = AddDefinition("Twice", "TWICE", {{"Value", 0, 2.0, 0, 1.0, 5.0}});
    PredictionWizard wizard(Context(), m_series, 0);
    CFieldEdit& edit = *wizard.GetFieldEdit();
    Choose(Outputs(wizard)->GetControls().values, "Close");
    ASSERT_TRUE(wizard.PressNext());
    ASSERT_NE(edit.AddFieldInput(function, 0), nullptr);
    // The input is added behind the page's back: the page shows it (and offers Next) once refreshed.
    static_cast<dialogs::CFieldPredictionInputsPage*>(wizard.Page(FieldPageId::PredictionInputs))->RefreshIfVisited();
    // Puts the edit on quick training before the options page is entered, so the page meets a
    // setting that it can't allow for this input.
    edit.LoadDefaultTrainingSettings(dialogs::CNewFieldPredictionTrainingPage::kQuick, nullptr);
    ASSERT_TRUE(wizard.PressNext());
    auto* options =
        static_cast<dialogs::CNewFieldPredictionTrainingPage*>(wizard.Page(FieldPageId::NewPredictionOptions));
    // Entering the page disables quick and moves the choice to brief. The check after this one
    // makes sure that the edit moved with it and is not left on quick.
    EXPECT_FALSE(options->PageControls().modes[dialogs::CNewFieldPredictionTrainingPage::kQuick]->isEnabled());
    EXPECT_TRUE(options->PageControls().modes[dialogs::CNewFieldPredictionTrainingPage::kBrief]->isChecked());
    EXPECT_TRUE(edit.m_geneticTrainingOn) << "the edit trains as the page shows";
}

// "Create Field..." opens a nested wizard (an optimal signal for its entry, else a proposed
// calculation) that makes the value to predict; "Create a New Field..." on the inputs page makes
// an input the same way. Here the user switches the nested wizard to a manually entered field.
TEST_F(PredictionWizardPages, FieldsMadeInNestedWizardsBecomeTheOutputAndAnInput)
{
    dialogs::RegisterCoreFieldPages(m_pages);
    PredictionWizard wizard(Context(), m_series, 0);
    CFieldEdit& edit = *wizard.GetFieldEdit();
    auto* outputs = Outputs(wizard);
    const auto& c = outputs->GetControls();
    ASSERT_TRUE(c.createField->isVisibleTo(outputs));

    // Collects the kind each nested wizard starts on, in the order they are opened.
    std::vector<int> presets;
    std::string name;
    // Plays the user in each nested wizard. It reads the name variable at the time of the call, so
    // the test steers it by changing that variable before a click.
    m_runModal = [&](QDialog& dialog) {
        auto* nested = qobject_cast<dialogs::CNewFieldSheet*>(&dialog);
        if (!nested)
            return int(QDialog::Rejected);
        // Recorded before the early return below, so the cancelled wizard is counted too.
        presets.push_back(nested->KindPreset());
        auto* type = qobject_cast<dialogs::CNewFieldTypePage*>(nested->ActivePage());
        // No name has been given yet on the first call, which makes that call the cancelled one.
        if (name.empty() || !type)
            return int(QDialog::Rejected);
        // The manual kind is picked on the type page whatever kind the wizard started on, so one
        // handler serves all three calls.
        type->Option(dialogs::kWizardManual)->setChecked(true);
        EXPECT_TRUE(nested->PressNext());
        auto* manual = qobject_cast<dialogs::CNewFieldManualPage*>(nested->ActivePage());
        EXPECT_NE(manual, nullptr);
        if (!manual)
            return int(QDialog::Rejected);
        manual->NameBox()->setCurrentText(QString::fromStdString(name));
        EXPECT_TRUE(nested->PressFinish());
        return nested->result();
    };

    // Cancelled: nothing changes. (The series has no trading settings: the signal wizard asks first.)
    ASSERT_EQ(edit.GetCurrentOutput()->m_definitionFieldId, dialogs::kNewOptimalSignalEntry);
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    c.createField->click();
    EXPECT_EQ(edit.GetCurrentOutput()->m_definitionFieldId, dialogs::kNewOptimalSignalEntry);

    // findText compares the whole text by default, so the blanks and quotes have to match the
    // entry exactly.
    Choose(c.values, "<A New Calculation>     (Press \"Create Field...\")");
    name = "Earnings";
    c.createField->click();
    // The nested wizard saves its field by itself, so the field is in the database while the outer
    // wizard is still open.
    const long earnings = m_db.FindFieldId("Earnings", m_series, 0);
    ASSERT_NE(earnings, 0);
    EXPECT_EQ(edit.GetCurrentOutput()->m_definitionFieldId, earnings) << "the new field is what is predicted";
    EXPECT_EQ(c.values->currentText().toStdString(), "Earnings");
    // The first kind comes from the cancelled call on the signal entry, the second from the
    // calculation entry. The wizard for the input has not been opened yet.
    EXPECT_EQ(presets, (std::vector<int>{dialogs::kWizardOptimalSignal, dialogs::kWizardProposeCalculation}));

    ASSERT_TRUE(wizard.PressNext());
    auto* inputs = static_cast<dialogs::CFieldPredictionInputsPage*>(wizard.Page(FieldPageId::PredictionInputs));
    ASSERT_EQ(wizard.ActivePage(), inputs);
    QPushButton* create = inputs->GetControls().createOrInfo;
    ASSERT_TRUE(create->isVisibleTo(inputs));
    ASSERT_TRUE(create->isEnabled());
    // Changed before the click, because the handler takes the name when the next nested wizard
    // opens.
    name = "Dividends";
    create->click();
    const long dividends = m_db.FindFieldId("Dividends", m_series, 0);
    ASSERT_NE(dividends, 0);
    // The new field went straight into the inputs, without being picked in the tree or added by
    // the button.
    ASSERT_EQ(edit.GetInputs().size(), 1u);
    EXPECT_EQ(edit.GetInputs()[0]->m_sourceFieldId, dividends) << "the new field is taken as an input";
}

} // namespace
} // namespace fieldstest
