#include "dialogs/data/series/DataPredictionsPage.h"

#include "database/common/FieldTypes.h"
#include "database/common/UserSettingKeys.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/DataPredictionsGrid.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <climits>

namespace dialogs {

namespace {

constexpr std::int32_t kRandomSeed = INT32_MAX;

struct SubsetItem {
    const char* text;
    short code;
};
constexpr SubsetItem kSubsets[] = {{"Pre-Optimization Data", 6},  {"Training Set", 0},
                                   {"Cross Validation Set", 1},   {"Accuracy Testing Set", 2},
                                   {"Post-Optimization Data", 7}, {"All Data", -2}};

long SettingNumber(DataDialogHost& host, const UserSettingKey& key)
{
    try {
        return std::stol(host.GetSetting(key.key, key.defaultValue));
    } catch (const std::exception&) {
        return std::stol(key.defaultValue);
    }
}

} // namespace

CDataPredictionsPage::CDataPredictionsPage(DataDialogHost& host) : CDataGroupPage(host, "Predictions")
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Select a prediction to analyze or create a new one.", this);
    auto* inner = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    m_groupBy = new QComboBox(box);
    m_analyze = new QComboBox(box);
    m_customRange = new QPushButton("Custom Range...", box);
    top->addWidget(new QLabel("Group By:", box));
    top->addWidget(m_groupBy, 1);
    top->addWidget(new QLabel("Analyze:", box));
    top->addWidget(m_analyze, 1);
    top->addWidget(m_customRange);
    inner->addLayout(top);
    m_grid = new CDataPredictionsGrid(host, box);
    inner->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    m_new = new QPushButton("New...", box);
    m_modify = new QPushButton("Modify...", box);
    m_analyzeButton = new QPushButton("Analyze...", box);
    m_retrain = new QPushButton("Retrain", box);
    for (QPushButton* button : {m_new, m_modify, m_analyzeButton, m_retrain})
        buttons->addWidget(button);
    buttons->addStretch();
    inner->addLayout(buttons);
    layout->addWidget(box);
    for (QPushButton* button : {m_modify, m_analyzeButton, m_retrain})
        button->setEnabled(false);
    m_new->setEnabled(host.CanOpenFieldSheets());

    connect(m_new, &QPushButton::clicked, this, &CDataPredictionsPage::OnNew);
    connect(m_modify, &QPushButton::clicked, this, [this] { OnModify(false); });
    connect(m_analyzeButton, &QPushButton::clicked, this, [this] { OnModify(true); });
    connect(m_retrain, &QPushButton::clicked, this, &CDataPredictionsPage::OnRetrain);
    connect(m_customRange, &QPushButton::clicked, this, &CDataPredictionsPage::OnCustomRange);
    connect(m_analyze, &QComboBox::activated, this,
            [this](int index) { m_grid->SetAnalysisSubset(static_cast<short>(m_analyze->itemData(index).toInt())); });
    connect(m_groupBy, &QComboBox::activated, this, [this](int index) { m_grid->SetGroupBy(index); });
}

void CDataPredictionsPage::Attach(CDataGroupSheet* sheet, long dataId, long groupId)
{
    CDataGroupPage::Attach(sheet, dataId, groupId);
    m_grid->Attach(this, dataId, groupId);
}

void CDataPredictionsPage::Refresh()
{
    m_grid->LoadPredictions(0);
}

bool CDataPredictionsPage::OnSetActive()
{
    if (m_initialised) {
        // Figures computed while another page was shown.
        m_grid->LoadPredictions(0);
        return true;
    }
    m_grid->SetAnalysisSubset(static_cast<short>(SettingNumber(m_host, UserSettingKeys::kPredictionAnalysis)));
    m_grid->SetGroupBy(SettingNumber(m_host, UserSettingKeys::kPredictionGroupBy));
    m_grid->SetSortBy(SettingNumber(m_host, UserSettingKeys::kPredictionSortBy));
    m_grid->Initialize();
    m_grid->LoadPredictions(0);
    m_groupBy->clear();
    m_groupBy->addItems({"Desired Field", "Desired Type", "No Grouping"});
    m_groupBy->setCurrentIndex(static_cast<int>(m_grid->GroupByCode()));
    m_analyze->clear();
    int selected = 1; // "Training Set" for a code not listed
    for (const SubsetItem& item : kSubsets) {
        if (item.code == m_grid->AnalysisSubset())
            selected = m_analyze->count();
        m_analyze->addItem(item.text, item.code);
    }
    m_analyze->setCurrentIndex(selected);
    for (QPushButton* button : {m_modify, m_analyzeButton, m_retrain})
        button->setEnabled(false);
    m_initialised = true;
    return true;
}

bool CDataPredictionsPage::OnKillActive()
{
    if (m_initialised) {
        // Only the stored subsets are remembered.
        const short subset = m_grid->AnalysisSubset();
        m_host.SetSetting(UserSettingKeys::kPredictionAnalysis.key,
                          std::to_string(subset >= 0 && subset <= 2 ? subset : 2));
        m_host.SetSetting(UserSettingKeys::kPredictionGroupBy.key, std::to_string(m_grid->GroupByCode()));
        m_host.SetSetting(UserSettingKeys::kPredictionSortBy.key, std::to_string(m_grid->SortByCode()));
    }
    return CDataGroupPage::OnKillActive();
}

void CDataPredictionsPage::OnFieldChanged(long, unsigned flags)
{
    if (m_initialised && (flags & (CUDBDatabase::kChangeFieldAdded | CUDBDatabase::kChangeFieldDeleted |
                                   CUDBDatabase::kChangeFieldRenamed | CUDBDatabase::kChangeAnalysisReady)))
        m_grid->SetReloadPending();
}

void CDataPredictionsPage::ApplyPendingUpdates()
{
    if (m_initialised && QThread::currentThread() == qApp->thread() && m_grid->IsReloadPending())
        m_grid->LoadPredictions(0);
}

void CDataPredictionsPage::UpdateButtons(int count, bool headerIncluded)
{
    const bool sheets = m_host.CanOpenFieldSheets();
    m_analyzeButton->setEnabled(sheets && count == 1 && !headerIncluded);
    m_modify->setEnabled(sheets && count == 1);
    m_retrain->setEnabled(count >= 1 && !headerIncluded);
}

void CDataPredictionsPage::OnNew()
{
    const long created = m_host.RunNewFieldSheet(this, m_dataId, m_groupId, kWizardPrediction);
    if (created > 0)
        m_grid->LoadPredictions(created);
    EndIfCloseRequested();
}

void CDataPredictionsPage::OnModify(bool onAnalysis)
{
    bool header = false;
    const std::vector<long> ids = m_grid->GetSelectedFieldIds(!onAnalysis, header);
    if (!ids.empty())
        m_grid->EditField(ids.front(), true);
}

void CDataPredictionsPage::OnRetrain()
{
    bool header = false;
    const std::vector<long> ids = m_grid->GetSelectedFieldIds(false, header);
    if (ids.empty())
        return;
    database::PortfolioHold held(m_host, "DPP:OR");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    bool changed = false;
    std::string displayName;
    int named = 0;
    const bool handled = foundation::GuardedAll([&] {
        for (long id : ids) {
            const long definition = database->GetDefinitionFieldId(id, false, true);
            const auto field = database->ReadFieldRow(definition);
            if (!field || field->pendingUpdateType == kPendingDelete) {
                changed = true;
                continue;
            }
            displayName = ++named == 1 ? foundation::QuoteText(field->name) : std::string("the selected fields");
            if (field->processingType >= kProcessTrainVariant)
                changed = true;
            if (changed)
                continue;
            const long trained = database->GetDefinitionFieldId(definition, true, true);
            const auto training = database->ReadFieldTrainingRow(trained);
            if (!training || training->seedTraining == kRandomSeed)
                changed = true;
            else if (training->passes != database->GetAnalysisPassesCompleted(trained))
                changed = true;
        }
    });
    if (!handled || named == 0)
        return;
    const bool several = ids.size() > 1;
    std::string title;
    std::string text;
    if (!changed) {
        title = "Retrain Unchanged?";
        text = std::string("The initial conditions for the selected field") + (several ? "s" : "") +
               " have not been changed.\n\nRetraining " + (several ? "these fields" : "this field") +
               " will probably not change the results.\n\nTo retrain a prediction with different initial "
               "conditions, modify the field\nand change the training seed or increase the number of training "
               "passes.\n\nRetrain " +
               displayName + " now?";
    } else {
        title = "Retrain Fields?";
        text = "Are you sure that you want to retrain " + displayName + "?\n\nAny current training will be replaced.";
    }
    if (m_host.Dialogs().Ask(this, title, text, DialogServices::Icon::Question, DialogServices::Buttons::YesNo) !=
        DialogServices::Answer::Yes)
        return;
    WaitCursor wait;
    foundation::GuardedAll([&] {
        for (long id : ids)
            (void)database->MarkFieldForProcessing(database->GetDefinitionFieldId(id, false, true), kProcessTrain,
                                                   foundation::DateTime(0.0), foundation::DateTime(0.0), 0);
    });
    m_host.ShowTaskDetails();
}

void CDataPredictionsPage::OnCustomRange()
{
    foundation::DateTime start = m_grid->CustomStart();
    foundation::DateTime end = m_grid->CustomEnd();
    const bool chosen = m_rangeChooser ? m_rangeChooser(start, end) : RunCustomRangeDialog(start, end);
    if (!chosen)
        return;
    m_grid->SetCustomRange(start, end);
    const int last = m_analyze->count() - 1;
    if (last >= 0 && m_analyze->itemData(last).toInt() == -2)
        m_analyze->removeItem(last);
    m_analyze->addItem(m_grid->GetCustomRangeCaption(), -2);
    m_analyze->setCurrentIndex(m_analyze->count() - 1);
}

bool CDataPredictionsPage::RunCustomRangeDialog(foundation::DateTime& start, foundation::DateTime& end)
{
    DateRangeServices services;
    services.dialogs = &m_host.Dialogs();
    CCustomDateRangeDialog dialog(this, m_dataId, m_groupId, services);
    // Ends once the series is deleted; the series' sheet under it tells the user and closes after.
    dialog.WatchSeries(m_host, m_dataId, SeriesGoneWatch::RowLookup(m_host), false);
    {
        database::PortfolioHold held(m_host, "DPP:OCR");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                foundation::DateTime first(0.0), last(0.0);
                std::int32_t periodFlags = 0;
                database->MergeSeriesDateRange(m_dataId, first, last, periodFlags, CUDBDatabase::kMergeCommonSpan);
                dialog.SetAvailableRange(first, last);
                dialog.m_dataPeriodicity = periodFlags;
            });
    }
    return dialog.RunForRange(start, end);
}

} // namespace dialogs
