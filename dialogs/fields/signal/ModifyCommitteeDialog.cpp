/*
 * Edits the votes and hold settings of committee members on a private copy of the caller's values.
 * The constructor turns the stored hold text and flags into a combo entry plus a number, the
 * handlers keep both numbers in range while the user types or steps, and accept turns the widgets
 * back into the stored form. The copy is written in accept alone, after the entries pass their
 * check, so after Cancel it still equals what the caller passed in.
 */
#include "dialogs/fields/signal/ModifyCommitteeDialog.h"

#include "database/common/FieldTypes.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "engine/functions/CommitteeFunction.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace dialogs {

namespace {

constexpr int kMaxVotes = 100;
// One below 100, because a stored 100 stands for the separate "Hold Signal Value" entry and not
// for a percentage.
constexpr int kMaxHold = 99;

} // namespace

CModifyCommitteeDialog::CModifyCommitteeDialog(const Values& values, DialogServices* dialogs, QWidget* parent)
    : QDialog(parent), m_values(values), m_dialogs(dialogs)
{
    setWindowTitle("Modify Committee Member");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Modify the settings for the selected committee member.", this);
    auto* grid = new QGridLayout(group);
    m_name = new QLabel(QString::fromStdString(values.caption), group);
    m_name->setTextFormat(Qt::PlainText);
    // The entry's own arrows are hidden because the tool buttons beside it do the stepping through
    // Step, with this dialog's limits.
    m_votes = new NumberEntry(NumberColumn::SmallInt, group, NumberEntry::Arrows::Hidden);
    m_votes->SetText(QString::fromStdString(values.votes));
    m_votesUp = new QToolButton(group);
    m_votesUp->setArrowType(Qt::UpArrow);
    m_votesDown = new QToolButton(group);
    m_votesDown->setArrowType(Qt::DownArrow);
    m_signalLabel = new QLabel("Signal:", group);
    m_holdKind = new QComboBox(group);
    // The order has to match HoldEntry, since the combo index is compared directly with those
    // constants.
    m_holdKind->addItems({"No Hold Processing", "Hold Signal Value", "Hold % of Value", "Decay Value by %"});
    m_hold = new NumberEntry(NumberColumn::SmallInt, group, NumberEntry::Arrows::Hidden);
    m_holdUp = new QToolButton(group);
    m_holdUp->setArrowType(Qt::UpArrow);
    m_holdDown = new QToolButton(group);
    m_holdDown->setArrowType(Qt::DownArrow);
    m_percent = new QLabel("%", group);
    grid->addWidget(m_name, 0, 0, 1, 5);
    grid->addWidget(new QLabel("Number of Votes:", group), 1, 0);
    grid->addWidget(m_votes, 1, 1);
    grid->addWidget(m_votesUp, 1, 2);
    grid->addWidget(m_votesDown, 1, 3);
    grid->addWidget(m_signalLabel, 2, 0);
    grid->addWidget(m_holdKind, 2, 1);
    grid->addWidget(m_hold, 2, 2);
    grid->addWidget(m_holdUp, 2, 3);
    grid->addWidget(m_holdDown, 2, 4);
    grid->addWidget(m_percent, 2, 5);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // accept is virtual, so although the base class is named here, OK runs the override below with
    // its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The hold entry follows the stored value: 100 holds the signal, 0 holds nothing.
    const std::string& hold = values.hold;
    // Examples: "100" selects kHoldSignal and "0" selects kNoHold, whatever the flags say; "40"
    // selects kHoldPercent if kCommitteeHoldValue is set and kDecayPercent otherwise. In the first
    // two cases the number box gets 50, a usable start if the user then picks a percent entry.
    int entry = kDecayPercent;
    if (hold == "100" || hold == "0") {
        entry = hold == "100" ? kHoldSignal : kNoHold;
        m_hold->SetText("50");
    } else {
        entry = (values.processing & kCommitteeHoldValue) ? kHoldPercent : kDecayPercent;
        m_hold->SetText(QString::fromStdString(hold));
    }
    m_holdKind->setCurrentIndex(entry);
    // Called by hand because the combo's signal is connected only further down.
    OnHoldKindChange();
    if (!values.holdApplies)
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_signalLabel, m_holdKind, m_hold, m_holdUp, m_holdDown, m_percent})
            control->hide();
    // A lock freezes votes and hold alike, while per-series optimisation freezes just the hold
    // controls and leaves the votes editable.
    if (values.locked)
        for (QWidget* control : std::initializer_list<QWidget*>{m_votes, m_votesUp, m_votesDown})
            control->setEnabled(false);
    if (values.locked || values.perSeriesOptimised)
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_signalLabel, m_holdKind, m_hold, m_holdUp, m_holdDown, m_percent})
            control->setEnabled(false);

    connect(m_holdKind, &QComboBox::currentIndexChanged, this, [this] { OnHoldKindChange(); });
    connect(m_votes->Edit(), &QLineEdit::editingFinished, this, [this] { OnVotesTyped(); });
    connect(m_hold->Edit(), &QLineEdit::editingFinished, this, [this] { OnHoldTyped(); });
    connect(m_votesUp, &QToolButton::clicked, this, [this] { Step(*m_votes, 1, kMaxVotes); });
    connect(m_votesDown, &QToolButton::clicked, this, [this] { Step(*m_votes, -1, kMaxVotes); });
    connect(m_holdUp, &QToolButton::clicked, this, [this] { Step(*m_hold, 1, kMaxHold); });
    connect(m_holdDown, &QToolButton::clicked, this, [this] { Step(*m_hold, -1, kMaxHold); });
}

// Drops any fraction, adds delta and clamps the result: 99 plus 1 stays 99 for the hold, and 1
// minus 1 stays 1 for both entries.
void CModifyCommitteeDialog::Step(NumberEntry& entry, int delta, int maximum)
{
    // A refused text stays for the user to correct rather than stepping from nothing.
    if (const std::optional<double> value = entry.Value())
        entry.SetText(QString::number(std::clamp(static_cast<int>(*value) + delta, 1, maximum)));
}

// Only the two percent entries, the last in the list, use the number. The lock conditions are
// repeated here, as otherwise a change of entry would enable controls that the constructor had
// disabled.
void CModifyCommitteeDialog::OnHoldKindChange()
{
    const bool percent = m_holdKind->currentIndex() >= kHoldPercent;
    // A refused percent is named by what it holds or decays.
    m_hold->SetField(m_holdKind->currentText());
    for (QWidget* control : std::initializer_list<QWidget*>{m_hold, m_holdUp, m_holdDown, m_percent})
        control->setEnabled(percent && !m_values.locked && !m_values.perSeriesOptimised);
}

void CModifyCommitteeDialog::OnVotesTyped()
{
    if (static_cast<int>(m_votes->ValueOr(0)) <= 0)
        m_votes->SetText("1");
}

// Keeps the number within 1 to 99, since 0 and 100 have combo entries of their own: 0 becomes 1,
// and 100 or 250 becomes 99.
void CModifyCommitteeDialog::OnHoldTyped()
{
    const int value = static_cast<int>(m_hold->ValueOr(0));
    if (value <= 0)
        m_hold->SetText("1");
    else if (value >= 100)
        m_hold->SetText(QString::number(kMaxHold));
}

void CModifyCommitteeDialog::accept()
{
    // Has to come before the two corrections below, which would replace a refused text with a
    // valid number and leave nothing to report.
    if (!CheckNumberEntries(this, m_dialogs, windowTitle().toStdString()))
        return;
    // Repeated here so that the limits hold even if editingFinished did not fire before OK.
    OnVotesTyped();
    OnHoldTyped();
    // The numbers as the entries read them ("1e2" is 100), in the form the page reads back.
    m_values.votes = std::to_string(static_cast<int>(m_votes->ValueOr(1)));
    m_values.hold = std::to_string(static_cast<int>(m_hold->ValueOr(1)));
    // Rebuilt from kInputHold and not merged with the old flags. A leftover kCommitteeHoldValue
    // would make a decay setting read back as a hold, because the constructor tests that flag
    // first.
    m_values.processing = kInputHold;
    if (m_values.holdApplies) {
        switch (m_holdKind->currentIndex()) {
        case kHoldSignal:
            m_values.processing |= kCommitteeHoldValue;
            m_values.hold = "100";
            break;
        case kHoldPercent:
            m_values.processing |= kCommitteeHoldValue;
            break;
        case kDecayPercent:
            m_values.processing |= kCommitteeDecayValue;
            break;
        // kNoHold is stored as "0" with neither flag added, which the constructor maps back to the
        // same entry.
        default:
            m_values.hold = "0";
            break;
        }
    }
    QDialog::accept();
}

QLineEdit* CModifyCommitteeDialog::VotesEdit() const
{
    return m_votes->Edit();
}

QLineEdit* CModifyCommitteeDialog::HoldEdit() const
{
    return m_hold->Edit();
}

} // namespace dialogs
