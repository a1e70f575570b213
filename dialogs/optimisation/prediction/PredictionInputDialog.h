#pragma once

#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <vector>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace dialogs {

class NumberEntry;

// "Modify Prediction Input": the preprocessing, lag range, training and optimisation switches of
// one or several inputs of a prediction field edit, and the split of a lagged input into one input
// per lag. OK checks the range before any input changes; Cancel leaves the inputs untouched.
class CPredictionInputDialog : public QDialog {
public:
    CPredictionInputDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent = nullptr);

    // The positions of the inputs to edit (by default the field edit's current input).
    void SetSelectedInputs(const std::vector<int>& indexes) { m_inputs = indexes; }

    enum Preprocessing { kPercentChange = 0, kChange = 1, kNone = 2, kConditional = 3, kMultiple = 4 };

    struct Controls {
        QLabel* fieldName = nullptr;
        QLabel* seriesLabel = nullptr;
        QLabel* seriesName = nullptr;
        QComboBox* preprocessing = nullptr;
        QCheckBox* lag = nullptr;
        NumberEntry* from = nullptr;
        NumberEntry* to = nullptr;
        QPushButton* split = nullptr;
        QCheckBox* training = nullptr;
        QCheckBox* optimisation = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }
    bool LagsDiffer() const { return m_lagsDiffer; }

    void OnPreprocessingChanged();
    void OnLagEditChanged(bool fromEdit);
    void OnSplitLaggedInput();
    void UpdateLagControls();
    bool ApplyToInputs();
    void SplitLaggedInput();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();
    void UpdatePreprocessingControls();
    void UpdateSplitButton();
    int LagOf(const NumberEntry* edit) const;
    bool IsLocked() const;

    CFieldEdit& m_edit;
    OptimisationContext m_context;
    std::vector<int> m_inputs;
    bool m_lagsDiffer = false;
    bool m_initialized = false;
    Controls m_controls;
};

} // namespace dialogs
