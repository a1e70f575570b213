#include "processing/tasks/Task.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "processing/tasks/TaskHost.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace processing {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Half a millisecond in days, so that a whole second is never truncated to one less.
constexpr double kSecondRounding = 5.787037037037037e-6;
constexpr int kDefaultPeriodWord = 0x20001;
constexpr int kPeriodDaysBit = 0x20000;
constexpr int kMinutesPerDay = 1440;
constexpr int kPriorityBase = 256;
constexpr int kPriorityNoBits = 0xAE6000;
constexpr std::uint32_t kRecalculationMark = 0x2000;
constexpr std::uint32_t kOriginMissingSeries = 0x10000000;
constexpr std::uint32_t kOriginOwnDefinition = 0x30; // 0x20 and 0x10 together
constexpr int kChildPercentLimit = 50;
constexpr std::size_t kCurveTextLength = 10;
const char* const kPendingText = "<pending>";
const char* const kErrorName = "<error>";

// Change notification bits (see CTaskManager::HandleChangeNotification).
constexpr unsigned kNotifyDeleted = 0x2;
constexpr unsigned kNotifyRenamed = 0x4;
constexpr unsigned kNotifyEdited = 0x100;
constexpr unsigned kNotifyPendingChanged = 0x800;
constexpr unsigned kNotifyPriorityChanged = 0x2000;

long long wholeSeconds(double days)
{
    return static_cast<long long>(days * kSecondsPerDay + kSecondRounding);
}

// The local time to the second, as DateTime::Now gives it. Progress advances once a bar on the
// worker threads, and the local-time conversion (under the C library's time-zone lock, which every
// thread shares) is made once a second per thread instead of once a bar.
foundation::DateTime nowToTheSecond()
{
    constexpr int kFirstYear = 1900;
    thread_local std::time_t cachedSecond = -1;
    thread_local foundation::DateTime cachedNow{0.0};
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        cachedNow = foundation::DateTime(local.tm_year + kFirstYear, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec);
        cachedSecond = now;
    }
    return cachedNow;
}

} // namespace

CTask::CTask(int parentId, int kind, long fieldId, long seriesId, long groupId, int stepTotal, int durationCap,
             const std::string& caption, int slotNumber, CUDBDatabase* database, TaskHost* host)
    : m_host(host), m_parentId(parentId), m_kind(kind), m_slotNumber(slotNumber), m_caption(caption),
      m_fieldId(fieldId), m_seriesId(seriesId), m_groupId(groupId), m_stepTotal(stepTotal), m_durationCap(durationCap),
      m_learningCurveText(kPendingText), m_referenceValue(foundation::kMissingValue)
{
    if (parentId == 0 && slotNumber != 0)
        m_id = -slotNumber;
    SetVerbFromKind();
    if (slotNumber != 0)
        m_startTime = foundation::DateTime::Now();
    m_namesStale = true;
    if (parentId == 0)
        RefreshNames(database);
}

CTask::~CTask()
{
    delete m_child.load();
}

CTask* CTask::GetRoot()
{
    CTask* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return t;
}

const CTask* CTask::GetRoot() const
{
    const CTask* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return t;
}

bool CTask::IsProcessingTask() const
{
    return GetRoot()->m_id >= 0;
}

void CTask::SetState(int state)
{
    if (m_state.exchange(state) != state)
        m_stateChanged = true;
}

bool CTask::IsActive() const
{
    const int s = m_state.load();
    return s >= kTaskStarting && s <= kTaskPaused;
}

void CTask::MarkRunning()
{
    int expected = kTaskStarting;
    if (m_state.compare_exchange_strong(expected, kTaskRunning)) {
        m_startTime = foundation::DateTime::Now();
        m_stateChanged = true;
    }
}

void CTask::Pause()
{
    int expected = kTaskRunning;
    if (m_state.compare_exchange_strong(expected, kTaskPaused)) {
        m_pauseTime = foundation::DateTime::Now();
        m_stateChanged = true;
    }
}

void CTask::Resume()
{
    int expected = kTaskPaused;
    if (m_state.compare_exchange_strong(expected, kTaskRunning)) {
        m_pausedSpan += foundation::DateTime::Now() - m_pauseTime;
        m_stateChanged = true;
    }
}

void CTask::Finish()
{
    int s = m_state.load();
    while (s < kTaskStopping && !m_state.compare_exchange_weak(s, kTaskStopping)) {
    }
    if (s < kTaskStopping)
        m_stateChanged = true;
    if (m_parent)
        m_parent->OnChildFinished(this);
}

void CTask::OnChildFinished(CTask* child)
{
    CTask* expected = child;
    if (!m_child.compare_exchange_strong(expected, nullptr))
        return;
    const int steps = m_childSteps.exchange(0);
    m_stepsDone += steps + 1;
    RefreshRootSubtasks();
}

void CTask::SetChild(CTask* child)
{
    delete m_child.exchange(child);
    if (child) {
        child->m_parent = this;
        child->RefreshNames(nullptr);
    }
    RefreshRootSubtasks();
}

void CTask::ForgetChild(const CTask* child)
{
    CTask* expected = const_cast<CTask*>(child);
    m_child.compare_exchange_strong(expected, nullptr);
}

bool CTask::Advance(int steps)
{
    if (!IsActive())
        return false;
    if (!m_child)
        m_stepsDone += steps;
    else if (m_childProgressMode)
        m_childSteps += steps;
    else
        return false;
    return HasVisibleProgressChange();
}

bool CTask::SetPercent(int percent)
{
    if (!IsActive())
        return false;
    m_stepsDone = percent * m_stepTotal.load() / 100;
    return HasVisibleProgressChange();
}

void CTask::SetStepCount(int steps)
{
    m_stepTotal = steps;
    if (m_detailView)
        m_detailView->Refresh();
}

void CTask::SetIterationInfo(int iteration, int iterationCount, int test, int testCount, int pass, int passCount)
{
    m_iteration = iteration;
    m_iterationCount = iterationCount;
    m_test = test;
    m_testCount = testCount;
    m_pass = pass;
    m_passCount = passCount;
    RefreshRootSubtasks();
}

void CTask::ResetToPending()
{
    m_cancelled = false;
    m_cancelRequested = false;
    m_iteration = m_test = m_pass = m_iterationCount = m_testCount = m_passCount = 0;
    m_learningCurveText = kPendingText;
    m_referenceValue = foundation::kMissingValue;
    m_epochOffset = 0;
    m_maxCurveLength = 0;
    m_lastDisplayedPercent = 0;
    m_result = kResultNone;
    m_displayChanged = true;
    m_stateChanged = true;
    m_pauseTime = foundation::DateTime(0.0);
    m_startTime = foundation::DateTime(0.0);
    m_pausedSpan = 0.0;
    m_statusPosted = false;
    m_state = kTaskPending;
    m_stepsDone = 0;
    m_childSteps = 0;
    m_stopRequested = false;
    m_stopLevel = kStopNone;
    m_trainingCurve.clear();
    m_validationCurve.clear();
    delete m_child.exchange(nullptr);
    if (m_detailView)
        m_detailView->Refresh();
}

void CTask::ResetProgress()
{
    m_trainingCurve.clear();
    m_validationCurve.clear();
    m_referenceValue = foundation::kMissingValue;
    m_learningCurveText = kPendingText;
    int level = kStopPass;
    m_stopLevel.compare_exchange_strong(level, kStopNone);
    if (TaskDetailView* dialog = GetRootDialog())
        dialog->ResetChart();
}

void CTask::AddOpenSeries(long seriesId)
{
    m_openSeries.push_back(seriesId);
}

void CTask::RemoveOpenSeries(long seriesId)
{
    const auto it = std::find(m_openSeries.begin(), m_openSeries.end(), seriesId);
    if (it != m_openSeries.end())
        m_openSeries.erase(it);
}

void CTask::StampDisplay()
{
    m_statusPosted = false;
    m_displayChanged = false;
    m_stateChanged = false;
    if (IsActive()) {
        m_lastDisplayTime = foundation::DateTime::Now();
        m_lastDisplayedPercent = GetPercent();
    }
}

int CTask::GetPercent() const
{
    const int total = m_stepTotal.load();
    if (total == 0)
        return 0;
    int percent = m_stepsDone.load() * 100 / total;
    if (const CTask* child = m_child.load(); child && total < kChildPercentLimit)
        percent += child->GetPercent() * (100 / total) / 100;
    return percent;
}

double CTask::GetFraction() const
{
    const int total = m_stepTotal.load();
    if (total == 0)
        return 0.0;
    double fraction = static_cast<double>(m_stepsDone.load()) / total;
    if (const CTask* child = m_child.load())
        fraction += child->GetFraction() / total;
    return fraction;
}

double CTask::GetElapsedTime() const
{
    return foundation::DateTime::Now() - m_startTime - m_pausedSpan;
}

double CTask::GetRemainingTime() const
{
    const long long s = wholeSeconds(GetElapsedTime());
    const double f = GetFraction();
    double e = 0.0;
    if (s != 0 && f != 0.0)
        e = static_cast<double>(s) / f;
    if (m_durationCap != 0 && (e == 0.0 || e > m_durationCap))
        e = m_durationCap;
    if (e < static_cast<double>(s))
        return 0.0;
    return std::ceil(e - static_cast<double>(s)) / kSecondsPerDay;
}

bool CTask::HasVisibleProgressChange()
{
    CTask* root = GetRoot();
    const int percent = root->GetPercent();
    const bool differs = percent != root->m_lastDisplayedPercent;
    root->m_displayChanged = differs;
    if (root->m_detailView)
        root->m_detailView->SetPercentComplete(percent);
    return differs && wholeSeconds(nowToTheSecond()) != wholeSeconds(root->m_lastDisplayTime);
}

int CTask::GetPriority()
{
    if (!IsProcessingTask())
        return m_cachedPriority;
    if (m_cachedPriority != 0)
        return m_cachedPriority;
    const int word = m_periodWord == 0 ? kDefaultPeriodWord : m_periodWord;
    int minutes = word & 0xFFFF;
    if (minutes == 0)
        minutes = 1;
    if (word & kPeriodDaysBit)
        minutes *= kMinutesPerDay;
    int base = kPriorityBase;
    if (m_processingType >= kProcessRecalculate) {
        const std::uint32_t bits = m_priorityBits;
        if (bits & kPriorityRequired8)
            base = 128;
        else if (bits & kPriorityOwn4)
            base = 192;
        if (bits & kPriorityRequired20)
            base -= 32;
        else if (bits & kPriorityOwn10)
            base -= 16;
        if (bits & kPriorityRequired80)
            base -= 8;
        else if (bits & kPriorityOwn40)
            base -= 4;
        if (bits & kPriorityInUseRequired)
            base -= 2;
        else if (bits & kPriorityInUse)
            base -= 1;
    }
    int priority = base + minutes * 256;
    if (base == kPriorityBase)
        priority += kPriorityNoBits;
    m_cachedPriority = priority;
    return priority;
}

bool CTask::NeedsSecondWorker(bool streaming) const
{
    if (!IsProcessingTask())
        return false;
    if (streaming && m_recalculationMark == 0)
        return true;
    return m_processingType >= kProcessTrainVariant || m_processingType == kProcessPostprocess;
}

// ---- names ----

bool CTask::NeedsNameRefresh() const
{
    for (const CTask* t = this; t; t = t->m_child.load())
        if (t->m_namesStale)
            return true;
    return false;
}

void CTask::ApplyCaption(std::string& secondary) const
{
    if (m_caption.empty())
        return;
    if (m_caption[0] == '~')
        secondary += m_caption.substr(1);
    else
        secondary = m_caption;
}

bool CTask::LookUpLibraryPath(CUDBDatabase& database, long fieldId, std::uint32_t origin, long definitionId,
                              long dataId)
{
    if (!(origin & kOriginDllUsage))
        return true;
    if (m_parentId == 0 && m_id == 0 && dataId == 0)
        return true;
    if ((m_kind == 4 || m_kind == 5) && !(origin & kOriginPrimaryOutput) && m_processingType != kProcessAnalyzeSignal)
        return true;
    const bool ownDefinition = (origin & kOriginOwnDefinition) == kOriginOwnDefinition;
    if (origin & kOriginPrediction) {
        const long trainingField = ownDefinition ? fieldId : database.GetDefinitionFieldId(fieldId, true, true);
        if (trainingField != 0) {
            CUDBFieldTrainingSet training(&database);
            training.SetFilterId(CUDBFieldTrainingTable::kFieldID, trainingField);
            training.Open(kFirstRowReadOnly);
            if (!training.IsEOF())
                m_libraryPath = training.GetEngineDllPath();
            return true;
        }
    }
    long definition = definitionId;
    if (definition == 0 && !ownDefinition) {
        const long definitionField = database.GetDefinitionFieldId(fieldId, true, true);
        if (definitionField != 0) {
            CUDBFieldsSet row(&database);
            row.SetFilterId(CUDBFieldsTable::kFieldID, definitionField);
            row.Open(kFirstRowReadOnly);
            if (!row.IsEOF())
                definition = row.m_functionDefID;
        }
    }
    if (definition != 0 && m_host)
        m_libraryPath = m_host->GetFunctionLibraryPath(definition);
    return true;
}

bool CTask::LoadFieldInfo(CUDBDatabase& database, std::string& name)
{
    m_libraryPath.clear();
    CUDBFieldsSet row(&database);
    row.SetFilterId(CUDBFieldsTable::kFieldID, m_fieldId);
    row.Open(kFirstRowReadOnly);
    if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete) {
        name = kErrorName;
        return false;
    }
    name = row.m_name;
    m_seriesId = row.m_dataID;
    m_groupId = row.m_groupID;
    m_priorityBits = row.m_priorityFlags;
    m_processingType = row.m_processingType;
    m_recalculationMark = row.m_originFlags & kRecalculationMark;
    m_cachedPriority = 0;
    m_blockingInput = 0;
    const std::uint32_t origin = row.m_originFlags;
    const long definitionId = row.m_functionDefID;
    const long dataId = row.m_dataID;
    row.Close();
    LookUpLibraryPath(database, m_fieldId, origin, definitionId, dataId);
    return true;
}

bool CTask::RefreshNames(CUDBDatabase* database)
{
    if (!m_namesStale) {
        if (CTask* child = m_child.load())
            return child->RefreshNames(database);
        return true;
    }
    bool ok = true;
    std::string primary;
    std::string secondary;
    const CTask* parent = m_parent;
    const bool sameAsParent =
        parent && ((m_fieldId != 0 && parent->m_fieldId == m_fieldId) ||
                   (m_fieldId == 0 && m_seriesId != 0 && parent->m_seriesId == m_seriesId) ||
                   (m_fieldId == 0 && m_seriesId == 0 && m_groupId != 0 && parent->m_groupId == m_groupId));
    if (sameAsParent) {
        if (m_fieldId != 0) {
            m_seriesId = parent->m_seriesId;
            m_groupId = parent->m_groupId;
            m_priorityBits = parent->m_priorityBits;
            m_processingType = parent->m_processingType;
        }
        if (m_seriesId != 0) {
            m_periodWord = parent->m_periodWord;
            m_dataSource = parent->m_dataSource;
        }
        primary = parent->m_primaryName;
        secondary = parent->m_secondaryName;
    } else if (m_fieldId == 0 && m_seriesId == 0 && m_groupId == 0) {
        // Nothing to look up: the caption is all there is.
    } else {
        CUDBDatabase* db = database;
        const std::string tag = "T:UCI";
        constexpr unsigned kOptions = 0x1020;
        if (!db && m_host)
            db = m_host->AcquirePortfolioDatabase(tag, kOptions);
        if (db) {
            ok = foundation::GuardedAllOr(false, [&] {
                bool found = true;
                if (m_fieldId != 0) {
                    std::string fieldName;
                    found = LoadFieldInfo(*db, fieldName);
                    secondary = fieldName;
                }
                if (m_seriesId != 0) {
                    CUDBDataSet data(db);
                    data.SetFilterId(CUDBDataSet::kDataId, m_seriesId);
                    data.Open(kFirstRowReadOnly);
                    if (!data.IsEOF()) {
                        primary = data.m_ticker;
                        if (m_fieldId == 0)
                            secondary = data.m_name;
                        m_periodWord = data.m_periodFlags;
                        m_dataSource = data.m_dataSourceId;
                    } else {
                        primary = kErrorName;
                        found = false;
                        data.Close();
                        if (m_fieldId != 0) {
                            CUDBFieldsSet row(db);
                            row.SetFilterId(CUDBFieldsTable::kFieldID, m_fieldId);
                            row.Open();
                            if (!row.IsEOF() && row.m_pendingUpdateType != kPendingDelete) {
                                row.Edit();
                                row.m_originFlags |= kOriginMissingSeries;
                                row.Update();
                            }
                        }
                    }
                } else if (m_groupId != 0) {
                    primary = db->GetSeriesOrGroupName(0, m_groupId, false, false);
                    found = found && !primary.empty();
                }
                return found;
            });
            if (!database && m_host)
                m_host->ReleasePortfolioDatabase(tag, db);
        } else if (m_id < 1 || m_id > 999) {
            secondary = m_caption;
        } else {
            ok = false;
        }
    }
    ApplyCaption(secondary);
    if (primary != m_primaryName || secondary != m_secondaryName) {
        m_primaryName = primary;
        m_secondaryName = secondary;
        m_displayChanged = true;
    }
    if (CTask* child = m_child.load(); child && !child->RefreshNames(database))
        ok = false;
    m_namesStale = !ok;
    return ok;
}

// ---- cancel and stop ----

void CTask::RequestCancel(bool restart)
{
    CTask* root = GetRoot();
    if (!root->m_cancelled.exchange(true))
        root->m_restartAfterCancel = restart;
    else if (!restart)
        root->m_restartAfterCancel = false;
}

bool CTask::IsCancelled() const
{
    return GetRoot()->m_cancelled.load();
}

bool CTask::CheckCancel(bool pauseWhileAsking)
{
    CTask* root = GetRoot();
    if (root->m_cancelled)
        return true;
    if (!root->m_cancelRequested || !root->m_detailView || root->m_lastDisplayedPercent >= 100 || root->m_promptOpen)
        return false;
    root->m_promptOpen = true;
    if (pauseWhileAsking)
        Pause();
    std::string text = "Cancel " + GetFullText(false) + "?";
    if (m_kind == kKindImporting)
        text += "\n\nNote: Any data that has been imported will not be removed.";
    const int answer = m_host ? m_host->Ask(text, "Cancel Task?", TaskHost::kButtonsYesNo) : TaskHost::kAnswerNo;
    if (answer == TaskHost::kAnswerYes) {
        RequestCancel(false);
    } else {
        ClearCancelRequest();
        if (pauseWhileAsking)
            Resume();
    }
    root->m_promptOpen = false;
    return root->m_cancelled;
}

namespace {

const char* const kStopNote = "\n\nNote: Other processing will continue as normal.";

} // namespace

bool CTask::ShouldStopPass()
{
    if (CheckCancel(true) || m_stopLevel > kStopNone)
        return true;
    CTask* root = GetRoot();
    if (!m_stopRequested || !root->m_detailView || m_lastDisplayedPercent >= 100)
        return false;
    m_stopRequested = false;
    Pause();
    if (m_kind == kKindTraining) {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop all of the training passes?") + kStopNote,
                                 "Stop Training", TaskHost::kButtonsYesNoCancel)
                   : TaskHost::kAnswerCancel;
        if (answer == TaskHost::kAnswerYes)
            m_stopLevel = kStopAllPasses;
        else if (answer == TaskHost::kAnswerNo)
            m_stopLevel = kStopPass;
    } else {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop the optimization of this field?") + kStopNote,
                                 "Stop Genetic", TaskHost::kButtonsYesNo)
                   : TaskHost::kAnswerNo;
        if (answer == TaskHost::kAnswerYes)
            m_stopLevel = kStopAllPasses;
    }
    Resume();
    return m_stopLevel > kStopNone;
}

bool CTask::ShouldStopAllPasses()
{
    if (CheckCancel(true) || m_stopLevel == kStopAllPasses)
        return true;
    CTask* root = GetRoot();
    if (!m_stopRequested || !root->m_detailView || m_lastDisplayedPercent >= 100)
        return false;
    m_stopRequested = false;
    Pause();
    if (m_kind == kKindTraining) {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop all of the training passes?") + kStopNote,
                                 "Stop Training", TaskHost::kButtonsYesNoCancel)
                   : TaskHost::kAnswerCancel;
        if (answer == TaskHost::kAnswerYes)
            m_stopLevel = kStopAllPasses;
    } else {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop the optimization of this field?") + kStopNote,
                                 "Stop Genetic", TaskHost::kButtonsYesNo)
                   : TaskHost::kAnswerNo;
        if (answer == TaskHost::kAnswerYes)
            m_stopLevel = kStopAllPasses;
    }
    Resume();
    return m_stopLevel == kStopAllPasses;
}

void CTask::ClearCancelRequest()
{
    CTask* root = GetRoot();
    root->m_cancelRequested = false;
    if (root->m_detailView)
        root->m_detailView->ClearCancelling();
}

void CTask::DisableCancel()
{
    CTask* root = GetRoot();
    root->m_cancelAllowed = false;
    if (root->m_detailView)
        root->m_detailView->UpdateCancelButton();
}

// ---- change notifications ----

bool CTask::ApplyNotification(long fieldId, long seriesId, long groupId, unsigned flags)
{
    if (!IsProcessingTask())
        return false;
    const bool concerned = (fieldId != 0 && fieldId == m_fieldId) || (seriesId != 0 && seriesId == m_seriesId) ||
                           (groupId != 0 && groupId == m_groupId);
    if (!concerned)
        return false;
    bool stale = false;
    if (flags & kNotifyDeleted)
        RequestCancel(false);
    if (flags & kNotifyRenamed)
        stale = true;
    if (flags & (kNotifyEdited | kNotifyPendingChanged)) {
        if (IsActive() && !IsCancelled())
            RequestCancel(true);
        stale = true;
    }
    if (flags & kNotifyPriorityChanged)
        stale = true;
    if (stale)
        m_namesStale = true;
    return stale;
}

// ---- learning curves ----

void CTask::AddLearningCurvePoint(double training, double crossValidation, double missingMarker)
{
    const double missing = foundation::kMissingValue;
    double v = training == missingMarker ? missing : training;
    double u = crossValidation == missingMarker ? missing : crossValidation;
    m_trainingCurve.push_back(v);
    if (u != missing) {
        while (m_validationCurve.size() + 1 < m_trainingCurve.size())
            m_validationCurve.push_back(missing);
        m_validationCurve.push_back(u);
    }
    const double x = u != missing ? u : v;
    const std::string before = m_learningCurveText;
    std::string text;
    if (m_kind == kKindOptimizeFirst || m_kind == kKindOptimizeLast) {
        if (v != missing) {
            const int decimals = 4 - static_cast<int>(std::floor(std::log10(v)));
            text = foundation::FormatDouble(v, decimals > 0 ? decimals : 0, false);
        } else {
            text = kPendingText;
        }
    } else {
        if (m_referenceValue == 0.0 || m_referenceValue == missing)
            text = kPendingText;
        else
            text = foundation::FormatDouble((m_referenceValue - x) / m_referenceValue * 100.0, 4, false) + "%";
        const bool referenceSet = m_referenceValue != 0.0 && m_referenceValue != missing;
        if (!(m_kind == kKindOptimizeImprovement && referenceSet))
            m_referenceValue = x;
    }
    if (TaskDetailView* dialog = GetRootDialog())
        dialog->AddLearningCurvePoint(v, u);
    if (text != before && text.size() > kCurveTextLength)
        text = text.substr(0, kCurveTextLength) + "...";
    m_learningCurveText = text;
}

// ---- texts ----

void CTask::SetVerbFromKind()
{
    static const char* const kVerbs[] = {
        "Adding",        "Analyzing",     "Applying",   "Calculating", "Updating",   "Compacting", "Copying",
        "Deleting",      "Downloading",   "Exporting",  "Processing",  "Importing",  "Loading",    "Logging Into",
        "Moving",        "Optimizing",    "Optimizing", "Optimizing",  "Optimizing", "Evaluating", "Renaming",
        "Removing From", "Removing",      "Removing",   "Repairing",   "Saving",     "Selecting",  "Checking",
        "Updating",      "Shutting Down", "Adjusting",  "Training",    "Updating",   "Migrating",  "Processing"};
    constexpr int kSavingKind = 26;
    if (m_kind == kSavingKind && !(m_fieldId != 0 || (m_seriesId == 0 && m_groupId == 0)))
        m_verb = "Saving Fields For";
    else if (m_kind >= 1 && m_kind <= static_cast<int>(std::size(kVerbs)))
        m_verb = kVerbs[m_kind - 1];
    else
        m_verb = "Working";
}

std::string CTask::GetNameText() const
{
    if (!m_primaryName.empty() && !m_secondaryName.empty())
        return m_primaryName + ": " + m_secondaryName;
    if (!m_primaryName.empty())
        return m_primaryName;
    if (!m_secondaryName.empty())
        return m_secondaryName;
    return "...";
}

std::string CTask::GetStatusText(bool withPercent) const
{
    constexpr short kTrainingType = 2688;
    switch (m_state.load()) {
    case kTaskPending: {
        std::string text = "Pending";
        if (m_processingType < kProcessRecalculate)
            text += " Analysis";
        else if (m_blockingInput != 0)
            text += " Input";
        else if (m_processingType >= kTrainingType)
            text += " Training";
        return text;
    }
    case kTaskStopping:
        return "Stopping";
    case kTaskExiting:
        return "Exiting";
    case kTaskStarting:
    case kTaskRunning:
    case kTaskPaused: {
        std::string text = m_verb;
        if (const CTask* child = m_child.load()) {
            const int k = child->m_kind;
            if (k == 2 || k == 5 || k == 16 || k == 17 || k == 19 || k == 20 || k == 32)
                text = child->m_verb;
        }
        if (withPercent && m_lastDisplayedPercent != 0)
            text += " (" + std::to_string(GetPercent()) + "%)";
        return text;
    }
    default:
        return "Updating";
    }
}

std::string CTask::GetFullText(bool withPercent) const
{
    std::string text = GetStatusText(withPercent);
    if (!m_primaryName.empty())
        text += " " + m_primaryName;
    if (!m_secondaryName.empty()) {
        if (!m_primaryName.empty())
            text += ":";
        text += " " + m_secondaryName;
    }
    return text;
}

void CTask::RefreshDialog()
{
    for (CTask* t = this; t; t = t->m_parent)
        if (t->m_detailView) {
            t->m_detailView->Refresh();
            return;
        }
}

void CTask::RefreshRootSubtasks()
{
    if (TaskDetailView* dialog = GetRootDialog())
        dialog->RefreshSubtasks();
}

} // namespace processing
