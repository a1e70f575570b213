/*
 * Lets the user pick a data source, a periodicity and a date range, and hands the choice to the
 * import request on Next. A change flows one way: FillDataSources ends in OnDataSourceChanged,
 * that in FillPeriodicities, that in OnPeriodicityChanged and that in UpdateAmountAndNotes, so
 * entering the chain at one step refreshes what depends on it. m_type, m_sourceFlags and
 * m_periodicity carry the state between the steps, and later steps read what earlier ones wrote.
 * The first activation loads the last choices from the database settings, and OnWizardNext writes
 * them back.
 */
#include "dialogs/import/ImportSourcePage.h"

#include "database/common/DataSourceTypes.h"
#include "database/common/FieldTypes.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/Guarded.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "import/request/ImportRequest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Select Data to Download";
// The date-range controls of this page: amount and unit, "<" and ">", and a start that may lie
// before the first available date (the span below only seeds the range).
constexpr unsigned kRangeFlags = kDateRangeStartBeforeData | kDateRangeSizeControls | kDateRangeArrowButtons;
// The span the first activation offers as the available data, in years.
constexpr int kAvailableYears = 5;
constexpr int kBrokerAvailableYears = 1;
// Default amounts of data: intraday bars of m minutes take 2m weeks, counted in months from 4
// weeks on (4 weeks to the month); weekly, monthly and daily bars take years.
constexpr double kIntradayWeeksPerMinute = 2.0;
constexpr double kIntradayWeeksForMonths = 4.0;
constexpr double kWeeksPerMonth = 4.0;
constexpr double kWeeklyYears = 10.0;
constexpr double kMonthlyYears = 25.0;
constexpr double kDailyYears = 5.0;
constexpr double kBrokerDailyYears = 1.0;
// The built-in field of the streaming tick price in a group's display.
constexpr long kStreamingTickField = kBuiltInFieldTickPrice;

// The amount of data a download of this periodicity offers before the user chose one.
void DefaultAmount(long periodicity, long type, double& amount, int& unit)
{
    // The mask strips the intraday bit and leaves the bar length in minutes. 1-minute bars give 2
    // weeks, below the limit of 4, so 2 weeks; 2-minute bars reach 4 weeks and become 1 month;
    // 5-minute bars give 10 weeks, so 2.5 months.
    if ((periodicity & foundation::kPeriodIntradayBit) != 0) {
        const double weeks = kIntradayWeeksPerMinute * static_cast<double>(periodicity & foundation::kPeriodLengthMask);
        if (weeks >= kIntradayWeeksForMonths) {
            amount = weeks / kWeeksPerMonth;
            unit = kSizeMonths;
        } else {
            amount = weeks;
            unit = kSizeWeeks;
        }
        return;
    }
    unit = kSizeYears;
    if (periodicity == foundation::kPeriodWeekly)
        amount = kWeeklyYears;
    else if (periodicity == foundation::kPeriodMonthly)
        amount = kMonthlyYears;
    else
        amount = type == kSourceInteractiveBrokers ? kBrokerDailyYears : kDailyYears;
}

} // namespace

// The list is read afresh at each call, so a source set up meanwhile shows up without a cache to
// refresh. A null database gives an empty list, which the page shows as none configured.
std::vector<UsableDataSource> ReadUsableDataSources(CUDBDatabase* database, ImportWizardServices& services)
{
    std::vector<UsableDataSource> sources;
    if (!database)
        return sources;
    foundation::Guarded([&] {
        for (const database::DataSourceRow& row : database->ReadDataSourceRows()) {
            // The flag test looks at end-of-day and intraday only: a source that serves just
            // weekly or monthly data is left out.
            if (row.dataSourceId == kSourceSolutionService ||
                (row.flags & (database::DataSourceRow::kFlagEndOfDay | database::DataSourceRow::kFlagIntraday)) == 0 ||
                !database::IsConfigured(row) || !services.IsDataSourceInstalled(row.dataSourceId))
                continue;
            sources.push_back({row.dataSourceId, row.name, row.flags});
        }
    });
    std::sort(sources.begin(), sources.end(),
              [](const UsableDataSource& a, const UsableDataSource& b) { return a.name < b.name; });
    return sources;
}

CImportSourcePage::CImportSourcePage() : CImportPage(kPageCaption), CDateRangeHandler(kRangeFlags)
{
    CreateControls(this);
    const Controls& c = GetControls();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_sources = new QComboBox(this);
    m_dataSources = new QPushButton("Data Sources...", this);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_sources, 1);
    sourceRow->addWidget(m_dataSources);
    form->addRow("Data Source:", sourceRow);
    m_periods = new QComboBox(this);
    form->addRow("Periodicity:", m_periods);
    auto* barRow = new QHBoxLayout;
    m_barSize = new QSpinBox(this);
    m_barSize->setRange(1, foundation::kLongestBarMinutes);
    barRow->addWidget(m_barSize);
    barRow->addWidget(new QLabel("minutes", this));
    m_barSizeLabel = new QLabel("Bar Size:", this);
    form->addRow(m_barSizeLabel, barRow);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(c.sizeEdit);
    amountRow->addWidget(c.sizeUp);
    amountRow->addWidget(c.sizeDown);
    amountRow->addWidget(c.unitCombo);
    form->addRow("Amount of Data:", amountRow);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(c.startDate);
    startRow->addWidget(c.firstButton);
    form->addRow("Start:", startRow);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(c.endDate);
    endRow->addWidget(c.lastButton);
    form->addRow("End:", endRow);
    layout->addLayout(form);
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    m_streaming = new QCheckBox("Add the streaming tick price to the portfolio display for the target group.", this);
    m_streaming->hide();
    layout->addWidget(m_streaming);
    layout->addStretch(1);

    // activated fires for the user's choice, not for setCurrentIndex, so the fill methods can
    // rebuild the combos without running this and call the handlers themselves at their end.
    connect(m_sources, &QComboBox::activated, this, [this] { OnDataSourceChanged(); });
    // The sources configured or installed there are offered at once.
    connect(m_dataSources, &QPushButton::clicked, this, [this] {
        if (RunDataSourceList())
            FillDataSources();
    });
    connect(m_periods, &QComboBox::activated, this, [this] { OnPeriodicityChanged(); });
    // The first activation sets the bar size from the settings itself; only later edits count.
    connect(m_barSize, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (IsActivated() && (m_periodicity & foundation::kPeriodIntradayBit) != 0) {
            m_periodicity = foundation::kPeriodIntradayBit + minutes;
            UpdateAmountAndNotes();
        }
    });
}

CImportSourcePage::~CImportSourcePage() = default;

// Loads the remembered choices on the first activation and refills the combos on every one. The
// refill runs down to UpdateAmountAndNotes, so coming back to the page sets the range again from
// the stored or default amount.
bool CImportSourcePage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    CUDBDatabase* database = GetDatabase();
    if (!IsActivated()) {
        if (database) {
            m_type = foundation::WholeNumberOr(database->GetSetting(UDBSettingsKeys::kLastImportDataSource.key, ""), 0);
            m_periodicity =
                foundation::WholeNumberOr(database->GetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, ""), 0);
            // A missing length becomes 1 and one above the spin box's range is cut.
            // OnPeriodicityChanged later adds the box's value to the intraday bit, which is how
            // the remembered bar size survives the refill.
            const long minutes = m_periodicity & foundation::kPeriodLengthMask;
            m_barSize->setValue(
                minutes == 0 ? 1 : static_cast<int>(std::min<long>(minutes, foundation::kLongestBarMinutes)));
            m_brokerWarned = m_type == kSourceInteractiveBrokers;
        }
        // The available data is only a guess at what the source holds: a few years up to today.
        const foundation::DateTime today = m_today ? m_today->DatePart() : foundation::DateTime::Now().DatePart();
        const int years = m_type == kSourceInteractiveBrokers ? kBrokerAvailableYears : kAvailableYears;
        // Rounding the span down to whole days keeps the start at midnight, like today.
        const foundation::DateTime first = today - std::floor(years * foundation::kDaysPerMeanYear);
        SetDialogServices(&Dialogs());
        SetAvailableRange(first, today);
        SetSelectedRange(first, today);
        CImportRequest* request = Request();
        InitControls(this, 0, request ? request->GetGroupId() : 0);
    }
    m_dataSources->setEnabled(Services().DataDialogs() != nullptr);
    FillDataSources();
    return CImportPage::OnSetActive();
}

void CImportSourcePage::FillDataSources()
{
    // The choice to restore is read before clear() drops it. On the first fill, or when the combo
    // held just the "None Configured" entry, which carries no data, m_type is used instead.
    const long remembered = m_sources->count() > 0 && m_sources->currentData().isValid()
                                ? static_cast<long>(m_sources->currentData().toLongLong())
                                : m_type;
    m_sources->clear();
    const std::vector<UsableDataSource> sources = ReadUsableDataSources(GetDatabase(), Services());
    for (const UsableDataSource& source : sources)
        m_sources->addItem(QString::fromStdString(source.name), QVariant::fromValue(static_cast<qlonglong>(source.id)));
    // Without a usable source Next is withdrawn. The placeholder has no data, so
    // OnDataSourceChanged below arrives at type 0, flags 0 and an empty periodicity list.
    if (sources.empty()) {
        ImportSheet()->SetWizardButtons(PropertySheet::WizardBack);
        m_sources->addItem("None Configured");
        m_sources->setEnabled(false);
        m_type = 0;
    } else {
        ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
        m_sources->setEnabled(true);
        const int at = m_sources->findData(QVariant::fromValue(static_cast<qlonglong>(remembered)));
        m_sources->setCurrentIndex(at >= 0 ? at : 0);
    }
    OnDataSourceChanged();
}

// Derives type and flags from the selected entry. The flags are reset first, so a source that no
// longer turns up in the list offers no periodicities rather than those of the one before.
void CImportSourcePage::OnDataSourceChanged()
{
    const QVariant data = m_sources->currentData();
    m_type = data.isValid() ? static_cast<long>(data.toLongLong()) : 0;
    m_sourceFlags = 0;
    for (const UsableDataSource& source : ReadUsableDataSources(GetDatabase(), Services()))
        if (source.id == m_type)
            m_sourceFlags = source.flags;
    FillPeriodicities();
    // Has to follow FillPeriodicities, which sets the range from the stored amount and would
    // overwrite an earlier clamp.
    if (m_type == kSourceInteractiveBrokers)
        ClampStartToAvailable();
    // One warning per page; the flag is set before the box opens, so a further source change
    // cannot bring up a second one.
    if (m_type == kSourceInteractiveBrokers && !m_brokerWarned) {
        m_brokerWarned = true;
        Dialogs().Ask(this, "Historical Data from Interactive Brokers",
                      "Interactive Brokers works best for streaming new data and\n"
                      "downloading very small date ranges.\n\n"
                      "Interactive Brokers restricts the amount of data that can be\n"
                      "requested at any one time, causing downloads of multiple weeks\n"
                      "or mulitple symbols to be very slow.\n\n"
                      "For downloading larger amounts of historical data, you may\n"
                      "want to select a different data source if one is available.",
                      DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
    }
}

void CImportSourcePage::FillPeriodicities()
{
    // The combo has one entry for intraday data, keyed by the bare bit. A remembered 5-minute
    // periodicity, the bit plus 5, is therefore reduced to the bit to be found; the 5 comes back
    // from the spin box in OnPeriodicityChanged.
    long remembered = m_periodicity;
    if ((remembered & foundation::kPeriodIntradayBit) != 0)
        remembered = foundation::kPeriodIntradayBit;
    m_periods->clear();
    if (m_sourceFlags & database::DataSourceRow::kFlagIntraday)
        m_periods->addItem("Intraday", QVariant::fromValue(static_cast<qlonglong>(foundation::kPeriodIntradayBit)));
    if (m_sourceFlags & database::DataSourceRow::kFlagEndOfDay)
        m_periods->addItem("End-of-day", QVariant::fromValue(static_cast<qlonglong>(foundation::kPeriodDaily)));
    if (m_sourceFlags & database::DataSourceRow::kFlagWeekly)
        m_periods->addItem("Weekly", QVariant::fromValue(static_cast<qlonglong>(foundation::kPeriodWeekly)));
    if (m_sourceFlags & database::DataSourceRow::kFlagMonthly)
        m_periods->addItem("Monthly", QVariant::fromValue(static_cast<qlonglong>(foundation::kPeriodMonthly)));
    const int at = m_periods->findData(QVariant::fromValue(static_cast<qlonglong>(remembered)));
    // An entry the new source lacks gives way to the first one. With an empty list no entry is
    // current, so OnPeriodicityChanged gets invalid data and sets the periodicity to 0.
    m_periods->setCurrentIndex(at >= 0 ? at : 0);
    m_periods->setEnabled(m_periods->count() > 0);
    OnPeriodicityChanged();
}

void CImportSourcePage::OnPeriodicityChanged()
{
    const QVariant data = m_periods->currentData();
    m_periodicity = data.isValid() ? static_cast<long>(data.toLongLong()) : 0;
    const bool intraday = m_periodicity == foundation::kPeriodIntradayBit;
    if (intraday)
        m_periodicity += std::max(m_barSize->value(), 1);
    m_barSize->setVisible(intraday);
    m_barSizeLabel->setVisible(intraday);
    UpdateAmountAndNotes();
}

void CImportSourcePage::UpdateAmountAndNotes()
{
    // A periodicity of 0 means there is nothing to download: the range controls are switched off
    // and no amount is worked out.
    const bool any = m_periodicity != 0;
    m_enabled = any;
    EnableControls();
    if (!any)
        return;
    const bool intraday = (m_periodicity & foundation::kPeriodIntradayBit) != 0;
    double amount = 0.0;
    int unit = kSizeDays;
    StoredAmount(amount, unit);
    SetRangeFromSpec(amount, unit, 0.0, kSizeDays);

    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    // The streaming field is offered for intraday bars of sources with this flag. If the target
    // group already shows it, the box stays checked but locked, and m_alreadyDisplayed keeps
    // OnWizardNext from asking for it again.
    if (intraday && (m_sourceFlags & database::DataSourceRow::kFlagIntradayAlt) != 0) {
        m_streaming->show();
        m_streaming->setChecked(true);
        m_alreadyDisplayed =
            database && request && database->IsFieldInGroupDisplay(request->GetGroupId(), kStreamingTickField, false);
        m_streaming->setEnabled(!m_alreadyDisplayed);
    } else {
        m_streaming->hide();
        m_alreadyDisplayed = false;
    }

    // The note starts empty, so a choice without a limit to mention, such as daily eSignal data,
    // clears the one shown before.
    std::string note;
    if (m_type == kSourceESignal) {
        if (intraday)
            note = "Note: eSignal has 60-120 trading days available for each intraday data symbol.";
        else if (m_periodicity == foundation::kPeriodWeekly || m_periodicity == foundation::kPeriodMonthly)
            note = "Note: eSignal has about 10 years of data available for each data symbol.";
    } else if (m_type == kSourceIQFeed) {
        note = "Note: IQFeed has a limit of 3000 bars for each data symbol.";
    } else if (m_type == kSourceInteractiveBrokers) {
        note = "Note: Interactive Brokers has a limit of 6-12 months of data for each symbol.";
    }
    m_note->setText(QString::fromStdString(note));
}

void CImportSourcePage::StoredAmount(double& amount, int& unit) const
{
    // The defaults go in first and the two settings replace them one by one. For 5-minute bars
    // with a stored amount of 3 and no stored unit, the default of 2.5 months becomes 3 months.
    DefaultAmount(m_periodicity, m_type, amount, unit);
    CUDBDatabase* database = GetDatabase();
    if (!database)
        return;
    // A value not stored, or one the controls cannot show (no number, no amount, a unit the combo
    // does not list), gives way to the default rather than an empty range.
    const double value =
        foundation::StringToDouble(database->GetSetting(UDBSettingsKeys::LastImportSizeKey(m_periodicity), ""));
    if (value > 0.0)
        amount = value;
    // A missing unit reads as -1 and fails the range test. That test also comes before ItemOfUnit,
    // so the lookup sees just codes within the range.
    const long code =
        foundation::WholeNumberOr(database->GetSetting(UDBSettingsKeys::LastImportUnitKey(m_periodicity), ""), -1);
    const std::vector<std::string> units = UnitTexts();
    if (code >= 0 && code < kSizeUnitCount) {
        const int item = ItemOfUnit(static_cast<int>(code));
        if (item >= 0 && item < static_cast<int>(units.size()))
            unit = static_cast<int>(code);
    }
}

// Hands the choices to the sheet's shared options and to the request, then stores them for the
// next import. Stays on the page without a request, when a typed value is not accepted or when the
// settings cannot be saved.
PropertyPage::WizardMove CImportSourcePage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    CImportSheet::Options& options = ImportSheet()->State();
    options.dataSourceType = m_type;
    options.periodicity = m_periodicity;
    CImportRequest* request = Request();
    if (!request)
        return WizardMove::Stay();
    // Text still being typed must reach the selected range before m_selectedStart and
    // m_selectedEnd are read.
    if (!CommitPendingEdits())
        return WizardMove::Stay();
    const foundation::DateTime start = IsSet(m_selectedStart) ? m_selectedStart : foundation::DateTime(0.0);
    foundation::DateTime end = IsSet(m_selectedEnd) ? m_selectedEnd : foundation::DateTime(0.0);
    // The end is picked as a day; for intraday data it is moved to the last second of that day, so
    // the bars of the whole last day fall in the range. Coarser periodicities keep the plain date.
    if ((m_periodicity & foundation::kPeriodIntradayBit) != 0 && IsSet(end))
        end = foundation::DateTime(end.GetYear(), end.GetMonth(), end.GetDay(), foundation::kLastHour,
                                   foundation::kLastMinute, foundation::kLastSecond);
    request->SetDateRange(start, end);
    // The box keeps its check mark while hidden, so the conditions for offering it are tested
    // again here instead of relying on isChecked alone.
    request->SetAddDisplayField((m_periodicity & foundation::kPeriodIntradayBit) != 0 &&
                                (m_sourceFlags & database::DataSourceRow::kFlagIntradayAlt) != 0 &&
                                !m_alreadyDisplayed && m_streaming->isChecked());
    // The amount as the user's locale shows it ("2,5") is stored as the number it is: a setting is
    // read back under any locale.
    const QLineEdit* amount = GetControls().sizeEdit;
    const std::optional<double> size = amount ? ReadTypedNumber(amount->text()) : std::nullopt;
    // The amount and unit are keyed by the full periodicity, bar minutes included, so 5-minute and
    // 10-minute bars each keep their own. An amount that is no number is stored empty, and
    // StoredAmount then falls back to the default.
    if (!RememberSettings({{UDBSettingsKeys::kLastImportDataSource.key, std::to_string(m_type)},
                           {UDBSettingsKeys::kLastImportPeriodicity.key, std::to_string(m_periodicity)},
                           {UDBSettingsKeys::LastImportSizeKey(m_periodicity),
                            size ? foundation::FormatDoubleFull(*size) : std::string()},
                           {UDBSettingsKeys::LastImportUnitKey(m_periodicity), std::to_string(m_sizeUnit)}}))
        return WizardMove::Stay();
    return WizardMove::Default();
}

} // namespace dialogs
