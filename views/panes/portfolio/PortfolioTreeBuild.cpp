// The portfolio tree's rebuild: the rows of every group and series, the display columns of each
// group, the styles, widths and header texts, and the sorting of a group's rows.

#include "foundation/time/Period.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateFormatFlags.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/TimeUnits.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace views {

namespace {

constexpr std::uint32_t kSignalCaptionFlags = 0x400008B1;
constexpr std::uint32_t kBuiltInCaptionFlags = 256;
// A stored format with this bit is shown with kSignalIconFlags instead: writeCaption turns
// 0x20000001 into 0x40000801.
constexpr std::uint32_t kSignalFormatBit = 0x20000000;
constexpr std::uint32_t kSignalIconFlags = 0x40000800;
// Date styles run from 0 to 6; the last is used even when its text does not fit.
constexpr int kDateStyles = 7;

} // namespace

// ---- texts ----

std::string CPortfolioTreeWindow::GetSeriesRowText(const PortfolioCatalog::Series& series) const
{
    // For a series "Acme" with ticker "ACM" the formats give "Acme (ACM)", "ACM - Acme" and "ACM";
    // other values give the bare name. SortGroupRows compares this text, so the format also
    // decides the order when sorting by name.
    switch (m_portfolioFormat) {
    case 1:
        return series.name + " (" + series.ticker + ")";
    case 2:
        return series.ticker + " - " + series.name;
    case 3:
        return series.ticker;
    default:
        break;
    }
    return series.name;
}

std::string CPortfolioTreeWindow::GetSeriesText(CUDBDatabase& database, long dataId) const
{
    // Reads the one row from the database and not from the catalog, so the text is current even
    // while the catalog is stale. A missing row or a failed read gives an empty text.
    PortfolioCatalog::Series series;
    const bool found = foundation::GuardedOr(false, [&] {
        const auto row = database.ReadSeriesRow(dataId);
        if (!row)
            return false;
        series.name = row->name;
        series.ticker = row->ticker;
        return true;
    });
    return found ? GetSeriesRowText(series) : std::string();
}

void CPortfolioTreeWindow::ResetCatalog(CUDBDatabase& database)
{
    // A failed load leaves the catalog empty, and a rebuild on it then yields the root row alone.
    m_catalog.Load(database);
    m_catalogStale = false;
}

// ---- rebuild ----

void CPortfolioTreeWindow::RebuildTree(CUDBDatabase* database, bool widen)
{
    // Without a database nothing is touched, so a pending rebuild mark stays set for a later
    // attempt.
    if (!database)
        return;
    {
        // The rebuild queues every row for loading again, which covers the field changes recorded
        // so far.
        CPortfolioNotices::Lock lock;
        if (lock)
            m_notices.m_changedFields.clear();
    }
    // Cleared before the catalog is read, not after: a change announced by another thread during
    // the rebuild sets the mark again and so leads to a further rebuild. Clearing it at the end
    // would lose that change.
    m_notices.m_rebuildNeeded = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateLastDataDate(database);
    ResetCatalog(*database);
    // The display formats read in earlier rebuilds stand while the catalog's tables are unchanged.
    if (m_catalog.ReadCount() != m_formatFlagsRead) {
        m_formatFlags.clear();
        m_formatFlagsRead = m_catalog.ReadCount();
    }

    // Taken before the rows are thrown away. The selection is kept as series and group ids, since
    // row numbers do not survive the rebuild, and is looked up again at the end.
    PortfolioSelection saved;
    GetSelectionInfo(saved);
    saved.fieldId = m_selectedField;
    m_model->BeginRebuild();
    // Starts from the three header rows and the fixed columns alone. Display columns come into
    // being while the groups are built, as each group asks for the ones it needs.
    m_model->Resize(3, kFirstDisplayColumn);
    for (int r = 0; r < 3; ++r)
        m_model->Row(r) = TreeRow{};
    // This row is storage, not display: its cells hold the column widths as text.
    m_model->Row(kWidthRow).hidden = true;
    m_currentRow = m_currentColumn = kTreeColumn;
    m_selectedSeries = 0;
    m_selectedGroup = database::GroupRow::kTopGroupId;
    {
        // The id lists are emptied because they describe the old layout. Tick data is kept, but
        // its cell position goes back to 0, 0, since an old row and column would now point at some
        // other cell.
        CPortfolioNotices::Lock lock;
        if (lock) {
            for (IdSet* list : {&m_notices.m_shownFields, &m_notices.m_displayFields, &m_notices.m_signalSeries[0],
                                &m_notices.m_signalSeries[1], &m_notices.m_signalSeries[2]})
                list->clear();
            for (CDisplayTickData& tick : m_notices.m_ticks)
                tick.row = tick.column = 0;
        }
    }
    const auto memberships = static_cast<unsigned>(m_catalog.MembershipCount());
    // Progress is shown only when there are memberships to count and no other progress display is
    // running, so an outer operation keeps its own. The same flag guards the steps and the end,
    // which keeps the calls paired.
    const bool progress = memberships > 0 && !m_host.IsProgressShown();
    if (progress)
        m_host.BeginProgress("Loading:", memberships);
    // The return value counts the root row itself, so more than 1 means that at least one series
    // or subgroup was built.
    m_hasRows = BuildGroupRows(*database, database::GroupRow::kTopGroupId, kRootRow, 0, true, progress) > 1;
    // Has to follow the group rows, because the number of columns to fill is known only now.
    WriteHeaderCells();
    m_model->EndRebuild();
    ApplyRowStyles();
    if (progress)
        m_host.EndProgress();

    // Spans and hidden rows and columns are state of the view, so they are set once the model has
    // its final size.
    ApplySpans();
    ApplyRowVisibility();
    for (int c = 0; c < kTreeColumn; ++c)
        setColumnHidden(c, true);
    // The rows so far carry texts and structure but no values; those are left to the loading
    // steps.
    QueueRowsForLoading(kRootRow, m_model->LastRow());
    if (m_columnWidthState > 1)
        ApplyColumnWidths();

    const int columns = m_model->ColumnCount();
    // The pane is widened only on request and only when columns were added. Stored widths are
    // summed from 1; a column without one counts with its present width, but at least 60 for the
    // tree and 10 for others. A stored 80 for the tree and a column of present width 4 with "-1"
    // give 1 + 80 + 10 = 91.
    if (widen && columns > m_lastColumnCount) {
        int width = 1;
        for (int c = kTreeColumn; c < columns; ++c) {
            const TreeCell* cell = m_model->Cell(kWidthRow, c);
            long w = cell && !cell->text.empty() ? foundation::StringToLong(cell->text) : -1;
            if (w < 0)
                w = std::max(columnWidth(c), c == kTreeColumn ? 60 : 10);
            width += static_cast<int>(w);
        }
        m_host.WidenPane(width);
    }
    m_lastColumnCount = columns;
    UpdateDateTexts(true);
    LayoutOverlays();
    viewport()->update();

    // A selection set for restoring takes precedence over the one saved above and is used once,
    // then emptied.
    if (m_restoreSelection.groupId != 0 || m_restoreSelection.dataId != 0) {
        saved = m_restoreSelection;
        m_restoreSelection = PortfolioSelection{};
    }
    SelectRowOf(saved.dataId, saved.groupId);
    QApplication::restoreOverrideCursor();
}

void CPortfolioTreeWindow::WriteHeaderCells()
{
    // Fills the two visible header rows after the columns exist. The date texts are not written
    // here: the cells right of the tree only get colours, and UpdateDateTexts puts the texts into
    // m_textColumn.
    TreeCell title;
    title.text = " Portfolio View";
    title.bold = true;
    title.interior = kTitleInterior;
    title.textColour = kWhite;
    m_model->Row(kTitleRow).tree = title;
    TreeCell updated;
    updated.text = "End-of-Day Last Updated: ";
    updated.bold = true;
    updated.interior = kLastUpdatedInterior;
    updated.textColour = kUnavailableGrey;
    m_model->Row(kLastUpdatedRow).tree = updated;
    m_model->Row(kTitleRow).groupId = m_model->Row(kLastUpdatedRow).groupId = m_model->Row(kWidthRow).groupId =
        database::GroupRow::kTopGroupId;
    m_textColumn = kFirstDisplayColumn;
    for (int c = kFirstDisplayColumn; c < m_model->ColumnCount(); ++c) {
        TreeCell* top = m_model->Cell(kTitleRow, c);
        TreeCell* second = m_model->Cell(kLastUpdatedRow, c);
        *top = TreeCell{};
        *second = TreeCell{};
        top->interior = kTitleInterior;
        top->textColour = kWhite;
        top->caption = true;
        second->interior = kLastUpdatedInterior;
        second->caption = true;
    }
}

void CPortfolioTreeWindow::ApplySpans()
{
    clearSpans();
    // Each date text runs over all columns from m_textColumn to the last, or it would be cut at
    // the first column's edge. With m_textColumn 4 and last column 7 the span is 7 - 4 + 1 = 4
    // columns; a single column needs none.
    const int last = m_model->LastColumn();
    if (last > m_textColumn)
        for (int r = kTitleRow; r <= kLastUpdatedRow; ++r)
            setSpan(r, m_textColumn, 1, last - m_textColumn + 1);
}

int CPortfolioTreeWindow::BuildGroupRows(CUDBDatabase& database, long groupId, int row, int depth, bool expand,
                                         bool progress)
{
    // Builds the group's row, then its series, then each subgroup by recursion, and returns the
    // number of rows added including its own. Callers rely on that count to place the next
    // subgroup. The expand argument says whether all groups above are open. The top group counts
    // as open whatever its flags say.
    const PortfolioCatalog::Group* group = m_catalog.FindGroup(groupId);
    const bool expanded = groupId == database::GroupRow::kTopGroupId || (group && (group->flags & kGroupExpanded));
    m_model->InsertRow(row);
    {
        TreeRow& r = m_model->Row(row);
        r.groupId = groupId;
        r.sortCode = kSortByName;
        r.tree.text = group ? group->name : std::string();
        r.tree.bold = true;
        r.attr.level = depth;
        // One entry per level from 0 to the row's own. The group above overwrites this group's
        // entry once it knows whether another subgroup follows.
        r.attr.lastChild.assign(static_cast<std::size_t>(depth) + 1, true);
        r.attr.expanded = expanded;
        // Set for a group without members too. SortGroupRows uses it to stop at the first subgroup
        // below a group's series.
        r.attr.hasChildren = groupId != database::GroupRow::kTopGroupId;
        const bool service = group && (group->flags & kGroupService);
        r.attr.image = groupId == database::GroupRow::kTopGroupId ? 0 : service ? 3 : 1;
        r.attr.alternateImage = groupId == database::GroupRow::kTopGroupId ? 0 : service ? 4 : 2;
    }
    // Comes before the subgroups are built, because they inherit their columns from the captions
    // of this row.
    LoadGroupDisplayColumns(database, groupId, row);

    // These refer into the catalog, so the catalog must not be loaded again until the recursion
    // has finished.
    const std::vector<long>& members = m_catalog.Members(groupId);
    const std::vector<long>& subgroups = m_catalog.Subgroups(groupId);
    int count = 0;
    // The exchange is read again only when it differs from the previous series' one, so a run of
    // series on one exchange costs a single read. The -1 forces that read for the first series
    // that has an exchange.
    long lastExchange = -1;
    long lastOffset = 0;
    for (std::size_t n = 0; n < members.size(); ++n) {
        // A membership whose series does not exist gets no row and no progress step.
        const PortfolioCatalog::Series* series = m_catalog.FindSeries(members[n]);
        if (!series)
            continue;
        ++count;
        const int at = row + count;
        m_model->InsertRow(at);
        TreeRow& r = m_model->Row(at);
        r.seriesId = members[n];
        r.groupId = groupId;
        r.tree.text = GetSeriesRowText(*series);
        r.attr.level = depth + 1;
        r.attr.lastChild.assign(static_cast<std::size_t>(depth) + 2, false);
        // A series is the last child only when it ends the member list and no subgroup follows,
        // since subgroups are placed below the series.
        r.attr.lastChild.back() = n + 1 == members.size() && subgroups.empty();
        r.attr.nodeKind = series->periodFlags;
        r.attr.intradaySeriesId = (series->periodFlags & foundation::kPeriodIntradayBit) ? members[n] : 0;
        if (series->exchangeId == 0) {
            r.attr.exchangeOffsetMinutes = 0;
        } else {
            if (series->exchangeId != lastExchange) {
                lastExchange = series->exchangeId;
                lastOffset = 0;
                // If the read fails the offset stays 0. Otherwise the fraction of a day becomes
                // whole minutes: 0.25 gives 0.25 * 1440 = 360, before the added constant and the
                // cut to a whole number.
                CExchangeInfo exchange;
                if (foundation::GuardedOr(false, [&] { return database.GetExchange(series->exchangeId, exchange); }))
                    lastOffset = static_cast<long>(exchange.GetOffsetFromLocalTime() * foundation::kMinutesPerDay +
                                                   foundation::kHalfSecond);
            }
            r.attr.exchangeOffsetMinutes = lastOffset;
        }
        if (progress)
            m_host.StepProgress();
    }
    for (std::size_t i = 0; i < subgroups.size(); ++i) {
        const int first = row + count + 1;
        const int added = BuildGroupRows(database, subgroups[i], first, depth + 1, expand && expanded, progress);
        // Every row of the subgroup, nested ones included, learns at this level whether a sibling
        // follows. With two subgroups in a group at depth 1, entry 2 becomes false in all rows of
        // the first and true in all rows of the second.
        for (int r = first; r < first + added; ++r) {
            auto& flags = m_model->Row(r).attr.lastChild;
            if (flags.size() > static_cast<std::size_t>(depth) + 1)
                flags[static_cast<std::size_t>(depth) + 1] = i + 1 == subgroups.size();
        }
        count += added;
    }
    // Only the outermost closed group hides rows, and it hides everything below it. A closed group
    // inside it receives expand as false and leaves the hiding to that one.
    if (!expanded && expand)
        for (int r = row + 1; r <= row + count; ++r)
            m_model->Row(r).hidden = true;
    return count + 1;
}

void CPortfolioTreeWindow::LoadGroupDisplayColumns(CUDBDatabase& database, long groupId, int groupRow)
{
    // Lays out this group's columns in three runs from left to right: own columns placed before
    // the inherited ones, the columns inherited from the parent row, and own columns after them.
    // Columns are shared by position among all groups, so adding one in the middle also moves the
    // cells of rows built earlier.
    const PortfolioCatalog::Group* group = m_catalog.FindGroup(groupId);
    const int parentOrder = group ? group->parentDisplayOrder : 0;
    const long sortField = group ? group->sortFieldId : 0;
    const bool descending = group && (group->flags & kGroupDescending);

    int m = 0, e = 0;
    // The parent's captions give the inherited range, from the first filled column m to the last
    // one e. Captions in columns 4 to 6 give 6 - 4 + 1 = 3 inherited columns; an empty column
    // between them is counted as well. The root row has no parent and inherits nothing.
    const int parentRow = LevelOf(groupRow) >= 1 ? GetParentRow(groupRow) : groupRow;
    if (parentRow != groupRow)
        for (int c = kFirstDisplayColumn; c < m_model->ColumnCount(); ++c) {
            const TreeCell* cell = m_model->Cell(parentRow, c);
            if (cell && !cell->text.empty()) {
                if (m == 0)
                    m = c;
                e = c;
            }
        }
    const int inherited = m == 0 ? 0 : e - m + 1;

    struct Entry {
        long fieldId;
        int width;
    };
    std::vector<Entry> before, after;
    int treeWidth = -1;
    for (const PortfolioCatalog::DisplayEntry& entry : m_catalog.Display(groupId)) {
        // The entry with order 0 is not a column: it carries the width of the tree column.
        if (entry.order == 0) {
            treeWidth = entry.width;
            continue;
        }
        // A display row of a field that is gone (left by an older portfolio) is no column.
        if (entry.fieldId == 0 || (entry.fieldId > 0 && !m_catalog.FindField(entry.fieldId)))
            continue;
        (entry.order <= parentOrder ? before : after).push_back({entry.fieldId, entry.width});
        if (entry.fieldId > 0) {
            CPortfolioNotices::Lock lock;
            if (lock)
                AddUniqueId(m_notices.m_displayFields, entry.fieldId);
        }
    }

    // The caption, flags and sort mark of one column of this group's row.
    auto writeCaption = [&](int column, long fieldId, const std::string& caption) {
        // An empty caption leaves the cell blank, and subgroups then do not inherit that column
        // either.
        if (caption.empty())
            return;
        TreeCell* cell = m_model->Cell(groupRow, column);
        cell->text = caption;
        cell->caption = true;
        if (fieldId > 0) {
            // Groups that inherit a column share its field: its format is read once per rebuild.
            auto known = m_formatFlags.find(fieldId);
            // A failed read is stored as 0 like any other answer, so the field is not asked for
            // again while the stored formats stand.
            if (known == m_formatFlags.end())
                known = m_formatFlags
                            .emplace(fieldId,
                                     static_cast<std::uint32_t>(foundation::GuardedOr<std::int32_t>(
                                         0, [&] { return database.GetFieldFormatFlags(fieldId, groupId, false); })))
                            .first;
            std::uint32_t flags = known->second;
            if (flags & kSignalFormatBit)
                flags = (flags & ~kSignalFormatBit) | kSignalIconFlags;
            cell->flags = flags;
        } else if (fieldId <= kColumnPrimarySignal && fieldId >= kColumnServiceSignal) {
            cell->flags = kSignalCaptionFlags;
            // The three signal columns have the ids -10 to -12, which gives the icons 3 to 5.
            cell->icon = static_cast<int>(-fieldId - 7);
        } else {
            cell->flags = kBuiltInCaptionFlags;
        }
        // The sort code is the column number, negative for descending. Column 5 gives 5 or -5; a
        // group whose sort field is not among its columns keeps the name sorting set when its row
        // was made.
        if (fieldId != 0 && fieldId == sortField)
            m_model->Row(groupRow).sortCode = descending ? -column : column;
    };
    auto setWidth = [&](int column, int width, bool raiseOnly) {
        TreeCell* cell = m_model->Cell(kWidthRow, column);
        if (!cell)
            return;
        // An empty width counts as -2, below the -1 that means no width given, so the first value
        // is stored even then. With raiseOnly a present 80 stands against 60 but gives way to 100.
        const long present = cell->text.empty() ? -2 : foundation::StringToLong(cell->text);
        if (!raiseOnly || present < width)
            cell->text = std::to_string(width);
    };

    // Counts the positions left of the inherited columns: as many as the parent already leaves
    // free or this group's own leading columns need, whichever is more. If the parent leaves 1 and
    // this group has 3, two columns are inserted and the inherited ones start at the fourth
    // position.
    const int leading = std::max(m == 0 ? 0 : m - kFirstDisplayColumn, static_cast<int>(before.size()));
    int column = kFirstDisplayColumn;
    for (int k = 0; k < leading; ++k, ++column) {
        const bool own = k < static_cast<int>(before.size());
        // Positions beyond the parent's leading columns push the inherited columns right.
        if (m == 0 || k >= m - kFirstDisplayColumn || m_model->ColumnCount() <= column) {
            m_model->InsertColumn(column);
            setWidth(column, own ? before[static_cast<std::size_t>(k)].width : -1, false);
            // Rows above hold their sort column as a number, so an insertion moves it away from
            // zero by one: 5 becomes 6 and -5 becomes -6. Codes for sorting by name refer to no
            // column and stay. This group's own row is left out, as its code can only name a
            // column already placed further left.
            for (int r = kRootRow; r < groupRow; ++r) {
                long& code = m_model->Row(r).sortCode;
                if (std::labs(code) > kSortByName)
                    code += code > 0 ? 1 : -1;
            }
        }
        if (own) {
            const long field = before[static_cast<std::size_t>(k)].fieldId;
            writeCaption(column, field, m_catalog.Caption(field));
        }
    }
    for (int i = 0; i < inherited; ++i, ++column) {
        // Read after the insertions above, which have moved the parent's captions to the same
        // columns that are visited here.
        const TreeCell* parentCaption = m_model->Cell(parentRow, column);
        const std::string caption = parentCaption ? parentCaption->text : std::string();
        if (caption.empty())
            continue;
        // An inherited column is matched by caption, not by field id: the group's own field of
        // that name comes first, then that of the nearest group above. The walk ends at a group
        // that is missing or is its own parent, so it cannot circle on the top group.
        long field = m_catalog.FindGroupFieldId(groupId, caption);
        for (long ancestor = group ? group->parentId : 0; field == 0 && ancestor > 0;) {
            field = m_catalog.FindGroupFieldId(ancestor, caption);
            const PortfolioCatalog::Group* up = m_catalog.FindGroup(ancestor);
            ancestor = up && up->parentId != ancestor ? up->parentId : 0;
        }
        writeCaption(column, field, caption);
        // Without a matching field the cell turns grey but keeps its caption, so a deeper subgroup
        // that does have such a field can still inherit the column.
        if (field == 0)
            m_model->Cell(groupRow, column)->interior = kUnavailableGrey;
    }
    for (const Entry& entry : after) {
        // Trailing columns use columns that other groups have already made at the same position
        // and append new ones only past the end. A reused column's width is only raised, so that
        // it stays wide enough for the other groups' fields.
        if (m_model->ColumnCount() <= column) {
            while (m_model->ColumnCount() <= column)
                m_model->InsertColumn(m_model->ColumnCount());
            setWidth(column, entry.width, false);
        } else {
            setWidth(column, entry.width, true);
        }
        writeCaption(column, entry.fieldId, m_catalog.Caption(entry.fieldId));
        ++column;
    }
    // Only the root's setting counts for the tree column, since all levels share it.
    if (LevelOf(groupRow) == 0)
        if (TreeCell* cell = m_model->Cell(kWidthRow, kTreeColumn))
            cell->text = std::to_string(treeWidth);
}

void CPortfolioTreeWindow::ApplyRowStyles()
{
    for (int r = kRootRow; r < m_model->RowCount(); ++r) {
        const bool group = GetRowSeriesId(r) == 0;
        for (int c = kFirstDisplayColumn; c < m_model->ColumnCount(); ++c) {
            TreeCell* cell = m_model->Cell(r, c);
            // Series cells keep the look they have; only group rows are styled here.
            if (!group)
                continue;
            cell->bold = true;
            // Grey marks an inherited column without a field and must survive, so this has to run
            // after the columns are laid out.
            if (cell->interior != kUnavailableGrey)
                cell->interior = kGroupInterior;
            cell->textColour = kBlack;
        }
    }
}

// ---- header texts ----

void CPortfolioTreeWindow::UpdateDateTexts(bool write)
{
    // Measures the visible part of the spanned text area, clipped to the viewport. An area from
    // -20 to 300 in a viewport 250 wide leaves 250. The columns must have their widths by now, or
    // the wrong date form would be chosen.
    int width = 0;
    if (m_model->ColumnCount() > kFirstDisplayColumn) {
        const int left = columnViewportPosition(m_textColumn);
        const int right = columnViewportPosition(m_model->LastColumn()) + columnWidth(m_model->LastColumn());
        width = std::max(0, std::min(right, viewport()->width()) - std::max(left, 0));
    }
    const bool withTime = m_displayDate.IsValid() && m_displayDate.TimePart() != 0.0;
    // The longest form whose text fits, measured in the cells' font with the style's margins (a
    // count of average characters let "29 December 20..." be cut).
    const QFontMetrics metrics(font());
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    auto choose = [&](const foundation::DateTime& date, bool time) {
        // A date that is not valid gives an empty text. When the width is 0, no form counts as
        // fitting and the last style is taken.
        if (!date.IsValid())
            return std::string();
        std::string text;
        for (int style = 0; style < kDateStyles; ++style) {
            text = m_host.FormatDateWithMonthName(date, style, time, foundation::kTimeBeforeDate);
            if (width > 0 && metrics.horizontalAdvance(QString::fromStdString(text)) + margins <= width)
                return text;
        }
        return m_host.FormatDateWithMonthName(date, kDateStyles - 1, time, foundation::kTimeBeforeDate);
    };
    m_displayDateText = choose(m_displayDate, withTime);
    m_lastUpdatedText = choose(m_lastUpdated, false);

    // Grey stays when the update date is unknown or not older than the displayed day. An older one
    // is recent only if it falls on the working day before and lies less than 4 days back. For a
    // Monday, the Friday 3 days earlier is recent, while the Friday 10 days earlier has the right
    // weekday but is old.
    m_lastUpdatedColour = kUnavailableGrey;
    if (m_lastUpdated.IsValid() && m_lastUpdated.Value() != 0.0 && m_displayDate.IsValid()) {
        const foundation::DateTime day = m_displayDate.DatePart();
        if (m_lastUpdated < day) {
            using foundation::DayOfWeek;
            const int weekday = day.GetDayOfWeek();
            const int before =
                weekday == DayOfWeek::kSunday || weekday == DayOfWeek::kMonday || weekday == DayOfWeek::kSaturday
                    ? DayOfWeek::kFriday
                    : weekday - 1;
            m_lastUpdatedColour = m_lastUpdated.GetDayOfWeek() == before && day - m_lastUpdated < 4.0
                                      ? kLastUpdatedRecent
                                      : kLastUpdatedOld;
        }
    }
    // Without write only the remembered texts and colour are brought up to date. The cells are
    // also left alone while the tree does not have them yet.
    if (!write || m_model->ColumnCount() <= m_textColumn || m_model->RowCount() <= kLastUpdatedRow)
        return;
    TreeCell* date = m_model->Cell(kTitleRow, m_textColumn);
    TreeCell* updated = m_model->Cell(kLastUpdatedRow, m_textColumn);
    date->text = m_displayDateText;
    updated->text = m_lastUpdatedText;
    updated->textColour = m_lastUpdatedColour;
    m_model->CellsChanged(kTitleRow, m_textColumn, m_textColumn);
    m_model->CellsChanged(kLastUpdatedRow, m_textColumn, m_textColumn);
    const bool hideUpdated =
        m_model->ColumnCount() <= kFirstDisplayColumn || !m_lastUpdated.IsValid() || m_lastUpdated.Value() == 0.0;
    setRowHidden(kLastUpdatedRow, hideUpdated);
}

// ---- sorting ----

void CPortfolioTreeWindow::SortGroupRows(int groupRow, CUDBDatabase* database)
{
    // Sorts the series directly below a group by the group's sort code and carries everything that
    // refers to a row number along: the current cell, the selection and the tick data. The new
    // order is then stored. A series row or a header row is refused.
    if (groupRow < kRootRow || groupRow >= m_model->RowCount() || GetRowSeriesId(groupRow) != 0)
        return;
    const long code = m_model->Row(groupRow).sortCode;
    const bool ascending = code > 0;
    const long k = std::labs(code);
    const int level = LevelOf(groupRow);
    int first = groupRow + 1, last = groupRow;
    // Stops at the first subgroup, so only the group's own series are moved.
    for (int r = first; r < m_model->RowCount() && LevelOf(r) == level + 1 && !m_model->Row(r).attr.hasChildren; ++r) {
        if (!m_model->Row(r).attr.expanded)
            return; // a row without values: the loading pass sorts the group later
        last = r;
    }
    if (last < first + 1)
        return;
    auto valueOf = [&](int r) -> double {
        // Name sorting, a column that no longer exists, a missing cell and a cell without a number
        // all count as 0. A series without a value therefore stands between negative and positive
        // ones. Dates are compared as parsed dates, not as text.
        if (k <= kSortByName || k >= m_model->ColumnCount())
            return 0.0;
        const TreeCell* cell = m_model->Cell(r, static_cast<int>(k));
        if (!cell)
            return 0.0;
        const long field = FieldIdFromRowCol(r, static_cast<int>(k), false);
        if (field == kColumnDisplayDate || field == kColumnStartDate || field == kColumnEndDate ||
            field == kColumnTickTime || field == kColumnBidAskTime) {
            foundation::DateTime date;
            return date.ParseDateTime(cell->text) ? date.Value() : 0.0;
        }
        return cell->number ? foundation::StringToDouble(cell->text) : 0.0;
    };
    // The rows the view has selected: the highlight moves with its rows as the current cell does.
    QItemSelectionModel* selection = selectionModel();
    // Entry 0 belongs to row first. Holding columns by row lets a swap of two rows exchange their
    // selected cells in one step.
    std::vector<std::vector<int>> selected(static_cast<std::size_t>(last - first + 1)); // columns, by row
    if (selection)
        for (const QModelIndex& index : selection->selectedIndexes())
            if (index.row() >= first && index.row() <= last)
                selected[static_cast<std::size_t>(index.row() - first)].push_back(index.column());
    bool moved = false;
    // A selection sort: n rows need at most n - 1 swaps, and each swap must be repeated in all the
    // records that hold row numbers, so few swaps matter more than few comparisons.
    for (int i = first; i < last; ++i) {
        int best = i;
        for (int j = i + 1; j <= last; ++j) {
            const std::string& a = m_model->Row(j).tree.text;
            const std::string& b = m_model->Row(best).tree.text;
            bool better;
            if (k <= kSortByName) {
                better = ascending ? a < b : a > b;
            } else {
                const double va = valueOf(j), vb = valueOf(best);
                // Equal values are ordered by row text, rising even in a descending sort, which
                // keeps the order definite. The comparison goes by character code, so "B" comes
                // before "a".
                better = va == vb ? a < b : ascending ? va < vb : va > vb;
            }
            if (better)
                best = j;
        }
        if (best == i)
            continue;
        // Each position keeps its last-child flags; the current cell moves with its row.
        std::swap(m_model->Row(i).attr.lastChild, m_model->Row(best).attr.lastChild);
        m_model->SwapRows(i, best);
        std::swap(m_model->Row(i).attr.lastChild, m_model->Row(best).attr.lastChild);
        if (m_currentRow == i)
            m_currentRow = best;
        else if (m_currentRow == best)
            m_currentRow = i;
        std::swap(selected[static_cast<std::size_t>(i - first)], selected[static_cast<std::size_t>(best - first)]);
        {
            // Both rows are exchanged in the tick data, or streaming values would go to the wrong
            // series. The lock covers a single swap and is not held during the database write
            // below.
            CPortfolioNotices::Lock lock;
            if (lock)
                for (CDisplayTickData& tick : m_notices.m_ticks)
                    tick.row = tick.row == i ? best : tick.row == best ? i : tick.row;
        }
        moved = true;
    }
    // An order that was already right costs no selection update and no write.
    if (!moved)
        return;
    // The highlighted row stays the current selection: the view's current index and selection
    // follow the rows (the current cell's own record moved above already).
    if (selection) {
        QItemSelection now;
        for (int r = first; r <= last; ++r)
            for (int column : selected[static_cast<std::size_t>(r - first)])
                now.select(m_model->index(r, column), m_model->index(r, column));
        // All sorted rows are deselected first and the moved cells selected after, since selecting
        // alone would leave the old positions highlighted too.
        selection->select(QItemSelection(m_model->index(first, 0), m_model->index(last, m_model->ColumnCount() - 1)),
                          QItemSelectionModel::Deselect);
        selection->select(now, QItemSelectionModel::Select);
        const QModelIndex current = currentIndex();
        // The view's current index follows only if it was among the sorted rows. NoUpdate keeps
        // this call from changing the selection just restored.
        if (current.isValid() && current.row() >= first && current.row() <= last && m_currentRow != current.row())
            selection->setCurrentIndex(m_model->index(m_currentRow, current.column()), QItemSelectionModel::NoUpdate);
    }
    database::PortfolioHold held(&m_host, "PTW:SFR", database);
    CUDBDatabase* db = held.get();
    // Without a database the rows stay sorted on screen, but the order is not stored.
    if (!db)
        return;
    const long groupId = GetRowGroupId(groupRow);
    std::vector<long> members;
    // The series ids are collected in their new row order. The catalog reads members by [Last Sort
    // Order], so the order of this list matters.
    for (int r = first; r <= last; ++r)
        members.push_back(GetRowSeriesId(r));
    foundation::Guarded([&] { db->StoreMemberSortOrder(groupId, members); });
}

void CPortfolioTreeWindow::SetSortColumn(int groupRow, long code)
{
    // Gives the sort code to the group and to every group below it, then sorts them or leaves that
    // to the loading pass. The sign is the direction, as in the row's sortCode.
    if (groupRow < kRootRow || groupRow >= m_model->RowCount() || GetRowSeriesId(groupRow) != 0)
        return;
    database::PortfolioHold held(m_host, "PTW:SSCFR");
    CUDBDatabase* database = held.get();
    const int level = LevelOf(groupRow);
    const TreeCell* caption =
        std::labs(code) > kSortByName ? m_model->Cell(groupRow, static_cast<int>(std::labs(code))) : nullptr;
    // Subgroups have fields of their own, so the column is carried over by caption and each group
    // looks up its own field id for it.
    const std::string name = caption ? caption->text : std::string();
    std::vector<int> groups;
    // Rows lie in tree order, so the first row at the same or a higher level ends the group's part
    // of the tree.
    for (int r = groupRow; r < m_model->RowCount() && (r == groupRow || LevelOf(r) > level); ++r) {
        if (GetRowSeriesId(r) != 0)
            continue;
        groups.push_back(r);
        m_model->Row(r).sortCode = code;
        if (!database)
            continue;
        const long group = GetRowGroupId(r);
        foundation::Guarded([&] {
            // Sorting by name is stored as field 0. Each store has its own guard, so a failure for
            // one group does not keep the others from being stored.
            const long field = std::labs(code) == kSortByName ? 0 : database->FindGroupFieldId(group, name);
            database->StoreGroupSortField(group, field, code < 0);
        });
    }
    if (!m_loadingActive) {
        for (int r : groups)
            SortGroupRows(r, database);
        viewport()->update();
    } else {
        // Values are still being loaded, and sorting before they are all there would be refused.
        // If the pass is already beyond the current row it is set back to it, so that the rows
        // from there on are visited again; the range is extended to the last row.
        if (m_currentRow < m_nextRow) {
            m_nextRow = m_currentRow;
            m_firstRow = std::min(m_firstRow, m_currentRow);
        }
        m_lastRow = m_model->LastRow();
    }
}

} // namespace views
