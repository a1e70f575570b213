#pragma once

#include "database/portfolio/values/UDBFieldGeneticData.h"

#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

// "Signal Optimization Settings": how the genetic algorithm optimises an entry/exit system or a
// committee: the range, which data sets enter the fitness and which values are optimised; for one
// field edit or, without one, the stored defaults ("Field Genetic" row 0, type 30). OK stores;
// Cancel leaves the field edit as it was when the dialog opened.
class COptimizationSignalDialog : public QDialog, public CDateRangeHandler {
public:
    static constexpr std::uint32_t kDefaultFlags = 0xB;
    static constexpr std::uint32_t kOptimiseStyle = 0x100;
    static constexpr std::uint32_t kOptimiseValues = 0x800;

    COptimizationSignalDialog(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent = nullptr);
    ~COptimizationSignalDialog() override;

    struct Widgets {
        QPushButton* adjustRange = nullptr;
        QPushButton* adjustDefaults = nullptr;
        QComboBox* fitness = nullptr;
        QGroupBox* values = nullptr;
        QCheckBox* inputValues = nullptr;
        QCheckBox* styleSettings = nullptr;
        QPushButton* genetic = nullptr;
        QPushButton* restore = nullptr;
    };
    const Widgets& GetWidgets() const { return m_widgets; }
    bool RestoreGeneticPending() const { return m_genetic.restorePending; }

    std::uint32_t CollectGeneticFlags();
    void OnRestoreDefaults();
    void OnGeneticSettings();
    void OnAdjustDefaultRanges();
    void OnAdjustRange();
    void OnTradingStyleCheck();
    void accept() override;
    void reject() override;

    // How nested dialogs are run (modal by default; tests answer them).
    std::function<int(QDialog&)> m_runDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FieldRange {
        foundation::DateTime start, end;
        short crossValidation = 0;
        short testing = 0;
        std::int32_t optimizationFlags = 0;
        int changeLevel = 0;
        bool settingsChanged = false;
        bool trainingSettingsChanged = false;
        // The current output's genetic settings: "Genetic Algorithm Settings..." writes them.
        bool hasOutput = false;
        CUDBFieldGeneticData genetic;
    };
    void Initialize();
    void LoadControls(bool restore);
    std::uint32_t GetSignalGeneticFlags(bool restore);
    std::uint32_t ReadStoredFlags(std::uint32_t fallback);
    void SaveRange();
    bool FieldControlsEnabled() const;

    CFieldEdit* m_edit;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    GeneticSettingsLink m_genetic{CUDBFieldGeneticData::kTypeSignal};
    // The style had nothing to optimise when "Trading Style Settings" was ticked: OK turns on the
    // optimisation of the position types (Cancel leaves the style alone).
    bool m_stylePositionsPending = false;
    FieldRange m_opened;
    bool m_initialized = false;
    Widgets m_widgets;
};

} // namespace dialogs
