/*
 * Runs one simulated trading analysis for the attached field and shares its simulator, bar list
 * and trade list with seven pages. Attach only resets the state; the run happens when
 * EnsureAnalysisLoaded is first called, which settles the trading style and its date range before
 * it starts the engine. A change of range or options puts a new style into the simulator and goes
 * through ReloadAnalysis, which runs again and then refreshes the pages. Three flags steer this:
 * style loaded, analysis loaded and run failed. Databases are borrowed for the length of a single
 * call and are not kept.
 */
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"

#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/signal/SigAnalysisAnalysisGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisChartPage.h"
#include "dialogs/analysis/signal/SigAnalysisEquityGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisOverviewGridPage.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "fieldmodel/edit/FieldEdit.h"

namespace dialogs {

namespace {

constexpr std::uint16_t kEveryStatistic = 0xFFF;

} // namespace

CSigAnalysisTabSheet::CSigAnalysisTabSheet(const AnalysisContext& context, QWidget* parent)
    : PropertySheet(Mode::Embedded, tr("Analysis Tab Sheet"), parent), m_context(context)
{
    m_overview = std::make_unique<CSigAnalysisOverviewGridPage>();
    for (int mode = 0; mode < 3; ++mode) {
        m_grids[static_cast<std::size_t>(mode)] = std::make_unique<CSigAnalysisAnalysisGridPage>();
        m_grids[static_cast<std::size_t>(mode)]->SetPageMode(mode);
    }
    m_chart = std::make_unique<CSigAnalysisChartPage>();
    m_chart->SetPageMode(0);
    for (int mode = 0; mode < 2; ++mode) {
        m_equity[static_cast<std::size_t>(mode)] = std::make_unique<CSigAnalysisEquityGridPage>();
        m_equity[static_cast<std::size_t>(mode)]->SetDisplayMode(mode);
    }
    // The statistics must be requested before a run. EnsureAnalysisLoaded repeats the request when
    // it replaces the simulator after a failure.
    m_simulator.ResetStatistics();
    m_simulator.SetRequiredStatistics(kEveryStatistic);
    // pages() reads the page pointers, so this has to come after all seven have been created.
    for (CSigAnalysisPage* page : pages())
        AddPage(page);
}

CSigAnalysisTabSheet::~CSigAnalysisTabSheet()
{
    // The pages stop their fills before the lists go.
    for (CSigAnalysisPage* page : pages())
        page->OnSheetClosing();
    // The pages belong to the unique_ptr members, which are destroyed before the base class.
    // Taking them out first keeps the base from holding pages that are already gone.
    while (PageCount() > 0)
        RemovePage(0);
}

std::array<CSigAnalysisPage*, 7> CSigAnalysisTabSheet::pages() const
{
    // The order here is the order in which the pages are added to the sheet. The pointers are
    // borrowed from the members.
    return {m_overview.get(), m_grids[0].get(),  m_grids[1].get(), m_grids[2].get(),
            m_chart.get(),    m_equity[0].get(), m_equity[1].get()};
}

void CSigAnalysisTabSheet::Attach(CFieldEdit* edit)
{
    m_fieldEdit = edit;
    // Pages build themselves on their first activation after this.
    for (CSigAnalysisPage* page : pages()) {
        page->SetDisplayOwner(edit, this);
        page->ResetVisited();
    }
    // Clearing the flags makes the next access load the new field's style and run its analysis.
    // The bars per year are read at once and stay 0 without an edit, a series or a database.
    m_analysisLoaded = m_styleLoaded = m_failed = false;
    m_barsPerYear = 0.0;
    if (edit && edit->m_dataID != 0) {
        database::PortfolioHold hold(m_context.pool, m_context.given, "SATS:ATT");
        if (hold)
            m_barsPerYear = hold.get()->GetBarsPerYear(edit->m_dataID);
    }
}

void CSigAnalysisTabSheet::EnsureAnalysisLoaded()
{
    // A failed run blocks further attempts until Attach or ReloadAnalysis clears the flag, so the
    // error message is not repeated on each access.
    if (m_analysisLoaded || m_failed)
        return;
    database::PortfolioHold hold(m_context.pool, m_context.given, "SATS:EAL");
    if (!hold)
        return;
    CUDBDatabase& database = *hold.get();
    const CFieldOutputEdit* output = m_fieldEdit ? m_fieldEdit->GetCurrentOutput() : nullptr;
    const long fieldId = output ? output->m_fieldId : 0;
    if (!m_bars)
        m_bars = std::make_unique<CEquityByBarDataPtrList>();
    if (!m_trades)
        m_trades = std::make_unique<CEquityByTradeDataPtrList>();
    m_bars->clear();
    m_trades->clear();
    // Called for its effect: the simulator must have its style and dates before the engine runs.
    GetTradingStyle();
    // When this test fails neither flag is set, so the lists stay empty and a later call tries
    // again once the field has been processed.
    if (m_fieldEdit && m_fieldEdit->m_changeLevel < kChangeReprocess && fieldId != 0 &&
        !database.IsFieldPendingProcessing(fieldId, true, false)) {
        const int result =
            engine::RunSignalAnalysis(database, fieldId, m_simulator, m_bars.get(), m_trades.get(), 0, true);
        if (result == 0) {
            m_analysisLoaded = true;
            return;
        }
        // A failed run leaves no partial figures behind: the pages show "n/a" until a reload.
        m_bars->clear();
        m_trades->clear();
        // Both values are copied out first, because the assignment below replaces the simulator
        // they live in. The style survives the failure, so m_styleLoaded stays true and the range
        // can still be shown and edited.
        const CUDBTradingStyleData style = m_simulator.GetSettings().style;
        const std::uint32_t period = m_simulator.GetSettings().dataPeriod;
        m_simulator = CTradeSimulator();
        m_simulator.SetStyle(style);
        m_simulator.SetDataPeriod(period);
        m_simulator.SetRequiredStatistics(kEveryStatistic);
        // Set before the message appears, so that a call made while it is open returns at the top
        // and does not start a second run.
        m_failed = true;
        if (m_context.dialogs)
            m_context.dialogs->Ask(this, "Internal Error",
                                   "An internal error occured while accessing the requested signal analysis.",
                                   DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    }
}

void CSigAnalysisTabSheet::ReloadAnalysis(bool keepStyle)
{
    // Pass keepStyle as true when the simulator already has the wanted style; with false,
    // GetTradingStyle fetches it again and overwrites changes made here. The pages are refreshed
    // even when no run took place, so that they can show that state.
    m_analysisLoaded = false;
    m_failed = false;
    if (!keepStyle)
        m_styleLoaded = false;
    EnsureAnalysisLoaded();
    for (CSigAnalysisPage* page : pages())
        page->RefreshAnalysis();
}

CUDBTradingStyleData& CSigAnalysisTabSheet::GetTradingStyle()
{
    // The reference points into the simulator itself, so a change made through it takes effect
    // there directly and a later SetStyle changes what it shows. Copy the style to keep the old
    // values.
    if (m_styleLoaded)
        return const_cast<CUDBTradingStyleData&>(m_simulator.GetSettings().style);
    CFieldOutputEdit* output = m_fieldEdit ? m_fieldEdit->GetCurrentOutput() : nullptr;
    CUDBTradingStyleData* analysisStyle = output ? output->GetAnalysisStyle() : nullptr;
    // The output's own analysis style wins if it has an id; otherwise the default for the series
    // and group is used.
    if (analysisStyle && analysisStyle->m_tradingStyleId != 0) {
        m_simulator.SetStyle(*analysisStyle);
    } else if (m_fieldEdit) {
        database::PortfolioHold hold(m_context.pool, m_context.given, "SATS:GTS");
        if (hold) {
            CUDBTradingStyleData style;
            hold.get()->GetDefaultTradingStyle(m_fieldEdit->m_dataID, m_fieldEdit->m_groupID, style);
            m_simulator.SetStyle(style);
        }
    }
    m_styleLoaded = true;
    FillOpenDatesFromSeries();
    return const_cast<CUDBTradingStyleData&>(m_simulator.GetSettings().style);
}

void CSigAnalysisTabSheet::FillOpenDatesFromSeries()
{
    CUDBTradingStyleData style = m_simulator.GetSettings().style;
    // A valid date with value 0.0 means an open end. An invalid date does not count as open and is
    // left alone.
    auto isOpen = [](const foundation::DateTime& date) { return date.IsValid() && date.Value() == 0.0; };
    const bool openStart = isOpen(style.m_usageDates.m_startDate);
    const bool openEnd = isOpen(style.m_usageDates.m_endDate);
    if (!m_fieldEdit || m_fieldEdit->m_dataID == 0 || (!openStart && !openEnd))
        return;
    database::PortfolioHold hold(m_context.pool, m_context.given, "SATS:FOD");
    if (!hold)
        return;
    foundation::DateTime first(0.0), last(0.0);
    std::int32_t period = 0;
    constexpr int kFirstAndLast = 18;
    hold.get()->MergeSeriesDateRange(m_fieldEdit->m_dataID, first, last, period, kFirstAndLast);
    // Only open ends are filled. A range from 0.0 to 45000 gets the first date of the series as
    // its start and keeps 45000 as its end.
    if (openStart)
        style.m_usageDates.m_startDate = first;
    if (openEnd)
        style.m_usageDates.m_endDate = last;
    m_simulator.SetStyle(style);
}

void CSigAnalysisTabSheet::SetAnalysisRange(const foundation::DateTime& start, const foundation::DateTime& end)
{
    // Asking for the style first also marks it as loaded, so the reload below cannot replace the
    // new range with the stored one. A date of 0.0 passed in is filled from the series.
    CUDBTradingStyleData style = GetTradingStyle();
    style.m_usageDates.m_startDate = start;
    style.m_usageDates.m_endDate = end;
    m_simulator.SetStyle(style);
    FillOpenDatesFromSeries();
    ReloadAnalysis(true);
    SetActivePage(m_overview.get());
}

void CSigAnalysisTabSheet::EditAnalysisOptions()
{
    CFieldOutputEdit* output = m_fieldEdit ? m_fieldEdit->GetCurrentOutput() : nullptr;
    if (!output || !m_context.options || !m_context.dialogs)
        return;
    COptionsSheet::AnalysisField field{output->m_fieldId,      output->m_name, m_fieldEdit->m_dataID,
                                       m_fieldEdit->m_groupID, output->m_type, output->m_originFlags};
    CUDBTradingStyleData* analysisStyle = output->GetAnalysisStyle();
    COptionsSheet sheet({m_context.pool, m_context.given, m_context.options, m_context.dialogs}, field, analysisStyle,
                        COptionsSheet::kAnalysisPages, this);
    if (sheet.exec() != QDialog::Accepted || !(sheet.RangeChanged() || sheet.StyleChanged()))
        return;
    const CUDBTradingStyleData& current = m_simulator.GetSettings().style;
    // Must be compared before SetStyle, since current refers to the simulator's own style and
    // would match afterwards in any case. If only the range changed, the edit gets the milder
    // kChangeDisplay.
    const bool sameStyle = analysisStyle->m_tradingStyleId == current.m_tradingStyleId &&
                           analysisStyle->m_usageFlags == current.m_usageFlags;
    m_fieldEdit->SetChangeLevel(sameStyle ? kChangeDisplay : kChangeAnalyzeNow);
    m_simulator.SetStyle(*analysisStyle);
    FillOpenDatesFromSeries();
    ReloadAnalysis(true);
}

std::string CSigAnalysisTabSheet::GetForexCurrency(int which)
{
    // Gives an empty string for anything but a spot forex series. A value of 0 for which selects
    // one currency of the pair, and any other value the other.
    if (!m_fieldEdit || m_fieldEdit->m_dataID == 0 || m_fieldEdit->GetMarketType(false) != kMarketForexSpot ||
        !m_context.pool)
        return {};
    std::string ticker, name;
    {
        // The inner block ends the hold before the pool is asked for the currency.
        database::PortfolioHold hold(m_context.pool, m_context.given, "SATS:GFC");
        if (!hold)
            return {};
        ticker = hold.get()->GetSeriesTicker(m_fieldEdit->m_dataID);
        name = hold.get()->GetSeriesOrGroupName(m_fieldEdit->m_dataID, 0, false, false);
    }
    return m_context.pool->GetForexCurrency(ticker, name, 0, which == 0);
}

void CSigAnalysisTabSheet::NotifyClosing()
{
    // The destructor calls the same hook again, so a page's OnSheetClosing has to cope with a
    // second call.
    for (CSigAnalysisPage* page : pages())
        page->OnSheetClosing();
}

void CSigAnalysisTabSheet::ResetVisited()
{
    for (CSigAnalysisPage* page : pages())
        page->ResetVisited();
}

bool CSigAnalysisTabSheet::RunBuyAndHold(CUDBDatabase& database, long seriesId, CTradeSimulator& simulator,
                                         CEquityByBarDataPtrList* bars)
{
    if (seriesId == 0 || !database.SeriesExists(seriesId))
        return false;
    const long dateField = database.FindSeriesFieldId(seriesId, "Date", true);
    if (dateField == 0)
        return false;
    // The run takes place in the caller's simulator, so the sheet's own figures stay as they are.
    // No trade list is collected.
    simulator.CopyResults(m_simulator);
    return engine::RunSignalAnalysis(database, dateField, simulator, bars, nullptr, 0, true) == 0;
}

} // namespace dialogs
