#include "database/portfolio/SplitAdjustment.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/MessageService.h"
#include "foundation/ScopedPairs.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/time/TimeUnits.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace database {

namespace {

constexpr std::int32_t kOriginRaw = 0x1;
constexpr std::int32_t kTypeExcluded = 10;
constexpr int kTaskKindSplit = 31;
// Half a second: a bar stamped at the last date itself is adjusted despite rounding.

// A quoted identifier: the column of a field is its name with "." written as "~".
std::string Column(std::string name)
{
    std::replace(name.begin(), name.end(), '.', '~');
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

SplitFields ReadSplitFields(CUDBDatabase& database, long dataId)
{
    SplitFields fields;
    foundation::GuardedAll([&] {
        CDaoRecordset set(&database);
        set.m_filter = "[Data ID] = ? AND ([Pending Update Type] IS NULL OR [Pending Update Type] <> ?)";
        set.m_filterParams = {foundation::DbValue(static_cast<std::int32_t>(dataId)),
                              foundation::DbValue(kPendingDelete)};
        set.m_sort = "rowid";
        set.Open(kScan, "SELECT [Field ID], [Name], [Origin Flags], [Type] FROM [Fields]");
        for (; !set.IsEOF(); set.MoveNext()) {
            const long id = static_cast<long>(set.GetFieldVariantByIndex(0).AsDouble());
            const std::string name = set.GetFieldVariantByIndex(1).AsText();
            const auto origin = static_cast<std::int64_t>(set.GetFieldVariantByIndex(2).AsDouble());
            const auto type = static_cast<std::int32_t>(set.GetFieldVariantByIndex(3).AsDouble());
            if (!(origin & kOriginRaw) || type == kTypeExcluded)
                continue;
            if (name == "Open" || name == "Close" || name == "High" || name == "Low")
                fields.price.push_back(id);
            else if (name == "Volume")
                fields.volume.push_back(id);
            else
                fields.other.push_back(id);
        }
        set.Close();
    });
    return fields;
}

bool AdjustSeriesForSplit(CUDBDatabase& database, long dataId, const SplitFields& fields,
                          const foundation::DateTime& lastDate, long newShares, long oldShares)
{
    if (newShares < 1 || oldShares < 1 || newShares == oldShares || (fields.price.empty() && fields.volume.empty()))
        return false;
    auto& app = foundation::App();
    const foundation::SeriesChangeScope change(dataId, 0, false);
    foundation::SeriesWriteLock lock(dataId);
    if (!lock.Granted())
        return false;
    const std::string table = std::string("\"") + tables::kDataSeriesPrefix + std::to_string(dataId) + "\"";
    foundation::DateTime first = foundation::DateTime::Null();
    std::optional<foundation::TaskScope> task;
    std::string refusal;
    const bool adjusted = foundation::GuardedAllOr(false, [&] {
        std::vector<std::pair<std::string, bool>> columns; // column, is a price
        for (long id : fields.price)
            columns.emplace_back(Column(database.GetQualifiedFieldName(id, true, false)), true);
        for (long id : fields.volume)
            columns.emplace_back(Column(database.GetQualifiedFieldName(id, true, false)), false);
        std::string sql = "UPDATE " + table + " SET ";
        std::vector<double> params;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto& [column, price] = columns[i];
            sql += (i ? ", " : "") + column + " = " + column + " * ? / ?";
            params.emplace_back(static_cast<double>(price ? oldShares : newShares));
            params.emplace_back(static_cast<double>(price ? newShares : oldShares));
        }
        sql += " WHERE [Date] <= ?";
        params.emplace_back(lastDate.Value() + foundation::kHalfSecond);

        auto range =
            database.Connection()->Prepare("SELECT min([Date]), count(*) FROM " + table + " WHERE [Date] <= ?");
        range->BindDouble(1, lastDate.Value() + foundation::kHalfSecond);
        range->Step();
        const bool hasFirst = range->ColumnType(0) != SQLITE_NULL;
        const double firstValue = hasFirst ? range->ColumnDouble(0) : 0.0;
        const int rows = static_cast<int>(range->ColumnInt64(1));
        range.reset();
        if (hasFirst)
            first = foundation::DateTime(firstValue);
        if (rows > 0) {
            task.emplace(app.AddSeriesTask(0, kTaskKindSplit, dataId, rows, {}));
            app.DisableTaskCancel(*task);
        }
        // Every bar or none: the series never holds a half-adjusted history. A refused scope (the
        // portfolio in use by another program) is told in words, once.
        std::optional<CDaoSavepoint> step;
        try {
            step.emplace(database, "split_adjust");
        } catch (const CDaoException& e) {
            refusal = foundation::WriteRefusalReason(e);
            if (refusal.empty())
                throw;
            return false;
        }
        auto update = database.Connection()->Prepare(sql);
        for (std::size_t i = 0; i < params.size(); ++i)
            update->BindDouble(static_cast<int>(i) + 1, params[i]);
        update->Step();
        step->Finish(true);
        return true;
    });
    lock.Unlock();
    if (task && !adjusted)
        task->Fail();
    task.reset();
    if (!refusal.empty())
        app.AddMessage(foundation::kSourceException,
                       "The split of \"" + database.GetSeriesTicker(dataId) + "\" could not be adjusted: " + refusal +
                           ". Nothing was changed.",
                       foundation::kMessageWarning);
    if (adjusted) {
        const foundation::UpdateScope update("SAFP:PSA");
        for (const CIDList* list : {&fields.price, &fields.volume})
            for (long id : *list) {
                foundation::GuardedAll([&] { database.MarkDependentFieldsForProcessing(id, first, lastDate, 0); });
                database.AnnounceField({id, kChangeFieldValues, first, lastDate, 0});
            }
    }
    return adjusted;
}

} // namespace database
