/*
 * Edits the start and end dates of the signal analyses through the controls inherited from
 * CDateRangeHandler. The first OnSetActive loads the span of the data and the dates in the sheet's
 * working style, OnKillActive writes changed dates back into that style, and OnApply has the sheet
 * store it. An open end is kept as the date 0.0. The flag set on a change is what makes the sheet
 * ask whether to reset all series to a new default.
 */
#include "dialogs/common/options/OptionsSignalPage.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "foundation/Guarded.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr unsigned kSignalPageFlags =
    kDateRangeRadioPairs | kDateRangeArrowButtons | kDateRangeCopyButton | kDateRangeTimePickers; // 0x1E0

} // namespace

COptionsSignalPage::COptionsSignalPage(COptionsSheet& sheet)
    : COptionsPage("Analysis Range", sheet), CDateRangeHandler(kSignalPageFlags)
{
    const COptionsSheet::Context& context = sheet.GetContext();
    // The page owns the storage and the handler gets a plain pointer, so m_storage must not be
    // replaced while the handler uses it.
    m_storage = std::make_unique<PortfolioDateRangeStorage>(context.pool, context.given);
    SetStorage(m_storage.get());
    SetDialogServices(context.dialogs);
    // The chooser takes the dialog services by reference, so it is made only when there are some.
    if (context.dialogs)
        SetCopyRangeChooser(MakeCopyRangeChooser(context.pool, context.given, *context.dialogs));

    auto* layout = new QVBoxLayout(this);
    m_prompt = new QGroupBox("Indicate the range to analyze.", this);
    CreateControls(m_prompt);
    const Controls& c = GetControls();
    auto* grid = new QGridLayout(m_prompt);
    grid->addWidget(c.startBeginningRadio, 0, 0, 1, 3);
    grid->addWidget(c.startDateRadio, 1, 0);
    grid->addWidget(c.startDate, 1, 1);
    grid->addWidget(c.firstButton, 1, 2);
    grid->addWidget(c.startTime, 1, 3);
    grid->addWidget(c.endLastRadio, 2, 0, 1, 3);
    grid->addWidget(c.endDateRadio, 3, 0);
    grid->addWidget(c.endDate, 3, 1);
    grid->addWidget(c.lastButton, 3, 2);
    grid->addWidget(c.endTime, 3, 3);
    grid->addWidget(c.copyButton, 4, 0, 1, 4);
    layout->addWidget(m_prompt);
    layout->addStretch();
}

// Defined here because the header only forward-declares DateRangeStorage, and its unique_ptr needs
// the full type to delete it.
COptionsSignalPage::~COptionsSignalPage() = default;

// Loads once, so coming back to the tab keeps the user's edits. Without a database the available
// range stays 0.0 to 0.0 and the period 0.
bool COptionsSignalPage::OnSetActive()
{
    if (m_loaded)
        return true;
    m_loaded = true;
    COptionsSheet& sheet = Options();
    foundation::DateTime first(0.0);
    foundation::DateTime last(0.0);
    std::int32_t period = 0;
    if (CUDBDatabase* db = sheet.Database())
        foundation::Guarded([&] {
            if (sheet.SeriesId() != 0)
                db->MergeSeriesDateRange(sheet.SeriesId(), first, last, period, CUDBDatabase::kMergeCommonSpan);
            else
                db->MergeGroupDateRange(database::GroupRow::kTopGroupId, first, last, period, CUDBDatabase::kMergeWholeSpan);
        });
    SetAvailableRange(first, last);
    const CUDBTradingStyleData& style = sheet.TradingStyle();
    SetSelectedRange(style.m_usageDates.m_startDate, style.m_usageDates.m_endDate);
    m_dataPeriodicity = period;
    m_fieldId = sheet.FieldId();
    InitControls(this, sheet.SeriesId(), sheet.GroupId());
    if (sheet.IsProgramDefault())
        m_prompt->setTitle("Indicate the default range to analyze.");
    return true;
}

bool COptionsSignalPage::OnKillActive()
{
    // A page that was never opened has no dates loaded; comparing them could overwrite the style's
    // range and report a change.
    if (!m_loaded)
        return true;
    if (!CommitPendingEdits())
        return false;
    const foundation::DateTime start = m_startFromDate ? m_selectedStart : foundation::DateTime(0.0);
    const foundation::DateTime end = m_endAtDate ? m_selectedEnd : foundation::DateTime(0.0);
    CUDBTradingStyleData& style = Options().TradingStyle();
    // With 0.0 and 0.0 stored, choosing a start date and leaving the end at the last point stores
    // that date and 0.0. The flag is not lowered again, even if a later visit restores the old
    // dates.
    if (start != style.m_usageDates.m_startDate || end != style.m_usageDates.m_endDate) {
        m_rangeChangedByUser = true;
        style.m_usageDates.m_startDate = start;
        style.m_usageDates.m_endDate = end;
    }
    return true;
}

bool COptionsSignalPage::OnApply()
{
    return Options().CommitTradingStyle();
}

} // namespace dialogs
