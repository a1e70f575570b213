#pragma once

#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <functional>
#include <memory>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class NumberEntry;

// The portfolio's three default sets of prediction training.
enum PredictionDefaultSet : int { kDefaultsNoOptimization = 0, kDefaultsBrief = 1, kDefaultsFull = 2 };

// "Modify Training Settings": passes, epochs, epochs without improvement and the target
// samples-to-weights ratio of a prediction field edit, or, without one, of the portfolio's default
// sets (a set's values are stored when the user switches away from it, and on OK).
class CPredictionSettingsDialog : public QDialog {
public:
    CPredictionSettingsDialog(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent = nullptr);
    ~CPredictionSettingsDialog() override;

    struct Values {
        int ratio = 10;
        int passes = 5;
        int epochs = 500;
        int improvementEpochs = 50;
        bool includeDisabled = false;
    };

    struct Controls {
        QGroupBox* outer = nullptr;
        NumberEntry* ratio = nullptr;
        QGroupBox* setGroup = nullptr;
        QComboBox* defaultSet = nullptr;
        NumberEntry* passes = nullptr;
        NumberEntry* epochs = nullptr;
        NumberEntry* improvementEpochs = nullptr;
        QCheckBox* includeDisabled = nullptr;
        QPushButton* optimization = nullptr;
        QPushButton* restore = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }
    int CurrentSet() const { return m_set; }

    void OnDefaultSetChanged();
    void OnOptimizationSettings();
    void OnRestoreDefaults() { LoadValues(true); }
    void accept() override;
    void reject() override;

    // How nested dialogs are run (modal by default; tests answer them).
    std::function<int(QDialog&)> m_runDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();
    Values ReadControls() const;
    void LoadValues(bool restore);
    void StoreValues();
    bool IsLocked() const;

    CFieldEdit* m_edit;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    int m_set = kDefaultsNoOptimization;
    bool m_initialized = false;
    Controls m_controls;
};

} // namespace dialogs
