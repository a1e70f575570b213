#pragma once

#include "dialogs/fields/FieldPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dialogs {

class CNeuralBreadboard;
class NumberEntry;

// The "Model" page of a prediction, in the modify-field sheet and the new-field wizard: the
// built-in network chosen by neural model, hidden layers and characteristics (which make the
// field's topology code), or an external prediction library; the picture of the network, its
// samples, weights and their ratio, and the input memory's depth. Changes that would discard the
// training are confirmed first; a refused one puts the control back.
class CFieldPredictionModelPage : public CFieldPage {
    Q_OBJECT
public:
    explicit CFieldPredictionModelPage(const FieldContext& context);

    struct Controls {
        QComboBox* modelType = nullptr; // built-in network or external library
        QComboBox* neuralModel = nullptr;
        QRadioButton* oneLayer = nullptr;
        QRadioButton* twoLayers = nullptr;
        QComboBox* characteristics = nullptr;
        QLabel* memoryLabel = nullptr;
        NumberEntry* memory = nullptr;
        QGroupBox* ratioBox = nullptr; // "Data Ratio" or "Auto Data Ratio"
        QLabel* samples = nullptr;
        QLabel* weights = nullptr;
        QLabel* ratio = nullptr;
        CNeuralBreadboard* picture = nullptr;
        QPushButton* advanced = nullptr; // "Advanced Topology Settings..."
        QLabel* libraryLabel = nullptr;
        QLineEdit* libraryPath = nullptr;
        QPushButton* selectLibrary = nullptr; // "Select DLL..."
        QLabel* libraryStatus = nullptr;
        QPushButton* adjustSeed = nullptr; // "Adjust Seed..."
    };
    const Controls& GetControls() const { return m_controls; }

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    void RefreshIfVisited() override;
    void SetWizardTitle() override;

private:
    bool IsEditable() const;
    bool IsLocked() const;
    bool IsLibrarySelected() const;
    bool ConfirmRetraining();
    // Repairs the edit's characteristics digits when they name no entry, then lists them.
    void FillCharacteristics();
    void UpdateStatistics();
    void UpdateMemoryDepthControls();
    void UpdateModelTypeControls();
    void ShowHiddenLayers();
    void ShowMemoryDepth();
    void ShowLibraryStatus();
    // Stores a topology code built from the page's choice (repaired first).
    void StoreTopology(int model, int hidden, int c1, int c0);

    void OnModelTypeChosen();
    void OnNeuralModelChosen();
    void OnHiddenLayers(int hidden);
    void OnCharacteristicsChosen();
    void OnMemoryLeft();
    void OnMemoryStep(int delta);
    void OnAdvanced();
    void OnSelectLibrary();
    void OnLibraryPathEdited();
    void OnAdjustSeed();

    Controls m_controls;
    bool m_filling = false;
};

} // namespace dialogs
