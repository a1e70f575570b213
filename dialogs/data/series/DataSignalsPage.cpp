/*
 * Shows a series' signals in a grid, under a line with the analysed dates, and turns button clicks
 * into grid or host calls. The first activation sets up the grid and fills it; until then series
 * and field notices are ignored, since that first fill reads everything anyway. Later field
 * notices just adjust the grid's cache and mark a reload as pending, and ApplyPendingUpdates
 * carries it out on the main thread. A streaming notice refills the grid at once. The grid reports
 * its current row back through SetButtonStates.
 */
#include "dialogs/data/series/DataSignalsPage.h"

#include "database/common/ChangeFlags.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/DataSignalsGrid.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/time/Period.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr unsigned kOverviewDateFormat = 20;

// A date counts as unset when it is valid and its value is 0; a date with another status is not
// unset, even if its value is 0.
bool IsUnset(const foundation::DateTime& date)
{
    return date.GetStatus() == foundation::DateTime::Status::Valid && date.Value() == 0.0;
}

} // namespace

CDataSignalsPage::CDataSignalsPage(DataDialogHost& host) : CDataGroupPage(host, "Entry/Exit Signals")
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Select a signal to analyze in detail.", this);
    auto* inner = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    m_overview = new QLabel(box);
    m_overview->setTextFormat(Qt::PlainText);
    m_overview->setAlignment(Qt::AlignCenter);
    m_change = new QPushButton("Change...", box);
    top->addWidget(m_overview, 1);
    top->addWidget(m_change);
    inner->addLayout(top);
    m_grid = new CDataSignalsGrid(host, box);
    inner->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    m_new = new QPushButton("New...", box);
    m_modify = new QPushButton("Modify...", box);
    m_analyze = new QPushButton("Analyze...", box);
    m_primary = new QPushButton("Make Primary", box);
    m_secondary = new QPushButton("Make Secondary", box);
    m_video = MakeVideoHelpButton(box);
    for (QPushButton* button : {m_new, m_modify, m_analyze, m_primary, m_secondary})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_video);
    inner->addLayout(buttons);
    layout->addWidget(box);
    // These four act on the current row, so they stay disabled until the grid reports one through
    // SetButtonStates.
    for (QPushButton* button : {m_modify, m_analyze, m_primary, m_secondary})
        button->setEnabled(false);
    // Buttons that open dialogs the program does not offer stay disabled.
    m_new->setEnabled(host.CanOpenFieldSheets());
    m_change->setEnabled(host.CanChangeSignalOptions());

    connect(m_new, &QPushButton::clicked, this, &CDataSignalsPage::OnNewSignal);
    connect(m_modify, &QPushButton::clicked, this, [this] { m_grid->OpenSelectedField(false); });
    connect(m_analyze, &QPushButton::clicked, this, [this] { m_grid->OpenSelectedField(true); });
    connect(m_primary, &QPushButton::clicked, this, [this] { m_grid->SetSeriesSignal(true); });
    connect(m_secondary, &QPushButton::clicked, this, [this] { m_grid->SetSeriesSignal(false); });
    connect(m_change, &QPushButton::clicked, this, &CDataSignalsPage::OnChangeOptions);
    OfferHelpContext(m_video, &m_host, "SignalAnalysis");
}

// The base class takes the ids first; the grid then gets the page itself, which it needs to report
// row and selection changes.
void CDataSignalsPage::Attach(CDataGroupSheet* sheet, long dataId, long groupId)
{
    CDataGroupPage::Attach(sheet, dataId, groupId);
    m_grid->Attach(this, dataId, groupId);
}

void CDataSignalsPage::Refresh()
{
    m_grid->LoadSignals(0, false);
}

// UpdateOverview comes first because it hands m_periodFlags to MergeSeriesDateRange, the one place
// in this class that can give it a value, and Initialize needs the intraday bit from it. A later
// activation renews the date line but leaves the grid's rows as they are.
bool CDataSignalsPage::OnSetActive()
{
    UpdateOverview();
    if (!m_initialised) {
        m_grid->Initialize((m_periodFlags & foundation::kPeriodIntradayBit) != 0);
        m_grid->LoadSignals(-1, false);
        m_initialised = true;
    }
    return true;
}

// A date set in the trading style wins over the series' own first or last date. If neither exists,
// the words "First Date" or "Last Date" stand in.
void CDataSignalsPage::UpdateOverview()
{
    foundation::DateTime first(0.0), last(0.0), start(0.0), end(0.0);
    bool dated = false;
    {
        // The inner block ends the hold on the database before the text is put together.
        database::PortfolioHold held(m_host, "DSP:LS");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                CUDBTradingStyleData style;
                database->GetDefaultTradingStyle(m_dataId, m_groupId, style);
                database->MergeSeriesDateRange(m_dataId, first, last, m_periodFlags, CUDBDatabase::kMergeCommonSpan);
                start = style.m_usageDates.m_startDate;
                end = style.m_usageDates.m_endDate;
                // Set last, so it stays false when there is no database or a read throws; the
                // style's dates are then not used.
                dated = true;
            });
    }
    std::string text;
    if (foundation::App().IsSeriesStreaming(m_dataId)) {
        text = "Overview suspended while this data is streaming.";
    } else {
        const bool startSet = dated && !IsUnset(start);
        const bool endSet = dated && !IsUnset(end);
        // A series without bars has no dates to show in place of unset ones.
        const bool empty = IsUnset(first) || IsUnset(last);
        auto shown = [&](const foundation::DateTime& date, bool set, const char* open) {
            return set || !empty ? foundation::App().FormatDate(date, kOverviewDateFormat) : std::string(open);
        };
        text = "Analysis for " + shown(startSet ? start : first, startSet, "First Date") + " through " +
               shown(endSet ? end : last, endSet, "Last Date");
        // For bars from 2010 to 2020, a start in 2021 or an end in 2009 leaves nothing to analyse
        // and adds the note. Start and end are tested only when the style sets them.
        if (empty || (startSet && start.Value() > last.Value()) || (endSet && end.Value() < first.Value()))
            text += " (NO DATA)";
    }
    m_overview->setText(QString::fromStdString(text));
}

// The captions follow the row even while a button is disabled. With two rows selected, all four
// buttons are disabled, whatever the current row allows.
void CDataSignalsPage::SetButtonStates(bool fieldRow, bool canSetPrimary, bool isPrimary, bool canSetSecondary,
                                       bool isSecondary, int selectedRows)
{
    const bool one = selectedRows == 1;
    const bool sheets = m_host.CanOpenFieldSheets();
    m_analyze->setEnabled(sheets && fieldRow && one);
    m_modify->setEnabled(sheets && fieldRow && one);
    m_primary->setEnabled(canSetPrimary && one);
    m_primary->setText(isPrimary ? "Clear Primary" : "Make Primary");
    m_secondary->setEnabled(canSetSecondary && one);
    m_secondary->setText(isSecondary ? "Clear Secondary" : "Make Secondary");
}

void CDataSignalsPage::OnNewSignal()
{
    // A result of 0 or less means there is no new field to select, and the grid is left as it is.
    // The close request is checked in both cases, after the sheet has returned.
    const long created = m_host.RunNewFieldSheet(this, m_dataId, m_groupId, kWizardProposePrediction);
    if (created > 0)
        m_grid->LoadSignals(created, false);
    EndIfCloseRequested();
}

void CDataSignalsPage::OnChangeOptions()
{
    if (!m_host.RunSignalOptions(this, m_dataId, m_groupId))
        return;
    UpdateOverview();
    // Buy and hold is analysed again with the new options.
    m_grid->LoadSignals(0, true);
}

// Other changes of the series are ignored here. Streaming matters because the date line is
// replaced by a notice while it lasts.
void CDataSignalsPage::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    if (m_initialised && (notice.flags & kChangeStreaming)) {
        UpdateOverview();
        m_grid->LoadSignals(0, false);
    }
}

void CDataSignalsPage::OnFieldChanged(long fieldId, unsigned flags)
{
    if (!m_initialised)
        return;
    // Tested before the cache lookup, because a field that was just added has no cache entry yet
    // and would be dropped there as unknown.
    if (flags & CUDBDatabase::kChangeFieldAdded) {
        m_grid->SetReloadPending();
        return;
    }
    if (!m_grid->IsCached(fieldId))
        return;
    // The first matching flag decides: a field that is both deleted and newly analysed just loses
    // its entry. A rename needs a refill but leaves the cached figures valid.
    if (flags & CUDBDatabase::kChangeFieldDeleted) {
        m_grid->RemoveCached(fieldId);
        m_grid->SetReloadPending();
    } else if (flags & CUDBDatabase::kChangeAnalysisReady) {
        m_grid->ClearLoaded(fieldId);
        m_grid->SetReloadPending();
    } else if (flags & CUDBDatabase::kChangeFieldRenamed) {
        m_grid->SetReloadPending();
    }
}

void CDataSignalsPage::ApplyPendingUpdates()
{
    // Widgets may be touched on the main thread only, so a call from another thread does nothing
    // and the reload stays pending.
    if (m_initialised && QThread::currentThread() == qApp->thread() && m_grid->IsReloadPending())
        m_grid->LoadSignals(0, false);
}

} // namespace dialogs
