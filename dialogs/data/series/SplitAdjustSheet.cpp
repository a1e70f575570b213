#include "dialogs/data/series/SplitAdjustSheet.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/data/series/SplitAdjustFieldsPage.h"
#include "dialogs/data/series/SplitAdjustValuePage.h"
#include "foundation/Guarded.h"

namespace dialogs {

namespace {
constexpr const char* kOwnerTag = "SAS";
} // namespace

CSplitAdjustSheet::CSplitAdjustSheet(DataDialogHost& host, long dataId, foundation::DateTime splitDate, long newShares,
                                     long oldShares, QWidget* parent)
    : PropertySheet(Mode::Wizard, {}, parent), m_host(host), m_database(host, kOwnerTag), m_dataId(dataId),
      m_splitDate(splitDate), m_newShares(newShares), m_oldShares(oldShares)
{
    SetDialogServices(&host.Dialogs());
    m_title = "Stock Split Adjustment Wizard: ";
    if (CUDBDatabase* database = m_database.get()) {
        foundation::GuardedAll([&] {
            m_title += database->GetSeriesOrGroupName(dataId, 0, false, false);
            if (m_splitDate.IsValid() && m_splitDate.Value() == 0.0) {
                foundation::DateTime first;
                foundation::DateTime last;
                std::int32_t period = 0;
                database->MergeSeriesDateRange(dataId, first, last, period, CUDBDatabase::kMergeCommonSpan);
                m_splitDate = last;
            }
        });
    }
    m_valuePage = std::make_unique<CSplitAdjustValuePage>(*this);
    m_fieldsPage = std::make_unique<CSplitAdjustFieldsPage>(*this);
    AddPage(m_valuePage.get());
    AddPage(m_fieldsPage.get());
    m_goneWatch = std::make_unique<SeriesGoneWatch>(
        *this, SeriesGoneWatch::Setup{.notices = &host,
                                      .boxes = &host.Dialogs(),
                                      .dataId = dataId,
                                      .seriesExists =
                                          [this](long id) {
                                              CUDBDatabase* database = m_database.get();
                                              return !database || foundation::GuardedAllOr(
                                                                      true, [&] { return database->SeriesExists(id); });
                                          },
                                      .cancel = [this] { PressCancel(); }});
}

CSplitAdjustSheet::~CSplitAdjustSheet()
{
    m_goneWatch.reset();
    // The pages go before the sheet that shows them.
    RemovePage(m_fieldsPage.get());
    RemovePage(m_valuePage.get());
}

bool CSplitAdjustSheet::SeriesGone() const
{
    return m_goneWatch && m_goneWatch->CheckNow();
}

} // namespace dialogs
