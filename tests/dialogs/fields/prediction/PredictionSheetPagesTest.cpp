// The prediction pages of the modify-field sheet: the desired output, the model, the inputs and
// the training settings, each on a prediction edit of the series "ACME".

#include "PredictionFieldFixture.h"

#include "EntryWalk.h"
#include "dialogs/analysis/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/PreAnalysisOverviewPage.h"
#include "dialogs/analysis/PreAnalysisTabSheet.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/prediction/AddPredictionInputDialog.h"
#include "dialogs/fields/prediction/EditFieldPredictionOutputsPage.h"
#include "dialogs/fields/prediction/FieldPredictionInputsPage.h"
#include "dialogs/fields/prediction/FieldPredictionModelPage.h"
#include "dialogs/fields/prediction/FieldPredictionTrainingPage.h"
#include "dialogs/optimisation/PostprocessingDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace fieldstest {
namespace {

using dialogs::FieldPageId;
using Answer = dialogs::DialogServices::Answer;

// QComboBox emits activated only for a choice made by the user, so setCurrentIndex alone would not
// reach a handler connected to that signal. The index is set first, so a handler that reads the
// combo already finds the new entry.
void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Counts the probes of prediction libraries and answers with a learning library of 2 inputs.
class CountingProber : public fieldmodel::PredictionLibraryProber {
public:
    fieldmodel::LibraryProbe Probe(const std::string& path) override
    {
        // Recorded before the answer is made, so the list holds failed probes and repeats too, in
        // call order.
        probed.push_back(path);
        fieldmodel::LibraryProbe probe;
        probe.created = true;
        // The path alone decides the outcome: "/opt/klv2/good.so" loads, while "/opt/klv/bad.so"
        // does not and gets status 1.
        probe.loaded = path.find("good") != std::string::npos;
        probe.hasNetwork = probe.loaded;
        probe.status = probe.loaded ? 0 : 1;
        probe.capability = 1;
        // Filled in for a failed load as well, so what the page shows for a bad path has to come
        // from the load result. For a good one it is the 2 in "Required Inputs: 2".
        probe.inputs = 2;
        probe.outputs = 1;
        return probe;
    }
    std::vector<std::string> probed;
};

// Fixture for one sheet at a time. SetUp makes no sheet: a test calls Open first, and a second
// Open replaces the sheet, after which Edit() refers to the new one. Pages and edits taken from
// the earlier sheet must not be used after that.
class PredictionSheetPages : public PredictionPageTest {
protected:
    // A new prediction of "Close" on ACME in a plain sheet, with the page of the id added.
    template <typename Page> Page* Open(FieldPageId id)
    {
        m_sheet = std::make_unique<TestFieldSheet>(dialogs::PropertySheet::Mode::Tabbed, Context(), nullptr, 0,
                                                   m_series, 0, 0);
        CFieldEdit& edit = Edit();
        // The order matters: the edit becomes a prediction, is then given the field to predict,
        // and only then has its default name updated for that field.
        edit.ConvertToPrediction();
        edit.SetOutputDefinitionFieldID(m_close);
        edit.UpdateDefaultOutputName(nullptr, true, false);
        // The set-up above may count as a change. Resetting the level lets the tests put a later
        // kChangeRetrain down to the page.
        edit.m_changeLevel = kChangeNone;
        m_sheet->AddFieldPage(id);
        // The cast is unchecked, so Page has to be the class registered for the id or a base of
        // it. CFieldPage serves when a test needs no controls.
        return static_cast<Page*>(m_sheet->Page(id));
    }
    // Dereferences the sheet without a check, so it may be called only after Open.
    CFieldEdit& Edit() { return *m_sheet->GetFieldEdit(); }

    std::unique_ptr<TestFieldSheet> m_sheet;
};

TEST_F(PredictionSheetPages, DesiredOutputOffersTheDefaultNameOncePerVisit)
{
    auto* page = Open<dialogs::CEditFieldPredictionOutputsPage>(FieldPageId::EditPredictionOutputs);
    const auto& c = page->GetControls();
    std::vector<std::string> listed;
    for (const auto& entry : page->Values())
        listed.push_back(entry.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Close", "High", "Low", "Open"})) << "no entries that create";
    EXPECT_EQ(c.values->currentText(), "Close");
    EXPECT_FALSE(c.outputsBox->isVisible());
    EXPECT_TRUE(c.multiple->isEnabled());
    // Kept to compare with after the answer No, and again after the answer Yes.
    const std::string before = Edit().GetCurrentOutput()->m_name;

    // The question comes up inside Choose, so its answer has to be queued beforehand.
    m_boxes.QueueAnswer(Answer::No);
    Choose(c.values, c.values->findText("High"));
    // The question concerns the name only: with No the output still predicts "High".
    EXPECT_EQ(Edit().GetCurrentOutput()->m_definitionFieldId, m_db.FindFieldId("High", m_series, 0));
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Desired Output Changed"});
    EXPECT_EQ(Edit().GetCurrentOutput()->m_name, before) << "declined: the name stays";
    Choose(c.values, c.values->findText("Low"));
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "asked once per visit";

    // A new visit asks again; Yes renames now and later without asking.
    page->OnKillActive();
    // Leaving and entering are called directly, which makes a new visit without a second page to
    // switch to.
    page->OnSetActive();
    m_boxes.QueueAnswer(Answer::Yes);
    Choose(c.values, c.values->findText("Open"));
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_NE(Edit().GetCurrentOutput()->m_name, before);
    EXPECT_EQ(Edit().GetCurrentOutput()->m_name, Edit().GetDefaultName(false, nullptr));
    page->OnKillActive();
    page->OnSetActive();
    // No answer is queued here. The box count stays at 2, yet the name follows the new field, so
    // the earlier Yes is still in force.
    Choose(c.values, c.values->findText("Close"));
    EXPECT_EQ(m_boxes.Boxes().size(), 2u) << "the rename decision is kept across visits";
    EXPECT_EQ(Edit().GetCurrentOutput()->m_name, Edit().GetDefaultName(false, nullptr));
}

TEST_F(PredictionSheetPages, SamplesInAdvanceAtZeroDropsThePreprocessingAndRestoresIt)
{
    auto* page = Open<dialogs::CEditFieldPredictionOutputsPage>(FieldPageId::EditPredictionOutputs);
    const auto& c = page->GetControls();
    Choose(c.preprocessing, 0); // percent change
    // The mask picks the low byte of the flags, where the preprocessing choice is kept; percent
    // change is stored there as 4.
    EXPECT_EQ(Edit().GetCurrentOutput()->m_definitionProcessingFlags & 0xFF, 4u);
    // One step of typing: the text entered, the text left in the box, the samples stored, whether
    // preprocessing can be chosen, and the low byte of the flags.
    struct Case {
        const char* typed;
        const char* shown;
        short stored;
        bool preprocessing;
        std::uint32_t low;
    };
    // 40000 does not fit the 16-bit column: it stays typed and the samples stored before stay.
    const Case cases[] = {
        {"-5", "0", 0, false, 0}, {"2", "2", 2, true, 4}, {"40000", "40000", 2, true, 4}, {"1", "1", 1, true, 4}};
    // The steps share one edit, so their order counts. -5 becomes 0 and clears the low byte, 2
    // brings the 4 back, 40000 leaves the stored 2 alone, and 1 replaces it.
    for (const Case& step : cases) {
        c.samples->SetText(step.typed);
        // Called by hand in place of the focus leaving the box, which is when the typed text is
        // taken over.
        c.samples->onLeave();
        EXPECT_EQ(c.samples->Text(), step.shown) << step.typed;
        EXPECT_EQ(Edit().GetCurrentOutput()->m_samplesInAdvance, step.stored) << step.typed;
        EXPECT_EQ(c.preprocessing->isEnabled(), step.preprocessing) << step.typed;
        EXPECT_EQ(Edit().GetCurrentOutput()->m_definitionProcessingFlags & 0xFF, step.low) << step.typed;
    }
    // The last case left 1 in the box, so the first step reaches 0 and the second has to stay
    // there.
    c.samples->onStep(-1);
    c.samples->onStep(-1);
    EXPECT_EQ(c.samples->Text(), "0") << "the down arrow stops at 0";
    EXPECT_EQ(Edit().m_changeLevel, kChangeRetrain);
}

TEST_F(PredictionSheetPages, AddNewListsNumberedOutputsAndLocksTheSwitch)
{
    auto* page = Open<dialogs::CEditFieldPredictionOutputsPage>(FieldPageId::EditPredictionOutputs);
    const auto& c = page->GetControls();
    c.multiple->click();
    // isHidden reads the box's own state, not that of its window, so it can be checked although
    // this test never shows the sheet.
    EXPECT_FALSE(c.outputsBox->isHidden());
    c.addNew->click();
    ASSERT_EQ(Edit().GetOutputs().size(), 2u);
    ASSERT_EQ(c.outputs->count(), 2);
    // Rows count from 0 and the numbers in the list from 1, so row 1 reads "2. " followed by the
    // name of the second output.
    EXPECT_TRUE(c.outputs->item(1)->text().startsWith("2. "));
    EXPECT_EQ(c.outputs->item(1)->text().toStdString(), "2. " + Edit().GetOutputs()[1]->m_name);
    EXPECT_TRUE(c.multiple->isChecked());
    // With two outputs the switch can't go back to a single one, so it is checked and disabled.
    EXPECT_FALSE(c.multiple->isEnabled());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "the new output is named without a question";
}

TEST_F(PredictionSheetPages, ModelChoicesMakeTheTopologyCode)
{
    auto* page = Open<dialogs::CFieldPredictionModelPage>(FieldPageId::PredictionModel);
    const auto& c = page->GetControls();
    Choose(c.neuralModel, 1);
    c.twoLayers->click();
    EXPECT_EQ(c.characteristics->count(), 4);
    Choose(c.characteristics, 3);
    // In these codes the first hex digit follows the model index, 1, and the second the number of
    // layers, 2. The third holds the characteristic chosen at index 3.
    EXPECT_EQ(Edit().m_topologyCode, 0x1230);
    c.oneLayer->click();
    // One layer turns the second digit from 2 to 1. The third goes from 3 to 1 although the
    // characteristic is the same, which is why the next check compares its text and not its index.
    EXPECT_EQ(Edit().m_topologyCode, 0x1110) << "the input feed-forward is kept";
    EXPECT_EQ(c.characteristics->currentText(), "Input Feedforward");
    EXPECT_TRUE(c.memory->isHidden());
    Choose(c.neuralModel, 3);
    // The model index 3 becomes the first digit, the layer and characteristic digits stay 1 and 1,
    // and the last digit turns from 0 to 1 for the memory.
    EXPECT_EQ(Edit().m_topologyCode, 0x3111) << "a time-lag network starts on the focused TDNN memory";
    EXPECT_FALSE(c.memory->isHidden());
    EXPECT_EQ(c.samples->text(), "n/a") << "without inputs there is nothing to count";
}

TEST_F(PredictionSheetPages, ALibraryPathIsProbedOnceWhenTheUserHasFinishedTypingIt)
{
    CountingProber prober;
    // Installed before the page opens so that every probe of the page lands here. The prober is a
    // local, so the previous one has to be put back before the test returns. The checks below are
    // all EXPECT for that reason: a failing ASSERT would return early and leave a pointer to a
    // destroyed object.
    fieldmodel::PredictionLibraryProber* previous = fieldmodel::InstallLibraryProber(&prober);
    auto* page = Open<dialogs::CFieldPredictionModelPage>(FieldPageId::PredictionModel);
    const auto& c = page->GetControls();
    EXPECT_TRUE(c.libraryPath->isHidden());
    Choose(c.modelType, 1);
    EXPECT_EQ(Edit().GetPredictionDllName(), "");
    EXPECT_EQ(c.libraryPath->text(), "(select KLV DLL)");
    EXPECT_FALSE(c.libraryPath->isHidden());
    EXPECT_FALSE(c.neuralModel->isEnabled());
    EXPECT_EQ(c.weights->text(), "n/a");

    for (const char* typed : {"/opt/k", "/opt/klv/bad", "/opt/klv/bad.so"}) {
        // setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is
        // sent by hand after each partial path.
        c.libraryPath->setText(typed);
        emit c.libraryPath->textEdited(typed);
    }
    EXPECT_TRUE(prober.probed.empty()) << "typing probes nothing";
    // QLineEdit sends this signal on Enter or when it loses the focus. Only the last of the three
    // typed texts is probed.
    emit c.libraryPath->editingFinished();
    EXPECT_EQ(prober.probed, std::vector<std::string>{"/opt/klv/bad.so"});
    emit c.libraryPath->editingFinished();
    EXPECT_EQ(prober.probed.size(), 1u) << "an unchanged path is not probed again";
    EXPECT_EQ(c.libraryStatus->text(), "DLL not found.");
    EXPECT_EQ(page->OnWizardNext().kind, dialogs::PropertyPage::WizardMove::Kind::Stay);
    EXPECT_EQ(m_boxes.Titles().back(), "KLV DLL Not Valid");

    m_host.settings["KLVDLL Directory"] = "/opt/klv";
    // The path that the file chooser will return. The chooser is recorded among the boxes with its
    // starting folder as the text.
    m_boxes.QueueChoice("/opt/klv2/good.so");
    c.selectLibrary->click();
    EXPECT_EQ(m_boxes.Boxes().back().text, "/opt/klv") << "the chooser opens on the last folder";
    // The folder of the chosen file is remembered, "/opt/klv2" for "/opt/klv2/good.so", and
    // replaces the one set above.
    EXPECT_EQ(m_host.settings["KLVDLL Directory"], "/opt/klv2");
    EXPECT_EQ(Edit().GetPredictionDllName(), "/opt/klv2/good.so");
    EXPECT_EQ(c.libraryStatus->text(), "Required Inputs: 2");
    EXPECT_EQ(page->OnWizardNext().kind, dialogs::PropertyPage::WizardMove::Kind::Default);

    // Back to the built-in network, unless the prediction predates topology codes.
    const short code = Edit().m_topologyCode;
    // A code of 0 stands for a prediction from before topology codes. The switch is then refused
    // and the combo goes back to the library entry, index 1.
    Edit().m_topologyCode = 0;
    Choose(c.modelType, 0);
    EXPECT_EQ(m_boxes.Titles().back(), "Conversion Not Supported");
    EXPECT_EQ(c.modelType->currentIndex(), 1);
    // With its own code back in place the same choice is accepted.
    Edit().m_topologyCode = code;
    Choose(c.modelType, 0);
    EXPECT_EQ(Edit().GetPredictionDllName(), CFieldEdit::kNoDll);
    EXPECT_TRUE(c.libraryPath->isHidden());
    fieldmodel::InstallLibraryProber(previous);
}

TEST_F(PredictionSheetPages, InputsAreAddedWithTheirLeadAndADuplicateAsksForOtherPreprocessing)
{
    auto* page = Open<dialogs::CFieldPredictionInputsPage>(FieldPageId::PredictionInputs);
    const auto& c = page->GetControls();
    EXPECT_EQ(c.inputs->item(0)->text(), "No inputs specified.");
    EXPECT_FALSE(c.inputs->isEnabled());
    // Set before the first input is added, because the lead given to the predicted field depends
    // on it.
    Edit().SetSamplesInAdvance(0);
    // Adds one field by name through the tree. The selection is cleared first, or fields picked
    // earlier would be added again. A failing ASSERT here leaves only the lambda, and the test
    // goes on.
    auto add = [&](const char* name) {
        c.tree->clearSelection();
        QTreeWidgetItem* item = c.tree->FindItem(name);
        ASSERT_NE(item, nullptr) << name;
        item->setSelected(true);
        c.add->click();
    };
    add("Close");
    ASSERT_EQ(Edit().GetInputs().size(), 1u);
    EXPECT_EQ(Edit().GetInputs()[0]->m_lead, -1) << "the predicted field, 0 samples ahead, enters a bar late";
    EXPECT_EQ(c.inputs->item(0)->checkState(), Qt::Checked);

    int shown = 0;
    // Stands in for running a modal dialog: it gets the dialog the page opened, and its return
    // value is the result the page sees.
    m_runModal = [&](QDialog& dialog) {
        ++shown;
        // A cast to a reference throws if some other dialog was opened, so the wrong dialog can't
        // pass unnoticed.
        auto& again = dynamic_cast<dialogs::CAddPredictionInputDialog&>(dialog);
        again.show();
        return int(QDialog::Rejected);
    };
    add("Close");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Edit().GetInputs().size(), 1u) << "cancelled: nothing added";
    m_runModal = [&](QDialog& dialog) {
        auto& again = dynamic_cast<dialogs::CAddPredictionInputDialog&>(dialog);
        again.show();
        again.GetControls().preprocessing->setCurrentIndex(3);
        // accept() runs the dialog's own handling of the choice; the value returned below is what
        // tells the page that it was accepted.
        again.accept();
        return int(QDialog::Accepted);
    };
    add("Close");
    ASSERT_EQ(Edit().GetInputs().size(), 2u);
    // Index 3 of the dialog's preprocessing list is stored as 8 in the low byte, which sets this
    // input apart from the first one on the same field.
    EXPECT_EQ(Edit().GetInputs()[1]->m_processingFlags & 0xFF, 8u) << "added again, conditional";

    // Unchecking leaves the input out of training; removing only disabled inputs asks nothing.
    c.inputs->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_NE(Edit().GetInputs()[1]->m_processingFlags & kInputDisabled, 0u);
    c.inputs->clearSelection();
    c.inputs->item(1)->setSelected(true);
    // Taken just before the removal, so the comparison covers boxes raised by the removal alone.
    const std::size_t boxes = m_boxes.Boxes().size();
    c.remove->click();
    EXPECT_EQ(Edit().GetInputs().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
}

// Adding inputs counts them on the frame's progress bar. "Modify Input..." on the input of an
// optimizable function opens that function's own field sheet; OK there changes the input's field.
TEST_F(PredictionSheetPages, AddedInputsShowProgressAndAFunctionInputIsModifiedInItsOwnSheet)
{
    // Needed here because this test opens a real field sheet for the function, which takes its
    // pages from the registry.
    dialogs::RegisterCoreFieldPages(m_pages);
    const long function = AddDefinition("Twice", "TWICE", {{"Value", 0, 2.0, 0, 1.0, 5.0}});
    auto* page = Open<dialogs::CFieldPredictionInputsPage>(FieldPageId::PredictionInputs);
    const auto& c = page->GetControls();
    c.tree->clearSelection();
    for (const char* name : {"High", "Low"})
        c.tree->FindItem(name)->setSelected(true);
    c.add->click();
    ASSERT_EQ(Edit().GetInputs().size(), 2u);
    // One total for the whole selection, one step for each of the two fields, then the end.
    EXPECT_EQ(m_host.progress, (std::vector<std::string>{"Loading: 2", "step", "step", "end"}));

    ASSERT_NE(Edit().AddFieldInput(function, 0), nullptr);
    // The input was added to the edit directly, so the page has to be told to rebuild its list.
    page->RefreshIfVisited();
    ASSERT_EQ(c.inputs->count(), 3);
    EXPECT_FALSE(c.inputs->item(2)->flags() & Qt::ItemIsUserCheckable) << "a function input cannot be disabled";
    CFieldEdit* nested = Edit().GetInputs()[2]->GetNestedField();
    ASSERT_NE(nested, nullptr);
    ASSERT_FALSE(nested->GetInputs().empty());
    std::vector<std::string> opened;
    m_runModal = [&](QDialog& dialog) {
        auto* sheet = qobject_cast<dialogs::CEditFieldSheet*>(&dialog);
        opened.push_back(sheet ? "field sheet" : dialog.metaObject()->className());
        if (!sheet)
            return int(QDialog::Rejected);
        // Working on a copy means that the input's own field stays as it was if the sheet is
        // cancelled.
        EXPECT_NE(sheet->GetFieldEdit(), nested) << "the sheet works on a copy";
        sheet->GetFieldEdit()->GetInputs()[0]->SetConstantValue(4.0);
        // The handler sets the save request itself, as no OK button is pressed in the sheet.
        sheet->GetFieldEdit()->m_saveRequested = true;
        return int(QDialog::Accepted);
    };
    c.inputs->clearSelection();
    c.inputs->setCurrentRow(2);
    c.modify->click();
    EXPECT_EQ(opened, std::vector<std::string>{"field sheet"});
    // The nested field is fetched again through the input, since copying back may have replaced
    // the object that the earlier pointer named.
    EXPECT_EQ(Edit().GetInputs()[2]->GetNestedField()->GetInputs()[0]->m_value, 4.0)
        << "OK copied the sheet's field back into the input";

    // Several lines, or a plain field input: the prediction input dialog.
    c.inputs->setCurrentRow(0);
    c.modify->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1], "field sheet");
}

TEST_F(PredictionSheetPages, TheReoptimiseBoxReachesTheEditOnlyWhenThePageIsLeft)
{
    auto* page = Open<dialogs::CFieldPredictionTrainingPage>(FieldPageId::PredictionTraining);
    const auto& c = page->PageControls();
    Edit().LoadDefaultTrainingSettings(0, nullptr);
    // Loading the settings may raise the change level. It is cleared so that the retrain level at
    // the end comes from leaving the page.
    Edit().m_changeLevel = kChangeNone;
    // Entered again so that the controls show the settings just loaded.
    page->OnSetActive();
    ASSERT_FALSE(c.reoptimise->isChecked());
    EXPECT_FALSE(c.exportData->isHidden());

    m_boxes.QueueAnswer(Answer::Cancel);
    c.reoptimise->click();
    EXPECT_EQ(m_boxes.Titles().back(), "Keep Optimization Settings?");
    EXPECT_FALSE(c.reoptimise->isChecked()) << "Cancel unchecks";
    m_boxes.QueueAnswer(Answer::Yes);
    c.reoptimise->click();
    EXPECT_TRUE(c.reoptimise->isChecked());
    EXPECT_FALSE(Edit().m_geneticTrainingOn) << "nothing changes before the page is left";
    EXPECT_EQ(Edit().m_changeLevel, kChangeNone);
    // Leaving the page is the moment when the checked box is written to the edit and the
    // prediction is marked for retraining.
    page->OnKillActive();
    EXPECT_TRUE(Edit().m_geneticTrainingOn);
    EXPECT_EQ(Edit().m_changeLevel, kChangeRetrain);
}

// "View Postprocessing..." on the analysis overview of a signal prediction opens the postprocessing
// dialog of the sheet.
TEST_F(PredictionSheetPages, ViewPostprocessingOpensThePostprocessingDialog)
{
    // Only the sheet and its edit are wanted here, so the page is opened through the base class
    // and its pointer is dropped.
    Open<dialogs::CFieldPage>(FieldPageId::PredictionModel);
    CFieldOutputEdit* output = Edit().GetCurrentOutput();
    ASSERT_NE(output, nullptr);
    // The output is made a signal before the analysis page is attached and entered, since the
    // button is checked straight after that.
    output->m_type = CFieldOutputEdit::kTypeSignal;
    output->m_definitionProcessingFlags |= 0x100;
    dialogs::CFieldPredictionAnalysisPage page({nullptr, &m_db, &m_boxes, nullptr, nullptr, false});
    page.Attach(m_sheet.get(), &Edit(), false);
    page.OnSetActive();
    QPushButton* view = page.TabSheet().OverviewPage().PostprocessingButton();
    ASSERT_TRUE(view->isEnabled());

    int shown = 0;
    m_runModal = [&](QDialog& dialog) {
        // Adds 1 for the postprocessing dialog and 0 for another, so the count shows which dialog
        // came up.
        shown += dynamic_cast<dialogs::CPostprocessingDialog*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    view->click();
    EXPECT_EQ(shown, 1);
}

// The numbers of the model and outputs pages, walked as the user meets them in the sheet: what
// their 16-bit columns cannot hold keeps the sheet open at OK, names the field and writes nothing.
TEST_F(PredictionSheetPages, EveryNumberOfTheModelAndOutputsPagesRefusesWhatItsColumnCannotHold)
{
    std::vector<std::string> walked;
    for (FieldPageId id : {FieldPageId::PredictionModel, FieldPageId::EditPredictionOutputs}) {
        // Each page gets a sheet and an edit of its own, so numbers typed on the first page can't
        // affect the second.
        dialogs::PropertyPage* page = Open<dialogs::CFieldPage>(id);
        // The sheet has to be visible, because the check below takes an invisible sheet as one
        // that OK has closed.
        m_sheet->show();
        QApplication::setActiveWindow(m_sheet.get());
        ASSERT_TRUE(m_sheet->SetActivePage(page));
        // The walk gets two callbacks: one presses OK and tells whether the sheet closed, the
        // other takes a snapshot of the database to show that nothing was written.
        const std::vector<std::string> fields = entrywalk::ExpectRefusals(
            page, m_boxes,
            [this] {
                const bool closed = m_sheet->PressOk();
                return closed || !m_sheet->isVisible();
            },
            [this] { return entrywalk::Snapshot(m_db); });
        walked.insert(walked.end(), fields.begin(), fields.end());
        m_sheet->hide();
    }
    // The list is exact and in walking order, so another number entry found on these pages has to
    // be added here.
    EXPECT_EQ(walked, (std::vector<std::string>{"Memory Depth", "Samples in Advance"}));
}

} // namespace
} // namespace fieldstest
