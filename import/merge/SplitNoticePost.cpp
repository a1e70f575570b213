// The split check at the seams where a finished request's bars meet the older bars of a series.

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/numeric/MissingValue.h"
#include "import/ImportServices.h"
#include "import/merge/SplitNotice.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <sqlite3.h>

namespace {

using foundation::DateTime;
using foundation::daosql::QuoteName;

constexpr short kMarketUnset = 0;
constexpr short kMarketStock = 1;
constexpr int kSplitMessageFlag = 0x20000;
constexpr int kEventSplit = 6;

bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

// A node whose market type is unset is treated like a stock and checked too.
bool looksAtMarket(short marketType)
{
    return marketType == kMarketUnset || marketType == kMarketStock;
}

// SQLite reads NULL as 0.0 when asked for a double, which would pass for a real zero price or
// volume.
double cell(const platform::SqliteStatement& statement, int column)
{
    return statement.ColumnType(column) == SQLITE_NULL ? foundation::kMissingValue : statement.ColumnDouble(column);
}

} // namespace

// Walks the tree two levels deep, top nodes and their children, and hands each seam that is not a
// zero date to CheckSplitAtSeam.
void CImportRequest::PostSplitNotices(CUDBDatabase* database)
{
    if (!database || !m_tree)
        return;
    // The lower seam is compared with the bar before it and takes the upper seam along for the
    // text. The upper seam is itself bar A, compared with the bar after it; its zero otherSeam
    // makes the text say "after".
    auto check = [&](const CImportDataTreeNode& node, const std::string& ticker) {
        const auto& d = node.data();
        if (!isZeroDate(d.splitLower))
            CheckSplitAtSeam(database, ticker, d.periodicity, d.splitLower, true, d.splitUpper);
        if (!isZeroDate(d.splitUpper))
            CheckSplitAtSeam(database, ticker, d.periodicity, d.splitUpper, false, DateTime(0.0));
    };
    for (int t = 0; t < m_tree->GetChildCount(); ++t) {
        const CImportDataTreeNode* top = m_tree->GetChild(t);
        if (!looksAtMarket(top->data().marketType))
            continue;
        check(*top, top->GetName());
        // Only the first child's type is tested, and it decides for all children of this node.
        if (!top->GetFirstChild() || top->GetFirstChild()->GetType() != kNodeRequest)
            continue;
        for (int i = 0; i < top->GetChildCount(); ++i) {
            const CImportDataTreeNode* child = top->GetChild(i);
            if (looksAtMarket(child->data().marketType) && child->GetState() != kStateNoNewData)
                check(*child, child->GetText());
        }
    }
}

void CImportRequest::CheckSplitAtSeam(CUDBDatabase* database, const std::string& ticker, std::int32_t periodicity,
                                      DateTime seam, bool withPrevious, DateTime otherSeam)
{
    if (!database || ticker.empty() || periodicity == 0)
        return;
    const long dataId = database->FindOrAddSeries(ticker, periodicity, false);
    if (dataId == 0 || database->FindSeriesFieldId(dataId, "Close", true) == 0 ||
        database->FindSeriesFieldId(dataId, "Volume", true) == 0)
        return;
    // Open is optional: without it the query selects NULL so that column 3 still exists, and
    // hasOpen keeps SplitNoticeText from using the value.
    const bool hasOpen = database->FindSeriesFieldId(dataId, "Open", true) != 0;
    DateTime from = seam;
    // Steps back one bar: with bars on Thursday and Friday and the seam on Friday, bar A is
    // Thursday's and bar B Friday's. The seam is also the fallback value, so getting it back means
    // there is no separate bar A to compare.
    if (withPrevious) {
        from = foundation::GuardedOr(seam, [&] {
            CUDBSeriesSet series(database, dataId, 0, 0);
            return series.GetDateBefore(seam, 1);
        });
        if (from == seam)
            return;
    }
    SeamBars bars;
    bars.hasOpen = hasOpen;
    const bool read = foundation::Guarded([&] {
        auto statement = database->Connection()->Prepare(
            "SELECT \"Date\", \"Close\", \"Volume\", " + std::string(hasOpen ? "\"Open\"" : "NULL") + " FROM " +
            QuoteName(CUDBSeriesTable::TableNameFor(dataId, 0)) + " WHERE \"Date\" >= ? ORDER BY \"Date\" LIMIT 2");
        statement->BindDouble(1, from.Value());
        if (!statement->Step())
            return;
        bars.a = DateTime(statement->ColumnDouble(0));
        bars.closeA = cell(*statement, 1);
        // With a single row bars.b keeps its zero date, for which SplitNoticeText gives nothing;
        // this return leaves only the lambda.
        if (!statement->Step())
            return;
        bars.b = DateTime(statement->ColumnDouble(0));
        bars.closeB = cell(*statement, 1);
        bars.volumeB = cell(*statement, 2);
        bars.openB = cell(*statement, 3);
    });
    // A failed read may leave bars half filled, so they are not judged.
    if (!read)
        return;
    const auto text = SplitNoticeText(bars, periodicity, otherSeam);
    if (!text)
        return;
    foundation::App().AddSeriesMessage(dataId, *text, foundation::kMessageWarning, kSplitMessageFlag);
    import::FireImportEvent(kEventSplit, dataId, bars.a.Value());
}
