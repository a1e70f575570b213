#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dialogs {

class DateRangeStorage;
class DateRangeTexts;

// Behaviour bits of a date-range host.
enum DateRangeHandlerFlags : std::uint16_t {
    kDateRangeNoStart = 0x1,         // only an end ("through" date) is edited
    kDateRangeStartBeforeData = 0x2, // the start may lie before the first available date
    kDateRangeSizeControls = 0x10,   // size edit, spin and unit combo
    kDateRangeRadioPairs = 0x20,     // "from the beginning / from date" and "last data / date" radios
    kDateRangeArrowButtons = 0x40,   // "<" and ">"
    kDateRangeCopyButton = 0x80,     // "Copy Optimization Range from Field..."
    kDateRangeTimePickers = 0x100,   // time pickers, used for intraday data
    kDateRangeIntradayCheck = 0x200, // a check box gates the end time
    kDateRangePresetMode = 0x1000,   // a combo of preset ranges replaces the other controls
};

// Units of the size controls, in the order of their texts.
enum DateRangeSizeUnit : int {
    kSizeBars = 0,
    kSizeMinutes = 1,
    kSizeHours = 2,
    kSizeDays = 3,
    kSizeWeeks = 4,
    kSizeMonths = 5,
    kSizeQuarters = 6,
    kSizeYears = 7,
};
inline constexpr int kSizeUnitCount = 8;
// Decimals a size in calendar units is rounded to when it is shown and applied.
inline constexpr int kSizeEditDecimals = 2;
const char* SizeUnitText(int unit);
// Length of a calendar unit in days (0 for Bars).
double SizeUnitDays(int unit);

// The pickers a validation concerns.
enum DateRangePicker : int { kPickerStartDate = 0, kPickerEndDate = 1, kPickerStartTime = 2, kPickerEndTime = 3 };
inline constexpr int kPickerCount = 4;

// The range, limits and rules behind every control that picks a date range or a "through" date,
// apart from the widgets: clamping an edited date to the available data, turning a size in bars or
// calendar units into a range and back, the spin steps, the initial dates and the preset list.
// CDateRangeHandler adds the controls; tests drive this part without them.
//
// A date is empty when it is null, or valid with the value 0.0; an empty start means from the
// beginning of the data, an empty end through the last available data.
class DateRangeModel {
public:
    // A warning a validation raises: the box is shown only while a host window is known.
    struct Warning {
        std::string caption;
        std::string text;
    };
    // One entry of the preset combo; data is the range's length in days, 0 for the whole range,
    // -1 for the custom entry that restores the saved range.
    struct Preset {
        std::string text;
        int data = 0;
    };

    explicit DateRangeModel(unsigned flags);
    virtual ~DateRangeModel() = default;
    DateRangeModel(const DateRangeModel&) = delete;
    DateRangeModel& operator=(const DateRangeModel&) = delete;

    static bool IsEmpty(const foundation::DateTime& date);
    static bool IsSet(const foundation::DateTime& date) { return !IsEmpty(date); }

    unsigned Flags() const { return m_flags; }
    bool HasFlag(unsigned flag) const { return (m_flags & flag) != 0; }
    bool IsIntraday() const;
    bool IsPresetMode() const { return HasFlag(kDateRangePresetMode); }

    // The borrowed services: storage for Bars sizing and the data limits (none: as without a
    // database), texts for messages and presets (none: US English forms).
    void SetStorage(DateRangeStorage* storage) { m_storage = storage; }
    void SetTexts(const DateRangeTexts* texts) { m_texts = texts; }
    // How a failed Bars pass waits before the next (the thread sleeps by default).
    void SetRetryWait(std::function<void(int milliseconds)> wait) { m_retryWait = std::move(wait); }

    void SetAvailableRange(const foundation::DateTime& first, const foundation::DateTime& last);
    void SetSelectedRange(const foundation::DateTime& start, const foundation::DateTime& end);
    // Reads the limits from storage when none are set and settles the range inside them.
    void ValidateInitialDates();
    // Start before the first available date: moved to it. True when it moved.
    bool ClampStart();

    // Applies an edited date of a picker (its date with the time the pickers give): clamps it to the
    // limits and keeps start <= end. False when the value is the current one (nothing changed).
    bool ApplyPickerValue(int picker, foundation::DateTime value, std::optional<Warning>& warning);

    // From a size to a range in the current unit; size 0 changes nothing. False when the range
    // was not touched (only the size text needs rewriting).
    bool ApplySize(double size);
    // From the range to a size in the current unit; negative when none can be given.
    double ComputeSize() const;
    // The size edit's text for ComputeSize ("n/a" when there is none).
    static std::string SizeText(double size);
    // The spin's step from the edit's number (delta > 0 up, < 0 down).
    static double SpinStep(double value, int delta);
    // Maps an item of the unit combo to a unit and back, as the combo lists them.
    int UnitOfItem(int item) const;
    int ItemOfUnit(int unit) const;
    // The unit combo's texts for the series and data at hand.
    std::vector<std::string> UnitTexts() const;
    // Sets a size in calendar units, first applying a limit size that bounds the available data.
    void SetRangeFromSize(double size, int unit, double limitSize, int limitUnit);

    // The preset combo's entries and the index of the current one.
    std::vector<Preset> BuildPresets(int& current) const;
    // A preset chosen (its item data).
    void ChoosePreset(int data);

    // The range a host hands on: open ends where the radios say so.
    foundation::DateTime ResultStart() const;
    foundation::DateTime ResultEnd() const;

    // ---- the state hosts set and read ----
    foundation::DateTime m_firstAvailable, m_lastAvailable; // limits of the available data
    foundation::DateTime m_selectedStart, m_selectedEnd;    // the range being edited
    foundation::DateTime m_savedStart, m_savedEnd;          // the range set by the host, restored by the custom preset
    foundation::PeriodicityCode m_dataPeriodicity = 0;
    long m_seriesId = 0;
    long m_groupId = 0;
    long m_fieldId = 0; // the field the copy-range dialog preselects
    bool m_rangeChanged = false;
    bool m_showEndingDate = false; // preset texts end in " (ending <last date>)" without a series
    bool m_enabled = true;
    int m_startFromDate = 0; // 1: the start is m_selectedStart; 0: from the beginning of the data
    int m_endAtDate = 0;     // 1: the end is m_selectedEnd; 0: through the last available data
    int m_intradayTime = 0;  // the intraday check box: the end time counts
    int m_copyRangePart = 3; // initial choice of the copy-range dialog
    int m_sizeUnit = kSizeBars;

protected:
    std::string DisplayDate(const foundation::DateTime& date, bool withTime) const;
    void AddPreset(std::vector<Preset>& presets, int& current, const std::string& text, int days, int sel,
                   int tolerance) const;
    void ApplyBars(double size);
    void ApplyCalendarSize(double size, int unit);

    unsigned m_flags;
    DateRangeStorage* m_storage = nullptr;
    const DateRangeTexts* m_texts = nullptr;
    std::function<void(int)> m_retryWait;
};

} // namespace dialogs
