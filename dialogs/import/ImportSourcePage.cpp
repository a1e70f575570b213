#include "dialogs/import/ImportSourcePage.h"

#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"
#include "import/request/ImportRequest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Select Data to Download";
constexpr long kIntraday = 0x10000;
constexpr long kDaily = 0x20001;
constexpr long kWeekly = 0x20007;
constexpr long kMonthly = 0x2001E;
constexpr long kLengthMask = 0xFFFF;
constexpr int kMaxBarMinutes = 240;
constexpr long kFlagWeekly = 0x1000;
constexpr long kFlagMonthly = 0x2000;
constexpr long kFlagStreaming = 0x800;
constexpr long kTypeESignal = 3;
constexpr long kTypeIqFeed = 4;
constexpr long kTypeInteractiveBrokers = 9;
constexpr double kDaysPerYear = 365.25;
constexpr int kDaysPerWeek = 7;
constexpr int kDaysPerMonth = 30;
constexpr int kWeeklyYears = 10;
constexpr int kMonthlyYears = 25;
constexpr int kDailyYears = 5;
constexpr int kBrokerYears = 1;
// The built-in field of the streaming tick price in a group's display.
constexpr long kStreamingTickField = -15;

long ParseLong(const std::string& text, long fallback)
{
    long value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : fallback;
}

QDate ToQDate(const foundation::DateTime& date)
{
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

foundation::DateTime FromQDate(const QDate& date)
{
    return foundation::DateTime(date.year(), date.month(), date.day());
}

} // namespace

std::vector<UsableDataSource> ReadUsableDataSources(CUDBDatabase* database, ImportWizardServices& services)
{
    std::vector<UsableDataSource> sources;
    if (!database)
        return sources;
    foundation::Guarded([&] {
        CUDBDataSourcesSet set(database);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_dataSourceId == CUDBDataSourcesSet::kSolutionServiceId ||
                (set.m_flags & (CUDBDataSourcesSet::kFlagEndOfDay | CUDBDataSourcesSet::kFlagIntraday)) == 0 ||
                !set.IsConfigured() || !services.IsDataSourceInstalled(set.m_dataSourceId))
                continue;
            sources.push_back({set.m_dataSourceId, set.m_name, set.m_flags});
        }
        set.Close();
    });
    std::sort(sources.begin(), sources.end(),
              [](const UsableDataSource& a, const UsableDataSource& b) { return a.name < b.name; });
    return sources;
}

CImportSourcePage::CImportSourcePage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_sources = new QComboBox(this);
    form->addRow("Data Source:", m_sources);
    m_periods = new QComboBox(this);
    form->addRow("Periodicity:", m_periods);
    auto* barRow = new QHBoxLayout;
    m_barSize = new QSpinBox(this);
    m_barSize->setRange(1, kMaxBarMinutes);
    barRow->addWidget(m_barSize);
    barRow->addWidget(new QLabel("minutes", this));
    m_barSizeLabel = new QLabel("Bar Size:", this);
    form->addRow(m_barSizeLabel, barRow);
    m_start = new QDateEdit(this);
    m_start->setCalendarPopup(true);
    m_end = new QDateEdit(this);
    m_end->setCalendarPopup(true);
    form->addRow("Start:", m_start);
    form->addRow("End:", m_end);
    layout->addLayout(form);
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    m_streaming = new QCheckBox("Add the streaming tick price to the portfolio display for the target group.", this);
    m_streaming->hide();
    layout->addWidget(m_streaming);
    layout->addStretch(1);

    connect(m_sources, &QComboBox::activated, this, [this] { OnDataSourceChanged(); });
    connect(m_periods, &QComboBox::activated, this, [this] { OnPeriodicityChanged(); });
    connect(m_barSize, &QSpinBox::valueChanged, this, [this](int minutes) {
        if ((m_periodicity & kIntraday) != 0) {
            m_periodicity = kIntraday + minutes;
            UpdateAmountAndNotes();
        }
    });
}

bool CImportSourcePage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    CUDBDatabase* database = GetDatabase();
    if (!IsActivated() && database) {
        m_type = ParseLong(database->GetSetting(UDBSettingsKeys::kLastImportDataSource.key, ""), 0);
        m_periodicity = ParseLong(database->GetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, ""), 0);
        const long minutes = m_periodicity & kLengthMask;
        m_barSize->setValue(minutes == 0 ? 1 : static_cast<int>(std::min<long>(minutes, kMaxBarMinutes)));
        m_brokerWarned = m_type == kTypeInteractiveBrokers;
    }
    FillDataSources();
    return CImportPage::OnSetActive();
}

void CImportSourcePage::FillDataSources()
{
    const long remembered = m_sources->count() > 0 && m_sources->currentData().isValid()
                                ? static_cast<long>(m_sources->currentData().toLongLong())
                                : m_type;
    m_sources->clear();
    const std::vector<UsableDataSource> sources = ReadUsableDataSources(GetDatabase(), Services());
    for (const UsableDataSource& source : sources)
        m_sources->addItem(QString::fromStdString(source.name), QVariant::fromValue(static_cast<qlonglong>(source.id)));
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

void CImportSourcePage::OnDataSourceChanged()
{
    const QVariant data = m_sources->currentData();
    m_type = data.isValid() ? static_cast<long>(data.toLongLong()) : 0;
    m_flags = 0;
    for (const UsableDataSource& source : ReadUsableDataSources(GetDatabase(), Services()))
        if (source.id == m_type)
            m_flags = source.flags;
    FillPeriodicities();
    if (m_type == kTypeInteractiveBrokers && !m_brokerWarned) {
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
    long remembered = m_periodicity;
    if ((remembered & kIntraday) != 0)
        remembered = kIntraday;
    m_periods->clear();
    if (m_flags & CUDBDataSourcesSet::kFlagIntraday)
        m_periods->addItem("Intraday", QVariant::fromValue(static_cast<qlonglong>(kIntraday)));
    if (m_flags & CUDBDataSourcesSet::kFlagEndOfDay)
        m_periods->addItem("End-of-day", QVariant::fromValue(static_cast<qlonglong>(kDaily)));
    if (m_flags & kFlagWeekly)
        m_periods->addItem("Weekly", QVariant::fromValue(static_cast<qlonglong>(kWeekly)));
    if (m_flags & kFlagMonthly)
        m_periods->addItem("Monthly", QVariant::fromValue(static_cast<qlonglong>(kMonthly)));
    const int at = m_periods->findData(QVariant::fromValue(static_cast<qlonglong>(remembered)));
    m_periods->setCurrentIndex(at >= 0 ? at : 0);
    m_periods->setEnabled(m_periods->count() > 0);
    OnPeriodicityChanged();
}

void CImportSourcePage::OnPeriodicityChanged()
{
    const QVariant data = m_periods->currentData();
    m_periodicity = data.isValid() ? static_cast<long>(data.toLongLong()) : 0;
    const bool intraday = m_periodicity == kIntraday;
    if (intraday)
        m_periodicity += std::max(m_barSize->value(), 1);
    m_barSize->setVisible(intraday);
    m_barSizeLabel->setVisible(intraday);
    UpdateAmountAndNotes();
}

void CImportSourcePage::UpdateAmountAndNotes()
{
    const bool any = m_periodicity != 0;
    m_start->setEnabled(any);
    m_end->setEnabled(any);
    if (!any)
        return;
    // The default span of a download, as a start date before today.
    const bool intraday = (m_periodicity & kIntraday) != 0;
    int days = 0;
    if (intraday) {
        const long minutes = m_periodicity & kLengthMask;
        const long weeks = 2 * minutes;
        days = weeks >= 4 ? static_cast<int>(weeks * kDaysPerMonth / 4) : static_cast<int>(weeks * kDaysPerWeek);
    } else if (m_periodicity == kWeekly) {
        days = static_cast<int>(kWeeklyYears * kDaysPerYear);
    } else if (m_periodicity == kMonthly) {
        days = static_cast<int>(kMonthlyYears * kDaysPerYear);
    } else {
        days = static_cast<int>((m_type == kTypeInteractiveBrokers ? kBrokerYears : kDailyYears) * kDaysPerYear);
    }
    const QDate today = ToQDate(foundation::DateTime::Now());
    m_end->setDate(today);
    m_start->setDate(today.addDays(-days));

    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    if (intraday && (m_flags & kFlagStreaming) != 0) {
        m_streaming->show();
        m_streaming->setChecked(true);
        m_alreadyDisplayed =
            database && request && database->IsFieldInGroupDisplay(request->GetGroupId(), kStreamingTickField, false);
        m_streaming->setEnabled(!m_alreadyDisplayed);
    } else {
        m_streaming->hide();
        m_alreadyDisplayed = false;
    }

    std::string note;
    if (m_type == kTypeESignal) {
        if (intraday)
            note = "Note: eSignal has 60-120 trading days available for each intraday data symbol.";
        else if (m_periodicity == kWeekly || m_periodicity == kMonthly)
            note = "Note: eSignal has about 10 years of data available for each data symbol.";
    } else if (m_type == kTypeIqFeed) {
        note = "Note: IQFeed has a limit of 3000 bars for each data symbol.";
    } else if (m_type == kTypeInteractiveBrokers) {
        note = "Note: Interactive Brokers has a limit of 6-12 months of data for each symbol.";
    }
    m_note->setText(QString::fromStdString(note));
}

PropertyPage::WizardMove CImportSourcePage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    CImportSheet::Options& options = ImportSheet()->State();
    options.dataSourceType = m_type;
    options.periodicity = m_periodicity;
    CImportRequest* request = Request();
    if (!request)
        return WizardMove::Stay();
    foundation::DateTime start = FromQDate(m_start->date());
    foundation::DateTime end = FromQDate(m_end->date());
    constexpr int kLastHour = 23;
    constexpr int kLastMinute = 59;
    if ((m_periodicity & kIntraday) != 0)
        end = foundation::DateTime(end.GetYear(), end.GetMonth(), end.GetDay(), kLastHour, kLastMinute, kLastMinute);
    request->SetDateRange(start, end);
    request->SetAddDisplayField((m_periodicity & kIntraday) != 0 && (m_flags & kFlagStreaming) != 0 &&
                                !m_alreadyDisplayed && m_streaming->isChecked());
    if (CUDBDatabase* database = GetDatabase()) {
        database->SetSetting(UDBSettingsKeys::kLastImportDataSource.key, std::to_string(m_type));
        database->SetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, std::to_string(m_periodicity));
    }
    return WizardMove::Default();
}

} // namespace dialogs
