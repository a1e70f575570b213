#pragma once

#include "dialogs/common/daterange/DateRangeModel.h"
#include "dialogs/common/widgets/AfterClick.h"
#include "dialogs/common/widgets/TypedPicker.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QRadioButton;
class QToolButton;
class QPushButton;
class QWidget;

namespace dialogs {

class DialogServices;

// The controls of a date-range host and their behaviour: every dialog and page in which the user
// picks a date range or a "through" date has one, as a second base beside its widget class. The
// handler makes the controls its flags call for (CreateControls), the host lays them out and may
// retitle them, calls InitControls once it knows the limits, CommitPendingEdits first on OK, and
// then reads the model's range.
//
// A picker that has the focus collects the user's typing: its change is validated when it loses
// the focus or on CommitPendingEdits, so a half-typed date is never clamped. A date typed whole
// is read whole: one outside the pickers' limits still reaches the validation (and its message),
// one that does not exist is refused with a word and changes nothing.
class CDateRangeHandler : public DateRangeModel {
public:
    // The controls; those the flags do not call for stay null.
    struct Controls {
        QRadioButton* startBeginningRadio = nullptr; // "Start from Beginning of Data"
        QRadioButton* startDateRadio = nullptr;      // "Start from Data on:"
        DatePicker* startDate = nullptr;
        QPushButton* firstButton = nullptr; // "<": the first available date
        TimePicker* startTime = nullptr;
        QRadioButton* endLastRadio = nullptr; // "End with Last Available Data"
        QRadioButton* endDateRadio = nullptr; // "End with Data on:"
        DatePicker* endDate = nullptr;
        QPushButton* lastButton = nullptr; // ">": the last available date
        TimePicker* endTime = nullptr;
        QLineEdit* sizeEdit = nullptr;
        QToolButton* sizeUp = nullptr; // the size spin's two arrows
        QToolButton* sizeDown = nullptr;
        QComboBox* unitCombo = nullptr;
        QPushButton* copyButton = nullptr;  // "Copy Optimization Range from Field..."
        QCheckBox* intradayCheck = nullptr; // "View intraday data at:"
        QComboBox* presetCombo = nullptr;
    };
    // What the copy-range button asks for: the range of another field's optimisation, or nothing
    // when the user cancelled. Start or end may be empty (open).
    struct CopiedRange {
        foundation::DateTime start;
        foundation::DateTime end;
    };
    using CopyRangeChooser = std::function<std::optional<CopiedRange>(CDateRangeHandler& handler)>;

    explicit CDateRangeHandler(unsigned flags);
    ~CDateRangeHandler() override;

    // Makes the controls the flags call for, as children of the host.
    void CreateControls(QWidget* host);
    const Controls& GetControls() const { return m_controls; }

    // Borrowed: boxes go through the dialog services; the chooser serves the copy-range button.
    void SetDialogServices(DialogServices* services) { m_dialogs = services; }
    void SetCopyRangeChooser(CopyRangeChooser chooser) { m_copyRangeChooser = std::move(chooser); }

    void InitControls(QWidget* parent, long seriesId, long groupId);
    // Pushes the range into the controls; hosts call it after changing the range themselves.
    virtual void UpdateControls();
    void EnableControls();
    // False when a typed size, date or time is refused (its box shown, the focus on it): the host
    // stays open.
    [[nodiscard]] bool CommitPendingEdits();
    // Start before the first available date: moved to it and shown.
    void ClampStartToAvailable();
    // A size in calendar units, first bounding the data by a limit size (the import source page).
    void SetRangeFromSpec(double size, int unit, double limitSize, int limitUnit);

    // The notifications of the controls (connected by CreateControls; public for hosts that route
    // their own controls).
    void ValidateControl(int picker);
    void OnPickerFocus(int picker, bool focused);
    void OnFirstButton();
    void OnLastButton();
    void OnIntradayCheck();
    // Reads the typed size; false when it is refused (told in a box only when committing).
    bool HandleSizeControlChange(bool committing = false);
    void OnSizeSpin(int delta);
    void OnUnitChange();
    void OnPresetSelChange();
    void OnCopyOptimizationRange();
    // Takes a copied range as the copy-range button does.
    void ApplyCopiedRange(const foundation::DateTime& start, const foundation::DateTime& end);

    // The chosen preset's item data (-1 custom), or nothing without a choice.
    std::optional<int> ChosenPreset() const;
    QWidget* ParentWindow() const { return m_parent; }
    bool IsPickerPending(int picker) const { return m_pending[static_cast<size_t>(picker)]; }
    // The date and time a picker shows (a change still pending included).
    foundation::DateTime ReadPicker(int picker) const;

private:
    class Events;
    // Ends the typing in the picker (see TypedPicker::CommitTyping); drops it.
    TypingOutcome CommitTyping(int picker);
    void DiscardTyping(int picker);

    void UpdateSizeControls();
    void SetRadios();
    void FillPresetCombo();
    void SetPickerLimits();
    void FocusPicker(int picker);
    QWidget* PickerWidget(int picker) const;

    Controls m_controls;
    std::unique_ptr<Events> m_events;
    QWidget* m_parent = nullptr;
    DialogServices* m_dialogs = nullptr;
    CopyRangeChooser m_copyRangeChooser;
    std::array<bool, kPickerCount> m_focused{};
    std::array<bool, kPickerCount> m_pending{};
    // A date typed outside the pickers' limits, waiting for its validation (at its side's date picker).
    std::array<std::optional<foundation::DateTime>, kPickerCount> m_typedOutside{};
    bool m_validating = false;     // set while a validation runs: the updates it makes are not edits
    bool m_updating = false;       // set while the handler writes the controls
    BoxAfterClick m_boxAfterClick; // a moved date's warning, waiting for the click that left its picker
};

} // namespace dialogs
