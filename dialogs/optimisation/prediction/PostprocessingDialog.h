#pragma once

#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

// "Signal Postprocessing Settings": how the predicted signal of a prediction's current output
// becomes trading signals (thresholds, or an offset and a multiplier) and what is optimised. OK
// checks every value first and only then writes into the field edit; Cancel writes nothing.
class CPostprocessingDialog : public QDialog {
public:
    CPostprocessingDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent = nullptr);

    enum TypeItem { kAdjustThresholds = 0, kOffsetMultiply = 1, kNoPostprocessing = 2 };

    struct Controls {
        QComboBox* type = nullptr;
        QGroupBox* values = nullptr;
        std::array<QLabel*, 4> labels{};
        std::array<QLineEdit*, 4> edits{};
        QGroupBox* optimisation = nullptr;
        QCheckBox* optimisePostprocessing = nullptr;
        QCheckBox* optimiseStyle = nullptr;
        QCheckBox* reoptimise = nullptr;
        QCheckBox* restrict = nullptr;
        QPushButton* settings = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    // A value as its edit shows it: "unset" for the missing value, else up to six decimals.
    std::string GetValueText(int index) const;
    void UpdateControls();
    void OnOptimizationSettings();
    void OnTradingStyleCheck();
    bool SaveSettings();
    void accept() override;

    // How nested dialogs are run (modal by default; tests answer them).
    std::function<int(QDialog&)> m_runDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();
    bool Fail(const std::string& caption, const std::string& text, int focus);
    bool IsLocked() const;

    CFieldEdit& m_edit;
    OptimisationContext m_context;
    bool m_stylePositionsPending = false;
    bool m_initialized = false;
    Controls m_controls;
};

} // namespace dialogs
