// The merge of a filled import table into the value table of one data series, and the
// bookkeeping that follows it in the same call (group, field rows, recalculation marks, notices).

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "import/ImportServices.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

using foundation::App;
using foundation::DateTime;
using foundation::DbValue;

constexpr int kPendingDeletion = 3;
constexpr long kSolutionService = 1;
constexpr short kMarketForex = 4;
constexpr short kMarketFutures = 5;
constexpr int kDefaultSpread = 5;
// A gap in a download needs more than a week.
constexpr double kGapDays = 7.0;
constexpr int kTaskKindImport = 12;
// Change kinds handed to the recalculation marks.
constexpr long kChangeNewSeries = 1;
constexpr long kChangeOverwrite = 2;
constexpr long kChangeAppend = 4;
// Notification flags of a changed series and field, and of the trading notices.
constexpr unsigned kNotifyExistingSeries = kChangeImported | kChangeValues;
constexpr unsigned kNotifyNewSeries = kChangeImported | kChangeCreated;
constexpr int kMessageTradingNotice = 0x80000;
constexpr int kCreateFieldMode = 5;
// The series' date field, as every series has it.
constexpr const char* kDateFieldName = "Date";
// Import events of a download's gaps.
constexpr int kEventGapAfterExisting = 7;
constexpr int kEventLateStart = 8;
constexpr int kEventEarlyEnd = 9;

bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

std::string tilde(std::string text)
{
    foundation::DotToTilde(text);
    return text;
}

// Rows per statement of a direct copy, and the parameters one statement may bind at most.
constexpr size_t kRowsPerInsert = 100;
constexpr size_t kParametersPerInsert = 999;

// Takes the validator's "Column N ("label") was not imported." out of the file node's note above
// the series node, for a column that the merge imports after all.
void dropNotImportedNote(CImportDataTreeNode* node, const std::string& label)
{
    CImportDataTreeNode* top = node;
    while (top->GetParent() && top->GetParent()->GetParent())
        top = top->GetParent();
    std::string note = top->GetNote();
    const std::string sentence = " (\"" + label + "\") was not imported.";
    const size_t at = note.find(sentence);
    if (at == std::string::npos)
        return;
    size_t begin = note.rfind("Column ", at);
    if (begin == std::string::npos)
        return;
    size_t end = at + sentence.size();
    // One blank between the sentences around it stays.
    if (end < note.size() && note[end] == ' ')
        ++end;
    else if (begin > 0 && note[begin - 1] == ' ')
        --begin;
    note.erase(begin, end - begin);
    top->SetNote(note);
}

// Whether the series has a field of numbers (values or signals) of that name.
bool isNumericField(CUDBDatabase* portfolio, long seriesId, const std::string& name)
{
    return foundation::GuardedOr(false, [&] {
        auto statement = portfolio->Connection()->Prepare(
            "SELECT \"Type\" FROM \"Fields\" WHERE \"Data ID\" = ? AND \"Name\" = ? AND \"Pending Update Type\" <> ? "
            "ORDER BY rowid LIMIT 1");
        statement->BindDouble(1, static_cast<double>(seriesId));
        statement->BindText(2, name);
        statement->BindDouble(3, kPendingDeletion);
        return statement->Step() && static_cast<int>(statement->ColumnDouble(0)) >= kFieldTypeValue;
    });
}

} // namespace

// The working state of one merge, shared by its stages and the bookkeeping after them.
struct CUDBImportDataTable::MergeState {
    foundation::TaskHandle task = 0;     // the caller's task
    foundation::TaskHandle progress = 0; // the merge's own progress task
    CImportDataTreeNode* node = nullptr; // the series node
    long groupId = 0;
    bool overwrite = false;
    bool keepEmpty = false;
    long seriesId = 0;
    bool tableExists = false;
    bool failed = false;
    bool nothingNew = false;
    bool locked = false;
    bool cancelled = false;
    bool tradingDefaults = false;
    DateTime start{0.0}, end{0.0};  // the import range
    DateTime first{0.0}, last{0.0}; // the series' range before the import
    std::string selectList;
    std::vector<std::string> insertColumns; // the target columns of the select list, in order
    std::vector<std::string> sourceColumns; // an existing table's: the import table's, in that order
    std::vector<DbValue> selectParams;      // values bound in the select list (the fixed date)
    std::string emptyCondition;
    std::string tickerCondition;
    std::vector<DbValue> tickerParams;
    std::string dateColumn;
    std::string tickerColumn;
    bool downloaded = false; // a download from a data source
    // Text columns of the import table that go into numeric fields of the series.
    std::vector<std::string> textIntoNumbers;
    // The pairs the merge holds, ended where postImport ends them or, should the merge be left by
    // an exception, when the state goes (the last declared ends first).
    std::optional<foundation::TaskScope> progressEnd;    // completes `progress`
    std::optional<foundation::SeriesChangeScope> change; // the series being changed
    std::optional<foundation::SeriesWriteLock> lock;     // exclusive use of the series
};

bool CUDBImportDataTable::ImportTableIntoSeries(foundation::TaskHandle task, CImportDataTreeNode* seriesNode,
                                                long targetGroupId, bool overwrite, bool keepEmptyRecords)
{
    if (!seriesNode || !seriesNode->IsChecked() || seriesNode->GetText().empty() ||
        (seriesNode->data().periodicity & foundation::kPeriodLengthMask) == 0 || m_status != kStatusReady) {
        SetError("Internal error. Could not import selected data.");
        return false;
    }
    MergeState s;
    s.task = task;
    s.node = seriesNode;
    s.groupId = targetGroupId;
    s.overwrite = overwrite;
    s.keepEmpty = keepEmptyRecords;
    s.downloaded = seriesNode->GetType() == kNodeRequest && seriesNode->GetParent() &&
                   seriesNode->GetParent()->data().kind == kSourceKindDataSource;
    bool existed = false;
    s.seriesId = FindOrCreateSeries(seriesNode, existed, s.tradingDefaults);
    if (s.seriesId == 0) {
        if (m_status == kStatusReady)
            SetError("Internal error. Failed to create data entry.");
        return false;
    }
    // A new series is whole (or removed again) once the merge is over.
    struct CreationEnd {
        long dataId;
        ~CreationEnd()
        {
            if (dataId != 0)
                import::EndSeriesCreation(dataId);
        }
    } const creationEnd{existed ? 0 : s.seriesId};
    seriesNode->data().targetId = s.seriesId;
    if (task != 0) {
        s.progress = App().AddTask(task, kTaskKindImport, seriesNode->GetLabel(), seriesNode->GetChildCount() + 2);
        s.progressEnd.emplace(s.progress);
    }
    s.change.emplace(s.seriesId, 0, true);
    mergeStages(s);
    postImport(s);
    return !s.failed;
}

bool CUDBImportDataTable::mergeStages(MergeState& s)
{
    CImportDataTreeNode* node = s.node;
    const std::string table = "[" + GetTableName() + "]";
    const std::string target = "[" + CUDBSeriesTable::TableNameFor(s.seriesId, 0) + "]";

    // The value table.
    {
        CUDBSeriesTable values(m_portfolio, s.seriesId, 0);
        s.tableExists = foundation::GuardedOr(false, [&] { return values.OpenOrCreate(false, 0); });
        if (s.tableExists) {
            if (!foundation::GuardedOr(false, [&] { return values.HasField("Date"); })) {
                SetError("Internal error. Could not locate date field in current data series.");
                s.failed = true;
            }
            foundation::Guarded([&] { values.Close(); });
        }
    }

    // Column scan.
    m_dateColumn = m_tickerColumn = m_dataNameColumn = -1;
    if (!s.failed) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const CImportDataTreeNode* column = node->GetChild(i);
            switch (column->GetState()) {
            case kImportColumnDate:
                s.dateColumn = tilde(column->GetName());
                if (!s.tableExists) {
                    // Named Date from the start: the new table's date index is made before the copy.
                    s.selectList = "[" + s.dateColumn + "] AS [Date], ";
                    s.insertColumns.push_back("Date");
                }
                m_dateColumn = static_cast<short>(i);
                break;
            case kImportColumnTicker:
                m_tickerColumn = static_cast<short>(i);
                break;
            case kImportColumnDataName:
                m_dataNameColumn = static_cast<short>(i);
                break;
            case kStateChecked:
            case kStateImported:
                if (!s.keepEmpty)
                    s.emptyCondition += "[" + tilde(column->GetLabel()) + "] IS NULL AND ";
                break;
            default:
                break;
            }
        }
    }

    // Without a date column every row gets the file's one date.
    const bool fixedDateSet = !isZeroDate(node->data().fixedDate);
    if (!s.failed && m_dateColumn < 0) {
        if (!fixedDateSet) {
            SetError("The date field was not found (or schema.ini may be too large).");
            s.failed = true;
        } else {
            s.selectList = "? AS [Date], ";
            s.selectParams.emplace_back(node->data().fixedDate.Value());
            s.insertColumns.push_back("Date");
        }
    }

    // Raw fields of an existing series that the import does not carry.
    if (s.tableExists && !s.failed) {
        foundation::Guarded([&] {
            std::vector<std::pair<std::string, std::uint32_t>> rows;
            {
                auto statement = m_portfolio->Connection()->Prepare(
                    "SELECT \"Name\", \"Origin Flags\", \"Type\" FROM \"Fields\" WHERE \"Data ID\" = ? AND "
                    "\"Pending Update Type\" <> ? ORDER BY rowid");
                statement->BindDouble(1, static_cast<double>(s.seriesId));
                statement->BindDouble(2, kPendingDeletion);
                while (statement->Step())
                    if ((static_cast<std::uint32_t>(statement->ColumnDouble(1)) & kOriginRawData) != 0 &&
                        static_cast<short>(statement->ColumnDouble(2)) != kFieldTypeMarker)
                        rows.emplace_back(std::string(statement->ColumnText(0)), 0);
            }
            for (const auto& [name, unused] : rows) {
                (void)unused;
                bool present = false;
                for (int i = 0; i < node->GetChildCount(); ++i) {
                    CImportDataTreeNode* column = node->GetChild(i);
                    if (tilde(column->GetLabel()) != tilde(name))
                        continue;
                    if (column->IsChecked()) {
                        present = true;
                    } else if (column->GetState() == kImportColumnNotImported) {
                        // The column is switched on and its values are stored in the field of its
                        // name, whatever the name: the field is not left blank (a Close said so
                        // while it took the column's values), and the file's note that the column
                        // was not imported no longer holds.
                        column->SetState(kStateChecked);
                        present = true;
                        dropNotImportedNote(node, column->GetLabel());
                    }
                    break;
                }
                if (!present) {
                    std::string note = "Some raw data fields were left blank since they were not available in the "
                                       "imported historical data.";
                    if (s.overwrite)
                        note += "\nAny previous values in these fields in the import data range were lost.";
                    node->SetNote(note);
                    if (!s.keepEmpty)
                        s.emptyCondition += "[" + tilde(name) + "] IS NULL AND ";
                }
            }
        });
    }

    // Select list, new columns, ticker condition.
    if (!s.keepEmpty && !s.emptyCondition.empty())
        s.emptyCondition.resize(s.emptyCondition.size() - 4);
    bool columnFailed = false;
    {
        CUDBSeriesTable values(m_portfolio, s.seriesId, 0);
        for (int i = 0; i < node->GetChildCount() && !columnFailed; ++i) {
            const CImportDataTreeNode* column = node->GetChild(i);
            const std::string name = tilde(column->GetName());
            const std::string label = tilde(column->GetLabel());
            const int state = column->GetState();
            if (column->IsChecked() && s.tableExists) {
                if (foundation::Lower(name) == foundation::Lower(label))
                    s.selectList += table + ".[" + name + "], ";
                else
                    s.selectList += "[" + name + "] AS [" + label + "], ";
                s.insertColumns.push_back(state == kImportColumnDate ? std::string("Date") : label);
                s.sourceColumns.push_back(name);
                if (state != kImportColumnDate)
                    columnFailed = !foundation::GuardedOr(false, [&] {
                        return values.HasField(column->GetLabel()) ||
                               values.AddFieldColumn(column->GetLabel(), column->data().importCode);
                    });
                // Text would be stored as it stands in a column of numbers (a raw price field
                // switched on above, whose file column the analysis found to be text).
                if (state != kImportColumnDate && column->data().importCode == kSourceTypeText &&
                    isNumericField(m_portfolio, s.seriesId, column->GetLabel()))
                    s.textIntoNumbers.push_back(name);
            } else if ((state == kStateChecked || state == kStateImported) && !s.tableExists) {
                s.selectList += "[" + name + "], ";
                s.insertColumns.push_back(name);
            } else if (state == kImportColumnTicker && m_tickerColumn >= 0 && !node->GetText().empty()) {
                s.tickerCondition = table + ".[" + name + "]=?";
                s.tickerParams = {DbValue(node->GetText())};
                s.tickerColumn = name;
            }
        }
        foundation::GuardedQuietDao([&] { values.Close(); });
    }
    if (s.selectList.size() >= 2)
        s.selectList.resize(s.selectList.size() - 2);
    if (columnFailed) {
        SetError("The fields could not be imported. This may be caused by too many fields in a series.");
        s.failed = true;
    }

    // The import range.
    if (m_dateColumn >= 0) {
        if (!readDateRange(s.dateColumn, s.tickerColumn, s.tickerColumn.empty() ? std::string() : node->GetText(),
                           s.start, s.end)) {
            SetError(s.tickerColumn.empty()
                         ? "The date field (or time field) could not be processed. It may contain invalid information."
                         : "The date field (or time field) could not be processed for " + node->GetText() +
                               ". It may contain invalid information.");
            s.failed = true;
        }
    } else {
        s.start = s.end = node->data().fixedDate;
    }

    // The series' range; weekly and monthly imports begin at their period's start.
    if (s.tableExists) {
        CUDBSeriesSet series(m_portfolio, s.seriesId, 0, 0);
        series.GetDateRange(s.first, s.last, false, false);
        const std::int32_t period = node->data().periodicity;
        if ((period == foundation::kPeriodWeekly || period == foundation::kPeriodMonthly) && s.start.IsValid() &&
            !isZeroDate(s.start)) {
            s.start = s.start - static_cast<double>(period == foundation::kPeriodWeekly ? s.start.GetDayOfWeek() - 1
                                                                                        : s.start.GetDay() - 1);
            if (s.end > s.last)
                s.overwrite = true;
        }
    }

    // No data, invalid dates.
    if (!s.failed) {
        if (isZeroDate(s.end)) {
            if (s.tableExists && s.downloaded) {
                m_status = kStatusNoNewData;
                m_errorText = "No new data was available for import.";
            } else {
                m_status = kStatusNoData;
                m_errorText = "No data was available for import.";
            }
            s.failed = s.nothingNew = true;
        } else if (!s.start.IsValid() || !s.end.IsValid()) {
            SetError("One or more records contained invalid date information. No data was imported.");
            s.failed = true;
        }
    }

    // No new data.
    if (s.tableExists && !s.overwrite && !s.failed && s.first.IsValid() && s.last.IsValid() && !isZeroDate(s.first)) {
        bool nothing = false;
        if (!(s.start == s.end))
            nothing = !(s.start < s.first) && !(s.end > s.last);
        else
            nothing = foundation::GuardedOr(false, [&] {
                CUDBSeriesSet series(m_portfolio, s.seriesId, 0, 0);
                return series.HasDate(s.start);
            });
        if (nothing) {
            m_status = kStatusNoNewData;
            if (s.downloaded)
                m_errorText = s.end == node->data().requestEnd
                                  ? "No new data was available to import. This data series already contains data for " +
                                        import::NoticeDate(s.last) + "."
                                  : std::string("No new data was available to import.");
            else
                m_errorText = "No new data was imported.";
            s.failed = s.nothingNew = true;
        }
    }

    // Exclusive use of the series.
    if (!s.failed) {
        s.lock.emplace(s.seriesId);
        if (!s.lock->Granted()) {
            SetError("Internal error. Import failed to get access to data series.");
            s.failed = true;
        } else {
            s.locked = true;
        }
    }

    // A series whose rows are still only in the working copy takes them straight from the file:
    // the rows the copy would select, in file order, with the copy's failures. Any other merge
    // reads them into the import table first, outside the merge's savepoint, so that a failed
    // merge leaves them there for the next series of the file.
    const DirectCopy copy = s.failed ? DirectCopy() : directCopy(s);
    const std::vector<size_t>& direct = copy.columns;
    if (!s.failed && direct.empty() && !LoadDeferredRows())
        s.failed = true;
    for (size_t i = 0; i < s.textIntoNumbers.size() && !s.failed; ++i) {
        try {
            convertTextColumnToNumbers(s.textIntoNumbers[i]);
        } catch (const CDaoException& e) {
            SetError("Could not merge data. Verify formatting and verify dates appear only once in new data.", &e);
            s.failed = true;
        }
    }

    // The replaced range, the copy, the names of a new table and the empty records change the
    // series together: a failed copy rolls the deletion back, so the old bars are never lost.
    if (s.failed)
        return false;
    const std::string savepoint = "import_merge";
    bool inSavepoint = false;
    try {
        foundation::dao::Guarded("Savepoint:" + savepoint, [&] {
            m_portfolio->PrepareForWrite();
            m_portfolio->Connection()->Savepoint(savepoint);
        });
        inSavepoint = true;
    } catch (const CDaoException& e) {
        // Without its scope the deletion could not be given back: nothing is written.
        setRefusedMergeError(e);
        s.failed = true;
        return false;
    }
    auto endSavepoint = [&](bool keep) {
        if (!inSavepoint)
            return;
        inSavepoint = false;
        foundation::Guarded([&] {
            if (keep)
                m_portfolio->Connection()->ReleaseSavepoint(savepoint);
            else
                m_portfolio->Connection()->RollbackSavepoint(savepoint);
        });
        foundation::Guarded([&] { m_portfolio->RefreshTableDefs(); });
    };

    // Delete the replaced range.
    if (s.tableExists && s.overwrite && s.start.IsValid() && s.first.IsValid() && !(s.start > s.last)) {
        try {
            m_portfolio->Execute("DELETE * FROM " + target + " WHERE " + target + ".[Date] BETWEEN ? AND ?",
                                 {DbValue(s.start.Value()), DbValue(s.end.Value())});
            m_portfolio->RefreshTableDefs();
        } catch (const CDaoException& e) {
            SetError("Internal error. Data import could not delete existing records.", &e);
            s.failed = true;
        }
    }

    const char* const duplicateDates =
        s.downloaded ? "Import failed. The downloaded data may contain errors or duplicate dates."
                     : "Import failed. Verify that the dates in the date field appear only once for each data series "
                       "in the file.";
    // The unique date index of a new value table; false when the table could not be opened.
    auto createDateIndex = [&] {
        CUDBSeriesTable values(m_portfolio, s.seriesId, 0);
        foundation::Guarded([&] { values.CDaoTableDef::Open(CUDBSeriesTable::TableNameFor(s.seriesId, 0)); });
        if (!values.IsOpen())
            return false;
        try {
            values.CreateSingleColumnIndex("[Date]", true, false);
        } catch (...) {
            foundation::Guarded([&] { values.Close(); });
            throw;
        }
        foundation::Guarded([&] { values.Close(); });
        return true;
    };

    // The copy.
    std::string sql;
    std::vector<DbValue> params = s.selectParams;
    if (s.tableExists) {
        std::string columns;
        for (const std::string& column : s.insertColumns)
            columns += (columns.empty() ? "" : ", ") + ("[" + column + "]");
        sql = "INSERT INTO " + target + " (" + columns + ") SELECT " + s.selectList + " FROM " + table;
        if (!s.overwrite && m_dateColumn >= 0 && s.first.IsValid() && s.last.IsValid() && !isZeroDate(s.first)) {
            sql += " WHERE ((" + table + ".[" + s.dateColumn + "] < ?) OR (" + table + ".[" + s.dateColumn + "] > ?))";
            params.emplace_back(s.first.Value());
            params.emplace_back(s.last.Value());
            if (!s.tickerCondition.empty())
                sql += " AND " + s.tickerCondition;
        } else if (!s.tickerCondition.empty()) {
            sql += " WHERE " + s.tickerCondition;
        }
    } else {
        // A new value table is made empty with its unique date index and then filled in date order:
        // the index grows at its end instead of being sorted afterwards, and a repeated date fails
        // the copy as it would fail the index.
        sql = "INSERT INTO " + target + " SELECT " + s.selectList + " FROM " + table;
        if (!s.tickerCondition.empty())
            sql += " WHERE " + s.tickerCondition;
        if (!s.failed && !s.cancelled) {
            try {
                std::vector<DbValue> shapeParams = s.selectParams;
                m_portfolio->Execute("SELECT " + s.selectList + " INTO " + target + " FROM " + table + " WHERE 1 = 0",
                                     shapeParams);
                m_portfolio->RefreshTableDefs();
                if (!createDateIndex()) {
                    SetError("Internal Error. Imported data could not be opened.");
                    s.failed = true;
                }
            } catch (const CDaoException& e) {
                SetError("Could not import data. Verify formatting.", &e);
                s.failed = true;
            }
        }
    }
    if (!s.tickerCondition.empty())
        params.insert(params.end(), s.tickerParams.begin(), s.tickerParams.end());
    if (s.progress != 0)
        s.cancelled = App().ShouldTaskStop(s.progress, true);
    long emptyRows = 0;
    if (!s.failed && !s.cancelled) {
        try {
            if (direct.empty())
                m_portfolio->Execute(sql, params);
            else
                insertDeferredRows(CUDBSeriesTable::TableNameFor(s.seriesId, 0), copy, emptyRows);
            m_portfolio->RefreshTableDefs();
        } catch (const CDaoException& e) {
            const char* text = !s.tableExists && e.GetErrorCode() == foundation::jet::kDuplicateValue ? duplicateDates
                               : s.downloaded ? "Could not merge data. The downloaded data may contain errors or "
                                                "duplicate dates."
                               : s.tableExists && m_dateColumn < 0 && fixedDateSet
                                   ? "Could not merge data. Verify formatting and verify symbol appears only once in "
                                     "end-of-day file."
                               : s.tableExists ? "Could not merge data. Verify formatting and verify dates appear "
                                                 "only once in new data."
                                               : "Could not import data. Verify formatting.";
            // The unique date index refused a row: the cause is a date that the new rows repeat.
            std::string reason = text;
            if (e.GetErrorCode() == foundation::jet::kDuplicateValue && m_dateColumn >= 0) {
                const std::optional<double> repeated =
                    direct.empty() ? repeatedTableDate(table, s.dateColumn, s.tickerCondition,
                                                       s.tableExists && !s.overwrite && s.first.IsValid() &&
                                                           s.last.IsValid() && !isZeroDate(s.first),
                                                       s.first.Value(), s.last.Value())
                                   : repeatedDeferredDate(copy);
                if (repeated)
                    reason += " The date " + import::NoticeDate(DateTime(*repeated)) +
                              " appears more than once in the imported rows.";
            }
            SetError(reason, &e);
            s.failed = true;
        }
    }

    // Field names of a new value table.
    if (!s.tableExists && !s.failed && !s.cancelled) {
        CUDBSeriesTable values(m_portfolio, s.seriesId, 0);
        try {
            for (int i = 0; i < node->GetChildCount(); ++i) {
                const CImportDataTreeNode* column = node->GetChild(i);
                if (column->IsChecked() && column->GetState() != kImportColumnDate &&
                    tilde(column->GetName()) != tilde(column->GetLabel()))
                    values.RenameColumn(tilde(column->GetName()), tilde(column->GetLabel()));
            }
        } catch (const CDaoException& e) {
            SetError("Internal error. Could not update field names.", &e);
            s.failed = true;
        }
        foundation::GuardedQuietDao([&] { values.Close(); });
    }

    // Empty records (a direct copy into a new table counted them: without any there is nothing to
    // look for; an existing table may hold empty records of its own in the range).
    if (!s.keepEmpty && !s.failed && !s.cancelled && !s.emptyCondition.empty() &&
        (direct.empty() || s.tableExists || emptyRows > 0)) {
        try {
            m_portfolio->Execute("DELETE * FROM " + target + " WHERE " + s.emptyCondition + " AND " + target +
                                     ".[Date] BETWEEN ? AND ?",
                                 {DbValue(s.start.Value()), DbValue(s.end.Value())});
            m_portfolio->RefreshTableDefs();
        } catch (const CDaoException&) {
            node->SetNote("Could not scan for empty records in order to delete any that may exist. This may be due "
                          "to a large number of columns being imported.");
        }
    }

    endSavepoint(!s.failed && !s.cancelled);
    return !s.failed;
}

void CUDBImportDataTable::postImport(MergeState& s)
{
    CImportDataTreeNode* node = s.node;
    auto& app = App();
    s.lock.reset();
    std::optional<foundation::UpdateScope> update(std::in_place, "ISD");

    // The target group.
    if (s.groupId != 0 && (!s.failed || s.nothingNew)) {
        CIDList clashes;
        if (s.tableExists && !m_portfolio->FindGroupFieldNameClashes(s.seriesId, 0, s.groupId, clashes, true)) {
            if (!s.failed) {
                node->SetFailed("Data was imported, but the data series could not be copied to the target group due "
                                "to conflicting field definitions.");
                s.failed = true;
            }
        } else {
            CIDList members;
            m_portfolio->GetGroupSeriesIds(s.groupId, members, true);
            if (!ContainsId(members, s.seriesId) && !m_portfolio->AddSeriesToGroup(s.seriesId, s.groupId, 0, 0, true) &&
                !s.failed) {
                node->SetFailed("Data was imported, but the data series could not be copied to the target group.");
                s.failed = true;
            }
        }
    }
    if (s.progress != 0) {
        app.AdvanceTaskProgress(s.progress, 1);
        s.cancelled = s.cancelled || app.ShouldTaskStop(s.progress, true);
    }

    // Change kind and changed range.
    const long changeKind = !s.tableExists ? kChangeNewSeries : s.overwrite ? kChangeOverwrite : kChangeAppend;
    DateTime from = s.start;
    DateTime to = s.end;
    if (s.tableExists && !s.overwrite && s.first.IsValid() && s.last.IsValid()) {
        if (!(s.start < s.first || s.start > s.last)) {
            from = foundation::GuardedOr(s.last, [&] {
                CUDBSeriesSet series(m_portfolio, s.seriesId, 0, 0);
                return series.GetDateAfter(s.last, 1);
            });
            if (isZeroDate(from) || from.GetStatus() == DateTime::Status::Null)
                from = s.last;
        }
        if (!(s.end > s.last || s.end < s.first))
            to = s.first;
    }
    std::optional<foundation::TaskManagerSuspension> suspension;
    if (s.tableExists) {
        node->RemoveWarningsOutsideRange(from, to);
        suspension.emplace();
    }

    // Field rows of the imported columns. The date column's row is the series' "Date" field
    // (its value-table column is named so whatever the file's header), which the buy-and-hold
    // analysis and the signals page run on; a series imported without one gets it now.
    bool created = false;
    for (int i = 0; i < node->GetChildCount() && !s.failed && !s.cancelled; ++i) {
        const CImportDataTreeNode* column = node->GetChild(i);
        if (column->IsChecked()) {
            const bool dateColumn = column->GetState() == kImportColumnDate;
            const std::string fieldName = dateColumn ? std::string(kDateFieldName) : column->GetLabel();
            long fieldId =
                s.tableExists || dateColumn ? m_portfolio->FindSeriesFieldId(s.seriesId, fieldName, true) : 0;
            if (fieldId == 0) {
                CUDBFieldTypeInfo info;
                info.originFlags = kOriginRawData;
                info.type = dateColumn ? static_cast<short>(kFieldTypeMarker) : column->data().importCode;
                fieldId = m_portfolio->FindOrCreateSeriesField(s.seriesId, fieldName, kCreateFieldMode, info);
                created = true;
                if (fieldId == 0) {
                    SetError("Internal error. Failed to create field entry.");
                    s.failed = true;
                }
            }
            if (fieldId != 0) {
                m_portfolio->MarkDependentFieldsForProcessing(fieldId, from, to, changeKind);
                app.NotifyFieldChanged(
                    {.fieldId = fieldId, .flags = CUDBDatabase::kChangeFieldValues, .first = from, .last = to});
            }
        }
        if (s.progress != 0) {
            app.AdvanceTaskProgress(s.progress, 1);
            s.cancelled = s.cancelled || app.ShouldTaskStop(s.progress, true);
        }
    }
    if (created && s.seriesId != 0)
        m_portfolio->FlagSeriesForGroupUpdate(s.seriesId);

    // Changed data.
    if (!s.failed && !s.cancelled) {
        m_portfolio->MarkFieldsForChangedData(s.seriesId, from, to, static_cast<int>(changeKind));
        if (s.progress != 0)
            app.AdvanceTaskProgress(s.progress, 1);
        m_portfolio->UpdateSeriesDateRange(s.seriesId, 1);
        app.NotifySeriesChanged({.dataId = s.seriesId,
                                 .groupId = s.groupId,
                                 .flags = s.tableExists ? kNotifyExistingSeries : kNotifyNewSeries,
                                 .first = from,
                                 .last = to});
    }

    // A new series whose merge did not complete is removed again.
    if ((s.failed || s.cancelled) && !s.tableExists)
        (void)m_portfolio->DeleteSeries(s.seriesId, s.task, false);

    suspension.reset();
    s.change.reset();
    update.reset();

    if (!s.failed) {
        // Where old and new bars meet, for the split check.
        if (s.tableExists && s.first.IsValid() && s.last.IsValid() && !isZeroDate(s.first)) {
            if (s.overwrite) {
                if (s.start > s.first)
                    node->data().splitLower = s.start;
                if (s.end < s.last)
                    node->data().splitUpper = s.end;
            } else {
                if (s.start < s.first)
                    node->data().splitLower = s.first;
                if (s.end > s.last)
                    node->data().splitUpper = s.last;
            }
        }

        // Gaps and missing data of a download.
        const auto& request = node->data();
        if (s.downloaded && !isZeroDate(request.requestStart) && request.sourceId != kSolutionService) {
            const bool startSet = !isZeroDate(s.start);
            const bool gapStart = startSet && s.start - request.requestStart > kGapDays;
            const bool gapEnd =
                !isZeroDate(request.requestEnd) && !isZeroDate(s.end) && request.requestEnd - s.end > kGapDays;
            const bool gapAfterExisting = s.tableExists && startSet && s.start > s.last && s.start - s.last > kGapDays;
            if (!gapStart && !gapEnd) {
                if (gapAfterExisting) {
                    node->SetNote("The import start date of " + import::NoticeDate(s.start) + " has left a gap of " +
                                  App().NumberForUser(foundation::FormatDouble(s.start - s.last, 1, true)) +
                                  " days in the data.");
                    import::FireImportEvent(kEventGapAfterExisting, s.seriesId, s.last.Value());
                }
            } else {
                std::string notice = "Data was only available";
                bool skipEnd = false;
                if (gapStart) {
                    notice += " from " + import::NoticeDate(s.start);
                    import::FireImportEvent(kEventLateStart, s.seriesId, s.start.Value());
                    if (gapAfterExisting) {
                        notice += ". This will leave a gap of " +
                                  App().NumberForUser(foundation::FormatDoubleFull(s.start - s.last)) +
                                  " days in the data";
                        import::FireImportEvent(kEventGapAfterExisting, s.seriesId, s.last.Value());
                        skipEnd = true;
                    }
                }
                if (!skipEnd && gapEnd) {
                    notice += " through " + import::NoticeDate(s.end);
                    import::FireImportEvent(kEventEarlyEnd, s.seriesId, s.end.Value());
                }
                if (!node->GetNote().empty())
                    app.AddSeriesMessage(s.seriesId, node->GetNote(), foundation::kMessageWarning, 0, DateTime(0.0));
                node->SetNote(notice + ".");
            }
        }
    }

    // Trading defaults and notices of a new forex or futures series.
    if (!s.failed && s.seriesId != 0 && !s.tableExists) {
        const short market = node->data().marketType;
        if (market == kMarketForex) {
            foundation::Guarded([&] {
                double step = 0;
                bool halfPips = false;
                m_portfolio->DetectPriceDecimals(s.seriesId, step, halfPips);
                if (step != 0.0 && !foundation::IsMissing(step)) {
                    CUDBDataTradingSet trading(m_portfolio);
                    trading.SetFilterId(CUDBDataTradingSet::kDataId, s.seriesId);
                    trading.Open(kFirstRowEditable);
                    if (!trading.IsEOF()) {
                        trading.Edit();
                        trading.m_minPriceMovement = step;
                        trading.Update();
                        s.tradingDefaults = true;
                    }
                }
            });
        }
        std::string text;
        if (!s.tradingDefaults && market == kMarketForex)
            text = "The pip size and bid/ask spread will need to be set before any fields are created.";
        else if (!s.tradingDefaults && market == kMarketFutures)
            text = "The tick size and margin requirements will need to be set before any fields are created.";
        else if (s.tradingDefaults && market == kMarketForex)
            text = "The bid/ask spread was set to a default of " + std::to_string(kDefaultSpread) + ".";
        if (!text.empty())
            app.AddSeriesMessage(s.seriesId, text, foundation::kMessageInfo, kMessageTradingNotice, DateTime(0.0));
    }

    if (s.progressEnd && (s.failed || s.cancelled))
        s.progressEnd->Fail();
    s.progressEnd.reset();
}

void CUDBImportDataTable::convertTextColumnToNumbers(const std::string& column)
{
    try {
        const char decimal = m_textRows ? m_textRows->decimal : '.';
        const std::string table = foundation::daosql::QuoteName(GetTableName());
        const std::string cell = foundation::daosql::QuoteName(column);
        // The new text of each changed row: the number as the shortest text that reads back as
        // it (the column keeps text, which the numeric field converts exactly), or empty.
        std::vector<std::pair<std::int64_t, std::string>> changes;
        std::vector<std::int64_t> unreadable;
        {
            auto select = m_portfolio->Connection()->Prepare("SELECT rowid, " + cell + " FROM " + table + " WHERE " +
                                                             cell + " IS NOT NULL");
            while (select->Step()) {
                const std::string_view text = select->ColumnText(1);
                double value = 0;
                if (!ParseTextNumber(text, decimal, value)) {
                    unreadable.push_back(select->ColumnInt64(0));
                    continue;
                }
                char buffer[32];
                const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
                const std::string_view number(buffer, static_cast<size_t>(written.ptr - buffer));
                if (number != text)
                    changes.emplace_back(select->ColumnInt64(0), std::string(number));
            }
        }
        if (changes.empty() && unreadable.empty())
            return;
        m_portfolio->PrepareForWrite();
        auto update = m_portfolio->Connection()->Prepare("UPDATE " + table + " SET " + cell + " = ? WHERE rowid = ?");
        for (const auto& [row, number] : changes) {
            update->BindText(1, number);
            update->BindInt64(2, row);
            update->Run();
        }
        for (const std::int64_t row : unreadable) {
            update->BindNull(1);
            update->BindInt64(2, row);
            update->Run();
        }
        if (m_textRows)
            m_textRows->unreadableValues += static_cast<long>(unreadable.size());
    } catch (const platform::SqliteError& e) {
        ::ThrowDaoException(e, "DBExec: UPDATE");
    }
}

std::optional<double> CUDBImportDataTable::repeatedTableDate(const std::string& table, const std::string& dateColumn,
                                                             const std::string& tickerCondition, bool outsideOnly,
                                                             double first, double last) const
{
    // Rows of one ticker among several: their repeats are not counted here.
    if (!tickerCondition.empty())
        return std::nullopt;
    std::optional<double> repeated;
    foundation::Guarded([&] {
        const std::string date = table + ".[" + dateColumn + "]";
        std::string sql = "SELECT " + date + " FROM " + table + " WHERE typeof(" + date + ") IN ('real', 'integer')";
        if (outsideOnly)
            sql += " AND (" + date + " < ?1 OR " + date + " > ?2)";
        sql += " GROUP BY " + date + " HAVING count(*) > 1 ORDER BY " + date + " LIMIT 1";
        auto select = m_portfolio->Connection()->Prepare(sql);
        if (outsideOnly) {
            select->BindDouble(1, first);
            select->BindDouble(2, last);
        }
        if (select->Step())
            repeated = select->ColumnDouble(0);
    });
    return repeated;
}

std::optional<double> CUDBImportDataTable::repeatedDeferredDate(const DirectCopy& copy) const
{
    std::optional<double> repeated;
    foundation::Guarded([&] {
        TextTableReader reader(m_textRows->folder,
                               (std::filesystem::path(m_textRows->folder) / m_textRows->fileName).string());
        const size_t cells = reader.Columns().size();
        const size_t dateColumn = copy.columns[copy.dateIndex];
        std::unordered_set<double> seen;
        while (!repeated && reader.Next(cells)) {
            const TextTableReader::Cell& date = reader.Get(dateColumn);
            if (date.kind != TextTableReader::Cell::Kind::Number)
                continue;
            if (copy.outsideOnly && !(date.number < copy.first || date.number > copy.last))
                continue;
            if (!seen.insert(date.number).second)
                repeated = date.number;
        }
    });
    return repeated;
}

bool CUDBImportDataTable::readDateRange(const std::string& dateColumn, const std::string& tickerColumn,
                                        const std::string& ticker, DateTime& first, DateTime& last)
{
    if (AreRowsDeferred() && tickerColumn.empty() && dateColumn == m_textRows->digest.dateColumn) {
        // As the table's min, max and count of unreadable dates would give them.
        const TextDateDigest& digest = m_textRows->digest;
        first = last = DateTime(0.0);
        if (digest.rows > 0) {
            const bool anyDate = digest.rows > digest.nullDates;
            first = digest.nullDates > 0 || !anyDate ? DateTime::Invalid() : DateTime(digest.firstDate);
            last = anyDate ? DateTime(digest.lastDate) : DateTime::Invalid();
        }
        return true;
    }
    if (!LoadDeferredRows())
        return false;
    CUDBImportDataDateSet dates(m_portfolio, GetTableName(), dateColumn, tickerColumn);
    return dates.GetDateRange(first, last, ticker);
}

CUDBImportDataTable::DirectCopy CUDBImportDataTable::directCopy(const MergeState& s) const
{
    if (!AreRowsDeferred() || m_dateColumn < 0 || !s.tickerCondition.empty() || !s.selectParams.empty() ||
        s.dateColumn != m_textRows->digest.dateColumn || s.insertColumns.empty() || !s.textIntoNumbers.empty())
        return {};
    DirectCopy copy;
    std::vector<std::string> names;
    if (s.tableExists) {
        // The select list of an existing value table: the checked columns into their fields.
        if (s.sourceColumns.size() != s.insertColumns.size())
            return {};
        names = s.sourceColumns;
        copy.targetColumns = s.insertColumns;
        const auto date = std::find(copy.targetColumns.begin(), copy.targetColumns.end(), "Date");
        if (date == copy.targetColumns.end() ||
            names[static_cast<size_t>(date - copy.targetColumns.begin())] != s.dateColumn)
            return {};
        copy.dateIndex = static_cast<size_t>(date - copy.targetColumns.begin());
        copy.outsideOnly = !s.overwrite && s.first.IsValid() && s.last.IsValid() && !isZeroDate(s.first);
        copy.first = s.first.Value();
        copy.last = s.last.Value();
    } else {
        // The select list of a new value table: the date column, then the imported columns by name.
        names = {s.dateColumn};
        names.insert(names.end(), s.insertColumns.begin() + 1, s.insertColumns.end());
    }
    for (const std::string& name : names) {
        const auto found = std::find(m_sourceColumnNames.begin(), m_sourceColumnNames.end(), name);
        if (name.empty() || found == m_sourceColumnNames.end())
            return {};
        copy.columns.push_back(static_cast<size_t>(found - m_sourceColumnNames.begin()));
    }
    return copy;
}

void CUDBImportDataTable::insertDeferredRows(const std::string& target, const DirectCopy& copy, long& emptyRows)
{
    const std::vector<size_t>& columns = copy.columns;
    emptyRows = 0;
    // The statement that runs (not the copy from the import table, which does not): the report
    // of a failure names it.
    std::string operation = "DBExec: INSERT INTO " + foundation::daosql::QuoteName(target);
    for (size_t i = 0; i < copy.targetColumns.size(); ++i)
        operation += (i ? ", " : " (") + foundation::daosql::QuoteName(copy.targetColumns[i]) +
                     (i + 1 == copy.targetColumns.size() ? ")" : "");
    operation += " VALUES (...) with the rows of the file";
    try {
        TextTableReader reader(m_textRows->folder,
                               (std::filesystem::path(m_textRows->folder) / m_textRows->fileName).string());
        // Several rows per statement: a statement's own start and end cost about as much as a row.
        const size_t width = columns.size();
        const size_t batch = std::max<size_t>(1, std::min(kRowsPerInsert, kParametersPerInsert / width));
        const std::string table = foundation::daosql::QuoteName(target);
        std::string names;
        for (const std::string& column : copy.targetColumns)
            names += (names.empty() ? " (" : ", ") + foundation::daosql::QuoteName(column);
        if (!names.empty())
            names += ")";
        auto prepare = [&](size_t rows) {
            std::string insert = "INSERT INTO " + table + names + " VALUES ";
            for (size_t r = 0; r < rows; ++r) {
                insert += r ? ", (" : "(";
                for (size_t i = 0; i < width; ++i)
                    insert += i ? ", ?" : "?";
                insert += ")";
            }
            return m_portfolio->Connection()->Prepare(insert);
        };
        m_portfolio->PrepareForWrite();
        const auto full = prepare(batch);
        // The rows of the next statement; text is bound without a copy, so it is kept here.
        std::vector<TextTableReader::Cell> values(batch * width);
        std::vector<std::string> texts(batch * width);
        // Every cell is read, also of the columns the series does not take: the unreadable ones
        // are counted for the whole file, as a load of the import table counts them.
        const size_t cells = reader.Columns().size();
        std::vector<size_t> others;
        for (size_t c = 0; c < cells; ++c)
            if (std::find(columns.begin(), columns.end(), c) == columns.end())
                others.push_back(c);
        auto run = [&](platform::SqliteStatement& statement, size_t rows) {
            for (size_t v = 0; v < rows * width; ++v)
                TextTableReader::BindCell(statement, static_cast<int>(v) + 1, values[v]);
            statement.Run();
        };
        size_t pending = 0;
        // The copy's condition on the date: below the series' first or above its last bar. A
        // text date compares above every number and an empty one neither, as in the statement.
        auto leftOut = [&](const TextTableReader::Cell& date) {
            if (!copy.outsideOnly || date.kind == TextTableReader::Cell::Kind::Text)
                return false;
            return date.kind == TextTableReader::Cell::Kind::Null ||
                   !(date.number < copy.first || date.number > copy.last);
        };
        while (reader.Next(cells)) {
            bool empty = true;
            for (size_t i = 0; i < width; ++i) {
                const size_t v = pending * width + i;
                values[v] = reader.Get(columns[i]);
                if (values[v].kind == TextTableReader::Cell::Kind::Text) {
                    texts[v].assign(values[v].text);
                    values[v].text = texts[v];
                }
                // The date is not an imported column.
                if (i != copy.dateIndex && values[v].kind != TextTableReader::Cell::Kind::Null)
                    empty = false;
            }
            for (const size_t c : others)
                reader.Get(c);
            if (leftOut(values[pending * width + copy.dateIndex]))
                continue;
            if (empty && width > 1)
                ++emptyRows;
            if (++pending == batch) {
                run(*full, batch);
                pending = 0;
            }
        }
        if (pending > 0)
            run(*prepare(pending), pending);
        m_textRows->unreadableValues = reader.RejectedCells();
    } catch (const platform::SqliteError& e) {
        ::ThrowDaoException(e, operation);
    } catch (const CDaoException&) {
        throw;
    } catch (const std::exception& e) {
        ::ThrowDaoException(foundation::jet::kUnknown, e.what(), operation);
    }
}
