#pragma once

#include "dialogs/sheet/PropertySheet.h"
#include "dialogs/trading/TradingContext.h"

#include <memory>
#include <string>

class CUDBDatabase;
class CUDBTradingStyleData;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class CTradeSettingsPage;
class CTradeStrategyPage;
class CTradeOptimizationPage;
class CTradeFitnessPage;
class CTradeFieldsPage;

// "Modify Trading Style": edits one trading style on five pages over a private working copy, and
// writes it back only on OK - into the portfolio for a stored shared style, or into the caller's
// record (the caller stores it) for a field's or the options sheet's style.
class CTradePropertiesDialog : public PropertySheet {
public:
    // A stored style (id 0: a new one of the market type).
    CTradePropertiesDialog(const TradingContext& context, QWidget* parent, long styleId, short marketType);
    // The caller's record; noteNotNeeded when its field can use optimisation settings.
    CTradePropertiesDialog(const TradingContext& context, QWidget* parent, CUDBTradingStyleData* callerStyle,
                           bool noteNotNeeded);
    ~CTradePropertiesDialog() override;

    // Runs the sheet modally through the context: QDialog::Accepted or Rejected.
    int DoModal();

    // A free name for a new style of the working record's market type.
    std::string NewStyleName();
    // Stores the working record (the settings page's apply after its checks). False, after a box
    // saying so, when nothing could be stored: the sheet then stays open with the user's edits.
    bool SaveStyle();
    void UpdateCaption();
    // The note that optimisation settings are ignored for the field, at most once per sheet.
    void ShowOptimizationNote();

    CUDBDatabase* GetDatabase() const;
    CUDBTradingStyleData& WorkingStyle() { return *m_style; }
    // After OK on a caller's record: whether the record was replaced.
    bool Changed() const { return m_changed; }
    bool WorksOnCallerRecord() const { return m_callerStyle != nullptr; }
    const TradingContext& Context() const { return m_context; }
    DialogServices& Dialogs() const { return *m_context.dialogs; }

    CTradeSettingsPage* SettingsPage() const { return m_settings.get(); }
    CTradeStrategyPage* StrategyPage() const { return m_strategy.get(); }
    CTradeOptimizationPage* OptimizationPage() const { return m_optimization.get(); }
    CTradeFitnessPage* FitnessPage() const { return m_fitness.get(); }
    CTradeFieldsPage* FieldsPage() const { return m_fields.get(); }

private:
    void Build(bool withOptimisation);

    TradingContext m_context;
    std::unique_ptr<CTradeSettingsPage> m_settings;
    std::unique_ptr<CTradeStrategyPage> m_strategy;
    std::unique_ptr<CTradeOptimizationPage> m_optimization;
    std::unique_ptr<CTradeFitnessPage> m_fitness;
    std::unique_ptr<CTradeFieldsPage> m_fields;
    long m_styleId = 0;                            // the stored style to load; 0 for a new one
    CUDBTradingStyleData* m_callerStyle = nullptr; // not owned
    std::unique_ptr<CUDBTradingStyleData> m_style; // the working record
    bool m_changed = false;
    bool m_noteShown = false; // the optimisation note need not or need no longer be shown
    std::unique_ptr<database::PortfolioHold> m_hold;
};

} // namespace dialogs
