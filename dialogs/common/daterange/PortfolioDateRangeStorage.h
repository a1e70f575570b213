#pragma once

#include "dialogs/common/daterange/DateRangeStorage.h"

class CDatabaseManager;
class CUDBDatabase;

namespace dialogs {

// The date-range controls' storage over the portfolio: each use acquires the portfolio database
// from the pool under its owner tag (or uses the given database object) and gives it back.
class PortfolioDateRangeStorage : public DateRangeStorage {
public:
    // Either may be null; with neither every call answers "no database".
    PortfolioDateRangeStorage(CDatabaseManager* pool, CUDBDatabase* given) : m_pool(pool), m_given(given) {}

    std::unique_ptr<DateRangeSeriesRows> OpenSeries(long seriesId, long groupId, const std::string& tag) override;
    bool ReadDateLimits(long seriesId, long groupId, foundation::DateTime& first, foundation::DateTime& last) override;
    bool DescribeFieldsUsingRange(long seriesId, const foundation::DateTime& start, const foundation::DateTime& end,
                                  int& count, std::string& list) override;

private:
    CDatabaseManager* m_pool;
    CUDBDatabase* m_given;
};

} // namespace dialogs
