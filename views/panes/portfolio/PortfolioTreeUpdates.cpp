// The portfolio tree's loading cycle (a few rows per step on the main thread), its display date,
// and the changes announced by the rest of the program: recorded from any thread, applied here.

#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace views {

namespace {

// A step fills at most this many rows; rows that need nothing (filled, hidden, groups) are walked
// past without counting, up to the walk's own bound.
constexpr int kRowsPerStep = 5;
constexpr int kRowsWalkedPerStep = 500;
// The time is looked at after each row, so one slow row can take a step beyond this limit.
constexpr double kStepSeconds = 2.0;
constexpr const char* kLoadTag = "PTW:pLPD";
constexpr const char* kTitle = " Portfolio View";
// Passes over rows whose values changed begin at most this often (kValueRefreshPace unless a test
// shortened it): a stream's notices come faster than a pass (each reads the rows again through a
// fresh connection), and a pass per notice would keep the pane loading for as long as the stream
// lasts.
std::atomic<long long> g_valueRefreshPaceMs{CPortfolioTreeWindow::kValueRefreshPace.count()};

double ValueRefreshSeconds()
{
    // Relaxed order is enough: the pace is a single number and no other data is published with it.
    return static_cast<double>(g_valueRefreshPaceMs.load(std::memory_order_relaxed)) / 1000.0;
}

double NowSeconds()
{
    using namespace std::chrono;
    // The steady clock never steps back, so a change of the system time cannot stretch or cut a
    // wait.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- loading cycle ----

void CPortfolioTreeWindow::MarkQueuedRows(int first, int last)
{
    if (m_model->ColumnCount() <= kFirstDisplayColumn)
        return;
    // The first row is the group row the range starts from, so marking begins one row below it.
    // Groups and rows that are already filled keep what they show.
    for (int r = first + 1; r <= last && r < m_model->RowCount(); ++r) {
        const TreeAttribute& attr = m_model->Row(r).attr;
        if (attr.hasChildren || attr.expanded || GetRowSeriesId(r) == 0)
            continue;
        for (int c = kFirstDisplayColumn; c < m_model->ColumnCount(); ++c) {
            TreeCell* cell = m_model->Cell(r, c);
            *cell = TreeCell{};
            // The star stands in the cell until the loading pass writes the value.
            cell->text = "*";
            cell->flags = 0x10000000;
            cell->interior = kWhite;
            cell->textColour = kBlack;
        }
        m_model->RowChanged(r);
    }
}

// Adds a range of rows to the loading pass and makes sure that a step will run. Rows that should
// be read again must have their filled mark cleared beforehand, as filled rows are neither marked
// nor loaded.
void CPortfolioTreeWindow::QueueRowsForLoading(int first, int last)
{
    if (QThread::currentThread() != thread() || first < 0 || first >= m_model->RowCount())
        return;
    // The range is widened up to the parent row, so that the pass meets the group before its
    // series.
    if (GetRowSeriesId(first) != 0)
        first = GetParentRow(first);
    if (m_loadingActive && m_nextRow != 0 && first < m_nextRow) {
        // Merged into the pass that runs: it goes on from where it is and comes back once, at its
        // end, for the rows it has passed. Started over instead, a pass that takes longer than
        // the interval of a stream's notices would never end.
        if (m_wrapRow == 0 || m_wrapRow > first)
            m_wrapRow = first;
        // For example, with the pass at row 40, rows queued under group row 10 set the wrap row to
        // 10. A later request for group row 25 leaves it at 10, since going back to 10 covers
        // both.
        m_firstRow = std::min(m_firstRow, first);
    } else if (m_nextRow == 0 || m_nextRow > first) {
        // A pass that has not started, or a waiting position further down, takes the new start. If
        // the next row is at or above the range already, only the last row below has to grow.
        m_nextRow = first;
        if (m_firstRow == 0 || m_firstRow > first)
            m_firstRow = first;
    }
    if (m_lastRow == 0 || m_lastRow < last)
        m_lastRow = last;
    MarkQueuedRows(first, last);
    m_loadingActive = true;
    if (!m_loadTimer->isActive())
        m_loadTimer->start();
    // One step is posted at a time; LoadNextRows clears the flag when that step arrives.
    if (!m_messagePosted) {
        m_messagePosted = true;
        m_host.PostLoadingStep();
    }
}

void CPortfolioTreeWindow::ReloadAllValues()
{
    // With fewer than four rows there is no root row to start from.
    if (m_model->RowCount() >= 4)
        QueueRowsForLoading(kRootRow, m_model->LastRow());
}

void CPortfolioTreeWindow::OnLoadTimer()
{
    if (!m_loadingActive) {
        m_loadTimer->stop();
        return;
    }
    // The timer keeps the pass going: LoadNextRows posts no successor itself. A tick is left out
    // while the user is typing or a step is running or posted, and a later tick tries again.
    if (m_stepRunning || m_host.IsUserInputPending() || m_messagePosted)
        return;
    m_messagePosted = true;
    m_host.PostLoadingStep();
}

void CPortfolioTreeWindow::WriteTitle(const std::string& text)
{
    if (m_model->RowCount() <= kTitleRow)
        return;
    m_model->Row(kTitleRow).tree.text = text;
    m_model->CellsChanged(kTitleRow, kTreeColumn, kTreeColumn);
}

// Runs one step of the pass: settles which database to read from, fills a few rows, sorts the
// groups it completes and remembers where to go on. The position lives in members, so the steps
// may be far apart and the queue may change between them.
void CPortfolioTreeWindow::LoadNextRows()
{
    // Cleared ahead of every early return; if it stayed set, neither the timer nor a new request
    // could post another step.
    m_messagePosted = false;
    if (QThread::currentThread() != thread() || m_stepRunning)
        return;
    m_stepRunning = true;
    if (m_swapDatabase && m_keptDatabase) {
        m_host.ReleasePortfolio(kLoadTag, m_keptDatabase);
        m_keptDatabase = nullptr;
    }
    if (m_swapDatabase || !m_keptDatabase) {
        // A swap is asked for after changes: the rows are read again with the new database.
        if (m_swapDatabase)
            m_catalogStale = true;
        m_keptDatabase = m_host.AcquireOwnPortfolio(kLoadTag);
        m_swapDatabase = false;
    }
    if (!m_keptDatabase) {
        // Without a database the step gives up, and the next step that gets one rebuilds the tree
        // instead of filling rows.
        m_notices.m_rebuildNeeded = true;
        m_stepRunning = false;
        return;
    }
    if (m_notices.m_rebuildNeeded) {
        // The pass is dropped because its row numbers belong to the tree about to be replaced. The
        // database is kept, as the rebuild reads from it.
        StopLoading(false);
        m_stepRunning = false;
        RebuildTree(m_keptDatabase, false);
        return;
    }
    if (m_catalogStale)
        ResetCatalog(*m_keptDatabase);
    // The views hear of the step's rows once, at its end.
    struct RowsUpdate {
        PortfolioTreeModel& model;
        explicit RowsUpdate(PortfolioTreeModel& m) : model(m) { model.BeginRowsUpdate(); }
        ~RowsUpdate() { model.EndRowsUpdate(); }
    } rowsUpdate(*m_model);
    int i = m_nextRow;
    // The start is kept to find out at the end whether the queue was moved while the rows were
    // being filled.
    const int start = i;
    int g = m_currentGroupRow;
    const double t0 = NowSeconds();
    bool sortMarker = false;
    int filled = 0;
    int walked = 0;
    while (i != 0) {
        if (i >= m_model->RowCount()) {
            i = 0;
            break;
        }
        const TreeRow& row = m_model->Row(i);
        // A row that has children or no series id is taken as the heading of the rows after it.
        if (row.attr.hasChildren || GetRowSeriesId(i) == 0) {
            g = i;
            sortMarker = false;
        } else {
            sortMarker = false;
            if (!row.hidden) {
                if (!row.attr.expanded) {
                    // After a wrap, or when a pass starts in the middle of a group, no usable
                    // heading has been seen yet, so the parent is looked up.
                    if (g == 0 || g >= i)
                        g = GetParentRow(i);
                    FillDisplayFieldValues(*m_keptDatabase, i, g);
                    ++filled;
                }
                // Rows that were filled earlier set the marker too, so a group is sorted even if
                // this step had nothing to read in it.
                sortMarker = true;
            }
        }
        ++i;
        ++walked;
        if (i > m_lastRow || i > m_model->LastRow()) {
            i = 0;
            if (sortMarker)
                SortGroupRows(g, m_keptDatabase);
        } else if (g < i && GetRowSeriesId(i) == 0 && sortMarker) {
            // The next row no longer belongs to a series, so the group above is complete. Sorting
            // waits for this point because the order needs the values of all its rows; a step that
            // ends inside a group leaves the sorting to a later one.
            SortGroupRows(g, m_keptDatabase);
        }
        // The limits are tested after a row is done, so each step advances by at least one row,
        // whatever the load.
        if (i == 0 || filled >= kRowsPerStep || walked >= kRowsWalkedPerStep || NowSeconds() - t0 >= kStepSeconds)
            break;
    }
    // The position is written back only if nothing changed it during the step. A request or stop
    // that came in while rows were being filled would otherwise be lost.
    if (m_nextRow == start) {
        if (i == 0 && m_wrapRow != 0) {
            // The rows queued behind the pass while it ran.
            i = std::exchange(m_wrapRow, 0);
            // The heading belongs to the end of the pass, so it is forgotten and looked up again
            // from the wrap row.
            g = 0;
        }
        m_nextRow = i;
        m_currentGroupRow = g;
    }
    if (m_nextRow != 0 && m_lastRow >= m_firstRow) {
        // The share of the queued range reached so far: with rows 3 to 102 queued and row 53 next,
        // (5300 - 300 + 100) / 100 gives 51. The condition above keeps the divisor at 1 or more.
        const int percent = (m_nextRow * 100 - m_firstRow * 100 + 100) / (m_lastRow - m_firstRow + 1);
        WriteTitle(std::string(kTitle) + " (" + std::to_string(percent) + "%)");
    } else if (m_nextRow == 0) {
        StopLoading(true);
        WriteTitle(kTitle);
        // The widths that fit the contents are taken once the first values are there.
        CompleteFirstLoad();
    }
    m_stepRunning = false;
}

// Ends the pass. With release false the kept database stays open for a caller that still reads
// from it.
void CPortfolioTreeWindow::StopLoading(bool release)
{
    if (m_loadingActive) {
        m_loadingActive = false;
        // Zero can mean "none" for all these positions because row 0 is the title and is never
        // loaded.
        m_nextRow = m_currentGroupRow = m_firstRow = m_lastRow = m_wrapRow = 0;
    }
    m_loadTimer->stop();
    if (release && m_keptDatabase) {
        m_host.ReleasePortfolio(kLoadTag, m_keptDatabase);
        m_keptDatabase = nullptr;
        // With the database given back the next step acquires a new one anyway, so a pending swap
        // is done with.
        m_swapDatabase = false;
    }
}

void CPortfolioTreeWindow::CompleteFirstLoad()
{
    // State 1 waits for the first values; moving to 2 keeps later passes from changing the widths
    // again.
    if (m_columnWidthState == 1) {
        ApplyColumnWidths();
        m_columnWidthState = 2;
    }
}

void CPortfolioTreeWindow::SetDisplayDate(const foundation::DateTime& date, bool reload)
{
    if (QThread::currentThread() != thread() || date == m_displayDate)
        return;
    // Without reload only the date is stored, and the rows keep the values of the earlier date
    // until something else loads them.
    m_displayDate = date;
    if (!reload)
        return;
    UpdateDateTexts(true);
    // The filled marks are cleared before the rows are queued, or the pass would walk past them as
    // finished. Row 4 is the first row below the root.
    for (int r = 4; r < m_model->RowCount(); ++r)
        if (!m_model->Row(r).attr.hasChildren && GetRowSeriesId(r) != 0)
            SetFilled(r, false);
    ReloadAllValues();
}

// ---- notices ----

void CPortfolioTreeWindow::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    m_notices.OnSeriesChanged(notice);
}

void CPortfolioTreeWindow::OnFieldChangeNotice(long fieldId, int flags)
{
    m_notices.OnFieldChangeNotice(fieldId, flags);
}

void CPortfolioTreeWindow::OnSignalFieldChanged(long kind, long dataId)
{
    m_notices.OnSignalFieldChanged(kind, dataId);
}

void CPortfolioTreeWindow::OnProcessingStateNotice(int code)
{
    const bool mainThread = QThread::currentThread() == thread();
    switch (code) {
    case kStateStreamingStarted:
        m_notices.OnStreamingState(code, {});
        // A timer may only be started and stopped in the thread it lives in, so other threads
        // queue the call.
        if (mainThread)
            m_liveTimer->start();
        else
            QMetaObject::invokeMethod(m_liveTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
        return;
    case kStateStreamingStopped: {
        if (mainThread) {
            m_liveTimer->stop();
            SetDisplayDateToday(true);
        } else {
            QMetaObject::invokeMethod(m_liveTimer, &QTimer::stop, Qt::QueuedConnection);
            m_host.PostViewToday();
        }
        // The intraday rows are listed on the main thread only: elsewhere the next apply rebuilds.
        std::vector<long> intraday;
        if (mainThread) {
            for (int r = 4; r < m_model->RowCount(); ++r)
                if (m_model->Row(r).attr.intradaySeriesId != 0)
                    intraday.push_back(m_model->Row(r).attr.intradaySeriesId);
        } else {
            // The model must not be read from another thread, so the list stays empty there.
            m_notices.m_rebuildNeeded = true;
        }
        m_notices.OnStreamingState(code, intraday);
        return;
    }
    case kStateSettingsChanged: {
        if (!mainThread) {
            // The notice is sent again to the window's own thread, because what follows touches
            // the tree.
            QMetaObject::invokeMethod(
                this, [this] { OnProcessingStateNotice(kStateSettingsChanged); }, Qt::QueuedConnection);
            return;
        }
        const long format = foundation::StringToLong(m_host.GetSetting("Portfolio Format", "0"));
        // Only the format matters here: any other changed setting leaves the tree as it is.
        if (format == m_portfolioFormat)
            return;
        m_portfolioFormat = format;
        if (database::PortfolioHold held(m_host, "PTW:NOC"); held) {
            CUDBDatabase* database = held.get();
            RebuildTree(database, true);
        }
        return;
    }
    default:
        break;
    }
}

void CPortfolioTreeWindow::OnStreamingTick(long dataId, long tickFlags)
{
    if (QThread::currentThread() != thread())
        return;
    // Placed ticks are copied under the lock and written to the grid after it is released, so the
    // lock is not held while the views are told.
    std::vector<CDisplayTickData> copies;
    {
        CPortfolioNotices::Lock lock;
        if (!lock)
            return;
        for (CDisplayTickData& tick : m_notices.m_ticks) {
            // Kinds up to 17 follow trades and those above follow quotes. A tick that carries both
            // flags updates both sorts of column.
            if (tick.dataId != dataId ||
                !((tick.kind <= 17 && (tickFlags & kTickTrade)) || (tick.kind > 17 && (tickFlags & kTickQuote))))
                continue;
            const double x = m_host.StreamingQuoteValue(dataId, tick.kind);
            // A direction needs a known value on both sides. From 10.0 to 10.5 the bits 0xC00000
            // are set and 0x100000 is cleared; a fall sets 0x900000 and clears 0x400000. An equal
            // value leaves the earlier direction standing.
            if ((tick.kind == 15 || tick.kind == 18 || tick.kind == 20) && !foundation::IsMissing(x) &&
                !foundation::IsMissing(tick.last)) {
                if (x > tick.last)
                    tick.flags = (tick.flags & ~0x100000u) | 0xC00000u;
                else if (x < tick.last)
                    tick.flags = (tick.flags & ~0x400000u) | 0x900000u;
            }
            // A missing value is stored as well, so the first value after a gap has nothing to be
            // compared with and keeps the old flags.
            tick.last = x;
            // A tick that has no place in the grid still keeps its last value up to date.
            if (tick.row != 0)
                copies.push_back(tick);
        }
    }
    for (const CDisplayTickData& tick : copies) {
        // These two kinds hold a point in time as a number, so they are written as dates.
        if (tick.kind == 17 || tick.kind == 22)
            WriteDateCell(tick.row, tick.column, foundation::DateTime(tick.last), 0x800, kWhite);
        else
            WriteValueCell(tick.row, tick.column, tick.last, tick.flags, kWhite);
    }
}

void CPortfolioTreeWindow::SetValueRefreshPace(std::chrono::milliseconds pace)
{
    // A negative pace becomes 0, which lets a pass begin without waiting.
    g_valueRefreshPaceMs.store(std::max<long long>(0, pace.count()), std::memory_order_relaxed);
}

bool CPortfolioTreeWindow::IsRefreshPending() const
{
    return m_refreshTimer->isActive();
}

// Applies the recorded notices in order of reach: first a new last data date, then changed values,
// then changed definitions. Each stage may ask for a rebuild, which ends the stages after it. If
// none does, only the rows of the changed series are loaded again. The recorded work stays where
// it is when no database can be had.
void CPortfolioTreeWindow::ApplyPendingUpdates()
{
    if (QThread::currentThread() != thread() || !m_notices.HasWork())
        return;
    CUDBDatabase* database = m_host.AcquireOwnPortfolio("PTW:NPU");
    if (!database)
        return;
    if (m_notices.m_rootChanged) {
        if (UpdateLastDataDate(database)) {
            m_notices.m_rebuildNeeded = true;
            CPortfolioNotices::Lock lock;
            if (lock)
                for (auto it = m_notices.m_values.begin(); it != m_notices.m_values.end();) {
                    CDisplayFieldData& data = it->second;
                    // A row date without a time of day marks an end-of-day value; values with a
                    // time are left alone here.
                    const bool endOfDay = data.rowDate.IsValid() && data.rowDate.TimePart() == 0.0;
                    if (endOfDay && data.rowDate < m_lastUpdated) {
                        // Values older than the last update stay in the cache but turn grey, and
                        // only the plain and reversed colours are replaced, so that other markings
                        // survive. End-of-day values that are not older are dropped and must be
                        // read again.
                        if (data.interior == kWhite || data.interior == kReversedSignal)
                            data.interior = kStaleGrey;
                    } else if (endOfDay) {
                        it = m_notices.m_values.erase(it);
                        // The erase has already moved to the next entry, so the increment below
                        // must be skipped.
                        continue;
                    }
                    ++it;
                }
        }
        m_notices.m_rootChanged = false;
    }
    // The lookups below must see the names and groups as they are now, not as they were at the
    // last pass.
    ResetCatalog(*database);
    // Changed values: the series whose groups show a field of that name.
    while (!m_notices.m_rebuildNeeded) {
        long field = 0;
        {
            // The lock is held only to take one entry off the front. The database queries that
            // follow run without it, so threads that record notices do not wait for them.
            CPortfolioNotices::Lock lock;
            if (!lock || m_notices.m_changedFields.empty())
                break;
            field = m_notices.m_changedFields.front();
            m_notices.m_changedFields.erase(m_notices.m_changedFields.begin());
        }
        const PortfolioCatalog::Field* info = m_catalog.FindField(field);
        if (!info)
            continue;
        // A field that belongs to a group and not to a series can affect the groups above and
        // below it. If any of them displays a field of the same name, the whole tree is rebuilt.
        if (info->dataId == 0 && info->groupId != 0) {
            CIDList groups;
            foundation::Guarded([&] {
                database->AddAncestorGroupIds(info->groupId, groups);
                groups.push_back(info->groupId);
                database->GetChildGroupIds(info->groupId, groups, true);
            });
            CPortfolioNotices::Lock lock;
            for (long group : groups) {
                const long same = m_catalog.FindGroupFieldId(group, info->name);
                // When the lock cannot be had, the field counts as displayed: a needless rebuild
                // is preferred to a stale column.
                if (same > 0 && (!lock || ContainsId(m_notices.m_displayFields, same))) {
                    m_notices.m_rebuildNeeded = true;
                    break;
                }
            }
            continue;
        }
        {
            CPortfolioNotices::Lock lock;
            // A series that is already waiting will be read in full, so its groups need not be
            // searched again.
            if (lock && ContainsId(m_notices.m_pendingSeries, info->dataId))
                continue;
        }
        CIDList groups;
        foundation::Guarded([&] { database->GetSeriesGroupIds(info->dataId, groups, true); });
        bool shown = false;
        for (long group : groups)
            for (const PortfolioCatalog::DisplayEntry& entry : m_catalog.Display(group))
                if (entry.fieldId > 0 && m_catalog.Caption(entry.fieldId) == info->name)
                    shown = true;
        if (shown) {
            CPortfolioNotices::Lock lock;
            if (lock)
                AddUniqueId(m_notices.m_pendingSeries, info->dataId);
            else
                m_notices.m_rebuildNeeded = true;
        }
    }
    // Changed definitions of shown fields.
    while (!m_notices.m_rebuildNeeded) {
        long field = 0;
        bool shown = false;
        {
            CPortfolioNotices::Lock lock;
            if (!lock || m_notices.m_restructuredFields.empty())
                break;
            field = m_notices.m_restructuredFields.front();
            m_notices.m_restructuredFields.erase(m_notices.m_restructuredFields.begin());
            // Read under the same lock as the removal, so both answers fit the field just taken.
            shown = ContainsId(m_notices.m_shownFields, field);
            // A group's display column deleted or renamed: the columns are laid out anew, so that
            // none stands for a field that is gone.
            if (ContainsId(m_notices.m_displayFields, field))
                m_notices.m_rebuildNeeded = true;
        }
        if (m_notices.m_rebuildNeeded)
            break;
        if (!shown)
            continue;
        const PortfolioCatalog::Field* info = m_catalog.FindField(field);
        // A single series can be refreshed only if the field still exists and belongs to one.
        // Otherwise the columns or groups may have changed, and the tree is built anew.
        if (m_notices.m_structuralRebuild || !info || info->dataId == 0) {
            m_notices.m_rebuildNeeded = true;
            break;
        }
        CPortfolioNotices::Lock lock;
        if (!lock) {
            m_notices.m_rebuildNeeded = true;
            break;
        }
        // The cached value was made by the old definition, so it is dropped before the series is
        // queued.
        m_notices.m_values.erase(field);
        AddUniqueId(m_notices.m_pendingSeries, info->dataId);
    }
    m_notices.m_structuralRebuild = false;
    if (m_notices.m_rebuildNeeded) {
        m_swapDatabase = true;
        {
            CPortfolioNotices::Lock lock;
            if (lock) {
                // The rebuild covers every row, so waiting series need no pass of their own.
                // Definitions not yet handled only have to lose their cached values.
                m_notices.m_pendingSeries.clear();
                for (long field : m_notices.m_restructuredFields)
                    m_notices.m_values.erase(field);
                m_notices.m_restructuredFields.clear();
            }
        }
        RebuildTree(database, true);
    } else {
        // The changed rows gather while a pass runs or until the next pass is due.
        const double now = NowSeconds();
        const double pace = ValueRefreshSeconds();
        // During a pass the full pace is waited, otherwise what is left of it. With a pace of 5
        // seconds, a last pass at 100 and the time now 102, 3 seconds remain and the timer is set
        // to 3001 ms.
        const double wait = m_loadingActive ? pace : m_lastValueRefresh + pace - now;
        // A last refresh of zero means that none has begun yet, so the first one does not wait.
        if (wait > 0.0 && m_lastValueRefresh != 0.0) {
            // A running timer is not started over, or a steady stream of notices would put the
            // refresh off for good.
            if (!m_refreshTimer->isActive())
                m_refreshTimer->start(static_cast<int>(wait * 1000.0) + 1);
            m_host.ReleasePortfolio("PTW:NPU", database);
            return;
        }
        IdSet pending;
        {
            // The whole set is taken at once. Series recorded after this point wait for the next
            // pass.
            CPortfolioNotices::Lock lock;
            if (lock)
                pending.swap(m_notices.m_pendingSeries);
        }
        // The pass covers the changed rows only: the rest of the tree keeps its values.
        int firstChanged = 0;
        int lastChanged = 0;
        // All rows are looked at, because the same series can stand in several groups.
        for (int r = 4; r < m_model->RowCount(); ++r) {
            const long series = GetRowSeriesId(r);
            if (series == 0 || !ContainsId(pending, series))
                continue;
            if (const PortfolioCatalog::Series* found = m_catalog.FindSeries(series))
                m_model->Row(r).tree.text = GetSeriesRowText(*found);
            // Only these rows lose their filled mark; those between the first and last changed row
            // are walked past by the pass.
            SetFilled(r, false);
            if (firstChanged == 0)
                firstChanged = r;
            lastChanged = r;
        }
        // If none of the series has a row, no pass begins and the time of the last refresh stays,
        // so the next change is not held back.
        if (firstChanged != 0) {
            m_lastValueRefresh = now;
            // The kept database is exchanged at the next step, so the rows are read through a
            // connection opened after the change.
            m_swapDatabase = true;
            QueueRowsForLoading(firstChanged, lastChanged);
        }
    }
    m_host.ReleasePortfolio("PTW:NPU", database);
}

} // namespace views
