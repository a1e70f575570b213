/*
 * Declares a wizard page that ties a set of Qt controls to a field's trading style. Loading,
 * storing and refreshing the controls are separate public steps beside the handlers for user
 * actions, so other code can run an action without a click. The widgets are reached through const
 * accessors, while the helpers that build and label them stay private.
 */
#pragma once

#include "dialogs/common/options/StyleValueControls.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/trading/TradingContext.h"

#include <cstdint>

// These types appear here as pointers alone, so their names are enough; code that calls into a
// widget returned below has to include the matching Qt header itself.
class CUDBTradingStyleData;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

namespace dialogs {

class NumberEntry;

// "Trading Style": the shared base trading style with which a signal field's trades are
// simulated, optionally overridden by a custom style the field owns; with the override on, the
// most used settings of that style (limit, stops, re-entry, trade types, intraday times, fitness)
// are edited here and labelled " @" when the genetic optimisation varies them.
class CFieldStylePage : public CFieldPage {
public:
    using ValueControls = StyleValueControls;

    explicit CFieldStylePage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;
    void SetWizardTitle() override;

    void LoadStyleControls();
    void FillBaseStyleList();
    void StoreStyleControls();
    void UpdateStyleControls();

    void OnBaseStyleChange();
    void OnOverrideStyle();
    void OnResetToBase();
    void OnAccessAllSettings();
    void OnEditStyles();
    void OnOptimizationOptions();
    void OnIncludeInOptimization();
    void OnUseOriginalSettings();
    void OnStopCheck();

    // The accessors are const but return non-const pointers: a caller can change a widget's state,
    // though not which widget the page uses.
    QComboBox* BaseStyleCombo() const { return m_base; }
    QCheckBox* OverrideBox() const { return m_override; }
    QCheckBox* UseOriginalBox() const { return m_useOriginal; }
    QCheckBox* IncludeBox() const { return m_include; }
    QCheckBox* ReoptimizeBox() const { return m_reoptimize; }
    QPushButton* OptionsButton() const { return m_options; }
    QComboBox* FitnessCombo() const { return m_fitness; }
    QComboBox* ReenterCombo() const { return m_reenter; }
    QComboBox* TypesCombo() const { return m_types; }
    QLabel* ReenterLabel() const { return m_reenterLabel; }
    QLabel* TypesLabel() const { return m_typesLabel; }
    // Returned by reference to a member, so the result is valid only as long as the page exists.
    const ValueControls& Limit() const { return m_limit; }
    const ValueControls& StopLoss() const { return m_stopLoss; }
    const ValueControls& TakeProfit() const { return m_takeProfit; }
    const ValueControls& StopLength() const { return m_stopLength; }
    QCheckBox* EntryWindowBox() const { return m_entryWindow; }
    QTimeEdit* EntryStart() const { return m_entryStart; }
    QTimeEdit* EntryEnd() const { return m_entryEnd; }
    QCheckBox* ExitBox() const { return m_exitAt; }
    QTimeEdit* ExitTime() const { return m_exitTime; }
    QGroupBox* IntradayGroup() const { return m_intraday; }

private:
    ValueControls MakeValue(QWidget* parent, const char* label, bool wholeBars);
    // Takes a plain QWidget so that labels and check boxes can both be passed.
    void SetOptimizableLabel(QWidget* control, const std::string& text, std::int32_t bit, bool colon);
    bool WillOptimise() const;

    TradingContext m_trading;
    // The widget pointers have no initialisers; the constructor has to set each one before an
    // accessor or handler uses it.
    QComboBox* m_base;
    QPushButton* m_editStyles;
    QCheckBox* m_override;
    QCheckBox* m_useOriginal;
    QCheckBox* m_include;
    QCheckBox* m_reoptimize;
    QPushButton* m_options;
    QGroupBox* m_common;
    QLabel* m_fitnessLabel;
    QComboBox* m_fitness;
    QGroupBox* m_stops;
    // Held as objects rather than pointers, which is why the header of StyleValueControls is
    // included above and not just declared.
    ValueControls m_limit;
    ValueControls m_stopLoss;
    ValueControls m_takeProfit;
    ValueControls m_stopLength;
    QLabel* m_reenterLabel;
    QComboBox* m_reenter;
    QLabel* m_typesLabel;
    QComboBox* m_types;
    QGroupBox* m_intraday;
    QCheckBox* m_entryWindow;
    QTimeEdit* m_entryStart;
    QLabel* m_through;
    QTimeEdit* m_entryEnd;
    QCheckBox* m_exitAt;
    QTimeEdit* m_exitTime;
    QPushButton* m_reset;
    QPushButton* m_all;
    std::int32_t m_optimised = 0; // the style's effective optimisation flags for the field's data
};

} // namespace dialogs
