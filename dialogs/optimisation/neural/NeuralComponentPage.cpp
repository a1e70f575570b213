/*
 * Builds the controls that suit one component's type code and moves values between them and the
 * field edit. The kind is fixed in the constructor and decides which controls exist; the others
 * stay null. Activating the page makes its component current and fills the controls; leaving or
 * stepping an entry, or clicking a criterion, writes back. Sizes and criteria ask before they
 * change and then raise the level to retrain, while momentum and step size are stored without a
 * question. The component is looked up by index at each use instead of being kept as a pointer.
 */
#include "dialogs/optimisation/neural/NeuralComponentPage.h"

#include "dialogs/common/widgets/NumberEntry.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {

constexpr double kMomentumStep = 0.1;
constexpr double kSmallestStepSize = 0.00001;
// Indexed like Controls::criteria, so the check boxes and the bits must stay in the same order.
constexpr std::array<short, 4> kCriterionBits = {0x1, 0x2, 0x4, 0x8};

QString number15(double value)
{
    return QString::fromStdString(foundation::FormatDoubleFull(value));
}

} // namespace

CNeuralComponentPage::Kind CNeuralComponentPage::KindOf(std::uint16_t typeCode, bool hiddenLayer)
{
    if (typeCode >= 0x1100 && typeCode <= 0x11FF)
        return hiddenLayer ? Kind::Processing : Kind::Momentum;
    if ((typeCode >= 0x1600 && typeCode <= 0x16FF) || (typeCode >= 0x2000 && typeCode <= 0x2FFF))
        return Kind::Momentum;
    // Must come before the wider range below, which contains it: 0x1230 is Memory, with taps and
    // rates, while 0x1210 goes on to MemoryOnly.
    if (typeCode >= 0x1220 && typeCode <= 0x123F)
        return Kind::Memory;
    if (typeCode >= 0x1200 && typeCode <= 0x12FF)
        return Kind::MemoryOnly;
    if (typeCode >= 0x1300 && typeCode <= 0x13FF)
        return Kind::Criterion;
    return Kind::NoParameters;
}

std::string CNeuralComponentPage::RateText(double value)
{
    double thousandths = value * 1000.0;
    const double whole = std::round(thousandths);
    // Hides floating point noise: 0.30000004 becomes 300.00004 thousandths and shows as 0.3. A
    // small step size such as 0.00001 is 0.01 thousandths, too far from 0 to be rounded away, and
    // is kept.
    if (std::fabs(thousandths - whole) < 0.0001)
        thousandths = whole;
    return foundation::FormatDouble(thousandths / 1000.0, 8, true);
}

CNeuralComponentPage::CNeuralComponentPage(CFieldEdit& edit, int index, QWidget* parent)
    : PropertyPage("<error>", parent), m_edit(edit), m_index(index), m_kind(Kind::NoParameters)
{
    // With an index out of range the page keeps its placeholder title and the NoParameters kind,
    // so it shows just a label.
    if (const CFieldComponentEdit* component = Component()) {
        SetTitle(QString::fromStdString(component->m_name));
        m_kind = KindOf(component->m_typeCode, component->m_hiddenLayer != 0);
    }
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    if (m_kind == Kind::Processing || m_kind == Kind::Memory || m_kind == Kind::MemoryOnly) {
        c.size = new NumberEntry(NumberColumn::SmallInt, this);
        grid->addWidget(new QLabel(m_kind == Kind::Processing ? "Processing Elements (PE's):" : "Memory Taps:", this),
                        row, 0);
        grid->addWidget(c.size, row++, 1);
        c.size->onLeave = [this] { OnSizeLeave(); };
        c.size->onStep = [this](int delta) { OnSizeStep(delta); };
    }
    if (m_kind == Kind::Processing || m_kind == Kind::Momentum || m_kind == Kind::Memory) {
        c.momentum = new NumberEntry(NumberColumn::Double, this);
        c.stepSize = new NumberEntry(NumberColumn::Double, this);
        grid->addWidget(new QLabel("Momentum:", this), row, 0);
        grid->addWidget(c.momentum, row++, 1);
        grid->addWidget(new QLabel("Step Size:", this), row, 0);
        grid->addWidget(c.stepSize, row++, 1);
        c.momentum->onLeave = [this] { OnRateLeave(true); };
        c.stepSize->onLeave = [this] { OnRateLeave(false); };
        c.momentum->onStep = [this](int delta) { OnRateStep(true, delta); };
        c.stepSize->onStep = [this](int delta) { OnRateStep(false, delta); };
    }
    if (m_kind == Kind::Criterion) {
        auto* learning = new QGroupBox("Learning Criteria", this);
        auto* learningLayout = new QVBoxLayout(learning);
        c.criteria[0] = new QCheckBox("Discount Least Recent Values", learning);
        c.criteria[1] = new QCheckBox("Optimize for Directional Accuracy", learning);
        c.criteria[2] = new QCheckBox("Minimize Number of Large Errors", learning);
        for (int i = 0; i < 3; ++i)
            learningLayout->addWidget(c.criteria[static_cast<std::size_t>(i)]);
        auto* constraints = new QGroupBox("Optimization Constraints", this);
        c.criteria[3] = new QCheckBox("Output Data is Pre-Differenced", constraints);
        (new QVBoxLayout(constraints))->addWidget(c.criteria[3]);
        layout->addWidget(learning);
        layout->addWidget(constraints);
        // The clicked signal is sent for user clicks but not for setChecked, so filling the boxes
        // in RefreshControls does not come back through OnCriterion.
        for (int i = 0; i < 4; ++i)
            connect(c.criteria[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this, i] { OnCriterion(i); });
    }
    if (m_kind == Kind::NoParameters)
        layout->addWidget(new QLabel("This component has no properties to modify.", this));
    layout->addStretch();
}

CFieldComponentEdit* CNeuralComponentPage::Component() const
{
    const auto& components = m_edit.GetComponents();
    if (m_index < 0 || m_index >= static_cast<int>(components.size()))
        return nullptr;
    return components[static_cast<std::size_t>(m_index)].get();
}

bool CNeuralComponentPage::OnSetActive()
{
    // RefreshControls does nothing until this is set. The current component is set before
    // onActivated runs, so that the redrawn picture highlights the right cell.
    m_initialised = true;
    m_edit.SetCurrentComponent(m_index);
    RefreshControls(m_edit.m_autosetComponents != 0);
    if (onActivated)
        onActivated();
    return true;
}

// Runs the same handlers as a normal leave, but just for an entry that has the focus and yields a
// value; otherwise the text is ignored. The page can be left in either case.
bool CNeuralComponentPage::OnKillActive()
{
    // A half-typed value is taken before the page is left.
    for (NumberEntry* edit : {m_controls.size, m_controls.momentum, m_controls.stepSize})
        if (edit && edit->Edit()->hasFocus() && edit->Value() && edit->onLeave)
            edit->onLeave();
    return true;
}

void CNeuralComponentPage::RefreshControls(bool locked)
{
    if (!m_initialised)
        return;
    m_locked = locked;
    const CFieldComponentEdit* component = Component();
    if (!component)
        return;
    const bool editable = !locked && !m_edit.m_inUseBySolutionService;
    Controls& c = m_controls;
    if (c.size) {
        c.size->SetText(QString::number(m_kind == Kind::Processing ? component->m_pes : component->m_memoryTaps));
        c.size->setEnabled(editable);
    }
    if (c.momentum && component->IsLearningKind()) {
        // The shown text is remembered so that OnRateLeave can tell an edited entry from an
        // untouched one.
        m_shownRates[0] = QString::fromStdString(RateText(component->m_momentum));
        m_shownRates[1] = QString::fromStdString(RateText(component->m_stepSize));
        c.momentum->SetText(m_shownRates[0]);
        c.stepSize->SetText(m_shownRates[1]);
        c.momentum->setEnabled(editable);
        c.stepSize->setEnabled(editable);
    }
    if (m_kind == Kind::Criterion)
        for (std::size_t i = 0; i < c.criteria.size(); ++i) {
            c.criteria[i]->setChecked((m_edit.m_criterionFlags & kCriterionBits[i]) != 0);
            // Automatic sizing does not lock the criteria.
            c.criteria[i]->setEnabled(!m_edit.m_inUseBySolutionService);
        }
}

// Returns true when the component already had the value, without a question, or has taken it.
// False means there is no component or the retraining was refused, and nothing has changed.
bool CNeuralComponentPage::ApplySize(int value)
{
    CFieldComponentEdit* component = Component();
    if (!component)
        return false;
    short& stored = m_kind == Kind::Processing ? component->m_pes : component->m_memoryTaps;
    if (value == stored)
        return true;
    if (!m_edit.ConfirmRetraining(true))
        return false;
    stored = static_cast<short>(value);
    m_edit.SetChangeLevel(kChangeRetrain);
    if (m_kind != Kind::Processing)
        m_edit.GetEffectiveMemoryDepth();
    return true;
}

// An empty or zero entry becomes 1, the smallest size. After a refusal the stored size goes back
// into the entry, so that it does not show a number that was not taken.
void CNeuralComponentPage::OnSizeLeave()
{
    int value = static_cast<int>(m_controls.size->ValueOr(0));
    if (value < 1) {
        value = 1;
        m_controls.size->SetText("1");
    }
    if (!ApplySize(value))
        if (const CFieldComponentEdit* component = Component())
            m_controls.size->SetText(
                QString::number(m_kind == Kind::Processing ? component->m_pes : component->m_memoryTaps));
}

// Steps from the number in the entry, not from the stored size, and stops at 1: with 1 shown, a
// delta of -1 gives 0, which is raised to 1 again.
void CNeuralComponentPage::OnSizeStep(int delta)
{
    const int value = std::max(1, static_cast<int>(m_controls.size->ValueOr(0)) + delta);
    if (ApplySize(value))
        m_controls.size->SetText(QString::number(value));
    else if (m_kind == Kind::Processing)
        if (const CFieldComponentEdit* component = Component())
            m_controls.size->SetText(QString::number(component->m_pes));
}

void CNeuralComponentPage::StoreRate(bool momentum, double value)
{
    CFieldComponentEdit* component = Component();
    if (!component)
        return;
    double& stored = momentum ? component->m_momentum : component->m_stepSize;
    if (value != stored) {
        stored = value;
        m_edit.SetChangeLevel(kChangeDisplay);
        m_edit.m_settingsChanged = true;
    }
}

void CNeuralComponentPage::OnRateLeave(bool momentum)
{
    NumberEntry* edit = momentum ? m_controls.momentum : m_controls.stepSize;
    QString& shown = m_shownRates[momentum ? 0 : 1];
    // Untouched text is left alone. The entry may show a rounded form, and storing that would
    // replace a stored 0.30000004 by 0.3.
    if (edit->Text() == shown)
        return;
    const double value = std::clamp(edit->ValueOr(0), 0.0, 1.0);
    StoreRate(momentum, value);
    shown = number15(value);
    edit->SetText(shown);
}

void CNeuralComponentPage::OnRateStep(bool momentum, int delta)
{
    NumberEntry* edit = momentum ? m_controls.momentum : m_controls.stepSize;
    double value = edit->ValueOr(0);
    // Only the sign of delta counts. Momentum moves by 0.1 within 0 to 1, the step size by a
    // factor of ten. Stepped up, 0.5 gives min(1, 5) = 1, and 0 has to jump to 0.00001 because
    // multiplying would leave it at 0.
    if (momentum) {
        value = std::clamp(value + (delta > 0 ? kMomentumStep : -kMomentumStep), 0.0, 1.0);
    } else {
        value = std::max(0.0, value);
        if (delta > 0)
            value = value == 0.0 ? kSmallestStepSize : std::min(1.0, value * 10.0);
        else
            value *= 0.1;
    }
    const CFieldComponentEdit* component = Component();
    // At a limit nothing is written: a stored momentum of 1 stepped up stays 1, so neither the
    // text nor the change level is touched.
    if (component && value != (momentum ? component->m_momentum : component->m_stepSize)) {
        m_shownRates[momentum ? 0 : 1] = QString::fromStdString(foundation::FormatDouble(value, 8, true));
        edit->SetText(m_shownRates[momentum ? 0 : 1]);
        StoreRate(momentum, value);
    }
}

void CNeuralComponentPage::OnCriterion(int index)
{
    QCheckBox* box = m_controls.criteria[static_cast<std::size_t>(index)];
    if (!m_edit.ConfirmRetraining(true)) {
        // The click has already switched the box, so a refusal switches it back, and this does not
        // raise a second question.
        box->setChecked(!box->isChecked());
        return;
    }
    const short bit = kCriterionBits[static_cast<std::size_t>(index)];
    // Only this box's bit changes: with flags 0x5, ticking box 1 gives 0x7, and clearing box 0
    // gives 0x4.
    const short flags = box->isChecked() ? static_cast<short>(m_edit.m_criterionFlags | bit)
                                         : static_cast<short>(m_edit.m_criterionFlags & ~bit);
    if (flags != m_edit.m_criterionFlags) {
        m_edit.m_criterionFlags = flags;
        m_edit.SetChangeLevel(kChangeRetrain);
    }
}

} // namespace dialogs
