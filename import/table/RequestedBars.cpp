// Bars requested from a data source, written into the internal form of an import table with their
// date checks and the warnings of suspicious bars.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DaoSupport.h"
#include "import/ImportServices.h"
#include "import/source/HistoryBars.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using foundation::App;
using foundation::DateTime;

// Bars of this market type skip the zero price, outlier and zero volume checks; the other checks
// still apply.
constexpr short kMarketIndex = 3;
// The insert's parameters: date, ticker, then the six values.
constexpr int kFirstValueParameter = 3;
constexpr int kTaskKindRequested = 11;
// Warning kinds of imported bars.
constexpr int kWarnRepeatedDate = 1;
// Prices and volume equal to those of the bar before, under another date.
constexpr int kWarnRepeatedValues = 2;
// No volume, right after a bar that had some.
constexpr int kWarnZeroVolume = 3;
constexpr int kWarnZeroPrice = 4;
// A price that jumps away for one bar and comes back; the warning carries the date of that bar,
// not of the one after it.
constexpr int kWarnOutlier = 5;
// An open or close above the high or below the low.
constexpr int kWarnOutsideRange = 6;
// Outlier tolerances: prices below one move more.
constexpr double kCheapPrice = 1.0;
// Shares of the price: 0.5 allows a move of 50 percent, 0.2 one of 20 percent.
constexpr double kCheapTolerance = 0.5;
constexpr double kTolerance = 0.2;
// The row of the opens among the outlier checks' prices.
constexpr size_t kOpenPrices = 1;

// True for a date that was never set. An invalid date is not a zero date here.
bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

} // namespace

// Creates the internal table, fills it from the request and reports whether it is ready. A failure
// or a stopped task returns false, and the status does not become ready.
bool CUDBImportDataTable::ImportRequestedBars(foundation::TaskHandle task, CImportDataTreeNode* node,
                                              const CHistoryRequest& request)
{
    if (!CreateInternalTable())
        return false;
    // The positions follow the order in which AddRequestedBar binds its values: date first, ticker
    // second. There is no name column.
    m_dateColumn = 0;
    m_tickerColumn = 1;
    m_dataNameColumn = -1;
    m_status = kStatusCreated;
    FillFromRequestedBars(task, node, request);
    // Errors in the fill return no value and show only in the status. Task 0 means there is no
    // task, so nothing can stop it.
    const bool ok = m_status != kStatusFailed && (task == 0 || !App().ShouldTaskStop(task, true));
    if (ok)
        m_status = kStatusReady;
    return ok;
}

// Writes the bars of one request inside a savepoint, so a failed write leaves none of them behind.
// A request without bars is no error: it leaves a note on the node instead.
void CUDBImportDataTable::FillFromRequestedBars(foundation::TaskHandle task, CImportDataTreeNode* node,
                                                const CHistoryRequest& request)
{
    if (!node)
        return;
    // Neither number is trusted alone: 500 received with 480 bars in the vector gives 480. A
    // negative count ends in the branch without bars.
    const long count = std::min<long>(request.received, static_cast<long>(request.bars.size()));
    if (count > 0) {
        // One placeholder per internal column, the first already in the text. AddRequestedBar must
        // bind in the same order.
        std::string insert = "INSERT INTO " + foundation::daosql::QuoteName(GetTableName()) + " VALUES (?";
        for (size_t i = 1; i < import::kInternalColumns.size(); ++i)
            insert += ", ?";
        try {
            m_portfolio->PrepareForWrite();
            // Prepared once and reused for each bar through the member; AddRequestedBar does
            // nothing while it is null.
            m_insert = m_portfolio->Connection()->Prepare(insert + ")");
        } catch (const std::exception& e) {
            SetError(std::string("Internal error. The internal import table could not be opened., SQL Description: ") +
                     e.what());
            return;
        }
        // Without a parent task the handle is 0, and the loop then neither reports progress nor
        // asks whether to stop.
        foundation::TaskScope progress(
            task != 0 ? App().AddTask(task, kTaskKindRequested, "Requested Data", static_cast<int>(count)) : 0);
        const std::string savepoint = "requested_bars";
        try {
            foundation::dao::Guarded("Savepoint:" + savepoint,
                                     [&] { m_portfolio->Connection()->Savepoint(savepoint); });
        } catch (const CDaoException& e) {
            // The bars go all together or not at all: none is written without the scope.
            m_insert.reset();
            const std::string reason = foundation::WriteRefusalReason(e);
            if (!reason.empty())
                foundation::LogFailureText(e); // the user reads the reason; the operation is the developer's
            // A known reason is told in words and the exception is left out; without one, the
            // exception itself goes into the error.
            SetError("The requested data could not be stored" +
                         (reason.empty() ? std::string(".") : " because " + reason + "."),
                     reason.empty() ? &e : nullptr);
            progress.Complete(true);
            return;
        }
        bool stop = false;
        bool written = true;
        long refused = 0;
        for (long i = 0; i < count && !stop; ++i) {
            const CStreamBar& bar = request.bars[static_cast<size_t>(i)];
            const double values[] = {bar.open, bar.high, bar.low, bar.close, bar.volume, bar.openInterest};
            // Whatever the source let through, no bar of a value no market sends is stored.
            if (bar.valid && !std::all_of(std::begin(values), std::end(values), import::IsMarketValue)) {
                // Only bars marked valid are counted here, such as one with a volume of 2e15 or a
                // NaN price. Bars not marked valid are passed over without a word.
                ++refused;
                continue;
            }
            // Only an exception makes this false. The return value of AddRequestedBar is not
            // looked at, so a bar with a bad date is left out and the rest still go in.
            const bool ok = foundation::Guarded([&] {
                if (bar.valid)
                    AddRequestedBar(node, bar.date, node->GetText(), bar.open, bar.high, bar.low, bar.close, bar.volume,
                                    bar.openInterest, i);
            });
            if (!ok) {
                written = false;
                break;
            }
            if (progress != 0) {
                App().AdvanceTaskProgress(progress, 1);
                // A stop ends the loop with written still true, so the bars so far are released,
                // not rolled back; the check at the end of the method then reports the
                // cancellation.
                stop = App().ShouldTaskStop(progress, true);
            }
        }
        // The statement is dropped before the savepoint is released or rolled back.
        m_insert.reset();
        if (!written) {
            // Guarded, so that a failing rollback does not keep the error below from being set.
            foundation::Guarded([&] { m_portfolio->Connection()->RollbackSavepoint(savepoint); });
            SetError("The requested data could not be stored.");
            progress.Complete(true);
            return;
        }
        // Releasing an outermost savepoint is a commit in SQLite, so it can still fail after each
        // insert succeeded.
        if (!foundation::Guarded([&] { m_portfolio->Connection()->ReleaseSavepoint(savepoint); })) {
            SetError("The requested data could not be stored.");
            progress.Complete(true);
            return;
        }
        // A MetaStock security's rows carry an empty ticker: its symbol names it.
        const std::string series = node->GetText().empty() ? node->GetSymbol() : node->GetText();
        if (refused > 0)
            App().AddMessage(foundation::kSourceImport,
                             std::to_string(refused) + (refused == 1 ? " bar" : " bars") + " of " + series +
                                 " held a price or volume no market can have and " + (refused == 1 ? "was" : "were") +
                                 " not imported.",
                             foundation::kMessageWarning);
        progress.Complete(false);
    } else {
        std::string note;
        // The note names one date when start and end are equal and a span otherwise. A zero start
        // means the request had no dates; it gets a note only in diagnostic mode.
        const DateTime start = node->data().requestStart;
        const DateTime end = node->data().requestEnd;
        if (!isZeroDate(start)) {
            note = "No data was available for " + import::NoticeDate(start);
            if (!(end == start))
                note += " through " + import::NoticeDate(end);
            note += ".";
        } else if (App().IsDiagnosticMode()) {
            note = "BWMode: Empty historical data request received, probably empty gap fill.";
        }
        if (!note.empty()) {
            node->SetNote(note);
            node->SetState(kStateNoNewData);
        }
        // An empty request has no progress scope of its own and counts as one step of the caller's
        // task.
        if (task != 0)
            App().AdvanceTaskProgress(task, 1);
    }
    // Reached by both branches. The error makes ImportRequestedBars return false for a stopped
    // import.
    if (task != 0 && App().ShouldTaskStop(task, true))
        SetError("The import was cancelled.");
}

// Stores one bar and then checks it against the two before it. The checks only add warnings; the
// stored row stays. Bars must come oldest first, since only neighbours are compared.
bool CUDBImportDataTable::AddRequestedBar(CImportDataTreeNode* node, DateTime date, const std::string& symbol,
                                          double open, double high, double low, double close, double volume,
                                          double openInterest, long index)
{
    if (!node || !m_insert || index < 0)
        return false;
    // Forgets the last bar of an earlier request. m_previousBar needs no reset here: it takes over
    // this cleared bar at the end of the call.
    if (index == 0)
        m_lastBar = BarMemory{};
    // Zero is the default date of a bar, so it counts as not set. The bar leaves no trace in the
    // memory, and the next one is compared with the bar before it.
    if (!date.IsValid() || date.Value() == 0.0) {
        node->SetNote("The data source returned invalid date values. Data with invalid dates was ignored.");
        return false;
    }
    // Intraday bars keep the minute, others only the day: 10:31:45 becomes 10:31:00, or midnight
    // of that day. Bars that differ only in the part cut off therefore count as repeated below.
    const DateTime normalised = node->HasIntradayRequest() ? DateTime(date.GetYear(), date.GetMonth(), date.GetDay(),
                                                                      date.GetHour(), date.GetMinute(), 0)
                                                           : DateTime(date.GetYear(), date.GetMonth(), date.GetDay());
    if (App().IsDiagnosticMode() && !(normalised == date))
        node->SetNote("BWMode: The data source returned unfiltered date values.");
    // The first bar of a date wins; the second gets a warning and is not stored. True is returned
    // all the same.
    if (index > 0 && normalised == m_lastBar.date) {
        node->AddWarning(normalised, kWarnRepeatedDate);
        return true;
    }
    m_insert->BindDouble(1, normalised.Value());
    m_insert->BindText(2, symbol);
    const double values[] = {open, high, low, close, volume, openInterest};
    int parameter = kFirstValueParameter;
    for (const double value : values)
        m_insert->BindDouble(parameter++, value);
    m_insert->Run();

    // These flags speak for all bars of the node. One bar to the contrary clears a flag, and
    // nothing here sets it again.
    int& flags = node->data().dataFlags;
    const bool withOpen = m_barsHaveOpen;
    // All prices of the bar are equal. The open counts only if the source supplies opens.
    const bool flat = (!withOpen || close == open) && close == high && close == low;
    if (!flat)
        flags &= ~kDataAllBarsFlat;
    if (volume != 0)
        flags &= ~kDataAllVolumesZero;
    if (openInterest != 0)
        flags &= ~kDataAllOpenInterestZero;

    // As long as each bar so far was flat, no check runs. The bar that clears the flag is itself
    // checked.
    if ((flags & kDataAllBarsFlat) == 0) {
        const bool index3 = node->data().marketType == kMarketIndex;
        if (!index3) {
            if (close == 0 || (withOpen && open == 0) || high == 0 || low == 0) {
                node->AddWarning(normalised, kWarnZeroPrice);
            } else if (index > 1) {
                // Chosen by the close of the new bar and used for all four prices: a close of 0.80
                // allows 50 percent, a close of 1.00 only 20.
                const double tolerance = close < kCheapPrice ? kCheapTolerance : kTolerance;
                // Each row holds the price of this bar, the last one and the one before. The opens
                // must stay in row 1, which kOpenPrices names.
                const double prices[][3] = {{close, m_lastBar.close, m_previousBar.close},
                                            {open, m_lastBar.open, m_previousBar.open},
                                            {high, m_lastBar.high, m_previousBar.high},
                                            {low, m_lastBar.low, m_previousBar.low}};
                for (size_t k = 0; k < std::size(prices); ++k) {
                    const auto& [x, l, p] = prices[k];
                    // A zero would be a divisor below. This also skips the cleared memory when
                    // fewer than two bars came before.
                    if (l == 0 || p == 0 || (!withOpen && k == kOpenPrices))
                        continue;
                    // Flags the middle of three prices if it is far from both neighbours while
                    // they agree. With 100, 150, 102 the moves are 0.32 and 0.5, above 0.2, and
                    // the neighbours differ by 0.02: a warning. With 100, 150, 152 the price
                    // stayed up, so there is none.
                    if (std::fabs((l - x) / l) > tolerance && std::fabs((p - l) / p) > tolerance &&
                        !(std::fabs((p - x) / p) > tolerance)) {
                        node->AddWarning(m_lastBar.date, kWarnOutlier);
                        // One warning per bar is enough, even if several of its prices jumped.
                        break;
                    }
                }
            }
            if (volume == 0 && index > 0 && m_lastBar.volume != 0 && !flat)
                node->AddWarning(normalised, kWarnZeroVolume);
        }
        // A bar whose price did not move may well equal the one before, so only bars with some
        // movement can count as repeated.
        const bool moved = withOpen ? close != open : !(close == high && close == low);
        if (index > 0 && volume == m_lastBar.volume && close == m_lastBar.close && open == m_lastBar.open &&
            high == m_lastBar.high && low == m_lastBar.low && moved && !(normalised == m_lastBar.date))
            node->AddWarning(normalised, kWarnRepeatedValues);
        // With a low of 10 and a high of 12, a close of 12.5 warns. An open is compared only if
        // the source supplies opens.
        if ((withOpen && (open < low || open > high)) || close < low || close > high)
            node->AddWarning(normalised, kWarnOutsideRange);
    }
    // The order matters: the last bar must move back before the new one replaces it.
    m_previousBar = m_lastBar;
    m_lastBar = {normalised, open, high, low, close, volume, openInterest};
    return true;
}
