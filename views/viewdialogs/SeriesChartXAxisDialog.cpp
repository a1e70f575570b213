/*
 * Sets up the base date range dialog for one series or group. The constructor hands it a storage
 * over the database and reads the data's period; showEvent runs the base's own show handling only
 * when there is a database and at least one id.
 */
#include "views/viewdialogs/SeriesChartXAxisDialog.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "foundation/Guarded.h"

namespace {

// How the series' or group's first and last dates are merged into the empty pair.
constexpr int kMergeMode = 18;

} // namespace

CSeriesChartXAxisDialog::CSeriesChartXAxisDialog(QWidget* parent, long seriesId, long groupId, CUDBDatabase* database,
                                                 dialogs::DialogServices* dialogs)
    : dialogs::DateRangeDialog(kFlags, QStringLiteral("Specify Range"),
                               QStringLiteral("Specify the range (x-axis) to display."), {dialogs, nullptr, nullptr},
                               parent),
      m_dialogSeriesId(seriesId), m_dialogGroupId(groupId),
      m_usable(database != nullptr && (seriesId != 0 || groupId != 0)),
      m_storage(std::make_unique<dialogs::PortfolioDateRangeStorage>(nullptr, database))
{
    // The base is handed a plain pointer; the object itself belongs to m_storage.
    SetStorage(m_storage.get());
    m_seriesId = seriesId;
    m_groupId = groupId;
    if (!m_usable)
        return;
    foundation::Guarded([&] {
        foundation::DateTime first(0.0), last(0.0);
        std::int32_t period = 0;
        if (seriesId != 0)
            database->MergeSeriesDateRange(seriesId, first, last, period, kMergeMode);
        else
            database->MergeGroupDateRange(groupId, first, last, period, kMergeMode);
        // Only the period is kept from the merge, the two dates are dropped. A series id takes
        // precedence when both ids are given.
        m_dataPeriodicity = period;
    });
}

// Defined here because unique_ptr needs the complete storage type to delete it, and the header
// only declares it.
CSeriesChartXAxisDialog::~CSeriesChartXAxisDialog() = default;

void CSeriesChartXAxisDialog::showEvent(QShowEvent* event)
{
    // Without a database or ids the controls stay as they are.
    if (m_usable)
        DateRangeDialog::showEvent(event);
    else
        QDialog::showEvent(event);
}
