/*
 * Runs the tabbed sheet over a private copy of one trading style, so that Cancel leaves the source
 * untouched. One constructor fills the copy from the portfolio by id or with defaults, the other
 * from a caller's record; both then go through Build, which creates the pages and gives each the
 * same copy. SaveStyle writes the copy back to where it came from, and a false result means that
 * the copy still holds the edits. The portfolio hold must exist before GetDatabase can return
 * anything.
 */
#include "dialogs/trading/TradePropertiesDialog.h"

#include "database/common/FieldReferences.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/trading/TradeFieldsPage.h"
#include "dialogs/trading/TradeFitnessPage.h"
#include "dialogs/trading/TradeOptimizationPage.h"
#include "dialogs/trading/TradeSettingsPage.h"
#include "dialogs/trading/TradeStrategyPage.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"

#include <QPushButton>

#include <array>

namespace dialogs {

namespace {
const std::string kOwnerTag = "TPD";
const std::string kHelpContext = "TradingStyle";
} // namespace

CTradePropertiesDialog::CTradePropertiesDialog(const TradingContext& context, QWidget* parent, long styleId,
                                               short marketType)
    : PropertySheet(Mode::Tabbed, "Modify Trading Style", parent), m_context(context), m_styleId(styleId),
      m_style(std::make_unique<CUDBTradingStyleData>())
{
    SetDialogServices(m_context.dialogs);
    m_style->m_tradingStyleId = static_cast<std::int32_t>(styleId);
    m_hold = std::make_unique<database::PortfolioHold>(m_context.pool, m_context.given, kOwnerTag);
    // Stays false without a portfolio, for id 0 and when the load fails; all three then continue
    // as a new style.
    bool loaded = false;
    if (CUDBDatabase* db = GetDatabase(); db && styleId != 0)
        foundation::Guarded([&] { loaded = db->LoadTradingStyle(*m_style, 0, 0, true); });
    if (!loaded) {
        // Id 0 marks the record as new. A failed load must not keep the requested id, or a later
        // save would address that stored style with default values.
        m_style->m_tradingStyleId = 0;
        m_style->SetDefaultsForMarketType(marketType);
        // NewStyleName builds on the record's market type, so it runs after the defaults are set.
        m_style->m_name = NewStyleName();
    }
    Build(true);
}

CTradePropertiesDialog::CTradePropertiesDialog(const TradingContext& context, QWidget* parent,
                                               CUDBTradingStyleData* callerStyle, bool noteNotNeeded)
    : PropertySheet(Mode::Tabbed, "Modify Trading Style", parent), m_context(context), m_callerStyle(callerStyle),
      m_style(std::make_unique<CUDBTradingStyleData>()), m_noteShown(noteNotNeeded)
{
    SetDialogServices(m_context.dialogs);
    m_hold = std::make_unique<database::PortfolioHold>(m_context.pool, m_context.given, kOwnerTag);
    // Without a caller's record the sheet shows a freshly constructed one, and SaveStyle takes the
    // portfolio branch.
    if (m_callerStyle)
        m_style->Assign(*m_callerStyle, false);
    // A record flagged kAnalysisStyle gets three pages instead of five: fitness and optimisation
    // are left out, and their accessors return null.
    Build(!(m_style->m_flags & kAnalysisStyle));
}

CTradePropertiesDialog::~CTradePropertiesDialog()
{
    // The pages are members: hand them back before they go.
    while (PageCount() > 0)
        RemovePage(0);
}

void CTradePropertiesDialog::Build(bool withOptimisation)
{
    SetApplyButtonShown(false);
    SetHelpButtonShown(true);
    connect(this, &PropertySheet::HelpRequested, this, [this] { m_context.ShowHelp(kHelpContext); });
    HelpButton()->setEnabled(m_context.HasHelp(kHelpContext));

    m_settings = std::make_unique<CTradeSettingsPage>();
    m_strategy = std::make_unique<CTradeStrategyPage>();
    m_fields = std::make_unique<CTradeFieldsPage>();
    if (withOptimisation) {
        m_fitness = std::make_unique<CTradeFitnessPage>();
        m_optimization = std::make_unique<CTradeOptimizationPage>();
    }
    // The array order is the tab order. Pages that were not created are null here and are skipped.
    for (CTradePage* page : std::array<CTradePage*, 5>{m_settings.get(), m_strategy.get(), m_fitness.get(),
                                                       m_optimization.get(), m_fields.get()}) {
        if (!page)
            continue;
        // Attach comes before AddPage so that the page already has its record when the sheet first
        // activates it.
        page->Attach(m_style.get(), this);
        AddPage(page);
    }
    UpdateCaption();
    resize(560, 470);
}

int CTradePropertiesDialog::DoModal()
{
    return m_context.RunModal(*this);
}

CUDBDatabase* CTradePropertiesDialog::GetDatabase() const
{
    return m_hold ? m_hold->get() : nullptr;
}

// Tries nine names, the qualifiers changing fastest: for a market called Futures, "My Futures
// Trading Style", "My Next Futures Trading Style", "My New Futures Trading Style", then "My Other
// Futures Trading Style" and so on. The last return is reached when all nine are taken.
std::string CTradePropertiesDialog::NewStyleName()
{
    const std::string market = MarketTypeName(m_style->m_marketType);
    CUDBDatabase* db = GetDatabase();
    for (const char* prefix : {"My ", "My Other ", "My Additional "}) {
        for (const char* qualifier : {"", "Next ", "New "}) {
            const std::string candidate = std::string(prefix) + qualifier + market + " Trading Style";
            // Without a portfolio every name counts as free.
            const bool taken = db && !db->IsTradingStyleNameFree(candidate);
            if (!taken)
                return candidate;
        }
    }
    return "New Trading Style";
}

bool CTradePropertiesDialog::SaveStyle()
{
    if (m_callerStyle) {
        // The name, fitness and benchmark count too: an edit of only those must reach the caller.
        if (m_callerStyle->IsSameAs(*m_style) && m_callerStyle->m_name == m_style->m_name &&
            m_callerStyle->IsSameFitness(*m_style) && m_callerStyle->m_benchmarkId == m_style->m_benchmarkId)
            return true;
        // Set just before the caller's record is replaced, so an OK without edits returns true
        // above and leaves Changed() false.
        m_changed = true;
        m_callerStyle->Assign(*m_style, false);
        return true;
    }
    CUDBDatabase* db = GetDatabase();
    // Saving a new style can put the new id into the record before the transaction has succeeded.
    // If 0 became 57 and the write then failed, keeping 57 would make the next OK treat the style
    // as stored.
    const std::int32_t idBefore = m_style->m_tradingStyleId;
    long deleted = 0;
    // Without a portfolio the save is not attempted and, as deleted stays 0, the general message
    // below appears.
    const bool saved =
        db && WriteAsOneTransaction(*db, kOwnerTag, [&] { return db->SaveTradingStyle(*m_style, false, &deleted); });
    if (saved)
        return true;
    // Nothing was written: a new style stays new, so that another OK adds it once.
    m_style->m_tradingStyleId = idBefore;
    // A nonzero value means that the save stopped at a field that no longer exists, which the user
    // can cure by choosing another; a plain retry would not help.
    if (deleted != 0) {
        Dialogs().Warn(this, database::kFieldDeletedTitle,
                       "A field chosen for the trading style " + foundation::QuoteText(m_style->m_name) +
                           " was deleted (in another window or by an automation client), so nothing was "
                           "saved.\n\nPlease choose another field; your other changes are still here.");
        return false;
    }
    Dialogs().Warn(this, "Trading Style Not Saved",
                   "The trading style " + foundation::QuoteText(m_style->m_name) +
                       " could not be saved.\n\nYour changes are still here; you may try again or cancel.");
    return false;
}

void CTradePropertiesDialog::UpdateCaption()
{
    std::string title = "Modify Trading Style";
    if (!m_style->m_name.empty())
        title += ": " + m_style->m_name;
    setWindowTitle(QString::fromStdString(title));
}

void CTradePropertiesDialog::ShowOptimizationNote()
{
    if (!m_callerStyle || m_noteShown)
        return;
    // Set before the box opens, so a call that arrives while it is showing returns at once.
    m_noteShown = true;
    Dialogs().Tell(this, "Optimization Settings Ignored",
                   "These optimization settings will be ignored for this field.\n\n"
                   "Trading style optimization settings are only used for fields\n"
                   "which can be optimized. Any changes to the settings made here\n"
                   "will only be used by fields which can be optimized (such as\n"
                   "predictions) which are based on this field.");
}

} // namespace dialogs
