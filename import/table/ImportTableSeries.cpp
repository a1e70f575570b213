// The ticker scan of an import table, the naming of its tickers and the data series of a request.

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "import/ImportServices.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using foundation::daosql::QuoteName;

// "[Flags]" bits of a series with a data source: update from the source, shown as updatable.
constexpr std::int32_t kFlagsWithSource = 0x30;
// Added to the two source bits of a new series when its periodicity is intraday.
constexpr std::int32_t kFlagIntradayUpdate = 0x01;
// The source bits and the intraday bit together (0x30 | 0x01), cleared on a new series that has no
// source.
constexpr std::int32_t kFlagUpdateBits = 0x31;
// The source id that FindOrCreateSeries names by a fixed text in its message, not by a node's
// display name.
constexpr long kSolutionService = 1;
// Tickers above which the scan shows progress in the status bar.
constexpr long kProgressTickers = 3;

} // namespace

// Rebuilds the children of a node as one column node for each used column of the table. The old
// children go first, so a second call replaces the columns and does not double them.
void CUDBImportDataTable::AddColumnNodes(CImportDataTreeNode* node)
{
    if (!node)
        return;
    node->DeleteChildren();
    for (int i = 0; i < kMaxColumns; ++i) {
        const auto index = static_cast<size_t>(i);
        // Unused slots get no node, so a child's position under the node is not its column index.
        if (m_columnKinds[index] == kImportColumnNone)
            continue;
        auto column = std::make_unique<CImportDataTreeNode>(kNodeColumn);
        column->SetNameField(m_sourceColumnNames[index]);
        column->SetName(m_columnNames[index]);
        column->SetState(m_columnKinds[index]);
        column->data().importCode = m_sourceTypes[index];
        node->AddChild(std::move(column));
    }
}

// Looks for a name in a fixed order: a stored series of the ticker, the symbol lookup, then the
// ticker itself. marketType goes in and out: a stored series overwrites it, otherwise the caller's
// value is what the lookup receives.
std::string CUDBImportDataTable::GetSeriesName(const std::string& ticker, std::int32_t periodicity, short& marketType,
                                               long exchangeId, long dataSourceId)
{
    long dataId = 0;
    std::string name;
    foundation::Guarded([&] {
        CUDBDataSet set(m_portfolio);
        set.SetFilterEquals(CUDBDataSet::kTicker, foundation::DbValue(ticker));
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            dataId = set.m_dataId;
            name = set.m_name;
            // The exact periodicity ends the search. Without one, the values of the last row read
            // remain, so a ticker stored only as daily and weekly still lends its name to an
            // intraday request.
            if (set.m_periodFlags == periodicity)
                break;
        }
    });
    // Ids start above zero, so 0 means that no stored series was found and the caller's market
    // type stays.
    if (dataId > 0)
        marketType = m_portfolio->GetMarketType(dataId, 0);
    if (name.empty())
        if (import::SymbolLookup* lookup = import::GetSymbolLookup())
            name = lookup->LookupSymbol(ticker, marketType, exchangeId, dataSourceId);
    if (name.empty())
        name = ticker;
    // Done last, so that a name from any of the three places, the bare ticker included, is cleaned
    // the same way.
    foundation::ReplaceQuotesAndBars(name);
    return name;
}

// Builds one request node per ticker under the file node, each with its column nodes. A table
// without a ticker column counts as one series named after the file; otherwise the distinct values
// of the ticker column are the series.
void CUDBImportDataTable::ScanTickers(CImportDataTreeNode* fileNode)
{
    if (!fileNode)
        return;
    fileNode->DeleteChildren();
    // Cleared here so that the check at the end marks the file as checked only if nothing gave it
    // another state during the scan.
    fileNode->SetState(kStateNone);
    const auto& file = fileNode->data();
    if (m_tickerColumn < 0) {
        std::string ticker =
            std::filesystem::path(fileNode->GetText().empty() ? fileNode->GetName() : fileNode->GetText())
                .filename()
                .string();
        // Cuts at the first dot, not the last: "msft.daily.csv" becomes "msft", and then "MSFT". A
        // name without a dot stays whole.
        ticker = ticker.substr(0, ticker.find('.'));
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 127 can be in a plain char.
        for (char& c : ticker)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        short marketType = 0;
        auto node = std::make_unique<CImportDataTreeNode>(kNodeRequest);
        node->SetName(GetSeriesName(ticker, file.periodicity, marketType, file.exchangeId, file.sourceId));
        node->SetSymbol(ticker);
        node->SetText(ticker);
        node->SetState(kStateChecked);
        node->data().marketType = marketType;
        node->data().periodicity = file.periodicity;
        node->data().exchangeId = file.exchangeId;
        node->data().sourceId = file.sourceId;
        AddColumnNodes(fileNode->AddChild(std::move(node)));
    } else if (LoadDeferredRows()) {
        // Declared outside the try block, so that the progress display is also ended after an
        // exception.
        bool progress = false;
        try {
            const std::string tickerColumn = QuoteName(m_sourceColumnNames[static_cast<size_t>(m_tickerColumn)]);
            // The tickers are read in full and the statement is closed by the inner scope before
            // the loop starts, so the name queries in the loop do not run beside an open read of
            // the same table.
            std::vector<std::string> tickers;
            {
                auto statement = m_portfolio->Connection()->Prepare(
                    "SELECT " + tickerColumn + " FROM " + QuoteName(GetTableName()) + " WHERE " + tickerColumn +
                    " IS NOT NULL GROUP BY " + tickerColumn);
                while (statement->Step())
                    tickers.emplace_back(statement->ColumnText(0));
            }
            // Three tickers show no progress, four do.
            progress = static_cast<long>(tickers.size()) > kProgressTickers;
            if (progress)
                foundation::App().BeginProgress("Loading:", static_cast<int>(tickers.size()));
            for (const std::string& ticker : tickers) {
                auto node = std::make_unique<CImportDataTreeNode>(kNodeRequest);
                node->SetSymbol(ticker);
                node->SetText(ticker);
                node->data().periodicity = file.periodicity;
                node->data().exchangeId = file.exchangeId;
                node->data().sourceId = file.sourceId;
                std::string name;
                // A name column in the file wins over stored and looked-up names. The earliest row
                // of the ticker supplies the name, whatever later rows say.
                if (m_dataNameColumn >= 0) {
                    foundation::Guarded([&] {
                        auto lookup = m_portfolio->Connection()->Prepare(
                            "SELECT " + QuoteName(m_sourceColumnNames[static_cast<size_t>(m_dataNameColumn)]) +
                            " FROM " + QuoteName(GetTableName()) + " WHERE " + tickerColumn +
                            " = ? ORDER BY rowid LIMIT 1");
                        lookup->BindText(1, ticker);
                        if (lookup->Step())
                            name = std::string(lookup->ColumnText(0));
                    });
                    foundation::ReplaceQuotesAndBars(name);
                }
                // No name column, or an empty value in it. GetSeriesName may also change the
                // market type, so it goes through a local variable and back; a name taken from the
                // file leaves the node's market type alone.
                if (name.empty()) {
                    short marketType = node->data().marketType;
                    name = GetSeriesName(ticker, file.periodicity, marketType, file.exchangeId, file.sourceId);
                    node->data().marketType = marketType;
                }
                // SetName can refuse a name; the ticker then stands in for it.
                if (!node->SetName(name))
                    node->SetName(ticker);
                node->SetState(kStateChecked);
                fileNode->AddChild(std::move(node));
                if (progress)
                    foundation::App().StepProgress();
            }
            // Runs only after every ticker has its node. An exception in the loop above leaves the
            // nodes added so far without columns.
            for (int i = 0; i < fileNode->GetChildCount(); ++i)
                AddColumnNodes(fileNode->GetChild(i));
        } catch (const CDaoException& e) {
            SetError("Import could not scan ticker column.", &e);
        } catch (const std::exception& e) {
            SetError(std::string("Import could not scan ticker column., SQL Description: ") + e.what());
        }
        if (progress)
            foundation::App().EndProgress();
    }
    if (fileNode->GetState() == kStateNone)
        fileNode->SetState(kStateChecked);
}

// Finds the series of the node's ticker and periodicity or creates it, and returns its id, or 0 if
// there is none. On success a new series is still marked as being created when this returns; only
// the failure path here ends the mark.
long CUDBImportDataTable::FindOrCreateSeries(CImportDataTreeNode* node, bool& existed, bool& tradingDefaultsSet)
{
    existed = tradingDefaultsSet = false;
    if (!node)
        return 0;
    long dataId = 0;
    const auto& request = node->data();
    const std::string ticker = node->GetText();
    // Lives outside the lambda, so that an exception inside leaves it unfinished and the reset at
    // the end gives the new row back.
    std::optional<CDaoSavepoint> savepoint;
    // creating says that the mark was set, kept that the write scope was finished. Set without
    // kept means the new series must be undone.
    bool creating = false;
    bool kept = false;
    foundation::Guarded([&] {
        // The lookup, the new row and its mark as being created, in one write scope: a series that
        // another connection made while this one waited for the write lock is found, not made a
        // second time, and no client reads the new row before the mark is set.
        try {
            savepoint.emplace(*m_portfolio, "import_new_series");
        } catch (const CDaoException& e) {
            // Said as the merge says it: the file is held, nothing was written.
            setRefusedMergeError(e);
            return;
        }
        {
            CUDBDataSet set(m_portfolio);
            // Ticker and periodicity form the key: daily and weekly bars of one ticker are two
            // series.
            set.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, request.periodicity);
            set.Open(kFirstRowEditable);
            if (!set.IsEOF()) {
                dataId = set.m_dataId;
                existed = true;
                // An existing series follows the source of the request, and the user is told. Its
                // name and exchange stay as stored.
                if (set.m_dataSourceId != request.sourceId) {
                    set.Edit();
                    set.m_dataSourceId = request.sourceId;
                    if (request.sourceId != 0)
                        set.m_flags |= kFlagsWithSource;
                    set.Update();
                    std::string source;
                    if (request.sourceId == kSolutionService)
                        source = "the Solution Service";
                    else if (node->GetType() == kNodeRequest && node->GetParent())
                        source = node->GetParent()->GetDisplayName();
                    else
                        source = node->GetDisplayName();
                    foundation::App().AddSeriesMessage(dataId,
                                                       set.m_name + " (" + set.m_ticker +
                                                           ") - The default data source has been updated to " + source +
                                                           ".",
                                                       foundation::kMessageInfo);
                }
                // Keeps a changed source. creating is still false here, so the clean-up below
                // leaves the found id alone.
                savepoint->Finish(true);
                return;
            }
            set.AddNew();
            set.m_name = node->GetLabel().empty() ? ticker : node->GetLabel();
            set.m_ticker = ticker;
            set.m_periodFlags = request.periodicity;
            set.m_dataSourceId = request.sourceId;
            set.m_exchangeId = request.exchangeId;
            if (request.sourceId != 0) {
                set.m_flags |= kFlagsWithSource;
                // An intraday series with a source thus gets 0x30 and 0x01, together 0x31.
                if ((request.periodicity & foundation::kPeriodIntradayBit) != 0)
                    set.m_flags |= kFlagIntradayUpdate;
            } else {
                // Clears just these three bits; other flags that AddNew may have set remain.
                set.m_flags &= ~kFlagUpdateBits;
            }
            set.m_baseConversionDataId = 0;
            set.Update();
        }
        // The row is read back through a second set to learn its id. If it is not found, the id
        // stays 0 and the unfinished scope drops the row.
        CUDBDataSet added(m_portfolio);
        added.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, request.periodicity);
        added.Open(kFirstRowReadOnly);
        if (added.IsEOF())
            return;
        dataId = added.m_dataId;
        import::BeginSeriesCreation(dataId);
        // Set right after the mark, so that any later failure reaches the code that ends it.
        creating = true;
        // Guarded on its own: a failure to store the trading settings does not cost the new
        // series, which is still kept below.
        foundation::Guarded([&] {
            CUDBDataTradingSet trading(m_portfolio);
            trading.SetFilterId(CUDBDataTradingSet::kDataId, dataId);
            trading.Open(kFirstRowEditable);
            // A settings row for this id may be there already; it is then overwritten, not
            // doubled.
            if (trading.IsEOF()) {
                trading.AddNew();
                trading.m_dataId = dataId;
                trading.m_fieldId = 0;
            } else {
                trading.Edit();
            }
            CUDBDataTradingData settings;
            // Without a lookup the default settings are stored and tradingDefaultsSet stays false.
            if (import::SymbolLookup* lookup = import::GetSymbolLookup())
                tradingDefaultsSet =
                    lookup->LookupTradingSettings(request.marketType, ticker, request.sourceId, settings);
            trading.StoreData(settings);
            trading.Update();
        });
        if (savepoint) {
            // kept follows Finish, so an exception while finishing still counts as a series not
            // kept.
            savepoint->Finish(true);
            kept = true;
        }
    });
    // A row given back is no series: the merge does not go on with it.
    if (creating && !kept) {
        import::EndSeriesCreation(dataId);
        // Only now, since ending the mark needs the id.
        dataId = 0;
    }
    savepoint.reset();
    return dataId;
}
