/*
 * Lets the user choose the network behind a prediction: a built-in one, held in the edit as a
 * topology code made from a model, a hidden layer count and two characteristics digits, or an
 * external library held as a path. The edit is the source of truth. OnSetActive copies it into the
 * controls, and the handlers write back to it and then redraw what depends on the change. Topology
 * choices are compared with the edit, confirmed and passed through StoreTopology, which repairs
 * the code before saving it. While m_filling is set the page itself is changing its combo boxes,
 * and the combo handlers do nothing.
 */
#include "dialogs/fields/prediction/FieldPredictionModelPage.h"

#include "database/common/FieldTypes.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/prediction/PredictionTopology.h"
#include "dialogs/optimisation/genetic/SeedDialog.h"
#include "dialogs/optimisation/neural/NeuralBreadboard.h"
#include "dialogs/optimisation/neural/NeuralDialog.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace dialogs {

namespace {

// These are indexes into the model type combo, so they must match the order in which the
// constructor adds its two items.
constexpr int kBuiltInEntry = 0;
constexpr int kLibraryEntry = 1;
// Library kinds below this cannot train (not found, not a prediction library, recall only).
constexpr std::int32_t kFirstTrainableLibrary = 4;
// The folder of the last library picked is kept under this setting, so the next file dialog opens
// there.
const char* const kLibraryFolderKey = "KLVDLL Directory";
// This goes into the path field as ordinary text, so OnLibraryPathEdited has to turn it back into
// an empty path.
const char* const kNoLibraryChosen = "(select KLV DLL)";

// Two names stand for no file: the empty one and kNoDll, which marks the built-in network. Both
// fail here, so neither is shown as a path nor checked on Next.
bool IsRealLibrary(const std::string& path)
{
    return !path.empty() && path != CFieldEdit::kNoDll;
}

} // namespace

// Builds the widgets and connects them, but loads nothing from the edit; that waits for
// OnSetActive. Each widget gets a Qt parent, which owns and deletes it, so the pointers in
// Controls need no cleanup.
CFieldPredictionModelPage::CFieldPredictionModelPage(const FieldContext& context)
    : CFieldPage(FieldPageId::PredictionModel, "Model", context)
{
    Controls& c = m_controls;
    auto* frame = new QGroupBox("Select or modify the neural network to use for this prediction.", this);
    c.modelType = new QComboBox(frame);
    c.modelType->addItems({"Use built-in neural network.", "Use a Kelvatra generated DLL."});
    auto* topology = new QGroupBox("Neural Network Topology", frame);
    c.neuralModel = new QComboBox(topology);
    // Items go in by model number, so the combo index is the model digit itself. OnSetActive and
    // OnNeuralModelChosen rely on this and do no lookup.
    for (int model = 0; model < kNeuralModelCount; ++model)
        c.neuralModel->addItem(NeuralModelText(model));
    c.oneLayer = new QRadioButton("One", topology);
    c.twoLayers = new QRadioButton("Two", topology);
    c.characteristics = new QComboBox(topology);
    c.memoryLabel = new QLabel("Memory Depth:", topology);
    c.memory = new NumberEntry(NumberColumn::SmallInt, topology);
    c.advanced = new QPushButton("Advanced Topology Settings...", topology);
    auto* topologyLayout = new QGridLayout(topology);
    topologyLayout->addWidget(new QLabel("Neural Model:", topology), 0, 0);
    topologyLayout->addWidget(c.neuralModel, 0, 1, 1, 2);
    topologyLayout->addWidget(new QLabel("Hidden Layers:", topology), 1, 0);
    topologyLayout->addWidget(c.oneLayer, 1, 1);
    topologyLayout->addWidget(c.twoLayers, 1, 2);
    topologyLayout->addWidget(new QLabel("Characteristics:", topology), 2, 0);
    topologyLayout->addWidget(c.characteristics, 2, 1, 1, 2);
    topologyLayout->addWidget(c.memoryLabel, 3, 0);
    topologyLayout->addWidget(c.memory, 3, 1);
    topologyLayout->addWidget(c.advanced, 4, 0, 1, 3);
    c.ratioBox = new QGroupBox("Data Ratio", frame);
    c.samples = new QLabel(c.ratioBox);
    c.weights = new QLabel(c.ratioBox);
    c.ratio = new QLabel(c.ratioBox);
    auto* ratioLayout = new QGridLayout(c.ratioBox);
    ratioLayout->addWidget(new QLabel("Samples:", c.ratioBox), 0, 0);
    ratioLayout->addWidget(c.samples, 0, 1);
    ratioLayout->addWidget(new QLabel("Weights:", c.ratioBox), 1, 0);
    ratioLayout->addWidget(c.weights, 1, 1);
    ratioLayout->addWidget(new QLabel("Samples to Weights:", c.ratioBox), 2, 0);
    ratioLayout->addWidget(c.ratio, 2, 1);
    c.picture = new CNeuralBreadboard(frame);
    c.libraryLabel = new QLabel("Kelvatra Generated DLL:", frame);
    c.libraryPath = new QLineEdit(frame);
    c.selectLibrary = new QPushButton("Select DLL...", frame);
    c.libraryStatus = new QLabel(frame);
    // A QLabel guesses by default whether its text is rich text. Plain text makes the status
    // appear exactly as the edit gives it, even if it contains angle brackets.
    c.libraryStatus->setTextFormat(Qt::PlainText);
    c.adjustSeed = new QPushButton("Adjust Seed...", frame);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel("Model Type:", frame), 0, 0);
    grid->addWidget(c.modelType, 0, 1, 1, 2);
    grid->addWidget(topology, 1, 0, 1, 2);
    grid->addWidget(c.ratioBox, 1, 2);
    grid->addWidget(c.picture, 2, 0, 1, 3);
    grid->addWidget(c.libraryLabel, 3, 0);
    grid->addWidget(c.libraryPath, 3, 1);
    grid->addWidget(c.selectLibrary, 3, 2);
    grid->addWidget(c.libraryStatus, 4, 1);
    grid->addWidget(c.adjustSeed, 4, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    // The library controls start hidden, and UpdateModelTypeControls shows them when the library
    // entry is selected.
    for (QWidget* control :
         std::initializer_list<QWidget*>{c.libraryLabel, c.libraryPath, c.selectLibrary, c.libraryStatus, c.adjustSeed})
        control->setVisible(false);

    // Qt sends activated and clicked for user actions, not for setCurrentIndex or setChecked.
    // Handlers can therefore put a refused control back without starting a second confirmation.
    connect(c.modelType, &QComboBox::activated, this, [this] { OnModelTypeChosen(); });
    connect(c.neuralModel, &QComboBox::activated, this, [this] { OnNeuralModelChosen(); });
    connect(c.oneLayer, &QRadioButton::clicked, this, [this] { OnHiddenLayers(1); });
    connect(c.twoLayers, &QRadioButton::clicked, this, [this] { OnHiddenLayers(2); });
    connect(c.characteristics, &QComboBox::activated, this, [this] { OnCharacteristicsChosen(); });
    c.memory->onLeave = [this] { OnMemoryLeft(); };
    c.memory->onStep = [this](int delta) { OnMemoryStep(delta); };
    connect(c.advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    connect(c.selectLibrary, &QPushButton::clicked, this, [this] { OnSelectLibrary(); });
    // A typed path is applied once the user has finished with it: each apply loads the library to
    // learn what it offers, which first asks the user's consent.
    connect(c.libraryPath, &QLineEdit::editingFinished, this, [this] { OnLibraryPathEdited(); });
    connect(c.adjustSeed, &QPushButton::clicked, this, [this] { OnAdjustSeed(); });
}

void CFieldPredictionModelPage::SetWizardTitle()
{
    if (Edit())
        SetTitleText(
            QString::fromStdString("Predict a Value for " + Edit()->GetParentName(true) + ": Configure Model"));
}

// Gives false when there is no edit, so a false result does not prove that there is a field to
// change.
bool CFieldPredictionModelPage::IsLocked() const
{
    return Edit() && Edit()->m_inUseBySolutionService;
}

// Stricter than IsLocked: a field whose current output carries kOriginOwnInputs is also refused
// once m_dataID is nonzero. With that flag, m_dataID 0 is editable and 12 is not; without the
// flag, or without a current output, 12 is editable too. It governs the model type and the library
// controls, while the topology controls follow the lock alone.
bool CFieldPredictionModelPage::IsEditable() const
{
    const CFieldEdit* edit = Edit();
    if (!edit || IsLocked())
        return false;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    return !(output && (output->m_originFlags & kOriginOwnInputs) && edit->m_dataID != 0);
}

// Reads the combo and not the edit, so in OnModelTypeChosen it already gives the new choice while
// the edit still has the old name. The combo must be set before the Update methods that call this.
bool CFieldPredictionModelPage::IsLibrarySelected() const
{
    return m_controls.modelType->currentIndex() == kLibraryEntry;
}

// A missing edit counts as a refusal, so callers change nothing in that case.
bool CFieldPredictionModelPage::ConfirmRetraining()
{
    return Edit() && Edit()->ConfirmRetraining(true);
}

// Loads the page from the edit on each activation. The combos are filled first, since the Update
// calls further down read the model type from its combo.
bool CFieldPredictionModelPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    Controls& c = m_controls;
    m_filling = true;
    // The picture is tied to the edit only while the page does not yet count as visited. Later
    // activations just repaint it through UpdateModelTypeControls.
    if (!IsVisited())
        c.picture->Initialize(edit, true);
    // Runs before the model and hidden layers are shown because it may repair the topology code
    // that they are read from.
    FillCharacteristics();
    // An empty name is the external library chosen without a file yet.
    c.modelType->setCurrentIndex(edit->GetPredictionDllName() != CFieldEdit::kNoDll ? kLibraryEntry : kBuiltInEntry);
    c.neuralModel->setCurrentIndex(TopologyDigits::FromCode(edit->m_topologyCode).model);
    ShowHiddenLayers();
    c.libraryPath->setText(QString::fromStdString(
        IsRealLibrary(edit->GetPredictionDllName()) ? edit->GetPredictionDllName() : std::string()));
    ShowLibraryStatus();
    m_filling = false;
    UpdateModelTypeControls();
    UpdateStatistics();
    UpdateMemoryDepthControls();
    const bool result = CFieldPage::OnSetActive();
    SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    return result;
}

// Before the first visit there is nothing to refresh, since OnSetActive will load everything.
// Afterwards only the memory depth and the statistics are read again; the combos and the library
// path stay as they are.
void CFieldPredictionModelPage::RefreshIfVisited()
{
    if (!IsVisited())
        return;
    UpdateMemoryDepthControls();
    UpdateStatistics();
}

// Decodes the topology code, lets RepairCharacteristics correct the digits and find their entry,
// then rebuilds the list for that model and layer count. The repair is saved without a retraining
// question, so merely showing the page can change the code.
void CFieldPredictionModelPage::FillCharacteristics()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    TopologyDigits digits = TopologyDigits::FromCode(edit->m_topologyCode);
    const int entry = RepairCharacteristics(digits);
    // Saved only if an entry was found and the code really changed. With a negative entry the code
    // stays as it was, and the combo ends up with no selection.
    if (entry >= 0 && digits.Code() != edit->m_topologyCode)
        edit->SetTopology(digits.Code());
    // OnSetActive calls this with m_filling already set. Restoring the earlier value, instead of
    // clearing it, keeps the flag on until that method has finished.
    const bool filling = m_filling;
    m_filling = true;
    m_controls.characteristics->clear();
    // The list order matters: OnCharacteristicsChosen asks for the same entries again and uses the
    // combo index to find the chosen one.
    for (const CharacteristicsEntry& item : CharacteristicsEntries(digits.model, digits.hidden))
        m_controls.characteristics->addItem(item.text);
    m_controls.characteristics->setCurrentIndex(entry);
    m_filling = filling;
    UpdateMemoryDepthControls();
}

// A layer count other than 2, or no edit at all, is shown as One.
void CFieldPredictionModelPage::ShowHiddenLayers()
{
    const bool two = Edit() && TopologyDigits::FromCode(Edit()->m_topologyCode).hidden == 2;
    // The buttons share a parent and so exclude each other, and Qt ignores a request to uncheck
    // the checked one. Going from Two to One, this call does nothing and the next does the work;
    // going from One to Two, it is the other way round. Both calls are needed.
    m_controls.twoLayers->setChecked(two);
    m_controls.oneLayer->setChecked(!two);
}

// Shows the effective depth, which can differ from the number last given to SetMemoryDepth, so the
// box may change after an entry is accepted.
void CFieldPredictionModelPage::ShowMemoryDepth()
{
    if (Edit())
        m_controls.memory->SetText(QString::number(Edit()->GetEffectiveMemoryDepth()));
}

void CFieldPredictionModelPage::ShowLibraryStatus()
{
    if (Edit())
        m_controls.libraryStatus->setText(QString::fromStdString(Edit()->GetPredictionDllStatusText()));
}

// Decides only whether the depth controls are visible, from the topology code. Whether the entry
// is enabled is up to UpdateModelTypeControls.
void CFieldPredictionModelPage::UpdateMemoryDepthControls()
{
    const bool memory = Edit() && HasInputMemory(TopologyDigits::FromCode(Edit()->m_topologyCode));
    m_controls.memoryLabel->setVisible(memory);
    m_controls.memory->setVisible(memory);
    ShowMemoryDepth();
}

void CFieldPredictionModelPage::UpdateStatistics()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const bool library = IsLibrarySelected();
    // A negative sample count is treated as zero, so -1 is shown and used in the ratio as 0.
    const long samples = std::max(0L, edit->CountOptimizationRangeSamples(0));
    const long weights = edit->CountNetworkWeights();
    m_controls.samples->setText(QString::fromStdString(SamplesText(samples)));
    m_controls.weights->setText(QString::fromStdString(WeightsText(weights, library, edit->AreModularLayersValid())));
    m_controls.ratio->setText(QString::fromStdString(RatioText(samples, weights, library)));
    // Automatic sizing concerns the built-in network, so the "Auto" title is not used for a
    // library even when m_autosetComponents is set.
    m_controls.ratioBox->setTitle(edit->m_autosetComponents && !library ? "Auto Data Ratio" : "Data Ratio");
}

// Applies the model type and the edit's state to the controls. Built-in controls stay visible but
// are disabled for a library, whereas the library controls are hidden for the built-in network.
void CFieldPredictionModelPage::UpdateModelTypeControls()
{
    Controls& c = m_controls;
    const bool editable = IsEditable();
    const bool locked = IsLocked();
    const bool library = IsLibrarySelected();
    c.modelType->setEnabled(editable);
    for (QWidget* control :
         std::initializer_list<QWidget*>{c.neuralModel, c.oneLayer, c.twoLayers, c.characteristics, c.memory})
        control->setEnabled(!library && !locked);
    // These ignore the lock: with a built-in network in use by the solution service, the topology
    // combos are disabled but the advanced dialog can still be opened.
    for (QWidget* control : std::initializer_list<QWidget*>{c.advanced, c.picture, c.weights, c.ratio})
        control->setEnabled(!library);
    for (QWidget* control :
         std::initializer_list<QWidget*>{c.libraryLabel, c.libraryPath, c.selectLibrary, c.libraryStatus, c.adjustSeed})
        control->setVisible(library);
    for (QWidget* control : std::initializer_list<QWidget*>{c.libraryPath, c.selectLibrary, c.adjustSeed})
        control->setEnabled(library && editable);
    if (!library)
        c.picture->update();
}

// The common end of the model, layer and characteristics handlers. They must already have checked
// that there is an edit and had the retraining confirmed, because this uses Edit() without a test
// and asks nothing.
void CFieldPredictionModelPage::StoreTopology(int model, int hidden, int c1, int c0)
{
    TopologyDigits digits{model, hidden, c1, c0};
    RepairCharacteristics(digits);
    // Must come before FillCharacteristics, which reads the code back from the edit and would
    // otherwise list the entries of the old topology.
    Edit()->SetTopology(digits.Code());
    FillCharacteristics();
    m_controls.picture->update();
    UpdateStatistics();
}

void CFieldPredictionModelPage::OnNeuralModelChosen()
{
    CFieldEdit* edit = Edit();
    if (!edit || m_filling)
        return;
    const TopologyDigits digits = TopologyDigits::FromCode(edit->m_topologyCode);
    const int model = m_controls.neuralModel->currentIndex();
    // Choosing the current model again ends here, so it brings up no retraining question.
    if (model == digits.model)
        return;
    if (!ConfirmRetraining()) {
        m_controls.neuralModel->setCurrentIndex(digits.model);
        return;
    }
    // The characteristics on offer depend on the model, so the old digits are not carried over.
    // The new model starts from 0 and 0, which StoreTopology repairs if they name no entry, and
    // the layer count is kept.
    StoreTopology(model, digits.hidden, 0, 0);
}

void CFieldPredictionModelPage::OnHiddenLayers(int hidden)
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const TopologyDigits digits = TopologyDigits::FromCode(edit->m_topologyCode);
    if (hidden == digits.hidden)
        return;
    if (!ConfirmRetraining()) {
        ShowHiddenLayers();
        return;
    }
    // Unlike a change of model, this keeps the current characteristics, and StoreTopology repairs
    // them if the new layer count does not offer them.
    StoreTopology(digits.model, hidden, digits.c1, digits.c0);
}

void CFieldPredictionModelPage::OnCharacteristicsChosen()
{
    CFieldEdit* edit = Edit();
    if (!edit || m_filling)
        return;
    const TopologyDigits digits = TopologyDigits::FromCode(edit->m_topologyCode);
    const auto entries = CharacteristicsEntries(digits.model, digits.hidden);
    const int index = m_controls.characteristics->currentIndex();
    // An empty combo or one with no selection gives index -1, which must not reach the array
    // access below.
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    const CharacteristicsEntry& chosen = entries[static_cast<std::size_t>(index)];
    if (chosen.c1 == digits.c1 && chosen.c0 == digits.c0)
        return;
    if (!ConfirmRetraining()) {
        // The edit has not changed, so refilling from it brings back the earlier selection.
        FillCharacteristics();
        return;
    }
    StoreTopology(digits.model, digits.hidden, chosen.c1, chosen.c0);
}

// Applies a typed depth when the entry is left. An entry without a value leaves the edit alone.
void CFieldPredictionModelPage::OnMemoryLeft()
{
    CFieldEdit* edit = Edit();
    if (!edit || !m_controls.memory->Value())
        return;
    auto depth = static_cast<short>(m_controls.memory->ValueOr(0));
    // The minimum is applied before the comparison below. With a minimum and an effective depth of
    // 2, a typed 1 becomes 2, matches the current depth and raises no question.
    if (depth < edit->GetMinimumMemoryDepth()) {
        depth = edit->GetMinimumMemoryDepth();
        m_controls.memory->SetText(QString::number(depth));
    }
    if (depth == edit->GetEffectiveMemoryDepth())
        return;
    if (ConfirmRetraining())
        edit->SetMemoryDepth(depth);
    // Needed for both answers: after a refusal it restores the old depth, and after acceptance it
    // shows the depth the edit really uses.
    ShowMemoryDepth();
    UpdateStatistics();
}

void CFieldPredictionModelPage::OnMemoryStep(int delta)
{
    CFieldEdit* edit = Edit();
    if (!edit || delta == 0)
        return;
    // Only the direction counts: a delta of 3 moves one up and -3 one down.
    const int step = delta > 0 ? 1 : -1;
    const short minimum = edit->GetMinimumMemoryDepth();
    const long typed = static_cast<long>(m_controls.memory->ValueOr(0));
    // The step starts from the text in the entry, not from the stored depth. An entry without a
    // number counts as 0, so with a minimum of 1 a step up gives 1.
    auto depth = static_cast<short>(std::max<long>(minimum, typed + step));
    if (ConfirmRetraining()) {
        // Read before the depth is set, so the test below can tell whether the step had a visible
        // effect.
        const short effective = edit->GetEffectiveMemoryDepth();
        edit->SetMemoryDepth(depth);
        // Gamma and Laguerre memories count one and a half taps a step: a step that leaves the
        // shown depth where it was goes one further.
        if (edit->GetEffectiveMemoryDepth() == effective && depth != effective) {
            // Say the effective depth is 6 and a step up sets 7, but 6 is still reported: 8 is
            // then set. At the lower limit, a minimum and effective depth of 2 give 2 again for a
            // step down, which equals the effective depth, so no second step is taken.
            depth = static_cast<short>(std::max<int>(minimum, depth + step));
            edit->SetMemoryDepth(depth);
        }
    }
    ShowMemoryDepth();
    UpdateStatistics();
}

void CFieldPredictionModelPage::OnAdvanced()
{
    if (!Edit())
        return;
    CNeuralDialog dialog(*Edit(), OptimisationOf(Context()), this);
    Context().RunModal(dialog);
    // The dialog was given the edit itself and its result is not looked at, so the depth and
    // statistics are read again however it was closed.
    ShowMemoryDepth();
    UpdateStatistics();
}

// On entry the combo holds the new choice and the edit the old name; the two are compared to see
// whether anything changes. Each refused switch sets the combo back and leaves the edit alone.
void CFieldPredictionModelPage::OnModelTypeChosen()
{
    CFieldEdit* edit = Edit();
    if (!edit || m_filling)
        return;
    Controls& c = m_controls;
    const std::string name = edit->GetPredictionDllName();
    if (IsLibrarySelected()) {
        if (name == CFieldEdit::kNoDll || name.empty()) {
            if (!ConfirmRetraining()) {
                c.modelType->setCurrentIndex(kBuiltInEntry);
            } else {
                // The empty name records that a library is wanted but no file is chosen yet.
                // Leaving kNoDll here would bring the built-in network back at the next
                // activation.
                edit->SetPredictionDllName("");
                edit->SetChangeLevel(kChangeRetrain);
                ShowLibraryStatus();
                // Shows and enables the path field first, since a disabled widget cannot take the
                // focus it is given below. Selecting all the text lets the user type straight over
                // the placeholder.
                UpdateModelTypeControls();
                c.libraryPath->setText(kNoLibraryChosen);
                c.libraryPath->selectAll();
                c.libraryPath->setFocus();
            }
        }
    } else if (name != CFieldEdit::kNoDll) {
        // A topology code of 0 bars the way back to the built-in network, so this is tested before
        // the user is asked about retraining.
        if (edit->m_topologyCode == 0) {
            Dialogs().Warn(this, "Conversion Not Supported",
                           "This prediction was created prior to Orvanta version 1.1.\n\n"
                           "It cannot be changed directly to a model type.");
            c.modelType->setCurrentIndex(kLibraryEntry);
        } else if (!ConfirmRetraining()) {
            c.modelType->setCurrentIndex(kLibraryEntry);
        } else {
            edit->SetPredictionDllName(CFieldEdit::kNoDll);
            edit->SetChangeLevel(kChangeRetrain);
            // Returning to the built-in network turns automatic sizing on if it was off and then
            // resizes the hidden layers with the flag already set. If it was on, the sizes are
            // left alone here.
            if (!edit->m_autosetComponents) {
                edit->m_autosetComponents = 1;
                edit->SetChangeLevel(kChangeDisplay);
                edit->m_settingsChanged = true;
                edit->AdjustHiddenLayerSizes(false);
            }
            c.libraryPath->clear();
            UpdateModelTypeControls();
        }
    }
    // Also needed after a refusal: putting the combo back sends no activated signal, so nothing
    // else would bring the controls into line with it.
    UpdateModelTypeControls();
    UpdateStatistics();
}

void CFieldPredictionModelPage::OnSelectLibrary()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const std::string folder = Context().GetSetting(kLibraryFolderKey, "");
    // Prediction libraries are shared objects here.
    const std::string path =
        Dialogs().ChooseOpenFile(this, "Select Kelvatra DLL To Use", folder, "Kelvatra DLLs (*.so)");
    // An empty path means that no file was chosen, and the current library stays.
    if (path.empty())
        return;
    Context().Host().SetSetting(kLibraryFolderKey, std::filesystem::path(path).parent_path().string());
    // Setting the text from code does not send editingFinished, so the name has to be passed to
    // the edit here as well.
    m_controls.libraryPath->setText(QString::fromStdString(path));
    edit->SetPredictionDllName(path);
    ShowLibraryStatus();
    UpdateStatistics();
}

void CFieldPredictionModelPage::OnLibraryPathEdited()
{
    CFieldEdit* edit = Edit();
    // The field can still report an edit after the built-in network has been chosen. Without this
    // test its text would replace kNoDll and bring the library back.
    if (!edit || !IsLibrarySelected())
        return;
    std::string path = m_controls.libraryPath->text().trimmed().toStdString();
    if (path == kNoLibraryChosen)
        path.clear();
    // Finishing with the same path stops here, so the library is not loaded and the user not asked
    // again.
    if (path == edit->GetPredictionDllName())
        return;
    edit->SetPredictionDllName(path);
    ShowLibraryStatus();
    UpdateStatistics();
}

void CFieldPredictionModelPage::OnAdjustSeed()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    CSeedDialog dialog(&Dialogs(), this, &Context().Host());
    dialog.m_seed = edit->m_seedTraining;
    dialog.m_readOnly = IsLocked();
    // Cancelling or keeping the same seed, say 7 for 7, ends here without a retraining question.
    // The edit gets the new seed only after that question has been accepted.
    if (Context().RunModal(dialog) != QDialog::Accepted || dialog.m_seed == edit->m_seedTraining)
        return;
    if (!ConfirmRetraining())
        return;
    edit->m_seedTraining = dialog.m_seed;
    edit->SetChangeLevel(kChangeRetrain);
}

CFieldPage::WizardMove CFieldPredictionModelPage::OnWizardNext()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return WizardMove::Default();
    // The samples are checked first; the library is looked at only once they have been accepted.
    if (!ConfirmTrainingSamples())
        return WizardMove::Stay();
    // The status matters only when there is a real path. A status of 3 keeps the user on this page
    // and 4 lets the wizard go on.
    if (IsRealLibrary(edit->GetPredictionDllName()) && edit->m_dllStatus < kFirstTrainableLibrary) {
        Dialogs().Ask(this, "KLV DLL Not Valid",
                      "The selected KLV DLL file name does not point to a valid KLV DLL for Orvanta.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return WizardMove::Stay();
    }
    return WizardMove::Default();
}

} // namespace dialogs
