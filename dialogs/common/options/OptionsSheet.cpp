/*
 * Builds the tabbed options window for the whole program, for a series or group, or for one field,
 * and writes its trading style back on commit. Each constructor sets the target and then runs
 * AddPages, which opens the database, fills the working style and builds the pages around it. The
 * range and style pages edit that one copy through TradingStyle(), and the OnApply of either leads
 * to CommitTradingStyle. The target decides where the copy goes: the caller's style, the series,
 * or the group default.
 */
#include "dialogs/common/options/OptionsSheet.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/options/OptionsDataSourcesPage.h"
#include "dialogs/common/options/OptionsPages.h"
#include "dialogs/common/options/OptionsSignalPage.h"
#include "dialogs/common/options/OptionsStylePage.h"
#include "foundation/Guarded.h"

#include <QPushButton>

namespace dialogs {

namespace {

const std::string kSheetTag = "OS";

} // namespace

COptionsSheet::COptionsSheet(const Context& context, QWidget* parent)
    : PropertySheet(Mode::Tabbed, "Modify Options", parent), m_context(context), m_groupId(database::GroupRow::kTopGroupId),
      m_style(std::make_unique<CUDBTradingStyleData>())
{
    SetDialogServices(m_context.dialogs);
    AddPages(kProgramPages);
}

COptionsSheet::COptionsSheet(const Context& context, long seriesId, long groupId, int pageSet, QWidget* parent)
    : PropertySheet(Mode::Tabbed, "Signal Analysis Options", parent), m_context(context), m_seriesId(seriesId),
      m_groupId(groupId), m_style(std::make_unique<CUDBTradingStyleData>())
{
    SetDialogServices(m_context.dialogs);
    AddPages(pageSet);
}

// The external style is borrowed and must outlive the sheet. Without it the working style stays as
// constructed, since AddPages loads the database default only when there is no field.
COptionsSheet::COptionsSheet(const Context& context, const AnalysisField& field, CUDBTradingStyleData* external,
                             int pageSet, QWidget* parent)
    : PropertySheet(Mode::Tabbed, QString::fromStdString("Signal Analysis Options: " + field.outputName), parent),
      m_context(context), m_seriesId(field.seriesId), m_groupId(field.groupId), m_hasField(true), m_field(field),
      m_external(external), m_style(std::make_unique<CUDBTradingStyleData>())
{
    SetDialogServices(m_context.dialogs);
    AddPages(pageSet);
}

// Members are destroyed after this body but before the base class, which would otherwise still
// list pages that are gone.
COptionsSheet::~COptionsSheet()
{
    // The pages are the sheet's members: hand them back before they go.
    while (PageCount() > 0)
        RemovePage(0);
}

CUDBDatabase* COptionsSheet::Database() const
{
    return m_hold ? m_hold->get() : nullptr;
}

void COptionsSheet::AddPages(int pageSet)
{
    // The hold comes first because Database(), used just below and by the pages, answers through
    // it.
    m_hold = std::make_unique<database::PortfolioHold>(m_context.pool, m_context.given, kSheetTag);
    if (m_external)
        m_style->Assign(*m_external, true);
    else if (!m_hasField && Database())
        foundation::Guarded([&] { Database()->GetDefaultTradingStyle(m_seriesId, m_groupId, *m_style); });
    ApplyButton()->hide();

    if (pageSet == kProgramPages) {
        m_general = std::make_unique<COptionsGeneralPage>(*this);
        m_chart = std::make_unique<COptionsChartPage>(*this);
        m_sounds = std::make_unique<COptionsSoundsPage>(*this);
        m_fields = std::make_unique<COptionsFieldsPage>(*this);
        AddPage(m_general.get());
        AddPage(m_chart.get());
        AddPage(m_sounds.get());
        AddPage(m_fields.get());
        m_dataSources = std::make_unique<COptionsDataSourcesPage>(*this);
        AddPage(m_dataSources.get());
    }
    // The one page in both sets: the program-wide sheet edits the default range with it, the
    // analysis sheet the range of its target.
    m_signal = std::make_unique<COptionsSignalPage>(*this);
    AddPage(m_signal.get());
    if (pageSet != kProgramPages) {
        m_stylePage = std::make_unique<COptionsStylePage>(*this);
        AddPage(m_stylePage.get());
    }

    // The caption names the series or group the analysis is for; the program-wide sheet keeps its
    // own.
    if (Database() && !IsProgramDefault()) {
        // A series takes precedence over its group: series 12 in group 3 asks for (12, 0), while a
        // field with series 0 in group 3 asks for (0, 3).
        const std::string name = Database()->GetSeriesOrGroupName(m_seriesId, m_seriesId ? 0 : m_groupId, true, false);
        setWindowTitle(QString::fromStdString("Signal Analysis Options: " + name));
    }
}

// A caller's style answers with its own market type; otherwise the database is asked. With no ids
// or no database the answer is 0.
short COptionsSheet::MarketType() const
{
    if (m_external)
        return m_external->m_marketType;
    if ((m_seriesId != 0 || m_groupId != 0) && Database())
        return Database()->GetMarketType(m_seriesId, m_groupId);
    return 0;
}

bool COptionsSheet::RangeChanged() const
{
    return m_signal && m_signal->RangeChanged();
}

bool COptionsSheet::StyleChanged() const
{
    return m_stylePage && m_stylePage->StyleChanged();
}

bool COptionsSheet::CommitTradingStyle()
{
    // The caller's style is first changed here, so leaving without a commit keeps it as it was.
    if (m_external) {
        m_external->Assign(*m_style, true);
        return true;
    }
    if (m_hasField)
        return false;
    CUDBDatabase* db = Database();
    if (!db)
        return false;
    if (m_seriesId != 0) {
        foundation::Guarded([&] { db->SetSeriesTradingUsage(m_seriesId, *m_style, false); });
        return true;
    }
    // A default range the user did not change is stored as it is, without asking about every series.
    bool applyToAll = false;
    if (RangeChanged()) {
        const DialogServices::Answer answer =
            Dialogs().Ask(this, "Reset All Data Series To Default?",
                          "You have selected a new default analysis range.\n\n"
                          "This will reanalyze all data series currently using the default range.\n\n"
                          "Would you like to set all data series to use the default range?",
                          DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        // Cancel returns before anything is stored. No stores the new default with applyToAll
        // false, Yes with true.
        if (answer == DialogServices::Answer::Cancel)
            return false;
        applyToAll = answer == DialogServices::Answer::Yes;
    }
    foundation::Guarded([&] { db->SetGroupTradingUsage(*m_style, applyToAll); });
    return true;
}

} // namespace dialogs
