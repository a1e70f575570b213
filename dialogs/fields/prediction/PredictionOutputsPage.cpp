/*
 * Builds the controls for choosing prediction outputs and holds the conversions between them and
 * the field edit, for use by derived pages. User actions arrive at On... handlers, which a derived
 * page turns into changes of the edit with the help of ChosenValue, ReadSamples, SteppedSamples
 * and ChosenProcessing. FillValues and FillOutputList go the other way, from database and edit to
 * the controls. Both raise m_filling while they work, so that handlers can tell a refill from a
 * user's choice.
 */
#include "dialogs/fields/prediction/PredictionOutputsPage.h"

#include "database/pool/PortfolioHold.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/optimisation/PostprocessingDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

// Gives texts such as "2. Trend" from the output's order number and name.
std::string NumberedOutputName(const CFieldOutputEdit& output)
{
    return std::to_string(output.m_outputOrder) + ". " + output.m_name;
}

CPredictionOutputsPage::CPredictionOutputsPage(FieldPageId id, const QString& caption, const FieldContext& context,
                                               bool wizardPage)
    : CFieldPage(id, caption, context)
{
    Controls& c = m_controls;
    auto* frame = new QGroupBox("Select the desired output for this prediction.", this);
    c.values = new QComboBox(frame);
    c.samples = new NumberEntry(NumberColumn::SmallInt, frame);
    c.preprocessing = new QComboBox(frame);
    // The order is fixed by PreprocessingItem and PreprocessingCode, which treat the items as 0, 1
    // and 2.
    c.preprocessing->addItems({"Percent Change", "Change", "None"});
    c.preDifferenced = new QCheckBox("Desired output is pre-differenced.", frame);
    c.postprocessing = new QPushButton("Signal Postprocessing Settings...", frame);
    c.multiple = new QCheckBox("Predict multiple values with this prediction.", frame);
    c.outputsBox = new QGroupBox("List of outputs for this prediction.", frame);
    c.outputs = new QListWidget(c.outputsBox);
    c.addNew = new QPushButton("Add New", c.outputsBox);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel("Value to Predict:", frame), 0, 0);
    grid->addWidget(c.values, 0, 1);
    // Only a wizard page has the Create Field and Remove buttons, so code shared with other pages
    // must not count on them.
    if (wizardPage) {
        c.createField = new QPushButton("Create Field...", frame);
        grid->addWidget(c.createField, 0, 2);
        connect(c.createField, &QPushButton::clicked, this, [this] { OnCreateField(); });
    }
    grid->addWidget(new QLabel("Samples in Advance:", frame), 1, 0);
    grid->addWidget(c.samples, 1, 1);
    grid->addWidget(new QLabel("Preprocessing:", frame), 2, 0);
    grid->addWidget(c.preprocessing, 2, 1);
    grid->addWidget(c.preDifferenced, 3, 0, 1, 2);
    // Shares its cell with the pre-differenced box above; a derived page must show only one of the
    // two, or they overlap.
    grid->addWidget(c.postprocessing, 3, 0, 1, 2);
    grid->addWidget(c.multiple, 4, 0, 1, 3);
    grid->addWidget(c.outputsBox, 5, 0, 1, 3);
    auto* listLayout = new QHBoxLayout(c.outputsBox);
    listLayout->addWidget(c.outputs);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(c.addNew);
    if (wizardPage) {
        c.remove = new QPushButton("Remove", c.outputsBox);
        listButtons->addWidget(c.remove);
        connect(c.remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    }
    listButtons->addStretch();
    listLayout->addLayout(listButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addStretch();
    ShowOutputList(false);

    connect(c.values, &QComboBox::activated, this, [this] { OnValueChosen(); });
    c.samples->onLeave = [this] { OnSamplesLeft(); };
    c.samples->onStep = [this](int delta) { OnSamplesStep(delta); };
    connect(c.preprocessing, &QComboBox::activated, this, [this] { OnPreprocessingChosen(); });
    connect(c.preDifferenced, &QCheckBox::clicked, this, [this] { OnPreDifferencedClicked(); });
    connect(c.postprocessing, &QPushButton::clicked, this, [this] { OpenPostprocessing(); });
    connect(c.multiple, &QCheckBox::clicked, this, [this] { OnMultipleClicked(); });
    // This signal also comes when code clears the list or sets its row, unlike activated and
    // clicked, which need a user action. Hence the check of m_filling here.
    connect(c.outputs, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            OnOutputChosen();
    });
    connect(c.addNew, &QPushButton::clicked, this, [this] { OnAddNew(); });
}

int CPredictionOutputsPage::PreprocessingItem(std::uint32_t processingFlags)
{
    // Bit 4 takes precedence over bit 2: flags 6 give item 0, flags 2 give item 1, and flags with
    // neither bit give item 2, "None".
    if (processingFlags & 4)
        return 0;
    if (processingFlags & 2)
        return 1;
    return 2;
}

std::uint32_t CPredictionOutputsPage::PreprocessingCode(int item)
{
    // Reverses PreprocessingItem. An index of -1, a combo without selection, gives 0 as "None"
    // does.
    return item == 0 ? 4 : item == 1 ? 2 : 0;
}

void CPredictionOutputsPage::FillValues(const std::string& tag, const std::vector<long>& excluded, bool creationEntries)
{
    m_filling = true;
    m_controls.values->clear();
    m_values.clear();
    database::PortfolioHold db(Context().pool, Context().given, tag);
    // Without a database or an edit, both m_values and the combo stay empty, and ChosenValue then
    // returns 0.
    if (db && Edit())
        m_values = ReadPredictionValues(*db.get(), Edit()->m_dataID, Edit()->m_groupID, excluded, creationEntries);
    // The database is needed only for the read, so it is given back before the combo is filled.
    db.Release();
    // Combo entries and m_values must keep the same order, because ChosenValue uses the combo
    // index to look up the id.
    for (const PredictionValueEntry& entry : m_values)
        m_controls.values->addItem(QString::fromStdString(entry.name), QVariant::fromValue<qlonglong>(entry.fieldId));
    m_filling = false;
}

long CPredictionOutputsPage::ChosenValue() const
{
    if (m_values.empty())
        return 0;
    const int index = m_controls.values->currentIndex();
    // With no selection the first value counts as chosen.
    return m_values[static_cast<std::size_t>(index < 0 ? 0 : index)].fieldId;
}

void CPredictionOutputsPage::FillOutputList()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    m_filling = true;
    m_controls.outputs->setUpdatesEnabled(false);
    m_controls.outputs->clear();
    for (const auto& output : edit->GetOutputs())
        m_controls.outputs->addItem(QString::fromStdString(NumberedOutputName(*output)));
    // Selects the row of the edit's current output. The flag is still raised, so this does not run
    // OnOutputChosen.
    m_controls.outputs->setCurrentRow(edit->GetCurrentOutputIndex());
    m_controls.outputs->setUpdatesEnabled(true);
    m_filling = false;
}

void CPredictionOutputsPage::ShowOutputList(bool shown)
{
    m_controls.outputsBox->setVisible(shown);
}

short CPredictionOutputsPage::ReadSamples()
{
    // A refused text (40000 is beyond the 16-bit column) keeps the samples shown before; the sheet
    // names the field when the page is left.
    const std::optional<double> typed = m_controls.samples->Value();
    if (!typed)
        return static_cast<short>(m_samplesText.toInt());
    // Negative entries become 0: -3 is written back to the box as 0 and returned as 0.
    const auto value = static_cast<short>(std::max(0.0, *typed));
    m_samplesText = QString::number(value);
    m_controls.samples->SetText(m_samplesText);
    return value;
}

short CPredictionOutputsPage::SteppedSamples(int delta)
{
    const short typed = ReadSamples();
    // Only the sign of delta counts, so from 5 a delta of -3 gives 4. At 0 a step down stays at 0.
    // The result is returned but not shown; the caller has to apply it.
    return static_cast<short>(std::max(0, typed + (delta > 0 ? 1 : delta < 0 ? -1 : 0)));
}

std::uint32_t CPredictionOutputsPage::ChosenProcessing() const
{
    constexpr std::uint32_t kPreprocessingBits = 0xFF;
    const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    const std::uint32_t flags = output ? output->m_definitionProcessingFlags : 0;
    // Replaces the low byte and keeps the higher bits, which hold settings other than
    // preprocessing: flags 0x0304 with "Change" chosen become 0x0302.
    return (flags & ~kPreprocessingBits) | PreprocessingCode(m_controls.preprocessing->currentIndex());
}

void CPredictionOutputsPage::OpenPostprocessing()
{
    // The dialog takes the edit by reference, so there must be one.
    if (!Edit())
        return;
    CPostprocessingDialog dialog(*Edit(), OptimisationOf(Context()), this);
    Context().RunModal(dialog);
}

void CPredictionOutputsPage::ShowFieldTitle(const std::string& name)
{
    // A page without a field sheet has no title to set, and the call then does nothing.
    if (CFieldSheet* sheet = FieldSheet())
        sheet->SetFieldTitle(name);
}

} // namespace dialogs
