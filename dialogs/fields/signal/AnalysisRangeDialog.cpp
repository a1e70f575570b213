/*
 * Lets the user choose how a signal's analysis range starts and keeps the choice in a private copy
 * of the edit's range. The constructor builds three boxes, one per mode, and Initialize then
 * derives the mode from the stored unit and offset. Clicking a mode radio goes through SetMode,
 * which enables that box's controls and disables the others. The inherited date range handler runs
 * the fixed-date controls. Nothing reaches the copy until accept writes the chosen mode back into
 * it, so a cancelled dialog leaves it as loaded.
 */
#include "dialogs/fields/signal/AnalysisRangeDialog.h"

#include "database/pool/PortfolioHold.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/Period.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <array>
#include <limits>

namespace dialogs {

namespace {

constexpr unsigned kAnalysisRangeFlags =
    kDateRangeRadioPairs | kDateRangeArrowButtons | kDateRangeCopyButton | kDateRangeTimePickers; // 0x1E0
// The sign of the stored offset tells two modes apart: a negative one means the start of the most
// recent period, a positive one a count of units.
constexpr short kPeriodStartOffset = -1;
constexpr int kMaxOffset = std::numeric_limits<short>::max();

// The units in the order both combos offer them.
struct UnitEntry {
    short code;
    const char* name;
    bool intradayOnly;   // offered only for intraday data
    bool periodEntry;    // has a "Beginning of ..." entry
    bool periodIntraday; // that entry only for intraday data
};
// Daily data gets six units and four "Beginning of" entries (year to week); intraday data gets all
// eight units and six such entries, with day and hour added.
constexpr std::array<UnitEntry, 8> kUnits = {{
    {CUDBTradingUsageDateInfo::kYears, "Year", false, true, false},
    {CUDBTradingUsageDateInfo::kQuarters, "Quarter", false, true, false},
    {CUDBTradingUsageDateInfo::kMonths, "Month", false, true, false},
    {CUDBTradingUsageDateInfo::kWeeks, "Week", false, true, false},
    {CUDBTradingUsageDateInfo::kDays, "Day", false, true, true},
    {CUDBTradingUsageDateInfo::kHours, "Hour", true, true, false},
    {CUDBTradingUsageDateInfo::kMinutes, "Minute", true, false, false},
    {CUDBTradingUsageDateInfo::kBars, "Bar", false, false, false},
}};

} // namespace

CAnalysisRangeDialog::CAnalysisRangeDialog(QWidget* parent, CFieldEdit& edit, const TradingContext& context)
    : QDialog(parent), CDateRangeHandler(kAnalysisRangeFlags), m_edit(edit), m_context(context),
      m_storage(std::make_unique<PortfolioDateRangeStorage>(context.pool, context.given))
{
    setWindowTitle("Custom Analysis Range");
    // The handler receives a plain pointer; m_storage keeps ownership.
    SetStorage(m_storage.get());
    SetDialogServices(context.dialogs);
    // Choosing a field to copy a range from needs the dialog services, so the chooser is set only
    // when the context has them.
    if (context.dialogs)
        SetCopyRangeChooser(MakeCopyRangeChooser(context.pool, context.given, *context.dialogs));
    // Work goes on in this copy, so the edit's own range stays unchanged whatever the user does
    // here.
    m_range.CopyFrom(edit.m_tradingUsageDates);

    auto* frame = new QGroupBox("Select a custom date range to analyze.", this);
    auto* frameLayout = new QVBoxLayout(frame);

    m_lengthBox = new QGroupBox(frame);
    auto* lengthGrid = new QGridLayout(m_lengthBox);
    m_fixedLength = new QRadioButton("Continuously adjust starting point so range is always same length.", m_lengthBox);
    m_number = new QSpinBox(m_lengthBox);
    // The offset is stored as a 16-bit count of units back from the end: at least one.
    m_number->setRange(1, kMaxOffset);
    m_units = new QComboBox(m_lengthBox);
    m_lengthExample = new QLabel("Example: Six-month Return", m_lengthBox);
    lengthGrid->addWidget(m_fixedLength, 0, 0, 1, 3);
    lengthGrid->addWidget(m_number, 1, 0);
    lengthGrid->addWidget(m_units, 1, 1);
    lengthGrid->addWidget(m_lengthExample, 1, 2);

    m_periodBox = new QGroupBox(frame);
    auto* periodGrid = new QGridLayout(m_periodBox);
    m_periodStart =
        new QRadioButton("Adjust starting point so range begins at start of most recent period.", m_periodBox);
    m_periods = new QComboBox(m_periodBox);
    m_periodExample = new QLabel("Example: Year-to-date Return", m_periodBox);
    periodGrid->addWidget(m_periodStart, 0, 0, 1, 2);
    periodGrid->addWidget(m_periods, 1, 0);
    periodGrid->addWidget(m_periodExample, 1, 1);

    m_datesBox = new QGroupBox(frame);
    m_fixedDates = new QRadioButton("Do not adjust starting point, use the following range.", m_datesBox);
    // The handler creates its date controls here; they must exist before GetControls can supply
    // them to the grid below.
    CreateControls(m_datesBox);
    const Controls& c = GetControls();
    auto* datesGrid = new QGridLayout(m_datesBox);
    datesGrid->addWidget(m_fixedDates, 0, 0, 1, 4);
    datesGrid->addWidget(c.startBeginningRadio, 1, 0, 1, 4);
    datesGrid->addWidget(c.startDateRadio, 2, 0);
    datesGrid->addWidget(c.startDate, 2, 1);
    datesGrid->addWidget(c.firstButton, 2, 2);
    datesGrid->addWidget(c.startTime, 2, 3);
    datesGrid->addWidget(c.endLastRadio, 3, 0, 1, 4);
    datesGrid->addWidget(c.endDateRadio, 4, 0);
    datesGrid->addWidget(c.endDate, 4, 1);
    datesGrid->addWidget(c.lastButton, 4, 2);
    datesGrid->addWidget(c.endTime, 4, 3);
    datesGrid->addWidget(c.copyButton, 5, 0, 1, 4);

    // The three mode radios sit in separate boxes: one group keeps them exclusive.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_fixedLength);
    modes->addButton(m_periodStart);
    // Membership in the group also takes this radio out of Qt's automatic exclusivity among radios
    // with the same parent, so choosing a start or end option in this box does not uncheck it.
    modes->addButton(m_fixedDates);
    frameLayout->addWidget(m_lengthBox);
    frameLayout->addWidget(m_periodBox);
    frameLayout->addWidget(m_datesBox);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAnalysisRangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAnalysisRangeDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { m_context.ShowHelp("CustomAnalysisRange"); });
    // The clicked signal comes from the user and not from setChecked, so UpdateModeControls can
    // set the radios without calling SetMode again.
    connect(m_fixedLength, &QRadioButton::clicked, this, [this] { SetMode(Mode::FixedLength); });
    connect(m_periodStart, &QRadioButton::clicked, this, [this] { SetMode(Mode::PeriodStart); });
    connect(m_fixedDates, &QRadioButton::clicked, this, [this] { SetMode(Mode::FixedDates); });

    // Must come last, since it fills and enables the controls created above.
    Initialize();
}

// Defined here because the header only forward-declares PortfolioDateRangeStorage, and unique_ptr
// needs the complete type to delete it.
CAnalysisRangeDialog::~CAnalysisRangeDialog() = default;

void CAnalysisRangeDialog::Initialize()
{
    {
        // The database is held for this block only. Without one the date controls are not
        // initialised, but the unit lists and the mode below are still set up.
        database::PortfolioHold db(m_context.pool, m_context.given, "ARD:OID");
        if (db) {
            // A group has no single data series to ask for a last date, so it passes a zero date
            // instead.
            SetAvailableRange(m_edit.GetDataFirstDate(db.get()),
                              m_edit.m_dataID != 0 ? m_edit.GetDataLastDate(db.get()) : foundation::DateTime(0.0));
            SetSelectedRange(m_range.m_startDate, m_range.m_endDate);
            m_dataPeriodicity = m_edit.GetDataPeriodicity();
            InitControls(this, m_edit.m_dataID, m_edit.m_groupID);
        }
    }
    const bool intraday = (m_edit.GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0;
    for (const UnitEntry& unit : kUnits) {
        if (unit.intradayOnly && !intraday)
            continue;
        std::string text = std::string(unit.name) + "s";
        if (unit.code == CUDBTradingUsageDateInfo::kDays)
            text += "*";
        // The unit code travels as item data, because the position of a unit shifts when intraday
        // units are left out.
        m_units->addItem(QString::fromStdString(text), unit.code);
        if (unit.periodEntry && (!unit.periodIntraday || intraday))
            m_periods->addItem(QString::fromStdString(std::string("Beginning of ") + unit.name), unit.code);
    }
    // findData gives -1 for a unit the combo lacks, and max turns that into the first entry. A
    // stored unit of minutes, for example, is found among the units but has no "Beginning of"
    // entry.
    m_units->setCurrentIndex(std::max(0, m_units->findData(m_range.m_startOffsetUnits)));
    m_periods->setCurrentIndex(std::max(0, m_periods->findData(m_range.m_startOffsetUnits)));

    m_number->setValue(1);
    // The unit is tested before the offset, because without a unit the offset has no meaning.
    // Months with offset 6 open as a fixed length of 6 months, years with offset -1 as "Beginning
    // of Year".
    if (m_range.m_startOffsetUnits == CUDBTradingUsageDateInfo::kNone) {
        m_mode = Mode::FixedDates;
    } else if (m_range.m_startOffset < 0) {
        m_mode = Mode::PeriodStart;
    } else {
        m_mode = Mode::FixedLength;
        // An offset of 0 with a unit also lands here, and the spin box raises it to its minimum of
        // 1.
        m_number->setValue(m_range.m_startOffset);
    }
    UpdateModeControls();
}

void CAnalysisRangeDialog::SetMode(Mode mode)
{
    m_mode = mode;
    UpdateModeControls();
}

void CAnalysisRangeDialog::UpdateModeControls()
{
    // In an exclusive group, unchecking the checked radio has no effect by itself; it is checking
    // the new one that clears the old. The three calls therefore work in any order.
    m_fixedLength->setChecked(m_mode == Mode::FixedLength);
    m_periodStart->setChecked(m_mode == Mode::PeriodStart);
    m_fixedDates->setChecked(m_mode == Mode::FixedDates);
    const bool length = m_mode == Mode::FixedLength;
    const bool period = m_mode == Mode::PeriodStart;
    for (QWidget* control : std::initializer_list<QWidget*>{m_number, m_units, m_lengthExample})
        control->setEnabled(length);
    for (QWidget* control : std::initializer_list<QWidget*>{m_periods, m_periodExample})
        control->setEnabled(period);
    // The handler's enable flag must be set before EnableControls, which applies it to the date
    // controls.
    m_enabled = m_mode == Mode::FixedDates;
    EnableControls();
}

void CAnalysisRangeDialog::OnNumberStep(int delta)
{
    // Only the sign of delta counts, so a larger value still moves one step; the spin box's range
    // stops it at 1 and at the 16-bit maximum.
    m_number->stepBy(delta > 0 ? 1 : -1);
}

void CAnalysisRangeDialog::accept()
{
    // If the handler cannot commit a pending date edit, the dialog stays open and the range copy
    // is not touched.
    if (!CommitPendingEdits())
        return;
    // Takes over a number that is still being typed, so that value() below does not return the
    // previous one.
    m_number->interpretText();
    switch (m_mode) {
    case Mode::FixedLength:
        // With no current item the first entry's unit is used, the same fallback as when loading.
        m_range.m_startOffsetUnits = static_cast<short>(m_units->currentIndex() >= 0 ? m_units->currentData().toInt()
                                                                                     : m_units->itemData(0).toInt());
        // The cast cannot overflow, because the spin box is limited to the range of a short. The
        // start and end dates in the copy keep their loaded values in this mode and the next.
        m_range.m_startOffset = static_cast<short>(m_number->value());
        break;
    case Mode::PeriodStart:
        m_range.m_startOffsetUnits = static_cast<short>(
            m_periods->currentIndex() >= 0 ? m_periods->currentData().toInt() : m_periods->itemData(0).toInt());
        m_range.m_startOffset = kPeriodStartOffset;
        break;
    case Mode::FixedDates:
        // Clearing the unit is what makes the range open as fixed dates the next time it is
        // loaded.
        m_range.m_startOffsetUnits = CUDBTradingUsageDateInfo::kNone;
        m_range.m_startOffset = 0;
        // A zero date stands for an open side: the start from the beginning of the data, or the
        // end at the last data.
        m_range.m_startDate = m_startFromDate ? m_selectedStart : foundation::DateTime(0.0);
        m_range.m_endDate = m_endAtDate ? m_selectedEnd : foundation::DateTime(0.0);
        break;
    }
    QDialog::accept();
}

} // namespace dialogs
