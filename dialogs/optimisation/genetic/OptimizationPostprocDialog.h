#pragma once

#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

// "Postprocessing Optimization Settings": which data sets judge the fitness of a prediction's
// postprocessing optimisation, one compatibility option, and the way to its genetic settings; for
// one field edit's current output or, without one, the stored defaults ("Field Genetic" row 0, type
// 20). Nothing is stored before OK.
class COptimizationPostprocDialog : public QDialog {
public:
    static constexpr std::uint32_t kDefaultFlags = 2059;

    COptimizationPostprocDialog(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent = nullptr);
    ~COptimizationPostprocDialog() override;

    bool SettingsChanged() const { return m_settingsChanged; }
    bool RestoreGeneticPending() const { return m_genetic.restorePending; }

    struct Controls {
        QComboBox* fitness = nullptr;
        QCheckBox* allData = nullptr;
        QPushButton* genetic = nullptr;
        QPushButton* restore = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    std::uint32_t GetPostprocessingFlags(bool restoring);
    std::uint32_t CollectFlags();
    void OnGeneticSettings();
    void OnRestoreDefaults();
    void accept() override;
    void reject() override;

    // How the genetic settings dialog is run (modal by default; tests answer it).
    std::function<int(QDialog&)> m_runDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowFlags(bool restoring);

    CFieldEdit* m_edit;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    GeneticSettingsLink m_genetic{CUDBFieldGeneticData::kTypePostprocessing};
    bool m_settingsChanged = false;
    bool m_initialized = false;
    Controls m_controls;
};

} // namespace dialogs
