#include "dialogs/data/series/DataSignalsGrid.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/DataSignalsPage.h"
#include "dialogs/data/series/FigureGrid.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

namespace dialogs {

namespace {

void TakeFigures(CDataSignalsData& entry, const database::SignalAnalysisFigures& figures)
{
    entry.annualGain = figures.annualGain;
    entry.percentGain = figures.percentGain;
    entry.percentWins = figures.percentWins;
    entry.annualTrades = figures.annualTrades;
    entry.numberOfTrades = figures.numberOfTrades;
    entry.loaded = true;
}

} // namespace

CDataSignalsGrid::CDataSignalsGrid(DataDialogHost& host, QWidget* parent) : QTableView(parent), m_host(host)
{
    setModel(&m_model);
    SetUpFigureGrid(*this);
    setSortingEnabled(false);
    horizontalHeader()->setFixedHeight(36);
    horizontalHeader()->setHighlightSections(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { OnMovedCurrentCell(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnMovedCurrentCell(); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { EditSignalField(index.row(), true); });
    // Double-clicking a header sorts by its column.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        m_model.SortByColumn(column);
        OnMovedCurrentCell();
    });
}

void CDataSignalsGrid::Attach(CDataSignalsPage* page, long dataId, long groupId)
{
    m_page = page;
    m_dataId = dataId;
    m_groupId = groupId;
}

void CDataSignalsGrid::Initialize(bool intraday)
{
    m_intraday = intraday;
    m_model.SetIntraday(intraday);
    setColumnHidden(CDataSignalsModel::kFieldIdColumn, true);
    setColumnHidden(CDataSignalsModel::kFlagsColumn, true);
    FitColumns();
}

void CDataSignalsGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitColumns();
}

void CDataSignalsGrid::FitColumns()
{
    // Never narrower than the widest status text.
    m_lastColumnFitted = FitFigureColumns(*this, CDataSignalsModel::kNameColumn, CDataSignalsModel::kWinsColumn,
                                          QStringLiteral("<suspended>"));
}

void CDataSignalsGrid::ClearLoaded(long fieldId)
{
    const auto found = m_cache.find(fieldId);
    if (found != m_cache.end()) {
        found->second.loaded = false;
        found->second.styled = false;
    }
}

void CDataSignalsGrid::SelectRow(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    selectionModel()->setCurrentIndex(m_model.index(row, CDataSignalsModel::kNameColumn),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int CDataSignalsGrid::SelectedRowCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

void CDataSignalsGrid::LoadSignals(long selectId, bool reanalyseBuyHold)
{
    if (QThread::currentThread() != qApp->thread())
        return;
    m_reloadPending = false;
    m_streaming = foundation::App().IsSeriesStreaming(m_dataId);
    WaitCursor wait;
    database::PortfolioHold held(m_host, "DS:LD");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    long reselect = selectId;
    if (selectId == 0 && m_model.rowCount() > 0) {
        const QItemSelection selection = selectionModel()->selection();
        reselect = selection.isEmpty() ? -1 : m_model.Rows()[static_cast<std::size_t>(selection.last().top())].fieldId;
    }

    std::vector<CDataSignalsModel::Row> rows;
    foundation::GuardedAll([&] {
        if (const auto data = database->ReadSeriesRow(m_dataId)) {
            m_primary = data->signalPrimary;
            m_secondary = data->signalSecondary;
            m_service = data->signalService;
        }
        CUDBDataTradingData seriesTrading;
        (void)database->GetDataTrading(seriesTrading, m_dataId, 0);
        PreloadFigures(*database);

        for (const database::FieldRow& field : database->ReadSignalFieldRows(m_dataId, 0))
            AddSignalRow(*database, field, seriesTrading, rows);
    });
    foundation::GuardedAll([&] { AddBuyHoldRow(*database, reanalyseBuyHold, rows); });
    foundation::GuardedAll([&] { AddBenchmarkRow(*database, rows); });

    m_model.SetRows(std::move(rows));
    m_model.SortByColumn(CDataSignalsModel::kReturnColumn);
    m_currentRow = -1;
    int found = -1;
    for (int row = 0; row < m_model.rowCount() && reselect > 0; ++row)
        if (m_model.Rows()[static_cast<std::size_t>(row)].fieldId == reselect) {
            found = row;
            break;
        }
    if (found >= 0) {
        SelectRow(found);
        scrollTo(m_model.index(found, CDataSignalsModel::kNameColumn));
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    m_currentRow = found;
    UpdatePageButtons();
    FitColumns();
}

void CDataSignalsGrid::PreloadFigures(CUDBDatabase& database)
{
    // One read for every entry still to load, instead of one per row.
    bool anyUnloaded = false;
    for (const auto& [id, entry] : m_cache)
        anyUnloaded = anyUnloaded || !entry.loaded;
    if (!m_cache.empty() && !anyUnloaded)
        return;
    for (const database::SignalAnalysisFigures& figures : database.ReadSeriesSignalAnalysisFigures(m_dataId)) {
        CDataSignalsData& entry = m_cache[figures.fieldId];
        if (!entry.loaded)
            TakeFigures(entry, figures);
    }
}

void CDataSignalsGrid::AddSignalRow(CUDBDatabase& database, const database::FieldRow& field,
                                    const CUDBDataTradingData& seriesTrading, std::vector<CDataSignalsModel::Row>& rows)
{
    CDataSignalsModel::Row row;
    row.fieldId = field.fieldId;
    row.originFlags = field.originFlags;
    row.name = QString::fromStdString(field.name);
    row.toolTip = row.name;
    std::uint32_t status = 0;
    if (m_streaming) {
        status = kFormatSuspended;
    } else if (field.processingType != 0) {
        const bool failed = (field.originFlags & kOriginNotProcessed) != 0;
        row.name = "* " + row.name + (failed ? " <error>" : " <pending>");
        status = failed ? kFormatError : kFormatPending;
        row.toolTip = row.name;
    } else {
        CDataSignalsData& entry = m_cache[row.fieldId];
        if (!entry.styled) {
            // The style note is kept with the figures: a change of the field's style reprocesses
            // it, and the notice clears both.
            CUDBTradingStyleData style;
            database.GetFieldTradingStyle(row.fieldId, database::TradingUsage::kAnalysis, style, 0, true);
            entry.styleToolTip.clear();
            entry.styleNameSuffix.clear();
            if (!style.m_name.empty())
                entry.styleToolTip = " using " + QString::fromStdString(style.m_name);
            if (!style.m_dataTrading.MatchesForMarketType(seriesTrading)) {
                entry.styleToolTip += " with " + QString::fromStdString(style.m_dataTrading.Describe(seriesTrading));
                entry.styleNameSuffix = style.m_dataTrading.m_marketType == seriesTrading.m_marketType
                                            ? QStringLiteral(" (w/ alt. settings)")
                                            : " (as " + QString(MarketTypeName(style.m_dataTrading.m_marketType)) + ")";
            }
            entry.styled = true;
        }
        row.toolTip += entry.styleToolTip;
        row.name += entry.styleNameSuffix;
    }
    row.icon = row.fieldId == m_primary     ? CDataSignalsModel::kPrimaryIcon
               : row.fieldId == m_secondary ? CDataSignalsModel::kSecondaryIcon
               : row.fieldId == m_service   ? CDataSignalsModel::kServiceIcon
                                            : CDataSignalsModel::kNoIcon;
    const Figures figures = ShowFigures(database, row.fieldId, status, false);
    std::copy(std::begin(figures.values), std::end(figures.values), row.figures);
    row.status = figures.status;
    rows.push_back(std::move(row));
}

void CDataSignalsGrid::AddBuyHoldRow(CUDBDatabase& database, bool reanalyse, std::vector<CDataSignalsModel::Row>& rows)
{
    if (database.GetMarketType(m_dataId, 0) == kMarketIndexData)
        return;
    const long dateField = database.FindSeriesFieldId(m_dataId, "Date", true);
    if (dateField <= 0)
        return;
    const bool analysed = database.ReadSignalAnalysisFigures(dateField).has_value();
    if (!analysed || reanalyse) {
        engine::AnalyzeSignalField(database, dateField, 0);
        ClearLoaded(dateField);
    }
    CDataSignalsModel::Row row;
    row.name = QStringLiteral("Buy/Hold");
    row.bold = true;
    CUDBTradingStyleData style;
    database.GetDefaultTradingStyle(m_dataId, m_groupId, style);
    row.toolTip = row.name + (style.m_name.empty() ? QString() : " using " + QString::fromStdString(style.m_name)) +
                  " (for comparison)";
    const Figures figures = ShowFigures(database, dateField, m_streaming ? std::uint32_t{kFormatSuspended} : 0, true);
    std::copy(std::begin(figures.values), std::end(figures.values), row.figures);
    row.status = figures.status;
    rows.push_back(std::move(row));
}

void CDataSignalsGrid::AddBenchmarkRow(CUDBDatabase& database, std::vector<CDataSignalsModel::Row>& rows)
{
    CUDBTradingStyleData style;
    database.GetDefaultTradingStyle(m_dataId, m_groupId, style);
    const long benchmark = style.m_benchmarkId;
    if (benchmark <= 0 || !database.SeriesExists(benchmark))
        return;
    const long dateField = database.FindSeriesFieldId(benchmark, "Date", true);
    if (dateField <= 0)
        return;
    CDataSignalsModel::Row row;
    row.name = QString::fromStdString(database.GetSeriesOrGroupName(benchmark, 0, false, false));
    row.bold = true;
    row.toolTip = row.name + (style.m_name.empty() ? QString() : " using " + QString::fromStdString(style.m_name)) +
                  " (Benchmark)";
    if (m_streaming) {
        row.status = kFormatSuspended;
    } else {
        // Simulated here and not stored.
        CTradeSimulator simulator;
        simulator.SetStyle(style);
        engine::RunSignalAnalysis(database, dateField, simulator, nullptr, nullptr, 0, true);
        row.figures[0] = m_intraday ? simulator.GetTotalGain(kGroupAll, true) : simulator.GetAnnualizedReturn();
        row.figures[1] = 1;
        row.figures[2] = simulator.GetPercentWins(kGroupAll);
    }
    rows.push_back(std::move(row));
}

CDataSignalsGrid::Figures CDataSignalsGrid::ShowFigures(CUDBDatabase& database, long fieldId, std::uint32_t status,
                                                        bool buyHold)
{
    CDataSignalsData& entry = m_cache[fieldId];
    if (status != 0) {
        entry.loaded = false;
    } else if (!entry.loaded) {
        if (const auto figures = database.ReadSignalAnalysisFigures(fieldId))
            TakeFigures(entry, *figures);
    }
    Figures figures{{0, 0, 0}, status};
    if (entry.loaded) {
        figures.values[0] = m_intraday ? entry.percentGain : entry.annualGain;
        figures.values[1] = buyHold ? 1.0 : m_intraday ? static_cast<double>(entry.numberOfTrades) : entry.annualTrades;
        figures.values[2] = entry.percentWins;
        figures.status = 0;
    } else if (figures.status == 0) {
        figures.status = kFormatPending;
    }
    return figures;
}

void CDataSignalsGrid::OnMovedCurrentCell()
{
    const QModelIndex current = selectionModel()->currentIndex();
    m_currentRow = current.isValid() ? current.row() : -1;
    UpdatePageButtons();
}

void CDataSignalsGrid::UpdatePageButtons()
{
    const long field = m_currentRow >= 0 && m_currentRow < m_model.rowCount()
                           ? m_model.Rows()[static_cast<std::size_t>(m_currentRow)].fieldId
                           : 0;
    m_canSetPrimary = m_isPrimary = m_canSetSecondary = m_isSecondary = false;
    if (field <= 0) {
        // No signal current: the buttons can still clear what is set.
        m_canSetPrimary = m_isPrimary = m_primary != 0;
        m_canSetSecondary = m_isSecondary = m_secondary != 0;
    } else if (!(m_model.Rows()[static_cast<std::size_t>(m_currentRow)].originFlags & kOriginOptimalSignal)) {
        m_canSetPrimary = m_canSetSecondary = true;
        m_isPrimary = field == m_primary;
        m_isSecondary = field == m_secondary;
    }
    if (m_page)
        m_page->SetButtonStates(field > 0, m_canSetPrimary, m_isPrimary, m_canSetSecondary, m_isSecondary,
                                SelectedRowCount());
}

void CDataSignalsGrid::SetSeriesSignal(bool primary)
{
    {
        WaitCursor wait;
        database::PortfolioHold held(m_host, "DSG:SDSTS");
        CUDBDatabase* database = held.get();
        if (!database)
            return;
        const long field = m_currentRow >= 0 && m_currentRow < m_model.rowCount()
                               ? m_model.Rows()[static_cast<std::size_t>(m_currentRow)].fieldId
                               : 0;
        if (primary ? m_canSetPrimary : m_canSetSecondary) {
            const bool clear = primary ? m_isPrimary : m_isSecondary;
            foundation::GuardedAll([&] {
                database->SetSeriesSignalField(primary ? kBuiltInPrimarySignal : kBuiltInSecondarySignal, m_dataId,
                                               clear ? 0 : field);
            });
        }
    }
    LoadSignals(0, false);
}

void CDataSignalsGrid::OpenSelectedField(bool onAnalysis)
{
    const QItemSelection selection = selectionModel()->selection();
    if (!selection.isEmpty())
        EditSignalField(selection.last().top(), onAnalysis);
}

void CDataSignalsGrid::EditSignalField(int row, bool onAnalysis)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    const long field = m_model.Rows()[static_cast<std::size_t>(row)].fieldId;
    if (field <= 0 || !m_host.CanOpenFieldSheets())
        return;
    {
        WaitCursor wait;
        database::PortfolioHold held(m_host, "DSG:OFAR");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                // The field's analysis runs over the dates the series analyses with.
                CUDBTradingStyleData defaults;
                database->GetDefaultTradingStyle(m_dataId, m_groupId, defaults);
                CUDBTradingStyleData style;
                database->GetFieldTradingStyle(field, database::TradingUsage::kAnalysis, style, 0, true);
                style.m_usageDates = defaults.m_usageDates;
                // A failed write is reported where it happens, as the other settings writes beside it are.
                (void)database->SetFieldTradingStyle(field, database::TradingUsage::kAnalysis, style, true, false);
            });
    }
    m_host.RunEditFieldSheet(this, field, m_dataId, m_groupId, onAnalysis ? kEditPageSignalAnalysis : kEditPageFirst);
    if (m_page)
        m_page->EndIfCloseRequested();
}

} // namespace dialogs
