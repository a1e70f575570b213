/*
 * Runs the correlation analysis of one field output as a wizard when the output has no analysis
 * yet, and as tabbed pages otherwise. The constructor copies the output's stored settings into
 * m_settings, and the output itself is written only in ApplySettings, once every check there has
 * passed. Those checks rest on the date span common to the output and its chosen fields, which is
 * computed on first use and cached until the field list changes. DoModal may ask a question first
 * and end without showing the sheet.
 */
#include "dialogs/correlation/CorrAnalysisSheet.h"

#include "database/common/FieldReferences.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/correlation/CorrFieldsPage.h"
#include "dialogs/correlation/CorrNewTypePage.h"
#include "dialogs/correlation/CorrOptionsPage.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace dialogs {

namespace {
const std::string kOwnerTag = "CFP:EDIAS";
constexpr std::uint32_t kOriginOptimalSignal = 0x100;

// Order counts, as do the flags: the ids 1, 2 against 2, 1 are different lists, so a mere
// reordering makes ApplySettings run the date checks and mark the analysis for recalculation.
bool SameList(const CUDBFieldCorrelationFieldList& a, const CUDBFieldCorrelationFieldList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].fieldId != b[i].fieldId || a[i].flags != b[i].flags)
            return false;
    return true;
}

// A stored analysis always has fields: an output without any has none yet.
bool HasNoAnalysis(const CFieldEdit& fieldEdit)
{
    const CFieldOutputEdit* output = fieldEdit.GetCurrentOutput();
    return !output || output->m_correlationFields.empty();
}

// A date value of 0.0 stands for "not set"; ApplySettings then puts no limit on that end of the
// range.
bool IsEmptyDate(const foundation::DateTime& date)
{
    return date.Value() == 0.0;
}
} // namespace

// HasNoAnalysis is asked separately for the mode because the base class is constructed before any
// member, so m_newAnalysis cannot be read there yet.
CCorrAnalysisSheet::CCorrAnalysisSheet(const TradingContext& context, QWidget* parent, CFieldEdit& fieldEdit)
    : PropertySheet(HasNoAnalysis(fieldEdit) ? Mode::Wizard : Mode::Tabbed, {}, parent), m_context(context),
      m_fieldEdit(fieldEdit), m_newAnalysis(HasNoAnalysis(fieldEdit))
{
    SetDialogServices(m_context.dialogs);
    const CFieldOutputEdit* output = fieldEdit.GetCurrentOutput();
    m_hold = std::make_unique<database::PortfolioHold>(m_context.pool, m_context.given, kOwnerTag);
    setWindowTitle(QString::fromStdString("Correlation Analysis: " + fieldEdit.GetOutputName(true)));
    if (output) {
        const FieldCorrelationSettings& c = output->m_correlation;
        m_settings.start = c.startDate;
        m_settings.end = c.endDate;
        m_settings.flags = c.flags;
        m_settings.lead = c.lead;
        m_settings.minimumLead = c.minimumLead;
        m_settings.percentOfRange = c.percentOfRange;
        m_settings.samplesInAdvance = c.samplesInAdvance;
        m_settings.fields = output->m_correlationFields;
        // The origin flags are a bit mask, so other bits may be set beside this one. A new
        // analysis with this origin starts with flags, samples in advance and minimum lead at
        // zero; the dates, lead and percentage copied above stay.
        if (m_newAnalysis && (output->m_originFlags & kOriginOptimalSignal)) {
            m_settings.flags = 0;
            m_settings.samplesInAdvance = 0;
            m_settings.minimumLead = 0;
        }
    }
    SetApplyButtonShown(false);
    m_fieldsPage = std::make_unique<CCorrFieldsPage>(m_context);
    m_optionsPage = std::make_unique<CCorrOptionsPage>(m_context);
    // Only the wizard has this page. In tabbed mode the pointer stays null, which the loop below
    // skips.
    if (m_newAnalysis)
        m_typePage = std::make_unique<CCorrNewTypePage>();
    // The order here is the order of the pages. The casts give the three pointers the one type
    // that the braced list needs.
    for (CCorrPage* page : {static_cast<CCorrPage*>(m_typePage.get()), static_cast<CCorrPage*>(m_fieldsPage.get()),
                            static_cast<CCorrPage*>(m_optionsPage.get())}) {
        if (!page)
            continue;
        page->Attach(this, &m_fieldEdit);
        AddPage(page);
    }
    resize(560, 460);
}

CCorrAnalysisSheet::~CCorrAnalysisSheet()
{
    // The pages belong to this class's unique_ptr members, which are destroyed after this body has
    // run, so the sheet lets go of them first.
    while (PageCount() > 0)
        RemovePage(0);
}

void CCorrAnalysisSheet::showEvent(QShowEvent* event)
{
    PropertySheet::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimized
    // window; the sheet then stays where the user had put it.
    if (event->spontaneous())
        return;
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // Climbs from a hidden parent window to the nearest visible one above it. If there is none,
    // the active window is used, and after that the screen.
    while (over && !over->isVisible())
        over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
    if (!over)
        over = QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr;
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen())
        area = shown->availableGeometry();
    if (!area.isValid())
        return;
    // The frame, title bar included, is what gets centered, and move() also takes the position of
    // the frame of a top-level window.
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    if (const QScreen* shown = screen()) {
        // Never partly off the screen: the title bar stays reachable.
        const QRect screenArea = shown->availableGeometry();
        // The outer max lets the left edge win when the frame is wider than the screen. With a
        // screen from 0 to 1919 and a frame 580 wide, a left of 1500 becomes 1339 and a left of
        // -40 becomes 0.
        frame.moveLeft(std::max(screenArea.left(), std::min(frame.left(), screenArea.right() - frame.width())));
        frame.moveTop(std::max(screenArea.top(), std::min(frame.top(), screenArea.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

CUDBDatabase* CCorrAnalysisSheet::GetDatabase() const
{
    return m_hold ? m_hold->get() : nullptr;
}

bool CCorrAnalysisSheet::ConfirmMixedData()
{
    bool mixed = false;
    // mixed starts as false, so the user is asked only if the check completes and finds several
    // periodicities.
    foundation::Guarded([&] { mixed = m_fieldEdit.HasMixedPeriodicities(); });
    if (!mixed)
        return true;
    return Dialogs().Ask(this, "Group Contains Mixed Data",
                         "The group where this field is defined contains data with multiple periodicities."
                         "\n\nCorrelation analysis is most effective when it is used on data with a single "
                         "periodicity.\nIt may not be possible to generate a meaningful analysis for this entire "
                         "group.\n\nContinue with this analysis?",
                         DialogServices::Icon::Warning, DialogServices::Buttons::YesNo) == DialogServices::Answer::Yes;
}

// Declining the mixed data question gives the same result as canceling the sheet, which is then
// never shown.
int CCorrAnalysisSheet::DoModal()
{
    if (!ConfirmMixedData())
        return QDialog::Rejected;
    return m_context.RunModal(*this);
}

// Both ends and the period flags come from one merge, so asking for the other end costs no second
// query. Without a database both dates stay 0.0.
foundation::DateTime CCorrAnalysisSheet::GetCommonDateRange(bool first)
{
    if (!m_rangeComputed) {
        CIDList ids;
        // The output's own field takes part in the span along with the chosen ones.
        if (const CFieldOutputEdit* output = m_fieldEdit.GetCurrentOutput())
            ids.push_back(output->m_fieldId);
        for (const CUDBFieldCorrelationFieldData& entry : m_settings.fields)
            ids.push_back(entry.fieldId);
        m_commonFirst = foundation::DateTime(0.0);
        m_commonLast = foundation::DateTime(0.0);
        m_commonPeriod = 0;
        if (CUDBDatabase* db = GetDatabase()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            foundation::Guarded([&] {
                db->MergeFieldDateRange(ids, m_commonFirst, m_commonLast, m_commonPeriod,
                                        CUDBDatabase::kMergeCommonSpan);
            });
            QApplication::restoreOverrideCursor();
        }
        m_rangeComputed = true;
    }
    return first ? m_commonFirst : m_commonLast;
}

std::int32_t CCorrAnalysisSheet::CommonPeriodFlags()
{
    // Called for its side effect: it fills m_commonPeriod if the span has not been computed yet.
    GetCommonDateRange(true);
    return m_commonPeriod;
}

// Returns true when there is a problem, after telling the user. A span whose start lies after its
// end, say 40000 against 39000, means the series do not overlap; equal dates still pass as a
// single shared point.
bool CCorrAnalysisSheet::CheckCommonDateRange()
{
    const foundation::DateTime first = GetCommonDateRange(true);
    const foundation::DateTime last = GetCommonDateRange(false);
    if (first.Value() <= last.Value())
        return false;
    Dialogs().Warn(this, "Data Range Invalid",
                   "The selected data series do not share a common date range.\n\nPlease remove one more fields to "
                   "create a uniform date range.");
    return true;
}

// Returns true when at least one field was taken off the list, after the user was told and the
// fields page refreshed. Without a database nothing can be looked up and the list stays as it is.
bool CCorrAnalysisSheet::DropDeletedFields()
{
    CUDBDatabase* db = GetDatabase();
    if (!db)
        return false;
    const auto before = m_settings.fields.size();
    std::erase_if(m_settings.fields, [&](const CUDBFieldCorrelationFieldData& field) {
        // Ids of zero or below are kept without a lookup.
        return field.fieldId > 0 && !db->FieldExists(field.fieldId, true);
    });
    if (m_settings.fields.size() == before)
        return false;
    Dialogs().Warn(this, database::kFieldDeletedTitle,
                   "A field chosen for this analysis was deleted (in another window or by an automation client); it "
                   "was taken off the list.");
    // The cached span was computed with the dropped fields, so it must go before anyone asks for
    // it again.
    ResetCommonRange();
    if (m_fieldsPage) {
        m_fieldsPage->RefreshFieldList();
        if (m_fieldsPage->Tree())
            m_fieldsPage->Tree()->Reload(true);
    }
    return true;
}

// Returning false keeps the output unchanged, since every check comes before the first write.
// After one success, further calls return true at once while m_applied stays set.
bool CCorrAnalysisSheet::ApplySettings()
{
    if (m_applied)
        return true;
    CFieldOutputEdit* output = m_fieldEdit.GetCurrentOutput();
    if (!output)
        return false;
    // Nothing is stored that names a field deleted meanwhile: the sheet stays for another choice.
    if (DropDeletedFields())
        return false;
    if (m_settings.fields.empty()) {
        Dialogs().Warn(this, "Field List Empty", "Please select at least one field to analyze for correlation.");
        return false;
    }
    bool changed = false;
    if (!SameList(m_settings.fields, output->m_correlationFields)) {
        if (CheckCommonDateRange())
            return false;
        const foundation::DateTime first = GetCommonDateRange(true);
        const foundation::DateTime last = GetCommonDateRange(false);
        // The chosen range must lie within the common span: a start of 38000 is refused when the
        // shared data begins at 38500. An unset end is not compared.
        if ((!IsEmptyDate(m_settings.start) && first.Value() > m_settings.start.Value()) ||
            (!IsEmptyDate(m_settings.end) && last.Value() < m_settings.end.Value())) {
            Dialogs().Warn(this, "Data Range Invalid",
                           "The selected fields do not have data for\nthe entire data range specified.\n\nPlease "
                           "adjust the data range.");
            return false;
        }
        output->m_correlationFields = m_settings.fields;
        changed = true;
    }
    FieldCorrelationSettings& c = output->m_correlation;
    // Compared before the assignments below, which would make both sides equal.
    changed = changed || c.startDate != m_settings.start || c.endDate != m_settings.end ||
              c.minimumLead != m_settings.minimumLead || c.lead != m_settings.lead ||
              c.percentOfRange != m_settings.percentOfRange || c.samplesInAdvance != m_settings.samplesInAdvance;
    c.startDate = m_settings.start;
    c.endDate = m_settings.end;
    c.minimumLead = m_settings.minimumLead;
    c.lead = m_settings.lead;
    c.percentOfRange = m_settings.percentOfRange;
    c.samplesInAdvance = m_settings.samplesInAdvance;
    // A change of the flags alone also asks for a recalculation. When nothing differs, the stored
    // flags are left untouched and no recalculation is added.
    if (changed || c.flags != m_settings.flags) {
        m_settings.flags |= kRecalculate;
        c.flags = m_settings.flags;
    }
    m_applied = true;
    return true;
}

} // namespace dialogs
