#include "dialogs/optimisation/prediction/PostprocessingDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/genetic/OptimizationPostprocDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace dialogs {

namespace {

constexpr std::uint32_t kAdjustBit = 0x100;
constexpr std::uint32_t kOffsetBit = 0x200;
constexpr std::uint32_t kOptimiseBit = 0x1000;
constexpr std::uint32_t kRestrictBit = 0x2000;
constexpr std::uint32_t kKeptBit = 0x4000;
constexpr std::uint32_t kLowByte = 0xFF;
constexpr std::uint32_t kOriginHasInputs = 0x10;
constexpr std::uint32_t kGeneticPostprocessing = 0x800;
constexpr std::uint32_t kGeneticStyle = 0x100;
constexpr int kValueCount = 4;
const char* const kUnset = "unset";
const char* const kGroupText = "n/a";

} // namespace

CPostprocessingDialog::CPostprocessingDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent)
    : QDialog(parent), m_runDialog([](QDialog& dialog) { return dialog.exec(); }), m_edit(edit), m_context(context)
{
    setWindowTitle("Signal Postprocessing Settings");
    Controls& c = m_controls;
    auto* outer = new QGroupBox("Modify the settings for postprocessing the predicted signal.", this);
    c.type = new QComboBox(outer);
    c.values = new QGroupBox("Current Postprocessing Settings", outer);
    auto* valuesGrid = new QGridLayout(c.values);
    for (int i = 0; i < kValueCount; ++i) {
        c.labels[static_cast<std::size_t>(i)] = new QLabel(c.values);
        c.edits[static_cast<std::size_t>(i)] = new QLineEdit(c.values);
        valuesGrid->addWidget(c.labels[static_cast<std::size_t>(i)], i / 2, (i % 2) * 2);
        valuesGrid->addWidget(c.edits[static_cast<std::size_t>(i)], i / 2, (i % 2) * 2 + 1);
    }
    c.optimisation = new QGroupBox("Predicted Signal Optimization", outer);
    c.optimisePostprocessing = new QCheckBox("Optimize postprocessing settings.", c.optimisation);
    c.optimiseStyle = new QCheckBox("Optimize trading style settings.", c.optimisation);
    c.reoptimise = new QCheckBox("Re-optimize selected settings on save.", c.optimisation);
    c.restrict = new QCheckBox("Restrict optimization of signal based on conditional inputs.", c.optimisation);
    c.settings = new QPushButton("Optimization Settings...", c.optimisation);
    auto* optimisationLayout = new QVBoxLayout(c.optimisation);
    for (QWidget* w : std::initializer_list<QWidget*>{c.optimisePostprocessing, c.optimiseStyle, c.reoptimise,
                                                      c.restrict, c.settings})
        optimisationLayout->addWidget(w);
    auto* outerGrid = new QGridLayout(outer);
    outerGrid->addWidget(new QLabel("Type of Postprocessing:", outer), 0, 0);
    outerGrid->addWidget(c.type, 0, 1);
    outerGrid->addWidget(c.values, 1, 0, 1, 2);
    outerGrid->addWidget(c.optimisation, 2, 0, 1, 2);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), m_context.help, DialogHelpTopic(464));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPostprocessingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPostprocessingDialog::reject);
    connect(c.type, &QComboBox::activated, this, [this] { UpdateControls(); });
    connect(c.settings, &QPushButton::clicked, this, [this] { OnOptimizationSettings(); });
    connect(c.optimiseStyle, &QCheckBox::clicked, this, [this] { OnTradingStyleCheck(); });
}

bool CPostprocessingDialog::IsLocked() const
{
    return m_edit.m_inUseBySolutionService;
}

void CPostprocessingDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void CPostprocessingDialog::Initialize()
{
    m_initialized = true;
    Controls& c = m_controls;
    const CFieldOutputEdit* output = m_edit.GetCurrentOutput();
    const std::uint32_t processing = output ? output->m_definitionProcessingFlags : 0;
    c.type->addItems({"Adjust Thresholds (default)", "Offset and Multiply", "None"});
    c.type->setEnabled(output && (output->m_originFlags & kOriginHasInputs) && !IsLocked());
    c.type->setCurrentIndex((processing & kAdjustBit)   ? kAdjustThresholds
                            : (processing & kOffsetBit) ? kOffsetMultiply
                                                        : kNoPostprocessing);
    UpdateControls();
    const std::uint32_t genetic = m_edit.GetOutputGeneticFlags(false);
    c.optimisePostprocessing->setChecked((genetic & kGeneticPostprocessing) != 0);
    c.optimiseStyle->setChecked((genetic & kGeneticStyle) != 0);
    c.reoptimise->setChecked(m_edit.m_geneticTrainingOn);
    c.restrict->setChecked((processing & kRestrictBit) != 0);
    for (int i = 0; i < kValueCount; ++i)
        c.edits[static_cast<std::size_t>(i)]->setText(
            ShownNumberText(QString::fromStdString(m_edit.m_dataID != 0 ? GetValueText(i) : kGroupText)));
}

std::string CPostprocessingDialog::GetValueText(int index) const
{
    const CFieldOutputEdit* output = m_edit.GetCurrentOutput();
    if (!output)
        return "0";
    const double value = output->m_postprocessing[static_cast<std::size_t>(index)];
    return foundation::IsMissing(value) ? kUnset : foundation::FormatDouble(value, 6, true);
}

void CPostprocessingDialog::UpdateControls()
{
    Controls& c = m_controls;
    const CFieldOutputEdit* output = m_edit.GetCurrentOutput();
    const bool signal = output && output->IsSignal() && (output->m_definitionProcessingFlags & kLowByte) == 0;
    const bool locked = IsLocked();
    const int type = c.type->currentIndex();
    const bool offset = type == kOffsetMultiply;
    c.labels[0]->setText(offset ? "Offset:" : "Enter Long:");
    c.labels[1]->setText(offset ? "Multiplier:" : "Exit Short:");
    c.labels[2]->setText("Exit Long:");
    c.labels[3]->setText("Enter Short:");
    for (std::size_t i = 2; i < 4; ++i) {
        c.labels[i]->setVisible(!offset);
        c.edits[i]->setVisible(!offset);
    }
    const bool editable = m_edit.m_dataID != 0 && signal && !locked && type != kNoPostprocessing;
    c.values->setEnabled(editable);
    const bool optimisable =
        output && (output->m_originFlags & kOriginHasInputs) && signal && type != kNoPostprocessing;
    // The settings button stays usable on a locked field, so the box itself follows only this.
    c.optimisation->setEnabled(optimisable);
    c.optimisePostprocessing->setEnabled(optimisable && !locked);
    c.optimiseStyle->setEnabled(optimisable && !locked && m_edit.HasCustomTradingStyle());
    c.settings->setEnabled(optimisable);
    c.reoptimise->setVisible(m_edit.GetPrimaryOutputFieldID(false) != 0);
    c.reoptimise->setEnabled(!m_edit.m_geneticTrainingOn && !locked);
    c.restrict->setVisible(m_edit.HasConditionalInput());
    c.restrict->setEnabled(optimisable && !locked);
}

bool CPostprocessingDialog::Fail(const std::string& caption, const std::string& text, int focus)
{
    m_context.dialogs->Warn(this, caption, text);
    if (focus >= 0)
        m_controls.edits[static_cast<std::size_t>(focus)]->setFocus();
    return false;
}

bool CPostprocessingDialog::SaveSettings()
{
    Controls& c = m_controls;
    const int item = c.type->currentIndex();
    std::uint32_t processing = item == kAdjustThresholds ? kAdjustBit : item == kOffsetMultiply ? kOffsetBit : 0;
    CFieldOutputEdit* output = m_edit.GetCurrentOutput();
    const std::uint32_t current = output ? output->m_definitionProcessingFlags : 0;
    if (c.optimisePostprocessing->isChecked() || c.optimiseStyle->isChecked())
        processing |= kOptimiseBit;
    if (c.restrict->isChecked())
        processing |= kRestrictBit;
    processing |= current & (kKeptBit | kLowByte);

    // Every value is checked before anything is written, so a refused OK leaves the field as it was.
    const bool series = m_edit.m_dataID != 0 && output;
    const int count = (processing & kOffsetBit) ? 2 : kValueCount;
    std::array<std::optional<double>, kValueCount> values{}; // nothing: "unset"
    if (series) {
        bool anyUnset = false;
        for (int i = 0; i < count; ++i) {
            const std::string text = c.edits[static_cast<std::size_t>(i)]->text().toStdString();
            if (text == kUnset) {
                anyUnset = true;
                continue;
            }
            const std::optional<double> typed = ReadTypedNumber(QString::fromStdString(text));
            if (!typed)
                return Fail("Invalid Value", "Postprocessing values must be numbers.", i);
            values[static_cast<std::size_t>(i)] = *typed;
        }
        if (!anyUnset) {
            if (processing & kOffsetBit) {
                if (!(*values[1] > 0.0))
                    return Fail("Invalid Multiplier", "The multiplier must be greater than zero.", 1);
            } else if (*values[0] < *values[1]) {
                return Fail("Invalid Thresholds",
                            "The threshold for enter long must be greater than\nor equal to the threshold for exit "
                            "short.",
                            0);
            } else if (*values[1] < *values[2]) {
                return Fail("Invalid Thresholds",
                            "The threshold for exit short must be greater than\nor equal to the threshold for exit "
                            "long.",
                            1);
            } else if (*values[2] < *values[3]) {
                return Fail("Invalid Thresholds",
                            "The threshold for enter short must be less than\nor equal to the threshold for exit long.",
                            2);
            }
        }
        for (int i = 0; i < count; ++i)
            if (!values[static_cast<std::size_t>(i)] &&
                c.edits[static_cast<std::size_t>(i)]->text().toStdString() != GetValueText(i))
                return Fail("Invalid Value", "Values cannot be set to 'unset' manually.", i);
    }

    m_edit.SetOutputProcessingType(processing, false);
    if (output) {
        const std::uint32_t flags = m_edit.GetOutputGeneticFlags(false);
        std::uint32_t wanted = c.optimisePostprocessing->isChecked() ? (flags | kGeneticPostprocessing)
                                                                     : (flags & ~kGeneticPostprocessing);
        wanted = c.optimiseStyle->isChecked() ? (wanted | kGeneticStyle) : (wanted & ~kGeneticStyle);
        if (wanted != output->m_genetic.m_flags) {
            output->m_genetic.m_flags = wanted;
            m_edit.MarkMinorChange(false);
        }
    }
    if (series) {
        for (int i = 0; i < count; ++i) {
            const auto& value = values[static_cast<std::size_t>(i)];
            if (!value || c.edits[static_cast<std::size_t>(i)]->text().toStdString() == GetValueText(i))
                continue;
            double& stored = output->m_postprocessing[static_cast<std::size_t>(i)];
            if (stored != *value) {
                stored = *value;
                m_edit.SetChangeLevel(kChangeReprocess);
            }
        }
    }
    if (c.reoptimise->isChecked() && !m_edit.m_geneticTrainingOn) {
        m_edit.m_geneticTrainingOn = true;
        m_edit.MarkMinorChange(false);
    }
    if (m_stylePositionsPending && c.optimiseStyle->isChecked())
        OptimisePositionTypes(m_edit);
    return true;
}

void CPostprocessingDialog::accept()
{
    if (SaveSettings())
        QDialog::accept();
}

void CPostprocessingDialog::OnOptimizationSettings()
{
    COptimizationPostprocDialog settings(&m_edit, m_context, this);
    m_runDialog(settings);
    if (settings.SettingsChanged() && !m_controls.reoptimise->isChecked() &&
        m_context.dialogs->AskYesNo(this, "Re-optimize Settings?",
                                    "You have changed the optimization settings.\n\n"
                                    "Would you like to reoptimize the postprocessing settings\n"
                                    "when you save these changes?"))
        m_controls.reoptimise->setChecked(true);
}

void CPostprocessingDialog::OnTradingStyleCheck()
{
    if (m_controls.optimiseStyle->isChecked() && StyleNeedsPositionOptimisation(m_edit, *m_context.dialogs, this))
        m_stylePositionsPending = true;
}

} // namespace dialogs
