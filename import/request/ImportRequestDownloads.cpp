// Downloads of an import request: one history request per request node to the request's data
// source, and the handling of the bars, errors and progress the source reports back.

#include "database/common/DataSourceTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "import/ImportServices.h"
#include "import/request/ImportRequest.h"
#include "import/source/DataSource.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <cmath>
#include <map>

namespace {

using foundation::App;
using foundation::DateTime;

// Sends history requests for the request nodes to the data source and turns the answers into bars
// of the target series. RequestFromDataSource runs the external downloader if asked, then walks
// the tree and settles refused requests at once by their result code. Bars arrive in
// OnHistoricalData, which loads them into a temporary import table on the node and merges that
// into the series; errors arrive in OnSourceError. The callbacks share the request's state, its
// pending-callback count and its progress total. Target series ids must be assigned before
// requests go out, since a request carries its node's target id.
constexpr int kTaskKindDownloader = 9;
constexpr int kStepsNoData = 12;
constexpr float kFullProgress = 100.0F;
constexpr short kMarketStock = 1;

// A null or invalid date does not count as zero: the status must be valid and the value exactly
// 0.0.
bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

// What a refusal does to the walk in RequestFromDataSource: Stop fails the top node and ends the
// walk, unless a request was already accepted; Node fails one request and goes on; NoData settles
// the node with a note instead of an error.
enum class Outcome { Stop, Node, NoData };

struct CodeText {
    const char* text;
    Outcome outcome;
};

// The words and outcome of a refused history request, by the source's result code.
const std::map<short, CodeText>& codeTexts()
{
    static const std::map<short, CodeText> texts = {
        {-16004,
         {"The market type of this symbol could not be determined and is required for downloading from this "
          "data source.",
          Outcome::Stop}},
        {-10045,
         {"The market type of this symbol could not be determined and is required for downloading from this "
          "data source.",
          Outcome::Node}},
        {-16003, {"Periodicity is unsupported for this data source", Outcome::Stop}},
        {-15004,
         {"Yahoo returned an unexpected file format. Please contact Brelwick if this problem persists.",
          Outcome::Stop}},
        {-15003,
         {"Unable to access data on Yahoo website. Please contact Brelwick if this problem persists.", Outcome::Stop}},
        {-15002, {"Unable to access Yahoo website.", Outcome::Stop}},
        {-15001,
         {"Unable to connect to the Internet. Please check your connection and the settings of any firewalls.",
          Outcome::Stop}},
        {-15000, {"The requested periodicity is not available from Yahoo.", Outcome::Stop}},
        {-12002, {"Unable to access the Quotes Plus downloader. It may have been deleted or moved.", Outcome::Stop}},
        {-12001, {"Unable to access the Quotes Plus DLL. It may have been deleted or moved.", Outcome::Stop}},
        {-12000, {"Unable to access the Quotes Plus database. It may have been deleted or moved.", Outcome::Stop}},
        {-10039, {"Date range ends before the first date allowed by the data server.", Outcome::Stop}},
        {-10036,
         {"Data series is currently streaming. Stop streaming this symbol before importing additional "
          "historical data.",
          Outcome::Node}},
        {-10013, {"Could not connect to the data server.", Outcome::Stop}},
        {-10005, {"Data up-to-date through last request.", Outcome::NoData}},
        {-105, {"eSignal indicated the connection was lost, stopping request of additional symbols.", Outcome::Stop}},
        {-13,
         {"eSignal indicated account not authorized for daytime use. Try again after market hours.", Outcome::Stop}},
        {-11, {"eSignal indicated account not entitled to this service.", Outcome::Node}},
        {-7, {"eSignal indicated username or password is incorrect.", Outcome::Stop}},
        {-1, {"eSignal indicated server too busy. Try again later.", Outcome::Stop}},
    };
    return texts;
}

// The history server's failures, when the user gave its address: the texts name that server.
std::string serverText(short code, const std::string& server)
{
    // An empty result means the code has no server-specific wording, as for -15001, and the caller
    // keeps the text from codeTexts.
    switch (code) {
    case -15004:
        return "The history server " + server + " returned an unexpected file format.";
    case -15003:
        return "Unable to access data on the history server " + server + ".";
    case -15002:
        return "Unable to access the history server " + server + ".";
    case -15000:
        return "The requested periodicity is not available from the history server " + server + ".";
    default:
        return {};
    }
}

constexpr short kNoDataYahoo = -15006;
constexpr short kNoDataQuotesPlus = -12005;
// The codes are negative, so the low bound is the one further from zero; both ends belong to the
// range.
constexpr short kESignalNoServerLow = -115;
constexpr short kESignalNoServerHigh = -112;

std::string noDataText(const CImportDataTreeNode& node)
{
    const DateTime start = node.data().requestStart;
    const DateTime end = node.data().requestEnd;
    if (isZeroDate(start))
        return {};
    std::string text = "No data was available for " + import::NoticeDate(start);
    if (!(end == start))
        text += " through " + import::NoticeDate(end);
    return text + ".";
}

// Copies the values out, because the next GetExchangeInfo call may refill the same exchange
// object.
CExchangeWeek weekOf(const CExchangeInfo& exchange)
{
    CExchangeWeek week;
    week.opens = exchange.m_openTimes;
    week.closes = exchange.m_closeTimes;
    week.weekdayMask = exchange.TradedWeekdays();
    week.zoneName = exchange.m_zoneName;
    return week;
}

// The requested dates widened to whole weeks or months.
void alignRange(const CImportDataTreeNode& node, DateTime& start, DateTime& end)
{
    start = node.data().requestStart;
    end = node.data().requestEnd;
    const std::int32_t period = node.data().periodicity;
    if (period == foundation::kPeriodWeekly) {
        // With day numbers from 1 to 7, a start on day 4 goes back 3 days to day 1 and an end on
        // day 4 goes forward 3 days to day 7.
        start = start - static_cast<double>(start.GetDayOfWeek() - 1);
        end = end + static_cast<double>(7 - end.GetDayOfWeek());
    } else if (period == foundation::kPeriodMonthly) {
        start = DateTime(start.GetYear(), start.GetMonth(), 1);
        // A range from 10 February to 5 March becomes 1 February to 31 March.
        end = DateTime(end.GetYear(), end.GetMonth(), DateTime::DaysInMonth(end.GetYear(), end.GetMonth()));
    }
}

// Visits the request nodes directly below the top nodes, in tree order. A false result from the
// visitor ends the whole walk, not just the current top node; a null root visits nothing.
template <typename Visit> void forEachRequest(CImportDataTreeNode* root, Visit&& visit)
{
    for (int t = 0; root && t < root->GetChildCount(); ++t) {
        CImportDataTreeNode* top = root->GetChild(t);
        for (int i = 0; i < top->GetChildCount(); ++i)
            if (top->GetChild(i)->GetType() == kNodeRequest && !visit(top, top->GetChild(i)))
                return;
    }
}

} // namespace

// Asks the source about the valid requests below its top node and stops at the first that is due.
// A request whose exchange is unknown counts as due, since there is no trading week to ask with.
bool CImportRequest::CheckSourceNeedsUpdate(CUDBDatabase* database, CDataSource* source, long sourceId, int delayForEod)
{
    if (!database || !source || sourceId == 0)
        return false;
    AssignTargetSeriesIds(database);
    bool due = false;
    const CImportDataTreeNode* asked = nullptr;
    forEachRequest(m_tree.get(), [&](CImportDataTreeNode* top, CImportDataTreeNode* node) {
        if (top->data().sourceId != sourceId || !node->ValidateRequest())
            return true;
        // Compares with the last node asked, not with earlier ones: exchanges A, A, B, A lead to
        // three questions when none is due.
        if (asked && asked->data().exchangeId == node->data().exchangeId &&
            asked->data().periodicity == node->data().periodicity)
            return true;
        asked = node;
        const CExchangeInfo* exchange = GetExchangeInfo(database, node->data().exchangeId);
        due = !exchange || source->IsUpdateDue(node->GetText(), weekOf(*exchange), delayForEod);
        return !due;
    });
    return due;
}

bool CImportRequest::RequestFromDataSource(CUDBDatabase* database)
{
    if (!database || !m_dataSource)
        return false;
    bool stop = false;
    if (m_updateNeeded) {
        foundation::TaskScope task(App().AddTask(m_task, kTaskKindDownloader, "New Data using External Downloader", 1));
        const short code = m_dataSource->RunDataUpdate();
        if (code != 0) {
            // A failed downloader fails the top nodes, and the stop flag ends the walk below at
            // its first visit, so nothing is requested.
            stop = true;
            for (int t = 0; t < m_tree->GetChildCount(); ++t)
                m_tree->GetChild(t)->SetFailed("Could not invoke downloader. (error code = " + std::to_string(code) +
                                               ")");
        }
        App().AdvanceTaskProgress(task, 1);
        if (code != 0)
            task.Fail();
    }
    // Must come before the walk, which copies the target id of a node into args.dataId.
    AssignTargetSeriesIds(database);
    bool sent = false;
    bool settledWithout = false;
    forEachRequest(m_tree.get(), [&](CImportDataTreeNode* top, CImportDataTreeNode* node) {
        if (stop)
            return false;
        if (App().ShouldTaskStop(m_task, false)) {
            // The walk goes on after a cancel, so that the remaining request nodes are marked
            // cancelled too.
            node->SetCancelled();
            m_state = kRequestCancelled;
            return true;
        }
        if (!node->ValidateRequest())
            return true;
        CHistoryRequestArgs args;
        args.ticker = node->GetText();
        args.dataId = node->data().targetId;
        args.periodicityKind = static_cast<short>(node->GetPeriodicityKind());
        args.barSeconds = static_cast<short>(node->GetBarSeconds());
        alignRange(*node, args.start, args.end);
        const CExchangeInfo* exchange = GetExchangeInfo(database, node->data().exchangeId);
        if (!exchange) {
            node->SetFailed("Exchange data could not be accessed.");
            App().AdvanceTaskProgress(m_task, 1);
            return true;
        }
        args.exchange = weekOf(*exchange);
        args.marketType = node->data().marketType == 0 ? kMarketStock : node->data().marketType;
        const short code = m_dataSource->RequestHistory(args);
        if (code == 0) {
            sent = true;
        } else {
            std::string text = top->data().sourceId == kSourceESignal ? "Could not request historical data. " : "";
            // Stop holds for codes that set no outcome of their own: the no-server range and
            // unknown codes.
            Outcome outcome = Outcome::Stop;
            if (code == kNoDataYahoo || code == kNoDataQuotesPlus) {
                text += noDataText(*node);
                outcome = Outcome::NoData;
            } else if (code >= kESignalNoServerLow && code <= kESignalNoServerHigh) {
                text += "eSignal indicated it could not connect to the server. Please check your Internet connection. "
                        "(error code = " +
                        std::to_string(code) + ")";
            } else if (const auto it = codeTexts().find(code); it != codeTexts().end()) {
                // The user's own server changes just the wording; whether the walk stops still
                // comes from the table.
                const std::string server = m_dataSource->ServerAddress();
                const std::string own = server.empty() ? std::string() : serverText(code, server);
                text += own.empty() ? std::string(it->second.text) : own;
                outcome = it->second.outcome;
            } else {
                text =
                    "Internal Error. Unexpected return code from data server. (error code = " + std::to_string(code) +
                    ")";
            }
            if (outcome == Outcome::NoData) {
                node->SetNote(text);
                node->SetState(kStateNoNewData);
                // The node is settled without waiting for progress reports: 12 steps here and the
                // common one below make 13. The total takes the full 100 percent directly, because
                // OnRequestProgress is bypassed.
                App().AdvanceTaskProgress(m_task, kStepsNoData);
                m_progressTotal += kFullProgress;
                settledWithout = true;
            } else if (outcome == Outcome::Node || sent) {
                // Once a request has been accepted, a Stop code fails just its own node. If symbol
                // 1 is accepted and symbol 2 gives -15001, symbol 3 is still asked; if symbol 1
                // gives -15001, the top node fails and nothing more is sent.
                node->SetFailed(text);
            } else {
                top->SetFailed(text);
                stop = true;
            }
        }
        App().AdvanceTaskProgress(m_task, 1);
        return !stop;
    });
    // Nodes settled with a note were not accepted by the source, so the request's state is updated
    // for them here, once, after the walk.
    if (settledWithout)
        UpdateState(database, true);
    return sent;
}

// The node takes ownership of the table before the import runs, so after a failure
// OnHistoricalData can still read the table's error text from the node.
bool CImportRequest::CreateDownloadTable(CUDBDatabase* database, CImportDataTreeNode* node,
                                         const CHistoryRequest& history)
{
    if (App().ShouldTaskStop(m_task, false)) {
        node->SetCancelled();
        m_state = kRequestCancelled;
        return false;
    }
    auto table = std::make_unique<CUDBImportDataTable>(database, "Import Data:" + std::to_string(NextTableNumber()));
    CUDBImportDataTable* raw = table.get();
    node->SetImportTable(std::move(table));
    return raw->ImportRequestedBars(m_task, node, history);
}

// Handles one answered request: table, merge, cleanup, then state. Bars that arrive while the
// request is not running, a cancelled one included, are dropped before the pending count is
// raised.
bool CImportRequest::OnHistoricalData(CUDBDatabase* database, const CHistoryRequest& history, CImportDataTreeNode* node)
{
    if (App().ShouldTaskStop(m_task, false)) {
        node->SetCancelled();
        m_state = kRequestCancelled;
    }
    if (m_state != kRequestRunning)
        return false;
    ++m_pendingCallbacks;
    node->SetText(node->GetSymbol());
    bool result = false;
    if (CreateDownloadTable(database, node, history)) {
        const foundation::UpdateScope update("DS_PHBD");
        result = MergeDownloadedBars(node);
    } else {
        // The table's own error comes first. Without one, a state from kStateCancelled to
        // kStateNoNewData already gives the reason and is kept; other states get the general
        // error.
        const CUDBImportDataTable* table = node->GetImportTable();
        if (table && !table->GetErrorText().empty())
            node->SetFailed(table->GetErrorText());
        else if (node->GetState() < kStateCancelled || node->GetState() > kStateNoNewData)
            node->SetFailed("Internal error. Could not attach data for unknown reason.");
        App().AdvanceTaskProgress(m_task, 1);
    }
    // Closed after success and failure alike, and only now, because the merge and the error text
    // above still need the table.
    node->CloseImportTables(false);
    UpdateState(database, false);
    return result;
}

bool CImportRequest::MergeDownloadedBars(CImportDataTreeNode* node)
{
    CUDBImportDataTable* table = node->GetImportTable();
    // A node without its own table uses its parent's, which its siblings can reach in the same
    // way.
    if (!table && node->GetParent())
        table = node->GetParent()->GetImportTable();
    if (!table)
        return false;
    if (App().ShouldTaskStop(m_task, false)) {
        node->SetCancelled();
        m_state = kRequestCancelled;
        return false;
    }
    if (node->GetState() == kStateFailed || node->GetState() == kStateNoNewData) {
        App().AdvanceTaskProgress(m_task, 1);
        return false;
    }
    CUDBDatabase* database = table->GetPortfolio();
    if (m_groupId > 0) {
        // Membership is read before the import, which receives the group id and could change it. A
        // target id of zero or less cannot be a member and counts as a change to the group.
        CIDList members;
        database->GetGroupSeriesIds(m_groupId, members, true);
        if (node->data().targetId <= 0 || !ContainsId(members, node->data().targetId))
            m_groupChanged = true;
    }
    const int flags = node->data().dataFlags;
    // The children are rebuilt as the column list for the merge. Date, Ticker and Close are passed
    // as true; the others follow the data flags, so a download whose volumes are all zero passes
    // false for Volume.
    node->DeleteChildren();
    node->AddImportDataNode("Date", kSourceTypeDate, true);
    node->AddImportDataNode("Ticker", kSourceTypeText, true);
    node->AddImportDataNode("Close", kSourceTypeNumber, true);
    for (const char* price : {"Open", "High", "Low"})
        node->AddImportDataNode(price, kSourceTypeNumber, (flags & kDataAllBarsFlat) == 0);
    node->AddImportDataNode("Volume", kSourceTypeNumber, (flags & kDataAllVolumesZero) == 0);
    node->AddImportDataNode("Open Interest", kSourceTypeNumber, (flags & kDataAllOpenInterestZero) == 0);
    if (table->ImportTableIntoSeries(m_task, node, m_groupId, m_overwrite, m_keepEmptyRecords)) {
        if (node->GetState() == kStateChecked)
            node->SetState(kStateImported);
        return true;
    }
    // Finding no bars to add is noted rather than reported as a failure, though the method returns
    // false either way. A node that has already failed keeps its first reason.
    if (table->GetStatus() == CUDBImportDataTable::kStatusNoData ||
        table->GetStatus() == CUDBImportDataTable::kStatusNoNewData) {
        node->SetNote(table->GetErrorText());
        node->SetState(kStateNoNewData);
    } else if (node->GetState() != kStateFailed) {
        node->SetFailed(table->GetErrorText());
    }
    // Reset last, because the branches above still read the status.
    table->SetStatus(CUDBImportDataTable::kStatusReady);
    return false;
}

// A null node records the error for the request as a whole, without marking a node.
void CImportRequest::OnSourceError(CImportDataTreeNode* node, const std::string& text, bool asNote)
{
    ++m_pendingCallbacks;
    m_sourceError = true;
    if (node) {
        if (asNote) {
            node->SetNote(text);
            node->SetState(kStateNoNewData);
        } else {
            node->SetFailed(text);
        }
    }
    CUDBDatabase* database = acquire("IR:DS_SEFN");
    if (!database) {
        // UpdateState is not reached on this path, so the count raised at the top is lowered here.
        --m_pendingCallbacks;
        return;
    }
    UpdateState(database, false);
    release("IR:DS_SEFN", database);
}

void CImportRequest::OnRequestProgress(long dataId, float percent)
{
    if (dataId == 0 || m_task == 0 || !m_tree)
        return;
    CImportDataTreeNode* node = m_tree->FindRequestById(dataId);
    if (!node)
        return;
    const float before = m_progressTotal;
    // percent is the request's progress so far, not an increment, so just the change since the
    // node's last report is added to the sum over the requests.
    m_progressTotal += percent - node->data().progress;
    node->data().progress = percent;
    constexpr double kStepsPerRequest = 10.0;
    constexpr double kPercent = 0.01;
    // Keeps a float sum just below a whole step from losing it: 99.99995 gives 10 steps instead of
    // 9.
    constexpr double kRounding = 0.001;
    const auto steps = [&](float total) {
        return static_cast<int>(std::floor((total * kStepsPerRequest + kRounding) * kPercent));
    };
    // Subtracting whole-step counts carries fractions over to later reports. If a node goes from
    // 30 to 60 and the total from 45 to 75, the advance is 7 - 4 = 3 steps.
    const int advance = steps(m_progressTotal) - steps(before);
    if (advance != 0)
        App().AdvanceTaskProgress(m_task, advance);
}
