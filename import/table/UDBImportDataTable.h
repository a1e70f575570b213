#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "import/text/TextTableLoader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDaoException;
namespace import::metastock {
class Folder;
}
namespace platform {
class SqliteStatement;
}
class CImportDataTreeNode;
class CUDBDatabase;
struct CHistoryRequest;

// What a column of an import table is to the import; the values double as the check states of
// the column nodes of the import tree.
enum ImportColumnKind : int {
    kImportColumnNone = 0,
    kImportColumnNotImported = 1,
    kImportColumnNumeric = 2,
    kImportColumnDate = 7,
    kImportColumnTime = 8,
    kImportColumnTicker = 9,
    kImportColumnDataName = 10,
};

// The broad type of a column as the table reports it.
enum ImportSourceType : short {
    kSourceTypeOther = 0,
    kSourceTypeDate = 10,
    kSourceTypeText = 20,
    kSourceTypeNumber = 30,
};

// The rows of a text file's import table: where they come from (its working copy), whether they
// are still only there, and what reading them found. Shared by the file node and the table objects
// that reattach the table on the connection that made it; while the rows stay in the working copy
// (a file with a date column and no ticker column), the digest answers what the analysis asks of
// the date column.
struct CImportTextRows {
    const CUDBDatabase* database = nullptr; // whose connection holds the table
    std::string folder;
    std::string fileName;
    TextDateDigest digest;
    bool loaded = false; // the table holds the rows
    char decimal = '.';  // the section's decimal symbol
    // Cells of number and date columns that could not be read and were stored empty: counted by
    // each full read of the working copy, and by the merge for text converted to numbers.
    long unreadableValues = 0;
};

// The temporary table through which every import reads its rows: a text file's working copy
// loaded by its schema.ini section, or the internal form (date, ticker and six values) that the
// MetaStock reader and the requested bars fill. It classifies the columns, answers what the
// request and the merge ask of the data, merges itself into a data series and keeps the last
// error as text.
class CUDBImportDataTable : public CUDBTable {
public:
    enum Status : int {
        kStatusCreated = 0,
        kStatusFailed = 1,
        kStatusNoData = 2,
        kStatusNoNewData = 3,
        kStatusReady = 4,
    };
    static constexpr int kMaxColumns = 255;

    CUDBImportDataTable(CUDBDatabase* database, const std::string& tableName);
    // The same table read through another database object (another thread's).
    CUDBImportDataTable(CUDBDatabase* database, const CUDBImportDataTable& other);
    ~CUDBImportDataTable() override;

    void CreateFields() override {}

    // Loads the working copy by its schema.ini section in the folder and analyses the columns;
    // true when the table is ready. With deferRows a file with a date column and no ticker column
    // leaves the table empty and only digests its dates: its rows are read when a question needs
    // them, or go straight from the file into a new series' value table. Either way the table's
    // text rows describe the file.
    bool AttachTextFile(const std::string& folder, const std::string& fileName, bool deferRows = false);
    const std::shared_ptr<CImportTextRows>& GetTextRows() const { return m_textRows; }
    void SetTextRows(std::shared_ptr<CImportTextRows> rows) { m_textRows = std::move(rows); }
    // Whether the rows are still only in the working copy.
    bool AreRowsDeferred() const;
    // Reads deferred rows into the table; false (with the error set) when that fails.
    bool LoadDeferredRows();
    // Creates the internal form (empty) after dropping a previous table of the name.
    bool CreateInternalTable();
    void AnalyzeFields();
    std::string GetColumnExpression(int column);
    std::string BuildDistinctValuesSql(int column);
    std::string BuildLookupSql(int keyColumn, int valueColumn, const std::string& keyValue);
    // The number of distinct dates; with a limit, counting stops there (the request only asks
    // whether a file holds more than one date).
    long CountDistinctDates(long limit = 0);
    long CountDistinctTickers();
    bool HasTicker(const std::string& ticker);
    std::int32_t DetectPeriodicity(CImportDataTreeNode* fileNode);
    bool VerifyTableExists();
    bool RemovePreviousTable();
    void SetError(const std::string& text, const CDaoException* exception = nullptr);

    // ---- ticker scan, names and the series of a request node ----
    void ScanTickers(CImportDataTreeNode* fileNode);
    void AddColumnNodes(CImportDataTreeNode* node);
    std::string GetSeriesName(const std::string& ticker, std::int32_t periodicity, short& marketType, long exchangeId,
                              long dataSourceId);
    long FindOrCreateSeries(CImportDataTreeNode* node, bool& existed, bool& tradingDefaultsSet);

    // ---- bars requested from a data source ----
    // Fills the internal form with the request's valid bars; true when the table is ready.
    bool ImportRequestedBars(foundation::TaskHandle task, CImportDataTreeNode* node, const CHistoryRequest& request);
    void FillFromRequestedBars(foundation::TaskHandle task, CImportDataTreeNode* node, const CHistoryRequest& request);
    // Writes one bar (with its date checks and warnings); false when its date is refused.
    bool AddRequestedBar(CImportDataTreeNode* node, foundation::DateTime date, const std::string& symbol, double open,
                         double high, double low, double close, double volume, double openInterest, long index);

    // ---- MetaStock securities ----
    // Fills the internal form with the security's records (from the series' last date without
    // overwrite); the outcome is the status: 1 error, 2 no data, 3 no new data, 4 ready.
    void ReadMetaStockSecurity(foundation::TaskHandle task, CImportDataTreeNode* node, bool overwrite,
                               const import::metastock::Folder& folder);
    static foundation::DateTime DateFromMetaStock(std::int32_t date, std::int32_t time);
    static void DateToMetaStock(const foundation::DateTime& value, std::int32_t& date, std::int32_t& time);

    // ---- the merge into a data series and its bookkeeping ----
    bool ImportTableIntoSeries(foundation::TaskHandle task, CImportDataTreeNode* seriesNode, long targetGroupId,
                               bool overwrite, bool keepEmptyRecords);

    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    const std::string& GetErrorText() const { return m_errorText; }
    void SetErrorText(const std::string& text) { m_errorText = text; }
    short GetDateColumn() const { return m_dateColumn; }
    short GetTickerColumn() const { return m_tickerColumn; }
    short GetDataNameColumn() const { return m_dataNameColumn; }
    const std::string& GetColumnName(int column) const { return m_columnNames.at(static_cast<size_t>(column)); }
    const std::string& GetSourceColumnName(int column) const
    {
        return m_sourceColumnNames.at(static_cast<size_t>(column));
    }
    int GetColumnKind(int column) const { return m_columnKinds.at(static_cast<size_t>(column)); }
    short GetSourceType(int column) const { return m_sourceTypes.at(static_cast<size_t>(column)); }
    CUDBDatabase* GetPortfolio() const { return m_portfolio; }

private:
    // Runs a read of the working copy; true when it ended well. Its failures are the file's:
    // "File could not be opened." with the reader's reason.
    bool readWorkingCopy(const std::function<void()>& read);
    struct MergeState;
    bool mergeStages(MergeState& s);
    // The error of a merge whose write scope was refused: "Could not merge data because <reason>.
    // No data was changed." (the operation only in the diagnostic log), or without a reason the
    // failure's own description.
    void setRefusedMergeError(const CDaoException& e);
    // The import range of the merge: from the digest when it can answer, else from the table.
    bool readDateRange(const std::string& dateColumn, const std::string& tickerColumn, const std::string& ticker,
                       foundation::DateTime& first, foundation::DateTime& last);
    // How deferred rows go straight from the working copy into a value table: the working copy's
    // columns that the copy selects, the value table's columns they go into (none: the table's own
    // order, a new table), which of them is the date, and for a series that keeps its bars the
    // dates whose rows are left out, as the copy's condition leaves them out.
    struct DirectCopy {
        std::vector<size_t> columns;
        std::vector<std::string> targetColumns;
        size_t dateIndex = 0;
        bool outsideOnly = false;
        double first = 0.0;
        double last = 0.0;
    };
    // The direct copy of the merge, when deferred rows can take it; no columns otherwise.
    DirectCopy directCopy(const MergeState& s) const;
    // Inserts the working copy's rows into the value table (its plain name); counts the rows
    // whose imported columns are all empty. Failures throw CDaoException as the copy's statement
    // would.
    void insertDeferredRows(const std::string& target, const DirectCopy& copy, long& emptyRows);
    // The first date that the rows of a direct copy hold twice, read again from the file.
    std::optional<double> repeatedDeferredDate(const DirectCopy& copy) const;
    // The first date that the import table's rows (those outside first..last when asked) hold twice.
    std::optional<double> repeatedTableDate(const std::string& table, const std::string& dateColumn,
                                            const std::string& tickerCondition, bool outsideOnly, double first,
                                            double last) const;
    void postImport(MergeState& s);
    // Turns a text column that goes into a numeric field into numbers: a cell that reads as a
    // number (as a number column's cell would) keeps it, any other is emptied and counted among
    // the file's unreadable values. Database failures throw.
    void convertTextColumnToNumbers(const std::string& column);
    long countDistinct(short column, long limit = 0);

    CUDBDatabase* m_portfolio;
    int m_status = kStatusCreated;
    std::string m_errorText;
    std::array<std::string, kMaxColumns> m_columnNames;
    std::array<std::string, kMaxColumns> m_sourceColumnNames;
    std::array<int, kMaxColumns> m_columnKinds{};
    std::array<short, kMaxColumns> m_sourceTypes{};
    short m_dateColumn = -1;
    short m_tickerColumn = -1;
    short m_dataNameColumn = -1;
    // The two bars before the current one of a fill (0: no bar yet): last and previous.
    struct BarMemory {
        foundation::DateTime date{0.0};
        double open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
    };
    BarMemory m_lastBar;
    BarMemory m_previousBar;
    // The bars carry an open (a MetaStock security of five fields has none): only the prices a
    // bar has are checked for zeros, outliers and the bar's range.
    bool m_barsHaveOpen = true;
    std::unique_ptr<platform::SqliteStatement> m_insert; // the open insert of a fill
    std::shared_ptr<CImportTextRows> m_textRows;
};

// Reads the date column of an import table in date order, optionally for one ticker only.
class CUDBImportDataDateSet {
public:
    CUDBImportDataDateSet(CUDBDatabase* database, const std::string& tableName, const std::string& dateColumn,
                          const std::string& tickerColumn);
    // First and last date; false when the dates cannot be read.
    bool GetDateRange(foundation::DateTime& first, foundation::DateTime& last, const std::string& tickerValue);
    // The periodicity that the first five dates suggest; false when they cannot be read.
    bool ReadPeriodFlags(std::int32_t& periodFlags, const std::string& tickerValue);

private:
    std::string selectSql(bool descending, int limit, bool filtered) const;

    CUDBDatabase* m_database;
    std::string m_table;
    std::string m_dateColumn;
    std::string m_tickerColumn;
};

// A MetaStock price: the float's seven significant digits as a double (10.3F gives 10.3).
double MetaStockFloatToDouble(float x);

// The bracketed names of the internal form's columns, in their order.
namespace import {
inline constexpr std::array<const char*, 8> kInternalColumns = {"[Date]", "[Ticker]", "[Open]",   "[High]",
                                                                "[Low]",  "[Close]",  "[Volume]", "[Open Interest]"};
}
