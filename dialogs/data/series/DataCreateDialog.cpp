/*
 * Collects the properties of a new, empty data series and creates it in the given group. The
 * choices flow one way: the data source decides which periodicities are offered, the periodicity
 * decides whether the bar size and streaming controls show, and each change ends by setting the
 * state of OK. m_periodicity holds either a plain period code or the intraday bit plus the bar
 * length in minutes. The handlers keep the chosen values in members, which accept checks and
 * passes on to CreateSeries. Until m_initialised is set, the periodicity and bar size handlers do
 * nothing.
 */
#include "dialogs/data/series/DataCreateDialog.h"

#include "database/common/ChangeFlags.h"
#include "database/common/DataSourceTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataGroupPage.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

constexpr const char* kCaption = "Create Empty Data Series";
constexpr const char* kTag = "DCD";

// Smallest bar in minutes; the upper limit is foundation::kLongestBarMinutes.
constexpr int kShortestBar = 1;

// Ties a flag of the data source to the periodicity it allows. For intraday the code is the bare
// bit, and the minutes are added from the bar size entry.
struct PeriodChoice {
    std::int32_t sourceFlag;
    const char* text;
    std::int32_t code;
};
// The combo box lists the choices in this order, leaving out those the source does not allow.
constexpr PeriodChoice kPeriodChoices[] = {
    {database::DataSourceRow::kFlagIntraday, "Intraday", foundation::kPeriodIntradayBit},
    {database::DataSourceRow::kFlagEndOfDay, "End-of-day", foundation::kPeriodDaily},
    {database::DataSourceRow::kFlagWeekly, "Weekly", foundation::kPeriodWeekly},
    {database::DataSourceRow::kFlagMonthly, "Monthly", foundation::kPeriodMonthly},
};

// Also used for the period codes, so the item data of all these combo boxes has one type.
QVariant ItemId(long id)
{
    return QVariant::fromValue<qlonglong>(id);
}

} // namespace

CDataCreateDialog::CDataCreateDialog(DataDialogHost& host, long groupId, QWidget* parent)
    : QDialog(parent), m_host(host), m_database(host, kTag), m_groupId(groupId),
      m_periodicity(foundation::kPeriodDaily), m_marketType(kMarketStockEtf),
      m_sourceFlags(database::DataSourceRow::kManualSourceFlags)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel("Use this dialog to create a data series whose data will be entered by hand or "
                            "streamed.  The Import Data Wizard creates data series by itself when it imports data.",
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    m_ticker = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_ticker);
    m_name = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_name);
    m_marketTypes = new QComboBox(this);
    m_exchanges = new QComboBox(this);
    m_sources = new QComboBox(this);
    m_periods = new QComboBox(this);
    form->addRow("Ticker Symbol:", m_ticker);
    form->addRow("Display Name:", m_name);
    form->addRow("Market Type:", m_marketTypes);
    form->addRow("Exchange:", m_exchanges);
    form->addRow("Data Source:", m_sources);
    form->addRow("Periodicity:", m_periods);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    m_barLabel = new QLabel("Bar Size:", this);
    m_barSize = new NumberEntry(NumberColumn::Integer, this, NumberEntry::Arrows::Hidden);
    // Its label stands beside the row's inner layout, where the entry cannot find it.
    m_barSize->SetField(m_barLabel->text());
    m_barSize->setMaximumWidth(m_barSize->fontMetrics().horizontalAdvance("00000") + 12);
    m_barUp = new QToolButton(this);
    m_barUp->setArrowType(Qt::UpArrow);
    // Holding the button down repeats clicked, so each repeat changes the bar size by one minute.
    m_barUp->setAutoRepeat(true);
    m_barDown = new QToolButton(this);
    m_barDown->setArrowType(Qt::DownArrow);
    m_barDown->setAutoRepeat(true);
    m_barUnit = new QLabel("minutes", this);
    bar->addWidget(m_barSize);
    bar->addWidget(m_barUp);
    bar->addWidget(m_barDown);
    bar->addSpacing(4);
    bar->addWidget(m_barUnit);
    bar->addStretch();
    form->addRow(m_barLabel, bar);
    layout->addLayout(form);
    m_streaming = new QCheckBox("Include in intraday streaming updates.", this);
    layout->addWidget(m_streaming);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // These apply to intraday data only; OnPeriodicityChanged shows them when needed.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_barLabel, m_barSize, m_barUp, m_barDown, m_barUnit, m_streaming})
        widget->hide();

    connect(buttons, &QDialogButtonBox::accepted, this, &CDataCreateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    OfferHelpContext(buttons->button(QDialogButtonBox::Help), &m_host, kCaption);
    // Ticker and name share one handler, because either of them can make OK available.
    connect(m_ticker, &QLineEdit::textChanged, this, &CDataCreateDialog::OnTickerChanged);
    connect(m_name, &QLineEdit::textChanged, this, &CDataCreateDialog::OnTickerChanged);
    connect(m_ticker, &QLineEdit::editingFinished, this, &CDataCreateDialog::OnTickerKillFocus);
    connect(m_marketTypes, &QComboBox::currentIndexChanged, this, &CDataCreateDialog::OnMarketTypeChanged);
    connect(m_exchanges, &QComboBox::currentIndexChanged, this, &CDataCreateDialog::OnExchangeChanged);
    connect(m_sources, &QComboBox::currentIndexChanged, this, &CDataCreateDialog::OnDataSourceChanged);
    connect(m_periods, &QComboBox::currentIndexChanged, this, &CDataCreateDialog::OnPeriodicityChanged);
    connect(m_barSize->Edit(), &QLineEdit::textChanged, this, &CDataCreateDialog::OnBarSizeChanged);
    connect(m_barUp, &QToolButton::clicked, this, [this] { OnBarSizeSpin(true); });
    connect(m_barDown, &QToolButton::clicked, this, [this] { OnBarSizeSpin(false); });

    // Comes before the database check, so that the early return leaves a dialog that can only be
    // cancelled.
    m_ok->setEnabled(false);
    if (!m_database)
        return; // nothing to list or create into
    m_barSize->SetText("1");
    m_streaming->setChecked(true);
    {
        // Without the blocker, adding the first item would already run OnMarketTypeChanged. Index
        // 0 is kMarketStockEtf, the value m_marketType starts with, so list and member agree
        // without a signal.
        const QSignalBlocker quiet(m_marketTypes);
        for (int type = kMarketStockEtf; type <= kHighestMarketType; ++type)
            m_marketTypes->addItem(kMarketTypeNames[type], type);
        m_marketTypes->setCurrentIndex(0);
    }
    FillExchangeList();
    FillSourceList();
    m_initialised = true;
    // FillSourceList has already reached this handler, but it returned early because m_initialised
    // was still false. This call sets the visible controls and the state of OK for the first time.
    OnPeriodicityChanged();
}

CDataCreateDialog::~CDataCreateDialog() = default;

void CDataCreateDialog::FillExchangeList()
{
    CUDBDatabase* database = m_database.get();
    // An exchange that is already set is kept; 0 asks the database for its default, and stays 0 if
    // that fails.
    if (m_exchangeId == 0)
        m_exchangeId = foundation::GuardedAllOr(0L, [&] { return database->GetDefaultExchangeId(); });
    const QSignalBlocker quiet(m_exchanges);
    m_exchanges->clear();
    foundation::GuardedAll([&] {
        for (const database::ExchangeRow& row : database->ReadExchangeRows(true))
            m_exchanges->addItem(QString::fromStdString(row.name), ItemId(row.exchangeId));
    });
    m_exchanges->addItem("<none or not listed>", ItemId(0));
    if (m_exchangeId == 0 || !SelectItemId(m_exchanges, m_exchangeId)) {
        m_exchangeId = 0;
        m_exchanges->setCurrentIndex(m_exchanges->count() - 1);
    }
}

void CDataCreateDialog::FillSourceList()
{
    {
        const QSignalBlocker quiet(m_sources);
        // Read before clear(), so that a refill keeps the user's source.
        const long remembered = CurrentItemId(m_sources, m_sourceId);
        m_sources->clear();
        m_sources->addItem("Manual Entry or Files", ItemId(0));
        const bool diagnostic = m_host.IsDiagnosticMode();
        foundation::GuardedAll([&] {
            for (const database::DataSourceRow& row : m_database.get()->ReadDataSourceRowsByName()) {
                // The solution service is never offered here, and diagnostic sources only in
                // diagnostic mode.
                if (row.dataSourceId == kSourceSolutionService ||
                    ((row.flags & database::DataSourceRow::kFlagDiagnosticOnly) && !diagnostic))
                    continue;
                m_sources->addItem(QString::fromStdString(row.name), ItemId(row.dataSourceId));
            }
        });
        // A source that is no longer listed falls back to manual entry, the first row.
        if (!SelectItemId(m_sources, remembered))
            m_sources->setCurrentIndex(0);
    }
    // Signals were blocked during the fill, so the handler is called by hand to bring the flags
    // and the period list into line with the source.
    OnDataSourceChanged();
}

bool CDataCreateDialog::IsIntraday() const
{
    return (m_periodicity & foundation::kPeriodIntradayBit) != 0;
}

void CDataCreateDialog::OnDataSourceChanged()
{
    m_sourceId = CurrentItemId(m_sources, 0);
    // Source 0, manual entry, has no row to read and uses fixed flags. A source whose row is not
    // found gets 0, which offers no periodicity and so keeps OK disabled.
    m_sourceFlags = database::DataSourceRow::kManualSourceFlags;
    if (m_sourceId > 0)
        foundation::GuardedAll([&] {
            const auto row = m_database.get()->ReadDataSourceRow(m_sourceId);
            m_sourceFlags = row ? row->flags : 0;
        });
    // Saves the periodicity from the old list before it is cleared. The intraday item carries only
    // the bit, so OnBarSizeChanged has to add the minutes again.
    if (m_periods->currentIndex() >= 0) {
        m_periodicity = static_cast<std::int32_t>(CurrentItemId(m_periods, m_periodicity));
        if (IsIntraday())
            OnBarSizeChanged();
    }
    {
        const QSignalBlocker quiet(m_periods);
        m_periods->clear();
        int selected = 0;
        for (const PeriodChoice& choice : kPeriodChoices) {
            if (!(m_sourceFlags & choice.sourceFlag))
                continue;
            // Intraday is matched by its bit, because m_periodicity also contains the minutes:
            // with 15-minute bars it is the bit plus 15, which equals no code in the table.
            const bool current =
                choice.code == foundation::kPeriodIntradayBit ? IsIntraday() : m_periodicity == choice.code;
            if (current)
                selected = m_periods->count();
            m_periods->addItem(choice.text, ItemId(choice.code));
        }
        // If the new source lacks the old periodicity, the first one offered is selected. With
        // Weekly chosen and a source that has only End-of-day and Monthly, that is End-of-day. An
        // empty list gets -1, which OnTickerChanged tests.
        m_periods->setCurrentIndex(m_periods->count() > 0 ? selected : -1);
    }
    OnPeriodicityChanged();
}

void CDataCreateDialog::OnPeriodicityChanged()
{
    if (!m_initialised)
        return;
    // With an empty list the last periodicity is kept, so a later source that offers it can select
    // it again.
    if (m_periods->currentIndex() >= 0)
        m_periodicity = static_cast<std::int32_t>(CurrentItemId(m_periods, m_periodicity));
    const bool intraday = IsIntraday();
    if (intraday)
        OnBarSizeChanged();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_barLabel, m_barSize, m_barUp, m_barDown, m_barUnit})
        widget->setVisible(intraday);
    // Needs both an intraday periodicity and a source with this flag. Hiding the box does not
    // uncheck it, so CreateSeries tests the same conditions.
    m_streaming->setVisible(intraday && (m_sourceFlags & database::DataSourceRow::kFlagIntradayAlt));
    OnTickerChanged();
}

void CDataCreateDialog::OnBarSizeChanged()
{
    if (!m_initialised || !IsIntraday())
        return;
    // The text is left alone, so a user who empties the entry to type a new number is not
    // disturbed. An entry without a value counts as 0 and gives 1 minute until something is typed.
    const int minutes =
        std::clamp(static_cast<int>(m_barSize->ValueOr(0)), kShortestBar, foundation::kLongestBarMinutes);
    m_periodicity = foundation::kPeriodIntradayBit + minutes;
}

void CDataCreateDialog::OnBarSizeSpin(bool up)
{
    if (!m_initialised)
        return;
    int minutes = static_cast<int>(m_barSize->ValueOr(0));
    // A value out of range is first brought to the nearest limit and then stepped: from 0, Up
    // gives 2 and Down gives 1. At a limit, a step beyond it changes nothing.
    if (minutes < kShortestBar || minutes > foundation::kLongestBarMinutes) {
        minutes = std::clamp(minutes, kShortestBar, foundation::kLongestBarMinutes);
        m_barSize->SetText(QString::number(minutes));
    }
    if (up && minutes < foundation::kLongestBarMinutes)
        ++minutes;
    else if (!up && minutes > kShortestBar)
        --minutes;
    m_barSize->SetText(QString::number(minutes));
    m_periodicity = foundation::kPeriodIntradayBit + minutes;
}

void CDataCreateDialog::OnTickerChanged()
{
    // A display name alone is enough: it becomes the ticker too. Without a periodicity the chosen
    // source cannot fill the series.
    m_ok->setEnabled(m_database && m_periods->currentIndex() >= 0 &&
                     (!m_ticker->text().trimmed().isEmpty() || !m_name->text().trimmed().isEmpty()));
}

void CDataCreateDialog::OnTickerKillFocus()
{
    if (!m_initialised)
        return;
    const std::string ticker = m_ticker->text().trimmed().toStdString();
    // The look-up runs only for a ticker without a display name, so a name the user typed is not
    // replaced.
    if (ticker.empty() || !m_name->text().trimmed().isEmpty())
        return;
    // "Stock/ETF" is also what an unknown symbol gets, so the look-up may tell better.
    short type = m_marketType == kMarketStockEtf ? short(kMarketUnknown) : m_marketType;
    // The look-up can change type, which goes in as a hint and is compared with the member
    // afterwards.
    const std::string name = m_host.LookupSymbol(ticker, type, m_exchangeId, m_sourceId);
    m_name->setText(QString::fromStdString(name));
    // Only a type the list offers is taken, so that what is shown is what gets stored.
    if (type != m_marketType && SelectItemId(m_marketTypes, type))
        m_marketType = type;
}

void CDataCreateDialog::OnMarketTypeChanged()
{
    // The present value is passed as the fallback for when the box has no current item. The
    // exchange handler does the same.
    m_marketType = static_cast<short>(CurrentItemId(m_marketTypes, m_marketType));
}

void CDataCreateDialog::OnExchangeChanged()
{
    m_exchangeId = CurrentItemId(m_exchanges, m_exchangeId);
}

void CDataCreateDialog::accept()
{
    // accept can also be called without the button, so the state of OK is tested here too.
    if (!m_database || !m_ok->isEnabled())
        return;
    if (!CheckNumberEntries(this, &m_host.Dialogs(), windowTitle().toStdString()))
        return;
    std::string name = m_name->text().trimmed().toStdString();
    std::string ticker = m_ticker->text().trimmed().toStdString();
    if (name.empty() && ticker.empty())
        return;
    // Each empty field takes the other's text: with only the name "Gold" entered, ticker and name
    // are both "Gold". This comes before CheckSeriesNames, so that the texts checked are the ones
    // stored.
    if (ticker.empty())
        ticker = name;
    if (name.empty())
        name = ticker;
    DialogServices& boxes = m_host.Dialogs();
    if (!CheckSeriesNames(boxes, this, ticker, name))
        return;
    CUDBDatabase* database = m_database.get();
    // A duplicate is the same ticker with the same full periodicity. As the minutes are part of
    // it, 5-minute and 10-minute bars of one ticker count as different series.
    if (foundation::GuardedAllOr(0L, [&] { return database->FindOrAddSeries(ticker, m_periodicity, false); }) != 0) {
        boxes.Warn(this, "Duplicate Ticker Name And Periodicity",
                   "That ticker name already exists in the portfolio with that periodicity.\n\n"
                   "Please select another ticker name or periodicity to add.");
        return;
    }
    long created = 0;
    {
        // Both scopes end before the message boxes below, so those don't appear under the wait
        // cursor or inside the update.
        const WaitCursor wait;
        const foundation::UpdateScope update(kTag);
        created = CreateSeries(ticker, name);
    }
    if (created == 0) {
        // Nothing was kept: the dialog stays open with the user's entries for another try.
        boxes.Tell(this, "Internal Error", "The requested data series could not be created.",
                   DialogServices::Icon::Error);
        return;
    }
    // The portfolio object has announced the new series with its membership.
    m_createdId = created;
    boxes.Tell(this, "Data Series Created", "The data series has been created.");
    QDialog::accept();
}

long CDataCreateDialog::CreateSeries(const std::string& ticker, const std::string& name)
{
    // The box starts checked and keeps that state while hidden. Without the first two conditions a
    // daily series, or one from a source without the flag, would be marked as streaming.
    const std::int32_t flags =
        IsIntraday() && (m_sourceFlags & database::DataSourceRow::kFlagIntradayAlt) && m_streaming->isChecked()
            ? database::SeriesRow::kFlagStreaming
            : 0;
    // The group goes along with the other properties, so the series is created as its member in
    // the same call. accept takes a result of 0 as failure.
    return m_database.get()->CreateSeries({.ticker = ticker,
                                           .name = name,
                                           .periodFlags = m_periodicity,
                                           .exchangeId = m_exchangeId,
                                           .sourceId = m_sourceId,
                                           .flags = flags,
                                           .marketType = m_marketType,
                                           .groupId = m_groupId});
}

QLineEdit* CDataCreateDialog::BarSizeEdit() const
{
    return m_barSize->Edit();
}

} // namespace dialogs
