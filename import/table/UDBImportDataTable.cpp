/*
 * Reads import rows out of a temporary SQLite table and tells the import what its columns and
 * dates mean. AttachTextFile or CreateInternalTable comes first: each drops an old table of the
 * name, builds a new one and runs AnalyzeFields, whose column indexes the later questions rely on.
 * A text file's rows may stay in the file, with m_textRows tracking that; a question that needs
 * them calls LoadDeferredRows before its SQL, while some date questions are answered from the
 * digest. Failures mostly end in SetError, which turns the status to failed, so callers look at
 * the status and error text as well as the result. CUDBImportDataDateSet runs the ordered date
 * queries that DetectPeriodicity needs for loaded rows.
 */
#include "import/table/UDBImportDataTable.h"

#include "database/common/DetectPeriodFlags.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoFieldInfo.h"
#include "foundation/dao/DaoSchema.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "import/text/HeaderCase.h"
#include "import/text/TextTableLoader.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

namespace {

using foundation::DateTime;
using foundation::daosql::QuoteName;

// ADO type codes the field analysis tells apart.
constexpr short kAdoSmallInt = 2;
constexpr short kAdoInteger = 3;
constexpr short kAdoSingle = 4;
constexpr short kAdoDouble = 5;
constexpr short kAdoCurrency = 6;
constexpr short kAdoDate = 7;
constexpr short kAdoBoolean = 11;
constexpr short kAdoTinyInt = 17;
constexpr short kAdoText = 130;
constexpr long kTickerWidth = 255;
// The period detection takes this many leading dates. The LIMIT of the date query and both date
// arrays use it, and the arrays' initialisers spell out five entries, so a new value means
// changing those lists too.
constexpr int kPeriodDates = 5;

// Booleans count as numbers here, so AnalyzeFields offers such a column for import as numeric.
bool isNumericAdo(short type)
{
    return type == kAdoSmallInt || type == kAdoInteger || type == kAdoSingle || type == kAdoDouble ||
           type == kAdoCurrency || type == kAdoBoolean || type == kAdoTinyInt;
}

// Only a matching pair is removed: "[Open Interest]" gives "Open Interest", while "[Open" or a
// lone "[" comes back unchanged. The size test keeps a one-character name from counting as both
// brackets.
std::string stripBrackets(const std::string& name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return name.substr(1, name.size() - 2);
    return name;
}

// Puts the text in double quotes and doubles each quote inside it: 5" pipe becomes "5"" pipe".
std::string jetText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace

CUDBImportDataTable::CUDBImportDataTable(CUDBDatabase* database, const std::string& tableName)
    : CUDBTable(database, tableName), m_portfolio(database)
{
}

// The text rows are shared, not copied, so a load through one object is seen by the other. The
// status and column indexes are taken as they are at this moment and do not follow later changes
// in the source object.
CUDBImportDataTable::CUDBImportDataTable(CUDBDatabase* database, const CUDBImportDataTable& other)
    : CUDBTable(database, other.GetTableName()), m_portfolio(database), m_status(other.m_status),
      m_columnKinds(other.m_columnKinds), m_dateColumn(other.m_dateColumn), m_tickerColumn(other.m_tickerColumn),
      m_dataNameColumn(other.m_dataNameColumn), m_textRows(other.m_textRows)
{
}

CUDBImportDataTable::~CUDBImportDataTable()
{
    // An exception leaving a destructor would end the program, so a failing close is caught here.
    // m_portfolio is not deleted: the table only borrows the database, which must outlive it.
    if (IsOpen())
        foundation::Guarded([&] { CKDBTable::Close(); });
}

void CUDBImportDataTable::SetError(const std::string& text, const CDaoException* exception)
{
    // The text replaces the previous error, so only the latest one is kept. The description is
    // added only when the exception carries error information.
    m_errorText = text;
    if (exception && exception->HasErrorInfo())
        m_errorText += ", SQL Description: " + exception->GetDescription();
    m_status = kStatusFailed;
}

void CUDBImportDataTable::setRefusedMergeError(const CDaoException& e)
{
    const std::string reason = foundation::WriteRefusalReason(e);
    if (!reason.empty())
        foundation::LogFailureText(e); // the user reads the reason; the operation is the developer's
    // An empty reason gives "Could not merge data. No data was changed." followed by the
    // exception's own description. With a reason, a null pointer is passed instead, so the
    // database's wording stays out of the user's text.
    SetError("Could not merge data" + (reason.empty() ? std::string(".") : " because " + reason + ".") +
                 " No data was changed.",
             reason.empty() ? &e : nullptr);
}

bool CUDBImportDataTable::RemovePreviousTable()
{
    try {
        m_portfolio->PrepareForWrite();
        // IF EXISTS makes a missing table a success, so a first import passes here. The temp.
        // prefix limits the drop to the temporary schema: a permanent table of the same name in
        // the portfolio file is not touched.
        m_portfolio->Connection()->ExecInTemporarySchema("DROP TABLE IF EXISTS temp." + QuoteName(GetTableName()));
        return true;
    } catch (const CDaoException& e) {
        SetError("Internal error. The previous import table could not be removed.", &e);
    } catch (const std::exception& e) {
        SetError(std::string("Internal error. The previous import table could not be removed., SQL Description: ") +
                 e.what());
    }
    return false;
}

bool CUDBImportDataTable::VerifyTableExists()
{
    // An empty name returns before any query and leaves the status and error text as they were.
    if (GetTableName().empty())
        return false;
    // A query that fails counts as "not there", so the caller gets the same "table missing" error
    // in both cases.
    const bool exists = foundation::GuardedOr(false, [&] {
        auto statement = m_portfolio->Connection()->Prepare(
            "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ? LIMIT 1");
        statement->BindText(1, GetTableName());
        return statement->Step();
    });
    if (exists) {
        // Finding the table is enough to make the object ready, whatever its status was before.
        // The columns are not analysed here.
        m_status = kStatusReady;
        return true;
    }
    SetError("Internal error. Import table missing.");
    return false;
}

bool CUDBImportDataTable::AttachTextFile(const std::string& folder, const std::string& fileName, bool deferRows)
{
    // Created is the marker for "nothing has failed yet". SetError moves the status to failed, so
    // the later comparisons with kStatusCreated notice a drop that went wrong although its result
    // is not used.
    m_status = kStatusCreated;
    m_textRows.reset();
    RemovePreviousTable();
    if (m_status != kStatusCreated)
        return false;
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    bool created = false;
    // The description is built in a local object and reaches m_textRows only at the end, when the
    // status is ready. After a failure m_textRows stays empty, so AreRowsDeferred cannot report
    // rows of a table that was never finished.
    auto rows = std::make_shared<CImportTextRows>();
    rows->database = m_portfolio;
    rows->folder = folder;
    rows->fileName = fileName;
    auto filled = [&](const TextTableResult& read) {
        rows->loaded = true;
        rows->unreadableValues = read.rejectedCells;
    };
    readWorkingCopy([&] {
        // The working copy is read by its schema.ini section into a table of the portfolio file:
        // the stand-in for a linked text table.
        TextTableResult read;
        if (!deferRows) {
            read = LoadTextTable(*m_portfolio, GetTableName(), folder, path, true);
            filled(read);
        } else {
            // Creates the table without filling it, because the choice between digesting and
            // loading needs the column indexes that AnalyzeFields finds. The flag is set only
            // after the call returns, so the clean-up below drops a table only if this step
            // finished.
            read = CreateTextTable(*m_portfolio, GetTableName(), folder, path, true);
            created = true;
        }
        rows->decimal = read.decimal;
        if (m_status == kStatusCreated) {
            m_status = kStatusReady;
            // Must run before the deferral test below, which reads m_tickerColumn and
            // m_dateColumn. It can itself set the status to failed, which is why that test asks
            // for kStatusReady again.
            AnalyzeFields();
        }
        if (deferRows && m_status == kStatusReady) {
            // A date column at index 0 with no ticker column is deferred: the digest is taken and
            // loaded stays false. With a ticker column, or with no date column, the rows are
            // filled in at once even though deferral was asked for.
            if (m_tickerColumn < 0 && m_dateColumn >= 0)
                rows->digest = DigestTextDates(folder, path, static_cast<size_t>(m_dateColumn));
            else
                filled(FillTextTable(*m_portfolio, GetTableName(), folder, path));
        }
    });
    if (m_status == kStatusReady) {
        m_textRows = std::move(rows);
    } else if (created) {
        // As a failed load, a failed attach leaves no table behind.
        foundation::Guarded([&] {
            m_portfolio->Connection()->ExecInTemporarySchema("DROP TABLE IF EXISTS temp." + QuoteName(GetTableName()));
        });
    }
    return m_status == kStatusReady;
}

bool CUDBImportDataTable::AreRowsDeferred() const
{
    // A temporary table is visible only to the connection that made it, so an object on another
    // database does not regard the rows as its own to load.
    return m_textRows && !m_textRows->loaded && m_textRows->database == m_portfolio;
}

bool CUDBImportDataTable::LoadDeferredRows()
{
    // Nothing to load is a success. This lets the queries call the method unconditionally, and a
    // second call after a successful load does no work.
    if (!AreRowsDeferred())
        return true;
    return readWorkingCopy([&] {
        const TextTableResult read =
            FillTextTable(*m_portfolio, GetTableName(), m_textRows->folder,
                          (std::filesystem::path(m_textRows->folder) / m_textRows->fileName).string());
        // Set only after the fill has returned. If the fill throws, the rows still count as
        // deferred and a later question tries again. The count of unreadable values is replaced
        // rather than added to, so such a retry does not count cells twice.
        m_textRows->loaded = true;
        m_textRows->unreadableValues = read.rejectedCells;
    });
}

bool CUDBImportDataTable::readWorkingCopy(const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const CDaoException& e) {
        SetError("File could not be opened.", &e);
    } catch (const std::exception& e) {
        // The reader's own reasons (no section, a bad column) are the file's fault, not a bug.
        SetError(std::string("File could not be opened., SQL Description: ") + e.what());
    } catch (const foundation::daosql::SqlError& e) {
        // A name the quoting refuses: the file's fault too, never an exception for the caller.
        SetError("File could not be opened., SQL Description: " + e.message);
    }
    return false;
}

bool CUDBImportDataTable::CreateInternalTable()
{
    if (!RemovePreviousTable())
        return false;
    try {
        // REAL in the declared type gives the date column SQLite's REAL affinity, so dates are
        // stored as floating-point numbers. NOCASE makes comparisons on the ticker ignore ASCII
        // case: in this table HasTicker("abc") finds "ABC", and the two spellings count as one
        // distinct ticker.
        std::string create = "CREATE TEMP TABLE " + QuoteName(GetTableName()) + " (" + QuoteName("Date") +
                             " DATETIME REAL, " + QuoteName("Ticker") + " VARCHAR(" + std::to_string(kTickerWidth) +
                             ") COLLATE NOCASE";
        // Starts at 2 because Date and Ticker are written out above. The other six names come from
        // kInternalColumns, without brackets since QuoteName adds its own quoting.
        for (size_t i = 2; i < import::kInternalColumns.size(); ++i)
            create += ", " + QuoteName(stripBrackets(import::kInternalColumns[i])) + " DOUBLE";
        m_portfolio->PrepareForWrite();
        m_portfolio->Connection()->ExecInTemporarySchema(create + ")");
        m_status = kStatusReady;
        // The table was just made from known columns, yet the indexes and kinds are still read
        // back from the schema, so both forms of the table are classified by the same code. A
        // failure here turns the status from ready to failed, hence the test in the return.
        AnalyzeFields();
        return m_status == kStatusReady;
    } catch (const CDaoException& e) {
        SetError("Internal error. The internal import table could not be created.", &e);
    } catch (const std::exception& e) {
        SetError(std::string("Internal error. The internal import table could not be created., SQL Description: ") +
                 e.what());
    }
    return false;
}

void CUDBImportDataTable::AnalyzeFields()
{
    // Everything found by an earlier analysis is reset first, so a column that no longer exists
    // cannot keep its index or kind.
    m_dateColumn = m_tickerColumn = m_dataNameColumn = -1;
    m_columnKinds.fill(kImportColumnNone);
    m_sourceTypes.fill(kSourceTypeOther);
    int dateCount = 0;
    try {
        // The columns as the temporary schema declares them (name and type).
        std::vector<CDaoFieldInfo> fields;
        {
            auto statement =
                m_portfolio->Connection()->Prepare("PRAGMA temp.table_info(" + QuoteName(GetTableName()) + ")");
            // In the rows of table_info, cell 1 is the column's name and cell 2 its declared type.
            // The kind therefore follows from the declaration, not from the values stored.
            while (statement->Step()) {
                CDaoFieldInfo info;
                info.name = std::string(statement->ColumnText(1));
                const std::string declared(statement->ColumnText(2));
                info.type = static_cast<short>(foundation::daoschema::ColumnTypeFromDecl(declared.c_str()).adoType);
                fields.push_back(info);
            }
        }
        // Columns from the 256th on are ignored, as the member arrays hold kMaxColumns entries.
        for (int i = 0; i < static_cast<int>(fields.size()) && i < kMaxColumns; ++i) {
            const auto index = static_cast<size_t>(i);
            const CDaoFieldInfo& info = fields[index];
            if (info.name.empty()) {
                m_sourceColumnNames[index] = m_columnNames[index] = "GetFieldInfo Error";
                m_columnKinds[index] = kImportColumnNotImported;
                continue;
            }
            // The source name stays exactly as the table has it, because the SQL is built from it.
            // The changes below affect only the display name: "<Ticker>" loses its angle brackets
            // there but keeps them here.
            m_sourceColumnNames[index] = info.name;
            std::string name = info.name;
            if (!name.empty() && name.front() == '<')
                name.erase(0, 1);
            // Tested for empty again because a name of just "<" has nothing left after the step
            // above.
            if (!name.empty() && name.back() == '>')
                name.pop_back();
            name = import::CapitalizeWords(name);
            m_columnNames[index] = name;
            if (isNumericAdo(info.type)) {
                m_sourceTypes[index] = kSourceTypeNumber;
                // A column counts as the time only if it is numeric and named "Time". A text
                // column of that name falls to the text branch and is not imported.
                m_columnKinds[index] = name == "Time" ? kImportColumnTime : kImportColumnNumeric;
            } else if (info.type == kAdoDate) {
                m_sourceTypes[index] = kSourceTypeDate;
                // Only the first date column is imported, and it is called "Date" whatever its
                // header says. With three date columns the names become "Date", "Date2" and
                // "Date3", the last two marked as not imported.
                if (++dateCount == 1) {
                    m_columnNames[index] = "Date";
                    m_columnKinds[index] = kImportColumnDate;
                    m_dateColumn = static_cast<short>(i);
                } else {
                    m_columnNames[index] = "Date" + std::to_string(dateCount);
                    m_columnKinds[index] = kImportColumnNotImported;
                }
            } else if (info.type == kAdoText) {
                m_sourceTypes[index] = kSourceTypeText;
                // The first text column with the name wins; a second "Ticker" column falls through
                // and is not imported. A numeric column called "Ticker" never gets here and stays
                // an ordinary number column.
                if (m_tickerColumn < 0 && name == "Ticker") {
                    m_columnKinds[index] = kImportColumnTicker;
                    m_tickerColumn = static_cast<short>(i);
                } else if (m_dataNameColumn < 0 && name == "Data Name") {
                    m_columnKinds[index] = kImportColumnDataName;
                    m_dataNameColumn = static_cast<short>(i);
                } else {
                    m_columnKinds[index] = kImportColumnNotImported;
                }
            } else {
                m_columnKinds[index] = kImportColumnNotImported;
            }
        }
    } catch (const CDaoException& e) {
        SetError("Internal error. Could not analyze fields in import table.", &e);
    } catch (const std::exception& e) {
        SetError(std::string("Internal error. Could not analyze fields in import table., SQL Description: ") +
                 e.what());
    }
}

std::string CUDBImportDataTable::GetColumnExpression(int column)
{
    // An index out of range or a column without a name gives "*" instead of an empty expression.
    if (column < 0 || column >= kMaxColumns || m_sourceColumnNames[static_cast<size_t>(column)].empty())
        return "*";
    return "[" + m_sourceColumnNames[static_cast<size_t>(column)] + "]";
}

std::string CUDBImportDataTable::BuildDistinctValuesSql(int column)
{
    // Whoever reads the table by this text needs its rows in it.
    if (column < 0 || !LoadDeferredRows())
        return {};
    const std::string c = GetColumnExpression(column);
    // GROUP BY gives each value once, and empty cells are left out.
    return "SELECT " + c + " FROM [" + GetTableName() + "] WHERE " + c + " IS NOT NULL GROUP BY " + c;
}

std::string CUDBImportDataTable::BuildLookupSql(int keyColumn, int valueColumn, const std::string& keyValue)
{
    // An empty result means there is no query to run: a column is missing, the key is empty, or
    // the deferred rows could not be loaded, in which case the error is already set.
    if (keyColumn < 0 || valueColumn < 0 || keyValue.empty() || !LoadDeferredRows())
        return {};
    const std::string k = GetColumnExpression(keyColumn);
    return "SELECT " + k + ", " + GetColumnExpression(valueColumn) + " FROM [" + GetTableName() + "] WHERE " + k +
           " = " + jetText(keyValue);
}

long CUDBImportDataTable::countDistinct(short column, long limit)
{
    if (column < 0)
        return 0;
    if (AreRowsDeferred()) {
        constexpr long kDigestDistinct = 2;
        // The digest is used only for its own date column and a limit of 1 or 2. With limit 2, a
        // digest count of 1 answers 1 without reading the rows. Without a limit, or with one of 3
        // or more, the rows are loaded and counted in the table.
        if (m_sourceColumnNames[static_cast<size_t>(column)] == m_textRows->digest.dateColumn && limit > 0 &&
            limit <= kDigestDistinct)
            return std::min(m_textRows->digest.distinctDates, limit);
        if (!LoadDeferredRows())
            return 0;
    }
    return foundation::GuardedOr<long>(0, [&] {
        const std::string c = QuoteName(m_sourceColumnNames[static_cast<size_t>(column)]);
        // The LIMIT stands inside the subquery, so SQLite can stop looking once it has enough
        // values: 5000 distinct dates with limit 2 give 2. Empty cells are excluded, as DISTINCT
        // would otherwise count them as one more value. A failed query gives 0, the same as an
        // empty column.
        std::string sql = "SELECT COUNT(*) FROM (SELECT DISTINCT " + c + " FROM " + QuoteName(GetTableName()) +
                          " WHERE " + c + " IS NOT NULL";
        if (limit > 0)
            sql += " LIMIT " + std::to_string(limit);
        auto statement = m_portfolio->Connection()->Prepare(sql + ")");
        return statement->Step() ? static_cast<long>(statement->ColumnDouble(0)) : 0L;
    });
}

long CUDBImportDataTable::CountDistinctDates(long limit)
{
    return countDistinct(m_dateColumn, limit);
}

long CUDBImportDataTable::CountDistinctTickers()
{
    return countDistinct(m_tickerColumn);
}

bool CUDBImportDataTable::HasTicker(const std::string& ticker)
{
    if (m_tickerColumn < 0 || !LoadDeferredRows())
        return false;
    return foundation::GuardedOr(false, [&] {
        const std::string c = QuoteName(m_sourceColumnNames[static_cast<size_t>(m_tickerColumn)]);
        auto statement = m_portfolio->Connection()->Prepare("SELECT 1 FROM " + QuoteName(GetTableName()) + " WHERE " +
                                                            c + " = ? LIMIT 1");
        // The ticker is bound as a parameter, so quotes in it need no doubling. The match follows
        // the column's collation.
        statement->BindText(1, ticker);
        return statement->Step();
    });
}

std::int32_t CUDBImportDataTable::DetectPeriodicity(CImportDataTreeNode* fileNode)
{
    if (!fileNode || fileNode->GetType() != kNodeTop || fileNode->GetChildCount() == 0)
        return 0;
    CImportDataTreeNode* taken = fileNode;
    // The columns hang either directly under the file node or under request nodes. With requests,
    // the first checked one stands for the whole file, and with none checked there is nothing to
    // detect and the result is 0.
    if (fileNode->GetFirstChild()->GetType() == kNodeRequest) {
        taken = nullptr;
        for (int i = 0; i < fileNode->GetChildCount() && !taken; ++i)
            if (fileNode->GetChild(i)->IsChecked())
                taken = fileNode->GetChild(i);
        if (!taken)
            return 0;
    }
    std::string dateColumn;
    std::string tickerColumn;
    for (int i = 0; i < taken->GetChildCount(); ++i) {
        const CImportDataTreeNode* column = taken->GetChild(i);
        std::string name = column->GetName();
        foundation::DotToTilde(name);
        // A column node's state holds its ImportColumnKind, so the choice made in the tree decides
        // here, not the analysis of the table. Only the first date and the first ticker column
        // count.
        if (column->GetState() == kImportColumnDate && dateColumn.empty())
            dateColumn = name;
        else if (column->GetState() == kImportColumnTicker && tickerColumn.empty())
            tickerColumn = name;
    }
    if (dateColumn.empty())
        return 0;
    const std::string subject = tickerColumn.empty() ? std::string() : " for " + taken->GetText();
    std::int32_t flags = 0;
    bool read = false;
    if (AreRowsDeferred() && tickerColumn.empty() && dateColumn == m_textRows->digest.dateColumn) {
        // The first dates in date order as the table would give them: unreadable ones first.
        const TextDateDigest& digest = m_textRows->digest;
        // Slots with no date keep 0.0, as in ReadPeriodFlags, so the digest and the table hand the
        // same kind of array to DetectPeriodFlags. With one unreadable date and two readable ones
        // it holds invalid, first, second, 0.0, 0.0.
        std::array<DateTime, kPeriodDates> dates{DateTime(0.0), DateTime(0.0), DateTime(0.0), DateTime(0.0),
                                                 DateTime(0.0)};
        size_t next = 0;
        for (long i = 0; i < digest.nullDates && next < dates.size(); ++i)
            dates[next++] = DateTime::Invalid();
        for (size_t i = 0; i < digest.smallestDates.size() && next < dates.size(); ++i)
            dates[next++] = DateTime(digest.smallestDates[i]);
        flags = DetectPeriodFlags(dates);
        read = true;
    } else if (LoadDeferredRows()) {
        CUDBImportDataDateSet dates(m_portfolio, GetTableName(), dateColumn, tickerColumn);
        read = dates.ReadPeriodFlags(flags, tickerColumn.empty() ? std::string() : taken->GetText());
    }
    // The three outcomes are tested in order: dates that could not be read, then tick data, then
    // flags without a period length. The flags are returned even after an error is set, so a
    // nonzero result alone does not mean success.
    if (!read)
        SetError("The date field (or time field) could not be read" + subject +
                 ". It may contain invalid information.");
    else if (flags == foundation::kPeriodTick)
        SetError("The data" + subject +
                 " appears to contains seconds information. Orvanta does not support tick or sub-minute data.");
    else if ((flags & foundation::kPeriodLengthMask) == 0)
        SetError("The date field (or time field) could not be processed" + subject +
                 ". It may contain invalid information.");
    return flags;
}

// ---- the date set ----

CUDBImportDataDateSet::CUDBImportDataDateSet(CUDBDatabase* database, const std::string& tableName,
                                             const std::string& dateColumn, const std::string& tickerColumn)
    : m_database(database), m_table(stripBrackets(tableName)), m_dateColumn(stripBrackets(dateColumn)),
      m_tickerColumn(stripBrackets(tickerColumn))
{
}

std::string CUDBImportDataDateSet::selectSql(bool descending, int limit, bool filtered) const
{
    // When filtered, the text holds one placeholder, and the caller must bind the ticker to it
    // before stepping. SQLite sorts NULL before other values, so ascending order starts with the
    // rows without a date and descending order ends with them.
    std::string sql = "SELECT " + QuoteName(m_dateColumn) + " FROM " + QuoteName(m_table);
    if (filtered)
        sql += " WHERE " + QuoteName(m_tickerColumn) + " = ?";
    sql += " ORDER BY " + QuoteName(m_dateColumn) + (descending ? " DESC" : "");
    return sql + " LIMIT " + std::to_string(limit);
}

namespace {

// A date cell: null and unreadable cells give an invalid date.
DateTime dateCell(const platform::SqliteStatement& statement)
{
    // SQLite reads a NULL as 0.0 when asked for a double, which would look like an unused slot of
    // the date array. The type is therefore checked first.
    if (statement.ColumnType(0) == SQLITE_NULL)
        return DateTime::Invalid();
    return DateTime(statement.ColumnDouble(0));
}

} // namespace

bool CUDBImportDataDateSet::GetDateRange(DateTime& first, DateTime& last, const std::string& tickerValue)
{
    // Both dates keep 0.0 when no row matches, and the result is still true: false is kept for a
    // query that failed.
    first = last = DateTime(0.0);
    const bool filtered = !m_tickerColumn.empty() && !tickerValue.empty();
    return foundation::GuardedOr(false, [&] {
        // One pass: the first and last date, and whether a row has no readable date (such a row
        // comes first in date order, which makes the first date invalid).
        const std::string d = QuoteName(m_dateColumn);
        std::string sql =
            "SELECT min(" + d + "), max(" + d + "), count(*) - count(" + d + ") FROM " + QuoteName(m_table);
        if (filtered)
            sql += " WHERE " + QuoteName(m_tickerColumn) + " = ?";
        auto statement = m_database->Connection()->Prepare(sql);
        if (filtered)
            statement->BindText(1, tickerValue);
        // An aggregate query returns a row even for an empty table, so the test must find out
        // whether rows exist. Column 2 counts rows without a date, and 1 is added when there is a
        // smallest date. No rows give 0 + 0, three dated rows 0 + 1, and two undated rows 2 + 0.
        if (statement->Step() && statement->ColumnDouble(2) + (statement->ColumnType(0) == SQLITE_NULL ? 0 : 1) > 0) {
            // min() skips NULL, so the undated rows have to be taken from the count. For an empty
            // cell, 40000 and 40010, the first date is invalid and the last is 40010.
            first = statement->ColumnDouble(2) > 0 ? DateTime::Invalid() : DateTime(statement->ColumnDouble(0));
            last = statement->ColumnType(1) == SQLITE_NULL ? DateTime::Invalid() : DateTime(statement->ColumnDouble(1));
        }
        return true;
    });
}

bool CUDBImportDataDateSet::ReadPeriodFlags(std::int32_t& periodFlags, const std::string& tickerValue)
{
    periodFlags = 0;
    const bool filtered = !m_tickerColumn.empty() && !tickerValue.empty();
    return foundation::GuardedOr(false, [&] {
        std::array<DateTime, kPeriodDates> dates{DateTime(0.0), DateTime(0.0), DateTime(0.0), DateTime(0.0),
                                                 DateTime(0.0)};
        auto statement = m_database->Connection()->Prepare(selectSql(false, kPeriodDates, filtered));
        if (filtered)
            statement->BindText(1, tickerValue);
        // With fewer than five rows the remaining slots stay 0.0. Dates are not made distinct, so
        // a date held by several rows takes several slots.
        for (size_t i = 0; i < dates.size() && statement->Step(); ++i)
            dates[i] = dateCell(*statement);
        periodFlags = DetectPeriodFlags(dates);
        return true;
    });
}
