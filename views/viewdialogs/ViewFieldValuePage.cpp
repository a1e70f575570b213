#include "views/viewdialogs/ViewFieldValuePage.h"

#include "database/common/FieldTypes.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewmodel/ViewField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace viewmodel;

namespace {

// The modes of the sub-value positions 0 to 5.
constexpr ViewFieldFlags kModes[] = {kModeValue,         kModeChange,          kModePercentChange,
                                     kModeRawPrediction, kModePredictionError, kModeRawPredictionError};
// The field's origin flag of predictions.
constexpr std::uint32_t kOriginPredictionBit = 0x4;

int PositionOfMode(int mode)
{
    for (int i = 0; i < 6; ++i)
        if (static_cast<int>(kModes[i]) == mode)
            return i;
    return 0;
}

} // namespace

CViewFieldValuePage::CViewFieldValuePage(CViewFieldSheet& sheet) : dialogs::PropertyPage(tr("Value")), m_sheet(sheet)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Sub-value:"), this), 0, 0);
    m_subValue = new QComboBox(this);
    layout->addWidget(m_subValue, 0, 1, 1, 3);
    m_absolute = new QCheckBox(tr("Use Absolute Value"), this);
    layout->addWidget(m_absolute, 1, 0, 1, 4);
    const char* labels[] = {
        "Bars to Offset Value for Change/Prediction:", "Bars to Shift Display of this Field Forward:",
        "Bars to Combine to Create a Moving Average:"};
    for (int i = 0; i < 3; ++i) {
        Number& n = m_numbers[i];
        n.label = new QLabel(tr(labels[i]), this);
        // The counts are stored as 16-bit bar counts.
        n.entry = new dialogs::NumberEntry(dialogs::NumberColumn::SmallInt, this, dialogs::NumberEntry::Arrows::Hidden);
        n.entry->SetField(tr(labels[i]));
        n.edit = n.entry->Edit();
        n.up = new QToolButton(this);
        n.up->setArrowType(Qt::UpArrow);
        n.down = new QToolButton(this);
        n.down->setArrowType(Qt::DownArrow);
        layout->addWidget(n.label, 2 + i, 0);
        layout->addWidget(n.entry, 2 + i, 1);
        layout->addWidget(n.up, 2 + i, 2);
        layout->addWidget(n.down, 2 + i, 3);
        const auto which = static_cast<Which>(i);
        connect(n.edit, &QLineEdit::editingFinished, this, [this, which] { Commit(which); });
        connect(n.up, &QToolButton::clicked, this, [this, which] { Commit(which, 1); });
        connect(n.down, &QToolButton::clicked, this, [this, which] { Commit(which, -1); });
    }
    layout->setRowStretch(5, 1);
}

bool CViewFieldValuePage::OnSetActive()
{
    CViewField& copy = m_sheet.WorkingCopy();
    if (!m_initialised) {
        m_initialised = true;
        for (int kind : {0, 1, 2})
            m_subValue->addItem(CViewFieldSheet::DisplayKindText(kind));
        if (copy.GetTypeInfo().originFlags & kOriginPredictionBit)
            for (int kind : {4, 5, 6})
                m_subValue->addItem(CViewFieldSheet::DisplayKindText(kind));
        m_subValue->setCurrentIndex(std::min(PositionOfMode(copy.GetMode()), m_subValue->count() - 1));
        connect(m_subValue, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this](int position) { OnSubValue(position); });
        connect(m_absolute, &QCheckBox::toggled, this, [this](bool on) {
            CViewField& field = m_sheet.WorkingCopy();
            auto& f = field.MutableSettings().flags;
            const ViewFieldFlags before = f;
            f = on ? (f | kAbsoluteValue) : (f & ~kAbsoluteValue);
            if (f != before)
                field.SetReloadPending(true);
            Refresh();
        });
    }
    m_absolute->setChecked((copy.GetSettings().flags & kAbsoluteValue) != 0);
    m_numbers[kSmoothing].edit->setText(QString::number(copy.GetSettings().smoothingSize));
    Refresh();
    return true;
}

void CViewFieldValuePage::OnSubValue(int position)
{
    CViewField& field = m_sheet.WorkingCopy();
    auto& f = field.MutableSettings().flags;
    f = (f & ~kModeMask) | kModes[std::clamp(position, 0, 5)];
    field.SetReloadPending(true);
    Refresh();
}

void CViewFieldValuePage::Commit(Which which, int step)
{
    CViewField& field = m_sheet.WorkingCopy();
    auto& s = field.MutableSettings();
    // A refused text changes nothing; the sheet names the field when it is left.
    const std::optional<double> typed = m_numbers[which].entry->Value();
    if (!typed)
        return;
    int value = static_cast<int>(*typed);
    const int floor = which == kShift ? 0 : 1;
    if (step > 0)
        value = std::max(value, floor) + 1;
    else if (step < 0 && value - 1 >= floor)
        value -= 1;
    const int mode = field.GetMode();
    const bool changeShownAsShift = which == kShift && (mode == static_cast<int>(kModePredictionError) ||
                                                        mode == static_cast<int>(kModeRawPredictionError));
    value = std::max(value, floor);
    short* target = nullptr;
    ViewFieldFlags bit = 0;
    if (which == kChangeOffset || changeShownAsShift) {
        target = &s.changeOffset;
        bit = kChangeOffsetSet;
        value = std::max(value, 1);
    } else if (which == kShift) {
        target = &s.indexOffset;
        bit = kIndexOffsetSet;
    } else {
        target = &s.smoothingSize;
    }
    value = std::min(value, 32767);
    if (*target != value)
        field.SetReloadPending(true);
    *target = static_cast<short>(value);
    s.flags |= bit;
    m_numbers[which].edit->setText(QString::number(value));
    Refresh();
}

void CViewFieldValuePage::Refresh()
{
    m_sheet.UpdateTitle();
    const CViewField& field = m_sheet.WorkingCopy();
    const auto& s = field.GetSettings();
    const int mode = field.GetMode();
    const bool change = mode == static_cast<int>(kModeChange) || mode == static_cast<int>(kModePercentChange);
    const bool error =
        mode == static_cast<int>(kModePredictionError) || mode == static_cast<int>(kModeRawPredictionError);
    const Number& offset = m_numbers[kChangeOffset];
    offset.edit->setText(QString::number((s.flags & kChangeModeBits) ? s.changeOffset : 0));
    for (QWidget* w : {static_cast<QWidget*>(offset.label), static_cast<QWidget*>(offset.edit),
                       static_cast<QWidget*>(offset.up), static_cast<QWidget*>(offset.down)})
        w->setEnabled(change);
    const Number& shift = m_numbers[kShift];
    shift.edit->setText(QString::number(error ? s.changeOffset : s.indexOffset));
    for (QWidget* w : {static_cast<QWidget*>(shift.label), static_cast<QWidget*>(shift.edit),
                       static_cast<QWidget*>(shift.up), static_cast<QWidget*>(shift.down)})
        w->setEnabled(!error);
}

bool CViewFieldValuePage::OnApply()
{
    m_sheet.EditedField().Assign(m_sheet.WorkingCopy());
    return true;
}
