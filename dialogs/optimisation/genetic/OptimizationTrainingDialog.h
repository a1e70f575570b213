#pragma once

#include "database/common/CheckTreeNode.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"

#include <QDialog>

#include <array>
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

// "Training Optimization Settings": what the genetic algorithm may vary when it optimises a
// prediction's training, how the samples-to-weights ratio is watched, how fitness is computed and
// on which data sets, and which topologies may be tried; for one field edit, or the stored
// defaults of the brief or the full search. Nothing is stored before OK.
class COptimizationTrainingDialog : public QDialog {
public:
    static constexpr std::uint32_t kDefaultFlags = 0x212010B;
    static constexpr std::uint32_t kStoredMask = 0x0F3F0FFF;
    static constexpr std::uint32_t kOptimisationBits = 0x0F0F0000;

    COptimizationTrainingDialog(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent = nullptr);
    ~COptimizationTrainingDialog() override;

    // The brief search's defaults (row -1) rather than the full search's (row 0); set by the opener.
    bool m_briefSearch = false;

    struct Controls {
        QCheckBox* inputs = nullptr;      // 0x2000000
        QCheckBox* memoryDepth = nullptr; // 0x20000
        QCheckBox* topology = nullptr;    // 0x4000000
        QCheckBox* elements = nullptr;    // 0x10000
        QCheckBox* updateSize = nullptr;  // 0x1000000
        QCheckBox* momentum = nullptr;    // 0x40000
        QCheckBox* stepSize = nullptr;    // 0x80000
        QCheckBox* advanced = nullptr;    // 0x8000000
        QPushButton* selectTopologies = nullptr;
        QComboBox* ratio = nullptr;
        QComboBox* fitness = nullptr;
        QComboBox* ranges = nullptr;
        QPushButton* genetic = nullptr;
        QPushButton* restore = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }
    const CTopologyTreeNode::TopologySet& TopologySet() const { return m_topologies; }
    bool RestoreGeneticPending() const { return m_genetic.restorePending; }

    std::uint32_t CollectTrainingFlags();
    void OnRestoreDefaults();
    void OnGeneticSettings();
    void OnSelectTopologies();
    void OnTopologyCheck();
    void OnSamplesToWeightsChange();
    void accept() override;
    void reject() override;

    // How nested dialogs are run (modal by default; tests answer them).
    std::function<int(QDialog&)> m_runDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Box {
        QCheckBox* check;
        std::uint32_t bit;
    };
    std::array<Box, 8> Boxes() const;
    std::uint32_t GetTrainingFlags(bool restore, bool withTopologies);
    void LoadControls(bool restore);
    void UpdateControls();
    bool HasProfitItem() const;
    bool UsesLibrary() const;
    bool IsLocked() const;
    CTopologyTreeNode::TopologySet DefaultTopologies() const;

    CFieldEdit* m_edit;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    GeneticSettingsLink m_genetic{CUDBFieldGeneticData::kTypeTraining};
    CTopologyTreeNode::TopologySet m_topologies{};
    bool m_initialized = false;
    Controls m_controls;
};

} // namespace dialogs
