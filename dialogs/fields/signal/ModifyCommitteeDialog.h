#pragma once

#include "database/common/FieldTypes.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace dialogs {

class DialogServices;
class NumberEntry;

// "Modify Committee Member": the votes of one or several committee members and, when they share
// their signal settings, the hold processing of their signal.
class CModifyCommitteeDialog : public QDialog {
public:
    enum HoldEntry { kNoHold = 0, kHoldSignal = 1, kHoldPercent = 2, kDecayPercent = 3 };

    // What the caller fills before the run and reads after OK.
    struct Values {
        std::string caption;                   // the member's name or "Multiple Committee Members"
        std::string votes = "1";               // the votes as typed
        std::string hold = "50";               // the hold value in percent as typed
        bool holdApplies = false;              // the members share their signal settings
        std::uint32_t processing = kInputHold; // the members' processing flags
        bool locked = false;
        bool perSeriesOptimised = false;
    };

    // dialogs: where a refused entry is named (borrowed; none: the focus alone shows it).
    CModifyCommitteeDialog(const Values& values, DialogServices* dialogs, QWidget* parent = nullptr);

    const Values& GetValues() const { return m_values; }
    QLineEdit* VotesEdit() const;
    QLineEdit* HoldEdit() const;
    QComboBox* HoldCombo() const { return m_holdKind; }
    QToolButton* VotesUp() const { return m_votesUp; }
    QToolButton* VotesDown() const { return m_votesDown; }
    QToolButton* HoldUp() const { return m_holdUp; }

    void OnHoldKindChange();
    void OnVotesTyped();
    void OnHoldTyped();
    void accept() override;

private:
    // One arrow press on the entry, inside 1 to maximum.
    static void Step(NumberEntry& entry, int delta, int maximum);

    Values m_values;
    DialogServices* m_dialogs;
    QLabel* m_name;
    NumberEntry* m_votes;
    QToolButton* m_votesUp;
    QToolButton* m_votesDown;
    QLabel* m_signalLabel;
    QComboBox* m_holdKind;
    NumberEntry* m_hold;
    QToolButton* m_holdUp;
    QToolButton* m_holdDown;
    QLabel* m_percent;
};

} // namespace dialogs
