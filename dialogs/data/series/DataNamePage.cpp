/*
 * Shows and edits a series' name, ticker, market type, exchange, source and update flags, and
 * offers shortcuts to views, fields and the removal of bars. OnSetActive reads the row into
 * m_stored and copies it to m_current; each edit rebuilds m_current from the widgets, and the
 * difference between the two decides whether there is something to save. SaveChanges asks all its
 * questions first, then stores the changed values in one transaction and makes m_current the new
 * m_stored. While m_loading is set, the change handlers ignore signals caused by filling the
 * widgets. Removing bars by date works on the database directly and is not part of the pending
 * edits.
 */
#include "dialogs/data/series/DataNamePage.h"

#include "database/common/ChangeFlags.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/symboldb/TDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/DataGroupSheet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace dialogs {

namespace {

// Blanks at either end don't count as an edit: typing a space after a stored "Gold" still compares
// equal.
std::string Trimmed(const QString& text)
{
    return text.trimmed().toStdString();
}

std::string SourceFileText(short type)
{
    if (type == 5)
        return "End-of-Day File";
    if (type == 256)
        return "Metastock File";
    return "Text File";
}

} // namespace

CDataNamePage::CDataNamePage(DataDialogHost& host) : CDataGroupPage(host, "Properties")
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_name);
    m_ticker = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_ticker);
    m_marketType = new QComboBox(this);
    m_exchange = new QComboBox(this);
    m_source = new QComboBox(this);
    m_period = new QLineEdit(this);
    m_period->setReadOnly(true);
    m_lastFile = new QLineEdit(this);
    m_lastFile->setReadOnly(true);
    m_lastFileLabel = new QLabel("Last File:", this);
    form->addRow("Display Name:", m_name);
    form->addRow("Ticker Symbol:", m_ticker);
    form->addRow("Market Type:", m_marketType);
    form->addRow("Exchange:", m_exchange);
    form->addRow("Data Source:", m_source);
    form->addRow(m_lastFileLabel, m_lastFile);
    form->addRow("Periodicity:", m_period);
    layout->addLayout(form);
    m_updateWithGroup = new QCheckBox("Update when group is updated.", this);
    m_endOfDay = new QCheckBox("Update automatically at end of day.", this);
    // The box is hidden, yet it takes part in loading and in OnValuesChanged, so the stored
    // end-of-day flag is carried through a save unchanged.
    m_endOfDay->hide();
    m_streaming = new QCheckBox("Include in intraday streaming updates.", this);
    layout->addWidget(m_updateWithGroup);
    layout->addWidget(m_endOfDay);
    layout->addWidget(m_streaming);
    m_apply = new QPushButton("Apply Changes", this);
    m_apply->setEnabled(false);
    layout->addWidget(m_apply, 0, Qt::AlignRight);
    auto* actions = new QGroupBox("Quick Actions", this);
    auto* grid = new QGridLayout(actions);
    m_chart = new QPushButton("Display in Chart", actions);
    m_spreadsheet = new QPushButton("Display in Spreadsheet", actions);
    auto* fields = new QPushButton("Create / Modify Fields", actions);
    m_remove = new QPushButton("Remove Some Data", actions);
    grid->addWidget(m_chart, 0, 0);
    grid->addWidget(m_spreadsheet, 0, 1);
    grid->addWidget(fields, 1, 0);
    grid->addWidget(m_remove, 1, 1);
    layout->addWidget(actions);
    // Test buttons of the diagnostic mode; they do nothing yet.
    m_diagnostic = new QGroupBox("BW Mode", this);
    auto* tests = new QHBoxLayout(m_diagnostic);
    for (const char* text : {"Sheet Test", "Max Fields", "Test F Inpt", "Test X Inpt", "Recalc Tst"})
        tests->addWidget(new QPushButton(text, m_diagnostic));
    m_diagnostic->hide();
    layout->addWidget(m_diagnostic);
    layout->addStretch();
    m_lastFileLabel->hide();
    m_lastFile->hide();
    // The view shortcuts depend on the host alone, not on the series, so they are settled once
    // here.
    m_chart->setEnabled(m_host.CanOpenSeriesViews());
    m_spreadsheet->setEnabled(m_host.CanOpenSeriesViews());

    // Text and index signals also fire when the program sets a value, which is why OnSetActive
    // needs m_loading.
    connect(m_name, &QLineEdit::textChanged, this, &CDataNamePage::OnValuesChanged);
    connect(m_ticker, &QLineEdit::textChanged, this, &CDataNamePage::OnValuesChanged);
    connect(m_marketType, &QComboBox::currentIndexChanged, this, &CDataNamePage::OnValuesChanged);
    connect(m_exchange, &QComboBox::currentIndexChanged, this, &CDataNamePage::OnValuesChanged);
    connect(m_source, &QComboBox::currentIndexChanged, this, &CDataNamePage::OnDataSourceChanged);
    // The boxes are connected through clicked, which setChecked doesn't emit. Handlers can
    // therefore set a box without calling themselves again, but must call OnValuesChanged
    // afterwards if the new state is to count.
    connect(m_streaming, &QCheckBox::clicked, this, &CDataNamePage::OnValuesChanged);
    connect(m_endOfDay, &QCheckBox::clicked, this, &CDataNamePage::OnValuesChanged);
    connect(m_updateWithGroup, &QCheckBox::clicked, this, &CDataNamePage::OnUpdateWithGroup);
    connect(m_apply, &QPushButton::clicked, this, &CDataNamePage::OnApplyChanges);
    connect(m_chart, &QPushButton::clicked, this, [this] { OnDisplay(true); });
    connect(m_spreadsheet, &QPushButton::clicked, this, [this] { OnDisplay(false); });
    connect(fields, &QPushButton::clicked, this, &CDataNamePage::OnCreateModifyFields);
    connect(m_remove, &QPushButton::clicked, this, &CDataNamePage::OnRemoveSomeData);
}

bool CDataNamePage::OnSetActive()
{
    // Has to be set before the first widget is filled and cleared on each way out, or later edits
    // by the user would be ignored.
    m_loading = true;
    database::PortfolioHold held(m_host, "DNP:OSA");
    CUDBDatabase* database = held.get();
    if (!database) {
        m_loading = false;
        return true;
    }
    std::string period;
    foundation::GuardedAll([&] {
        if (const auto row = database->ReadSeriesRow(m_dataId)) {
            m_stored.name = row->name;
            m_stored.ticker = row->ticker;
            m_stored.exchangeId = row->exchangeId;
            m_stored.sourceId = row->dataSourceId;
            m_stored.flags = row->flags;
            m_periodFlags = row->periodFlags;
            m_lastFilePath = row->lastFilePath;
            m_lastFileType = row->lastFileType;
        }
        m_stored.marketType = database->GetMarketType(m_dataId, 0);
        period = CUDBDatabase::DescribePeriodFlags(m_periodFlags, false, false, false);
    });
    // Must come before FillSourceList, which picks the selected source from m_current and may
    // reset it.
    m_current = m_stored;
    if (!m_initialised) {
        // "Unknown" only for a series that has no market type yet.
        m_firstMarketType = m_stored.marketType == kMarketUnknown ? 0 : 1;
        // The market types are filled only on the first activation, so m_firstMarketType also
        // stays fixed for later ones.
        for (int type = m_firstMarketType; type <= kHighestMarketType; ++type)
            m_marketType->addItem(kMarketTypeNames[type], type);
        m_diagnostic->setVisible(m_host.IsDiagnosticMode());
        m_initialised = true;
    }
    m_name->setText(QString::fromStdString(m_stored.name));
    m_ticker->setText(QString::fromStdString(m_stored.ticker));
    m_period->setText(QString::fromStdString(period));
    // The list index is the type less the first listed type: type 3 is at index 2 when the list
    // starts with 1, and at index 3 when "Unknown" is listed as 0.
    m_marketType->setCurrentIndex(m_stored.marketType - m_firstMarketType);
    FillExchangeList(m_exchange, m_stored.exchangeId, database);
    m_updateWithGroup->setChecked(m_stored.flags & database::SeriesRow::kFlagUpdateWithGroup);
    m_endOfDay->setChecked(m_stored.flags & database::SeriesRow::kFlagUpdateEndOfDay);
    m_streaming->setChecked(m_stored.flags & database::SeriesRow::kFlagStreaming);
    // Still runs under m_loading, so the OnDataSourceChanged at its end only settles whether the
    // streaming box is visible and asks nothing.
    FillSourceList(database);
    m_apply->setEnabled(false);
    m_modified = false;
    m_loading = false;
    return true;
}

void CDataNamePage::FillSourceList(CUDBDatabase* database)
{
    {
        // Clearing and refilling would emit index changes with half-filled contents. The blocker
        // ends with the block, and OnDataSourceChanged is then called once by hand.
        const QSignalBlocker quiet(m_source);
        m_source->clear();
        AddUsableSources(m_source, *database, m_current.sourceId, m_periodFlags,
                         (m_stored.flags & database::SeriesRow::kFlagServiceSeries) != 0);
        // A series with a last import file gets an entry named after the kind of file, one without
        // gets "None". Both carry id 0, meaning that no data source is attached.
        if (!m_lastFilePath.empty()) {
            std::string text = SourceFileText(m_lastFileType);
            if (m_host.IsDiagnosticMode() && m_lastFileType != 3)
                text += " (?)";
            m_source->addItem(QString::fromStdString(text), QVariant::fromValue<qlonglong>(0));
            m_lastFile->setText(QString::fromStdString(foundation::AbbreviatePath(m_lastFilePath, 75)));
            m_lastFileLabel->show();
            m_lastFile->show();
        } else {
            m_source->addItem("None", QVariant::fromValue<qlonglong>(0));
            m_lastFileLabel->hide();
            m_lastFile->hide();
        }
        // The entry with id 0 was added last, so count() - 1 selects it. It is used when the
        // series has no source and also when its source is not among the listed ones.
        if (m_current.sourceId == 0 || !SelectItemId(m_source, m_current.sourceId)) {
            m_current.sourceId = 0;
            m_source->setCurrentIndex(m_source->count() - 1);
        }
    }
    OnDataSourceChanged();
}

void CDataNamePage::OnValuesChanged()
{
    if (!m_initialised || m_loading)
        return;
    // Every value is read again from the widgets, whichever one sent the signal. Comparing with
    // m_stored means that undoing an edit by hand disables "Apply Changes" again.
    m_current.name = Trimmed(m_name->text());
    m_current.ticker = Trimmed(m_ticker->text());
    m_current.marketType = static_cast<short>(CurrentItemId(m_marketType, m_current.marketType));
    m_current.exchangeId = CurrentItemId(m_exchange, m_current.exchangeId);
    m_current.sourceId = CurrentItemId(m_source, m_current.sourceId);
    // Changes one bit and leaves the others alone, so flags without a box on this page, such as
    // the service series flag, survive a save.
    auto setBit = [this](std::int32_t bit, bool on) {
        m_current.flags = on ? (m_current.flags | bit) : (m_current.flags & ~bit);
    };
    setBit(database::SeriesRow::kFlagUpdateWithGroup, m_updateWithGroup->isChecked());
    setBit(database::SeriesRow::kFlagUpdateEndOfDay, m_endOfDay->isChecked());
    setBit(database::SeriesRow::kFlagStreaming, m_streaming->isChecked());
    m_modified = m_current.name != m_stored.name || m_current.ticker != m_stored.ticker ||
                 m_current.marketType != m_stored.marketType || m_current.exchangeId != m_stored.exchangeId ||
                 m_current.sourceId != m_stored.sourceId || m_current.flags != m_stored.flags;
    m_apply->setEnabled(m_modified);
}

bool CDataNamePage::IsTutorialStock() const
{
    // Compares the ticker as currently edited, by exact case, and only for plain daily data. An
    // intraday series with the same ticker gets no tutorial warning.
    return m_current.ticker == "KRB" && m_periodFlags == foundation::kPeriodDaily;
}

void CDataNamePage::OnDataSourceChanged()
{
    // Taken before OnValuesChanged overwrites it, since the question below depends on where the
    // switch started.
    const long previous = m_current.sourceId;
    OnValuesChanged();
    const long source = CurrentItemId(m_source, 0);
    const std::int32_t sourceFlags = SourceFlags(source, "DNP:OSSC");
    // Streaming needs both sides: intraday bars in the series and a source with the intraday flag.
    const bool canStream = (m_periodFlags & foundation::kPeriodIntradayBit) != 0 &&
                           (sourceFlags & database::DataSourceRow::kFlagIntradayAlt) != 0;
    // The box also stays visible while the flag is set, even if the source can't stream, so that
    // the user can turn it off.
    m_streaming->setVisible(canStream || (m_current.flags & database::SeriesRow::kFlagStreaming) != 0);
    // The question is only for a switch from no source to a source when group updates are still
    // off. Going from 0 to 7 asks; going from 4 to 7, or from 7 back to 0, does not.
    if (!m_initialised || m_loading || previous != 0 || source == 0 ||
        (m_current.flags & database::SeriesRow::kFlagUpdateWithGroup))
        return;
    std::string text = "You are switching from a file to another data source.\n\n"
                       "Would you like to turn on the option to update\n"
                       "this data series along with the entire group";
    if (canStream)
        text += "\nand enable it for streaming";
    text += "?";
    if (IsTutorialStock())
        text += "\n\nNote: This stock is used as a basis for most of the tutorials.\n"
                "If you perform the tutorials after updating this data,\n"
                "adjusted default settings may cause different results.";
    if (m_host.Dialogs().AskYesNo(this, "Include in Updates?", text)) {
        m_updateWithGroup->setChecked(true);
        if (canStream)
            m_streaming->setChecked(true);
        // Ticking the boxes by program sent no clicked signal, so the flags are taken over here.
        OnValuesChanged();
    }
}

void CDataNamePage::OnUpdateWithGroup()
{
    if (!m_initialised)
        return;
    // m_current.flags still holds the state before the click, which shows that the box was just
    // turned on. The warning is limited to the tutorial stock without a source.
    if (m_current.sourceId == 0 && !(m_current.flags & database::SeriesRow::kFlagUpdateWithGroup) &&
        m_updateWithGroup->isChecked() && IsTutorialStock() &&
        !m_host.Dialogs().AskYesNo(this, "Update Main Tutorial Stock?",
                                   "This stock is used as a basis for most of the tutorials.\n\n"
                                   "If you perform the tutorials after updating this data,\n"
                                   "adjusted default settings may cause different results.\n\n"
                                   "Are you sure you want to set this stock to update?")) {
        // Unticking restores the state m_current already has, so OnValuesChanged isn't needed on
        // this way out.
        m_updateWithGroup->setChecked(false);
        return;
    }
    OnValuesChanged();
}

void CDataNamePage::OnApplyChanges()
{
    if (m_host.ConfirmScreenshotChange())
        SaveChanges();
}

bool CDataNamePage::SaveChanges()
{
    // True means that nothing is left to save, false that the save was refused or failed. In the
    // false case m_current and the widgets keep the edits.
    if (!m_modified)
        return true;
    unsigned changes = 0;
    if (m_current.name != m_stored.name || m_current.ticker != m_stored.ticker)
        changes |= kChangeRenamed;
    if (m_current.marketType != m_stored.marketType || m_current.exchangeId != m_stored.exchangeId ||
        m_current.sourceId != m_stored.sourceId || m_current.flags != m_stored.flags)
        changes |= kChangeSettings;
    if (changes == 0)
        return true;
    // Every check and question comes first; nothing is written until all of them let the save go ahead.
    bool removeBars = false;
    // removeBars comes back set if bars outside the new exchange are to go. It is only remembered
    // here and acted on after the save.
    if (!ConfirmExchangeChange(m_current.exchangeId, m_stored.exchangeId, m_exchange, m_periodFlags, true, removeBars))
        return false;
    DialogServices& boxes = m_host.Dialogs();
    if (!CheckSeriesNames(boxes, this, m_current.ticker, m_current.name))
        return false;
    database::PortfolioHold held(m_host, "DNP:SC");
    CUDBDatabase* database = held.get();
    if (!database)
        return false;
    if (m_current.ticker != m_stored.ticker) {
        // Looks for a series with the new ticker and this series' period flags. 0 or the series'
        // own id lets the change pass; another id means the ticker is taken.
        const long other = foundation::GuardedAllOr(
            0L, [&] { return database->FindOrAddSeries(m_current.ticker, m_periodFlags, false); });
        if (other != 0 && other != m_dataId) {
            boxes.Warn(this, "Duplicate Ticker Name",
                       "That ticker name is already being used by another data series.\n"
                       "Please enter a unique name for this data.");
            return false;
        }
        if (!boxes.AskYesNo(this, "Ticker Name Changed",
                            "You have changed the ticker name.\n\n"
                            "This will cause data imported with the old ticker name\n"
                            "to create a new data series.\n\n"
                            "Continue with this change?"))
            return false;
    }
    const bool tradingChanged = m_current.marketType != m_stored.marketType;
    CUDBDataTradingData settings;
    TradingRecalculation recalculation;
    if (tradingChanged) {
        // Starts from the trading settings the series has and replaces only the market type. If
        // the result is already complete, no defaults are looked up.
        settings.Clear();
        foundation::GuardedAll([&] { (void)database->GetDataTrading(settings, m_dataId, 0); });
        settings.m_marketType = m_current.marketType;
        if (!settings.IsComplete()) {
            CUDBDataTradingData defaults;
            defaults.Clear();
            bool found = false;
            // The lookup is guarded so that a failure in it still reaches the release of the
            // symbol database.
            if (CTDBDatabase* symbols = m_host.AcquireSymbols("DNP:SC")) {
                found = foundation::GuardedAllOr(false, [&] {
                    return symbols->LookupTradingSettings(m_current.marketType, m_current.ticker, m_current.sourceId,
                                                          defaults);
                });
                m_host.ReleaseSymbols("DNP:SC", symbols);
            }
            bool detected = false;
            // For spot forex the price step is detected from the series' own data. This runs after
            // the lookup on purpose: a detected step replaces the looked-up one, while the other
            // looked-up defaults stay.
            if (m_current.marketType == kMarketForexSpot)
                foundation::GuardedAll([&] {
                    double pip = 0;
                    bool halfPips = false;
                    database->DetectPriceDecimals(m_dataId, pip, halfPips);
                    if (pip > 0) {
                        defaults.m_minPriceMovement = pip;
                        defaults.m_halfPips = halfPips;
                        detected = true;
                    }
                });
            // Either source of defaults is enough. The market type is set again because, when only
            // the price step was detected, the rest of defaults is still in its cleared state.
            if (detected || found) {
                defaults.m_marketType = m_current.marketType;
                CopyDataTradingSettings(settings, defaults);
            }
        }
        // Reached with incomplete settings when neither the series nor the defaults could fill
        // them. The user may go on and leave the settings to be set later.
        if (!settings.IsComplete() && !boxes.AskYesNo(this, "Change Market Type?",
                                                      "The new market type will require trading settings to be set.\n\n"
                                                      "Continue with change to market type?",
                                                      DialogServices::Icon::Information))
            return false;
        if (!ConfirmDataTradingChange(settings, recalculation))
            return false;
    }
    // Checked after the questions, because the series may have been deleted while their boxes were
    // open.
    if (DeletedElsewhere(*database))
        return false;
    // Trading settings and series settings are kept or dropped together. The new market type goes
    // in through StoreDataTradingChange, the rest through StoreSeriesSettings.
    const bool stored = StoreAsOne(*database, "DNP:SC", [&] {
        if (tradingChanged)
            StoreDataTradingChange(*database, settings, false, recalculation, {.groupId = m_groupId});
        // Only what changed is given, so that the notice names what changed: the writes of the
        // transaction are announced as one once it has kept them.
        database::SeriesSettings changed;
        if (m_current.name != m_stored.name)
            changed.name = m_current.name;
        if (m_current.ticker != m_stored.ticker)
            changed.ticker = m_current.ticker;
        if (m_current.exchangeId != m_stored.exchangeId)
            changed.exchangeId = m_current.exchangeId;
        if (m_current.sourceId != m_stored.sourceId)
            changed.sourceId = m_current.sourceId;
        if (m_current.flags != m_stored.flags)
            changed.flags = m_current.flags;
        // A result other than kStored is no exception by itself. Throwing turns it into a failure
        // of the whole step, so that the trading change stored just before isn't kept alone.
        if (database->StoreSeriesSettings(m_dataId, changed, false, {.groupId = m_groupId}) !=
            database::SeriesSettingsCheck::kStored)
            throw std::runtime_error("The series' settings could not be stored.");
    });
    if (!stored) {
        // The edits stay on the page for another try.
        boxes.Warn(this, "Data Series Not Saved", "The changes to this data series could not be saved.");
        return false;
    }
    // The bars go once the new exchange is stored (the removal is all-or-nothing itself): inside the
    // save's transaction its series message, written through another connection, would wait on it.
    if (removeBars)
        RemoveBarsOutsideExchange(*database, m_current.exchangeId);
    // The caption follows the new name at once. A page without an owner or a dialog skips this.
    if (m_owner && m_owner->OwningDialog())
        m_owner->OwningDialog()->SetTitleName(m_current.name);
    // The saved values become the basis for the next comparison, so a second save without further
    // edits returns at once.
    m_stored = m_current;
    m_apply->setEnabled(false);
    m_modified = false;
    return true;
}

void CDataNamePage::OnDisplay(bool chart)
{
    // The dialog closes only if the view really opened; otherwise the user stays on the page.
    // Closing this way doesn't call SaveChanges here.
    if (m_host.OpenSeriesView(m_dataId, m_groupId, chart) && m_owner && m_owner->OwningDialog())
        m_owner->OwningDialog()->EndWithCancel();
}

void CDataNamePage::OnCreateModifyFields()
{
    if (m_owner)
        m_owner->SetStartPage(1);
}

void CDataNamePage::OnRemoveSomeData()
{
    database::PortfolioHold held(m_host, "DNP:OAR");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    using foundation::DateTime;
    // The dates stay null if the range can't be read. The proposal below is then skipped and the
    // dialog opens without one.
    DateTime first = DateTime::Null();
    DateTime last = DateTime::Null();
    std::int32_t period = 0;
    foundation::GuardedAll(
        [&] { database->MergeSeriesDateRange(m_dataId, first, last, period, CUDBDatabase::kMergeCommonSpan); });
    // Proposed: the first day's bars (intraday) or the first calendar year, within the data.
    DateTime proposedEnd = first;
    // Daily data from 16 March 1998 to 2005 proposes an end of 31 December 1998; if it ends on 30
    // June 1998, that day is proposed. Intraday data starting on 3 May at 9:30 proposes 3 May,
    // 23:59:59.
    if (first.IsValid() && first.Value() != 0.0) {
        if (period & foundation::kPeriodIntradayBit)
            proposedEnd = DateTime(first.GetYear(), first.GetMonth(), first.GetDay(), 23, 59, 59);
        else
            proposedEnd = DateTime(first.GetYear(), 12, 31);
        if (last.IsValid() && last < proposedEnd)
            proposedEnd = last;
    }
    PortfolioDateRangeStorage storage(nullptr, database);
    CRemoveDateRangeDialog dialog(this, DateRangeServices{&m_host.Dialogs(), &storage, nullptr});
    // The dialog needs the periodicity, the available range and the proposed selection before it
    // runs.
    dialog.m_dataPeriodicity = period;
    dialog.SetAvailableRange(first, last);
    dialog.SetSelectedRange(first, proposedEnd);
    dialog.SetSeriesId(m_dataId);
    // A runner set in m_runRemoveDialog takes the place of exec(). The dates are read from the
    // dialog afterwards in both cases, so a runner has to leave its choice there.
    const int result = m_runRemoveDialog ? m_runRemoveDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    auto& app = foundation::App();
    foundation::TaskScope task(app.AddSeriesTask(0, kTaskDeletingBars, m_dataId, 1, {}));
    // Cancelling is switched off before the deletion starts, so the user can't stop it halfway.
    app.DisableTaskCancel(task);
    std::string refusal;
    bool removed = false;
    // The refusal text can be filled by the guard or by DeleteDateRange. An exception leaves
    // removed at false, so both kinds of failure end in the same warning.
    foundation::GuardedWrite(refusal, [&] {
        CUDBSeriesSet series(database, m_dataId, m_groupId);
        // An open end reaches to the end of the data.
        const auto given = [](DateTime date, DateTime fallback) {
            return date.GetStatus() == DateTime::Status::Null ? fallback : date;
        };
        // An open start falls back to the first date in the same way, so leaving both ends open
        // covers the whole range from first to last.
        removed =
            series.DeleteDateRange(given(dialog.ResultStart(), first), given(dialog.ResultEnd(), last), task, &refusal);
    });
    // Complete takes whether the task failed, hence the negation. It is called before the warning,
    // so the task isn't left running while the box is open.
    task.Complete(!removed);
    // Told once, with its reason: the failure's own text is only in the diagnostic log.
    if (!removed)
        m_host.Dialogs().Warn(this, "Remove Failed",
                              "The selected dates could not be removed" +
                                  (refusal.empty() ? std::string(".") : " because " + refusal + "."));
}

} // namespace dialogs
