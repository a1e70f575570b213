/*
 * Builds the grid's rows from the database, keeps them in m_rows and copies them into the item
 * model for display. LoadPredictions drives a refill: it notes the selection, finds or creates a
 * group header for each accepted field, inserts the field in sorted position below it, then shows
 * the rows and restores the selection. Row numbers in m_rows and in the model must agree, because
 * selection and double clicks are looked up in m_rows by model row. Changes of subset, range,
 * grouping or sorting rebuild the whole list, but only once it has been filled; before that they
 * just set what the first load will use.
 */
#include "dialogs/data/series/DataPredictionsGrid.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/DataPredictionsPage.h"
#include "dialogs/data/series/FigureGrid.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

namespace dialogs {

namespace {

constexpr std::uint32_t kFigureFormat = 0xC34;
constexpr std::uint32_t kAccuracyFormat = 0xCB1;
constexpr int kHeaderRole = Qt::UserRole + 1;

bool IsOpen(const foundation::DateTime& date)
{
    // An invalid date and the day value 0.0 both mean that this end of the range has no limit.
    return date.GetStatus() != foundation::DateTime::Status::Valid || date.Value() == 0.0;
}

// Titles compare byte by byte, case-sensitively.
bool Greater(const QString& left, const QString& right)
{
    // Upper case sorts before lower case: "Zinc" comes before "alpha", since byte 0x5A is less
    // than 0x61.
    return left.toUtf8() > right.toUtf8();
}

} // namespace

CDataPredictionsGrid::CDataPredictionsGrid(DataDialogHost& host, QWidget* parent) : QTableView(parent), m_host(host)
{
    m_model.setColumnCount(kAccuracyColumn + 1);
    setModel(&m_model);
    SetUpFigureGrid(*this);
    horizontalHeader()->hide();
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnMovedCurrentCell(); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnDoubleClick(index.row(), index.column()); });
}

void CDataPredictionsGrid::Attach(CDataPredictionsPage* page, long dataId, long groupId)
{
    // Only stores the page and the ids; the rows stay as they are until the next LoadPredictions.
    // The grid does not delete the page.
    m_page = page;
    m_dataId = dataId;
    m_groupId = groupId;
}

void CDataPredictionsGrid::Initialize()
{
    // The key column stays in the model and only its display is turned off, so the column numbers
    // of the enum keep matching the model.
    setColumnHidden(kKeyColumn, true);
    FitColumns();
}

void CDataPredictionsGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitColumns();
}

void CDataPredictionsGrid::FitColumns()
{
    m_lastColumnFitted = FitFigureColumns(*this, kNameColumn, kAccuracyColumn, QStringLiteral("Accuracy"));
}

void CDataPredictionsGrid::SetAnalysisSubset(short code)
{
    const bool changed = code != m_analysisSubset;
    m_analysisSubset = code;
    // With no rows yet there is nothing to refresh. After a first load m_rows is not empty, as
    // even a series without predictions has its message row. Passing 0 keeps the present
    // selection.
    if (changed && !m_rows.empty())
        LoadPredictions(0);
}

foundation::DateTime CDataPredictionsGrid::CustomStart() const
{
    return foundation::DateTime(m_customStart);
}

foundation::DateTime CDataPredictionsGrid::CustomEnd() const
{
    return foundation::DateTime(m_customEnd);
}

void CDataPredictionsGrid::SetCustomRange(const foundation::DateTime& start, const foundation::DateTime& end)
{
    // Every kind of open end is reduced to 0.0, so the comparison below treats an invalid date and
    // a zero date as the same range.
    const double startDays = IsOpen(start) ? 0.0 : start.Value();
    const double endDays = IsOpen(end) ? 0.0 : end.Value();
    // The subset must match too: with both ends open after the training set was shown, the dates
    // are equal (0.0) but the grid still has to switch to the custom range.
    if (m_analysisSubset == kCustomRange && startDays == m_customStart && endDays == m_customEnd)
        return;
    m_customStart = startDays;
    m_customEnd = endDays;
    m_analysisSubset = kCustomRange;
    if (!m_rows.empty())
        LoadPredictions(0);
}

void CDataPredictionsGrid::SetGroupBy(long code)
{
    const bool changed = code != m_groupBy;
    m_groupBy = code;
    if (changed && !m_rows.empty())
        LoadPredictions(0);
}

void CDataPredictionsGrid::SetSortBy(long code)
{
    const bool changed = code != m_sortBy;
    m_sortBy = code;
    if (changed && !m_rows.empty())
        LoadPredictions(0);
}

QString CDataPredictionsGrid::GetCustomRangeCaption() const
{
    const foundation::DateTime start = CustomStart();
    const foundation::DateTime end = CustomEnd();
    const std::string format = foundation::App().GetDateTimeFormat(false, 0);
    if (IsOpen(start) && IsOpen(end))
        return QStringLiteral("All Data");
    // Here at most one end is open: an open start gives "First Date to" and the end, an open end
    // gives the start and "to Last Date".
    if (IsOpen(start))
        return QString::fromStdString("First Date to " + end.Format(format));
    return QString::fromStdString(start.Format(format) + " to " + (IsOpen(end) ? "Last Date" : end.Format(format)));
}

void CDataPredictionsGrid::LoadPredictions(long selectFieldId)
{
    // On another thread the call does nothing and leaves m_reloadPending as it was, so a wanted
    // reload is not lost.
    if (QThread::currentThread() != qApp->thread())
        return;
    m_reloadPending = false;
    WaitCursor wait;
    std::vector<long> select;
    if (selectFieldId != 0) {
        select.push_back(selectFieldId);
    } else if (!m_rows.empty()) {
        bool header = false;
        // The selection is read before m_rows is cleared, because its ids are looked up there.
        // Headers are left out: only predictions are selected again.
        select = GetSelectedFieldIds(false, header);
    }

    m_rows.clear();
    bool found = false;
    {
        // The hold ends with this block, before the widgets are refilled. If it gives no database,
        // found stays false and the message row is shown.
        database::PortfolioHold held(m_host, "DP:LD");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                for (const database::FieldRow& field : database->ReadSeriesFieldRows(m_dataId)) {
                    // A field is listed only if it has the prediction flag and lacks the fixed
                    // flag.
                    if (!(field.originFlags & kOriginPrediction) || (field.originFlags & kOriginFixed))
                        continue;
                    found = true;
                    // Both row numbers hold only until the next insertion into m_rows, so they are
                    // used at once.
                    const auto [header, last] = PlaceGroupHeader(*database, field.fieldId);
                    InsertPredictionRow(*database, field, header, last);
                }
            });
    }
    if (!found) {
        m_rows.clear();
        Row row;
        row.message = true;
        row.name = QStringLiteral("No predictions have been created.");
        m_rows.push_back(row);
    }
    ShowRows();
    if (found && !select.empty()) {
        std::vector<int> rows;
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
            const Row& r = m_rows[static_cast<std::size_t>(row)];
            // The header test is needed because under desired-field grouping a header's key is a
            // field id as well and could match a selected one.
            if (!r.header && std::find(select.begin(), select.end(), r.key) != select.end())
                rows.push_back(row);
        }
        SelectRows(rows);
    }
    // Tells the page the final count even when no selection was restored, so its buttons fit the
    // new rows.
    OnMovedCurrentCell();
    FitColumns();
}

std::pair<int, int> CDataPredictionsGrid::PlaceGroupHeader(CUDBDatabase& database, long fieldId)
{
    long key = 0;
    QString title = QStringLiteral("Predictions");
    if (m_groupBy != kNoGrouping) {
        CUDBFieldTypeInfo info;
        const long desired = database.GetDesiredFieldId(fieldId, m_dataId, m_groupId);
        // Without a desired field the key stays 0 and the title "Predictions", which gathers such
        // fields in one group.
        if (desired >= 1) {
            key = desired;
            title = QString::fromStdString(database.GetFieldNameAndTypeInfo(desired, info));
        }
        if (m_groupBy == kByDesiredType) {
            // Keys 0 and 1 also set the order, as this grouping sorts headers by key: "Signals"
            // comes first. A field without a desired output counts as non-signal.
            const bool signal = desired >= 1 && info.type == kFieldTypeSignal;
            key = signal ? 0 : 1;
            title = signal ? QStringLiteral("Signals") : QStringLiteral("Non-Signals");
        }
    }
    const int count = static_cast<int>(m_rows.size());
    int header = -1;
    int insertion = -1;
    for (int row = 0; row < count && insertion < 0; ++row) {
        const Row& r = m_rows[static_cast<std::size_t>(row)];
        if (!r.header)
            continue;
        if (r.key == key) {
            header = row;
        } else if (header >= 0) {
            // The next header ends the group, so the row before it is the group's last. With
            // headers at rows 0 and 3, a match at row 0 gives header 0 and last row 2.
            insertion = row - 1;
        } else if (m_groupBy == kByDesiredType ? r.key > key : Greater(r.name, title)) {
            // The first header that sorts after the new one marks where the new group goes;
            // inserting there pushes that whole group down.
            insertion = row;
        }
    }
    if (header >= 0)
        return {header, insertion >= 0 ? insertion : count - 1};
    Row row;
    row.key = key;
    row.header = true;
    row.name = title;
    if (m_groupBy != kNoGrouping)
        row.toolTip = QStringLiteral("Desired Output: ") + title;
    const int at = insertion >= 0 ? insertion : count;
    m_rows.insert(m_rows.begin() + at, row);
    // Header and last row are the same for a new group, so InsertPredictionRow finds nothing to
    // compare and puts the field directly below the header.
    return {at, at};
}

void CDataPredictionsGrid::InsertPredictionRow(CUDBDatabase& database, const database::FieldRow& field,
                                               int headerRow, int lastRow)
{
    Row row;
    row.key = field.fieldId;
    row.name = QString::fromStdString(field.name);
    row.toolTip = row.name;
    double samples = foundation::kMissingValue;
    // References into row.figures: assigning to them fills the row itself. They must not be used
    // after the row is moved into m_rows.
    double& error = row.figures[0];
    double& correlation = row.figures[1];
    double& accuracy = row.figures[2];
    error = correlation = accuracy = foundation::kMissingValue;
    if (field.processingType != 0) {
        // The mark becomes part of the name used for sorting, and "*" sorts before digits and
        // letters. The tool tip keeps the plain name, and the figures stay missing.
        row.name = "* " + row.name + ((field.originFlags & kOriginNotProcessed) ? " <error>" : " <pending>");
    } else {
        CUDBFieldAnalysisData data;
        bool have = false;
        // Subsets 0 to 2 have a stored analysis to read. The others (6, 7 and -2) are computed for
        // a date range that is handed over in data.
        if (m_analysisSubset >= kTrainingSet && m_analysisSubset <= kTestingSet) {
            have = database.ReadFieldAnalysisData(field.fieldId, m_analysisSubset, data);
        } else {
            bool ranged = true;
            if (m_analysisSubset == kCustomRange) {
                data.m_startDate = CustomStart();
                data.m_endDate = CustomEnd();
            } else {
                std::string message;
                ranged = database.CheckAnalysisRange(field.fieldId, m_analysisSubset, data.m_startDate,
                                                     data.m_endDate, message);
            }
            // If no range can be found, or the computation returns something other than 0, the row
            // is still listed, with its figures shown as "n/a".
            if (ranged)
                have = database.ComputePredictionAnalysis(field.fieldId, data, 0, true) == 0;
        }
        if (have) {
            samples = data.m_samples[0];
            // With preprocessing the figures measured on changes are used instead of those on the
            // values. Signals take the change correlation in either case.
            error = data.m_preprocessing != 0 ? data.m_changeError[0] : data.m_error[0];
            if (!foundation::IsMissing(error)) {
                const bool signal = field.type == kFieldTypeSignal;
                correlation = data.m_preprocessing != 0 || signal ? data.m_changeCorrelation[0] : data.m_correlation[0];
                accuracy = signal ? data.GetCorrectDirectionRatio(false, true) : data.m_correctDirection[0];
            } else {
                correlation = accuracy = foundation::kMissingValue;
            }
        }
    }
    // The row keeps 0.0 for a missing count, so the samples column shows a number where the other
    // columns show "n/a".
    row.samples = foundation::IsMissing(samples) ? 0.0 : samples;

    double sortValue = foundation::kMissingValue;
    switch (m_sortBy) {
    case kSortError:
        sortValue = error;
        break;
    case kSortCorrelation:
        sortValue = correlation;
        break;
    case kSortAccuracy:
        sortValue = accuracy;
        break;
    case kSortSamples:
        sortValue = samples;
        break;
    default:
        break;
    }
    const bool newHas = !foundation::IsMissing(sortValue);
    int at = headerRow + 1;
    // Walks past the rows that belong before the new one and stops at the first that does not.
    // Sorted by accuracy with 0.7 at row 1 and 0.5 at row 2, a new 0.6 passes row 1, stops at row
    // 2 and is inserted there.
    for (int r = headerRow + 1; r <= lastRow; ++r) {
        const Row& other = m_rows[static_cast<std::size_t>(r)];
        double otherValue = foundation::kMissingValue;
        if (m_sortBy == kSortSamples)
            otherValue = other.samples;
        else if (m_sortBy >= kSortError && m_sortBy <= kSortAccuracy)
            otherValue = other.figures[m_sortBy == kSortError ? 0 : m_sortBy == kSortCorrelation ? 1 : 2];
        const bool otherHas = m_sortBy != kSortName && !foundation::IsMissing(otherValue);
        bool pass = false;
        // When neither row has a value the names decide, in ascending order. Sorting by name uses
        // this branch for every row, as both values then count as missing. A new row that has a
        // value stops here and so goes above those without one.
        if (!otherHas)
            pass = !newHas && Greater(row.name, other.name);
        else if (!newHas)
            pass = true;
        else
            pass = m_sortBy == kSortError ? otherValue < sortValue : otherValue > sortValue;
        if (!pass)
            break;
        at = r + 1;
    }
    m_rows.insert(m_rows.begin() + at, std::move(row));
}

QString CDataPredictionsGrid::CellText(int row, int column) const
{
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    // Header keys are negated to keep them apart from field ids: the group of desired field 42 has
    // the text "-42".
    if (column == kKeyColumn)
        return QString::number(r.header ? -r.key : r.key);
    // Handles the name column and the message row first, so that the array indexes below start at
    // 0: the samples column gives title 0, the accuracy column title 3.
    if (column == kNameColumn || r.message)
        return column == kNameColumn ? r.name : QString();
    if (r.header) {
        static const char* const titles[] = {"Samples", "Error", "Correl.", "Accuracy"};
        return QString::fromLatin1(titles[column - kSamplesColumn]);
    }
    if (column == kSamplesColumn)
        return QString::fromStdString(FormatNumber(r.samples, kIntegerFormat));
    const double value = r.figures[column - kErrorColumn];
    if (foundation::IsMissing(value))
        return QStringLiteral("n/a");
    return QString::fromStdString(FormatNumber(value, column == kAccuracyColumn ? kAccuracyFormat : kFigureFormat));
}

void CDataPredictionsGrid::ShowRows()
{
    // Removes the span of an earlier message row, which could otherwise cover the figures of the
    // row that takes its place.
    clearSpans();
    m_model.setRowCount(0);
    m_model.setRowCount(static_cast<int>(m_rows.size()));
    QFont bold = font();
    bold.setBold(true);
    const QBrush face = palette().button();
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const Row& r = m_rows[static_cast<std::size_t>(row)];
        for (int column = kKeyColumn; column <= kAccuracyColumn; ++column) {
            auto* item = new QStandardItem(CellText(row, column));
            // Leaving out the editable flag is what makes the cells read only.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignVCenter |
                                   (column >= kSamplesColumn && !r.header ? Qt::AlignRight : Qt::AlignLeft));
            if (r.header) {
                item->setFont(bold);
                item->setBackground(face);
                item->setData(true, kHeaderRole);
            }
            if (column == kNameColumn && !r.toolTip.isEmpty())
                item->setToolTip(r.toolTip);
            // The model takes ownership of the item and deletes it when the rows are removed.
            m_model.setItem(row, column, item);
        }
        // The span covers columns 1 to 5. That is five columns, which equals the index of the last
        // one because the key column is 0.
        if (r.message)
            setSpan(row, kNameColumn, 1, kAccuracyColumn);
    }
}

void CDataPredictionsGrid::SelectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        selection.select(m_model.index(row, kNameColumn), m_model.index(row, kAccuracyColumn));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell to the first row without changing the selection just made.
    if (!rows.empty())
        selectionModel()->setCurrentIndex(m_model.index(rows.front(), kNameColumn), QItemSelectionModel::NoUpdate);
}

std::vector<long> CDataPredictionsGrid::GetSelectedFieldIds(bool includeHeaders, bool& headerIncluded) const
{
    headerIncluded = false;
    std::vector<long> ids;
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        // The name cell stands for its whole row: SelectRows includes it, and a row counts as
        // selected only through it.
        if (!selectionModel()->isSelected(m_model.index(row, kNameColumn)))
            continue;
        const Row& r = m_rows[static_cast<std::size_t>(row)];
        if (!r.header && !r.message && r.key > 0) {
            ids.push_back(r.key);
        } else if (r.header && includeHeaders && m_groupBy == kByDesiredField && r.key > 0) {
            ids.push_back(r.key);
            headerIncluded = true;
        }
    }
    return ids;
}

void CDataPredictionsGrid::OnMovedCurrentCell()
{
    if (!m_page)
        return;
    bool header = false;
    const std::vector<long> ids = GetSelectedFieldIds(true, header);
    m_page->UpdateButtons(static_cast<int>(ids.size()), header);
}

void CDataPredictionsGrid::OnDoubleClick(int row, int column)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (!r.header && !r.message && r.key > 0) {
        // Returns right after the edit and does not use r again, since any reload while the sheet
        // is open replaces m_rows.
        EditField(r.key, true);
        return;
    }
    // Double clicking a header or the message row sorts by the clicked column. Repeating it on the
    // same column changes nothing, as SetSortBy reloads only for a new code; the direction never
    // reverses.
    switch (column) {
    case kNameColumn:
        SetSortBy(kSortName);
        break;
    case kSamplesColumn:
        SetSortBy(kSortSamples);
        break;
    case kErrorColumn:
        SetSortBy(kSortError);
        break;
    case kCorrelationColumn:
        SetSortBy(kSortCorrelation);
        break;
    default:
        SetSortBy(kSortAccuracy);
        break;
    }
}

void CDataPredictionsGrid::EditField(long fieldId, bool openOnAnalysis)
{
    // Id 0 stands for no field, and the host can refuse to open a sheet at the moment; in both
    // cases the page is not called either.
    if (fieldId == 0 || !m_host.CanOpenFieldSheets())
        return;
    {
        WaitCursor wait;
        m_host.RunEditFieldSheet(this, fieldId, m_dataId, m_groupId,
                                 openOnAnalysis ? kEditPageTraining : kEditPageFirst);
    }
    // Comes after the wait cursor's block has ended, and is the last step, so no member is used
    // once the page has acted.
    if (m_page)
        m_page->EndIfCloseRequested();
}

} // namespace dialogs
