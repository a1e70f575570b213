#include "dialogs/optimisation/genetic/OptimizationTrainingDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/checktree/TopologyTree.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/StoredGeneticRows.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

const std::string kTag = "OTrainD";
constexpr short kType = CUDBFieldGeneticData::kTypeTraining;
constexpr std::uint32_t kKeptBits = 0xF0;
constexpr std::uint32_t kCheckingCrossValidation = 0xB;
constexpr std::uint32_t kFitnessProfit = 0x100;
constexpr std::uint32_t kFitnessCorrelation = 0x200;
constexpr std::uint32_t kRatioMaintain = 0x100000;
constexpr std::uint32_t kRatioPenalise = 0x200000;
constexpr CTopologyTreeNode::TopologySet kFullTopologies = {0xFFFFFFFE, 0x001FFFFF};
constexpr CTopologyTreeNode::TopologySet kBriefTopologies = {0x7E000066, 0};

enum RatioItem { kRatioItemMaintain = 0, kRatioItemPenalise = 1, kRatioItemNone = 2, kRatioItemLibrary = 3 };

} // namespace

COptimizationTrainingDialog::COptimizationTrainingDialog(CFieldEdit* edit, const OptimisationContext& context,
                                                         QWidget* parent)
    : QDialog(parent), m_runDialog([](QDialog& dialog) { return dialog.exec(); }), m_edit(edit), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag))
{
    setWindowTitle("Training Optimization Settings");
    Controls& c = m_controls;
    auto* data = new QGroupBox("Data Optimizations", this);
    c.inputs = new QCheckBox("Input Selection/Parameters", data);
    c.memoryDepth = new QCheckBox("Memory Depth", data);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(c.inputs);
    dataLayout->addWidget(c.memoryDepth);
    auto* model = new QGroupBox("Model Optimizations", this);
    c.topology = new QCheckBox("Neural Network Topology", model);
    c.selectTopologies = new QPushButton("Select Topologies...", model);
    c.ratio = new QComboBox(model);
    c.elements = new QCheckBox("Number of Processing Elements", model);
    c.updateSize = new QCheckBox("Weight Update Sample Size", model);
    c.momentum = new QCheckBox("Learning Momentum Rate", model);
    c.stepSize = new QCheckBox("Learning Step Size", model);
    c.advanced = new QCheckBox("Advanced Learning Criteria", model);
    auto* modelGrid = new QGridLayout(model);
    modelGrid->addWidget(c.topology, 0, 0);
    modelGrid->addWidget(c.selectTopologies, 0, 1);
    modelGrid->addWidget(c.ratio, 1, 0, 1, 2);
    modelGrid->addWidget(c.elements, 2, 0);
    modelGrid->addWidget(c.updateSize, 2, 1);
    modelGrid->addWidget(c.momentum, 3, 0);
    modelGrid->addWidget(c.stepSize, 3, 1);
    modelGrid->addWidget(c.advanced, 4, 0);
    auto* fitness = new QGroupBox("Fitness Calculation", this);
    c.fitness = new QComboBox(fitness);
    (new QVBoxLayout(fitness))->addWidget(c.fitness);
    auto* ranges = new QGroupBox("Optimization ranges to use for fitness evaluation.", this);
    c.ranges = new QComboBox(ranges);
    (new QVBoxLayout(ranges))->addWidget(c.ranges);
    auto* buttons = MakeGeneticButtonRow(
        *this, c.genetic, c.restore, [this] { OnGeneticSettings(); }, [this] { OnRestoreDefaults(); }, m_context.help,
        DialogHelpTopic(637));
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{data, model, fitness, ranges, buttons})
        layout->addWidget(w);
    connect(c.selectTopologies, &QPushButton::clicked, this, [this] { OnSelectTopologies(); });
    connect(c.topology, &QCheckBox::clicked, this, [this] { OnTopologyCheck(); });
    connect(c.ratio, &QComboBox::activated, this, [this] { OnSamplesToWeightsChange(); });
}

COptimizationTrainingDialog::~COptimizationTrainingDialog() = default;

std::array<COptimizationTrainingDialog::Box, 8> COptimizationTrainingDialog::Boxes() const
{
    const Controls& c = m_controls;
    return {{{c.elements, 0x10000},
             {c.memoryDepth, 0x20000},
             {c.momentum, 0x40000},
             {c.stepSize, 0x80000},
             {c.updateSize, 0x1000000},
             {c.inputs, 0x2000000},
             {c.topology, 0x4000000},
             {c.advanced, 0x8000000}}};
}

bool COptimizationTrainingDialog::HasProfitItem() const
{
    if (!m_edit)
        return true;
    const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
    return output && output->IsSignal();
}

bool COptimizationTrainingDialog::UsesLibrary() const
{
    if (!m_edit)
        return false;
    const std::string library = m_edit->GetPredictionDllName();
    return !library.empty() && library != CFieldEdit::kNoDll;
}

bool COptimizationTrainingDialog::IsLocked() const
{
    return m_edit && m_edit->m_inUseBySolutionService;
}

CTopologyTreeNode::TopologySet COptimizationTrainingDialog::DefaultTopologies() const
{
    return m_briefSearch ? kBriefTopologies : kFullTopologies;
}

void COptimizationTrainingDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized) {
        m_initialized = true;
        Controls& c = m_controls;
        c.ratio->addItems({"Maintain Auto Samples-to-Weights Ratio", "Penalize Low Samples-to-Weights Ratios",
                           "Do Not Monitor Samples-to-Weights Ratio", "Optimize Inputs to Kelvatra DLL"});
        if (HasProfitItem())
            c.fitness->addItem("Maximize Profit (based on Trading Style) *");
        c.fitness->addItems({"Minimize Prediction Error", "Maximize Correlation To Desired Output"});
        for (int item = 0; item < kFitnessRangeItems; ++item)
            c.ranges->addItem(FitnessRangeText(item));
        LoadControls(false);
    }
    QDialog::showEvent(event);
}

std::uint32_t COptimizationTrainingDialog::GetTrainingFlags(bool restore, bool withTopologies)
{
    std::uint32_t word = CGeneticSettingsDialog::kUseDefaults;
    if (m_edit && !restore) {
        word = m_edit->GetTrainingGeneticFlags(false);
        if (withTopologies)
            m_topologies = {m_edit->m_trainingGenetic.m_topologyMask[0], m_edit->m_trainingGenetic.m_topologyMask[1]};
    }
    CUDBDatabase* db = m_hold->get();
    if ((word & CGeneticSettingsDialog::kUseDefaults) && !(restore && !m_edit))
        if (const auto row = ReadStoredGeneticRow(db, m_briefSearch ? -1 : 0, kType)) {
            word = row->flags;
            if (withTopologies)
                m_topologies = row->topologies;
        }
    if (word & CGeneticSettingsDialog::kUseDefaults) {
        word = kDefaultFlags;
        if (withTopologies)
            m_topologies = DefaultTopologies();
    }
    return word;
}

void COptimizationTrainingDialog::LoadControls(bool restore)
{
    Controls& c = m_controls;
    const std::uint32_t word = GetTrainingFlags(restore, true);
    int fitness = (word & kFitnessProfit) ? 0 : (word & kFitnessCorrelation) ? 2 : 1;
    if (!HasProfitItem() && fitness != 0)
        --fitness;
    c.fitness->setCurrentIndex(fitness);
    for (const Box& box : Boxes())
        box.check->setChecked((word & box.bit) != 0);
    int ratio = kRatioItemNone;
    if (word & kRatioMaintain)
        ratio = kRatioItemMaintain;
    else if (word & kRatioPenalise)
        ratio = kRatioItemPenalise;
    else if (UsesLibrary())
        ratio = kRatioItemLibrary;
    c.ratio->setCurrentIndex(ratio);
    OnSamplesToWeightsChange();
    const std::uint32_t low = word & kFitnessRangeBits;
    c.ranges->setCurrentIndex(low == kCheckingCrossValidation || low == 0 ? 0 : FitnessRangeItem(low));
    UpdateControls();
}

void COptimizationTrainingDialog::OnSamplesToWeightsChange()
{
    Controls& c = m_controls;
    const int item = c.ratio->currentIndex();
    if (item <= kRatioItemMaintain)
        for (QCheckBox* box : {c.elements, c.momentum, c.stepSize, c.updateSize})
            box->setChecked(false);
    else if (item == kRatioItemLibrary)
        for (QCheckBox* box : {c.memoryDepth, c.elements, c.momentum, c.stepSize, c.advanced})
            box->setChecked(false);
    UpdateControls();
}

void COptimizationTrainingDialog::UpdateControls()
{
    Controls& c = m_controls;
    const bool locked = IsLocked();
    const int item = std::max(0, c.ratio->currentIndex());
    const bool library = item == kRatioItemLibrary || UsesLibrary();
    for (QWidget* w : std::initializer_list<QWidget*>{c.inputs, c.fitness, c.ranges})
        w->setEnabled(!locked);
    for (QWidget* w : std::initializer_list<QWidget*>{c.memoryDepth, c.topology, c.advanced})
        w->setEnabled(!locked && !library);
    c.ratio->setEnabled(!locked && !library && !c.topology->isChecked());
    c.selectTopologies->setEnabled(!locked && c.topology->isChecked());
    const bool free = item != kRatioItemMaintain && item != kRatioItemLibrary;
    for (QWidget* w : std::initializer_list<QWidget*>{c.elements, c.momentum, c.stepSize})
        w->setEnabled(!locked && free);
    c.updateSize->setEnabled(!locked && item != kRatioItemMaintain);
}

void COptimizationTrainingDialog::OnTopologyCheck()
{
    if (m_controls.topology->isChecked() && m_controls.ratio->currentIndex() != kRatioItemMaintain) {
        m_controls.ratio->setCurrentIndex(kRatioItemMaintain);
        OnSamplesToWeightsChange();
    }
    UpdateControls();
}

void COptimizationTrainingDialog::OnSelectTopologies()
{
    CMDBDatabase* functions = m_context.functions;
    const bool acquired = !functions && m_context.pool;
    if (acquired)
        functions = m_context.pool->AcquireFunctionDatabase(kTag);
    if (!functions)
        return;
    std::unique_ptr<CTopologyTreeNode> root = BuildTopologyTree(*functions);
    if (acquired)
        m_context.pool->ReleaseDatabase(kTag, functions);
    root->ApplyTopologySet(m_topologies);
    CTopologyTreeDialog tree(root.get(), *m_context.dialogs, this);
    if (m_runDialog(tree) == QDialog::Accepted)
        root->CollectTopologySet(m_topologies);
}

std::uint32_t COptimizationTrainingDialog::CollectTrainingFlags()
{
    const Controls& c = m_controls;
    std::uint32_t word = GetTrainingFlags(false, false) & kKeptBits;
    word |= FitnessRangeBits(c.ranges->currentIndex());
    if (c.ratio->currentIndex() == kRatioItemMaintain)
        word |= kRatioMaintain;
    else if (c.ratio->currentIndex() == kRatioItemPenalise)
        word |= kRatioPenalise;
    int fitness = c.fitness->currentIndex();
    if (!HasProfitItem() && fitness >= 0)
        ++fitness;
    if (fitness == 0)
        word |= kFitnessProfit;
    else if (fitness == 2)
        word |= kFitnessCorrelation;
    for (const Box& box : Boxes())
        if (box.check->isChecked())
            word |= box.bit;
    return word & kStoredMask;
}

void COptimizationTrainingDialog::accept()
{
    const std::uint32_t word = CollectTrainingFlags();
    if (!(word & kOptimisationBits)) {
        m_context.dialogs->Warn(
            this, "Please Select Optimization",
            "Training optimization requires at least one setting\nto be selected for optimization.");
        return;
    }
    if (m_edit) {
        CUDBFieldGeneticData& record = m_edit->m_trainingGenetic;
        if (record.m_flags != word) {
            record.m_flags = word;
            m_edit->MarkMinorChange(false);
        }
        for (int i = 0; i < 2; ++i)
            if (record.m_topologyMask[i] != m_topologies[static_cast<std::size_t>(i)]) {
                record.m_topologyMask[i] = m_topologies[static_cast<std::size_t>(i)];
                m_edit->MarkMinorChange(false);
            }
    } else {
        StoreGeneticRowFlags(m_hold->get(), m_briefSearch ? -1 : 0, kType, word, &m_topologies);
    }
    m_genetic.brief = m_briefSearch;
    m_genetic.ApplyPendingRestore(m_edit, m_context, this);
    QDialog::accept();
}

void COptimizationTrainingDialog::reject()
{
    const std::uint32_t word = CollectTrainingFlags();
    std::uint32_t stored = kDefaultFlags;
    if (m_edit) {
        stored = m_edit->GetTrainingGeneticFlags(false);
    } else if (const auto row = ReadStoredGeneticRow(m_hold->get(), m_briefSearch ? -1 : 0, kType)) {
        stored = row->flags;
    }
    if ((word != stored || m_genetic.restorePending) && !ConfirmDiscardChanges(*m_context.dialogs, this))
        return;
    QDialog::reject();
}

void COptimizationTrainingDialog::OnGeneticSettings()
{
    m_genetic.brief = m_briefSearch;
    m_genetic.Open(m_edit, m_context, this, m_runDialog);
}

void COptimizationTrainingDialog::OnRestoreDefaults()
{
    if (!m_genetic.AskRestore(m_context, this))
        return;
    LoadControls(true);
}

} // namespace dialogs
