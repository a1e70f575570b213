/*
 * Keeps the record of one piece of work from waiting through running to its end, for the threads
 * that drive it and the views that show it. Tasks form a chain: a child holds its parent by
 * reference and the parent its child, and cancelling and the displayed percent are settled at the
 * root. States and counters are atomics, changed by compare-and-exchange where threads may race,
 * while names, curves and the detail view are guarded by m_mutex. Texts and priority draw on what
 * RefreshNames loaded, and ApplyNotification marks that as stale again.
 */
#include "processing/tasks/Task.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "processing/tasks/TaskHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace processing {

namespace {

// Half a millisecond in days, so that a whole second is never truncated to one less.
constexpr int kPriorityBase = 256;
constexpr int kPriorityNoBits = 0xAE6000;
constexpr std::uint32_t kRecalculationMark = 0x2000;
constexpr std::uint32_t kOriginMissingSeries = 0x10000000;
constexpr std::uint32_t kOriginOwnDefinition = 0x30; // 0x20 and 0x10 together
constexpr int kChildPercentLimit = 50;
constexpr std::size_t kCurveTextLength = 10;
const char* const kPendingText = "<pending>";
const char* const kErrorName = "<error>";

// A task reads the words of the series and the field notices alike (see
// CTaskManager::HandleChangeNotification): deleted and renamed are the same bits in both.
static_assert(static_cast<unsigned>(kChangeRemoved) == static_cast<unsigned>(CUDBDatabase::kChangeFieldDeleted));
static_assert(static_cast<unsigned>(kChangeRenamed) == static_cast<unsigned>(CUDBDatabase::kChangeFieldRenamed));

// Five significant digits of a fitness. A fitness of 0 or below has no logarithm: its decimals
// count from its size (0 as if it were 1), and one beyond the doubles gets none.
int FitnessDecimals(double fitness)
{
    constexpr int kSignificant = 5;
    const double size = std::fabs(fitness);
    if (!std::isfinite(size))
        return 0;
    // 123.4 has magnitude 2 and gets 5 - 1 - 2 = 2 decimals; 0.05 has magnitude -2 and gets 6;
    // from 10000 upward the result is 0.
    const double magnitude = size > 0.0 ? std::floor(std::log10(size)) : 0.0;
    return std::max(0, kSignificant - 1 - static_cast<int>(magnitude));
}

long long wholeSeconds(double days)
{
    return static_cast<long long>(days * foundation::kSecondsPerDay + foundation::kHalfSecond);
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
    // A root task in slot 3 gets id -3. IsProcessingTask looks for a root id of 0 or above, so
    // with that id the task and the children below it do not count as processing tasks.
    if (parentId == 0 && slotNumber != 0)
        m_id = -slotNumber;
    SetVerbFromKind();
    if (slotNumber != 0)
        m_startTime = foundation::DateTime::Now().Value();
    // A root loads its names here. A child has no parent link yet, and RefreshNames compares it
    // with its parent, so its names wait for SetChild.
    m_namesStale = true;
    if (parentId == 0)
        RefreshNames(database);
}

namespace {

std::atomic<CTask::FreedHook> freedHook{nullptr};

} // namespace

void CTask::SetFreedHook(FreedHook hook)
{
    freedHook = hook;
}

CTask::~CTask()
{
    // Freed by its last reference: a linked child would hold this task, so none is left.
    if (const FreedHook hook = freedHook.load())
        hook(this);
}

TaskRef CTask::GetChild() const
{
    // Most records have no child: that answer needs no lock.
    if (!m_child.load(std::memory_order_acquire))
        return nullptr;
    // The reference is taken under the lock. DropChild unlinks under the same lock before it gives
    // the link's reference back, so the child cannot be freed between the load and the new
    // reference.
    const std::lock_guard lock(m_mutex);
    return TaskRef(m_child.load());
}

CTask* CTask::GetRoot()
{
    CTask* t = this;
    while (t->m_parent)
        t = t->m_parent.get();
    return t;
}

const CTask* CTask::GetRoot() const
{
    const CTask* t = this;
    while (t->m_parent)
        t = t->m_parent.get();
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

void CTask::MarkExiting()
{
    int state = m_state.load();
    // A failed exchange puts the current state into the local variable and the conditions are
    // tested again, so a removal that another thread begins meanwhile is not overwritten with
    // kTaskExiting.
    while (state != kTaskRemoved && state != kTaskBeingRemoved && state != kTaskExiting)
        if (m_state.compare_exchange_weak(state, kTaskExiting)) {
            m_stateChanged = true;
            return;
        }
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
        m_startTime = foundation::DateTime::Now().Value();
        m_stateChanged = true;
    }
}

void CTask::Pause()
{
    int expected = kTaskRunning;
    if (m_state.compare_exchange_strong(expected, kTaskPaused)) {
        m_pauseTime = foundation::DateTime::Now().Value();
        m_stateChanged = true;
    }
}

void CTask::Resume()
{
    int expected = kTaskPaused;
    if (m_state.compare_exchange_strong(expected, kTaskRunning)) {
        // Each pause adds its length, so pauses of 2 and 3 minutes leave a span of 5 that
        // GetElapsedTime takes off. A pause still open is not in it yet.
        m_pausedSpan = m_pausedSpan.load() + (foundation::DateTime::Now().Value() - m_pauseTime.load());
        m_stateChanged = true;
    }
}

void CTask::Finish()
{
    int s = m_state.load();
    // Moves the state up to kTaskStopping but never down from a later one. After the loop s is the
    // state found before the change, so a value below kTaskStopping means that this call made it.
    while (s < kTaskStopping && !m_state.compare_exchange_weak(s, kTaskStopping)) {
    }
    if (s < kTaskStopping)
        m_stateChanged = true;
    // The parent drops its reference to this task here, so the caller needs one of its own and
    // nothing of the task is touched afterwards.
    if (m_parent)
        m_parent->OnChildFinished(this);
}

void CTask::OnChildFinished(CTask* child)
{
    // A child that is no longer the linked one, or that finishes twice, adds no steps.
    if (!DropChild(child))
        return;
    // The child's work becomes the parent's: 4 steps gathered in m_childSteps and 1 for the child
    // itself move m_stepsDone on by 5.
    const int steps = m_childSteps.exchange(0);
    m_stepsDone += steps + 1;
    RefreshRootSubtasks();
}

void CTask::SetChild(CTask* child)
{
    if (child) {
        // The back link and the added reference are in place before the child becomes visible
        // through m_child. Parent and child then hold each other, and neither is freed until
        // DropChild or another SetChild breaks the tie.
        child->m_parent = TaskRef(this);
        child->AddReference(); // the link's
    }
    CTask* previous = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        previous = m_child.exchange(child);
    }
    // Released outside the lock, since this may free the old child and run its destructor and the
    // freed hook.
    if (previous)
        previous->ReleaseReference();
    if (child)
        child->RefreshNames(nullptr);
    RefreshRootSubtasks();
}

bool CTask::DropChild(const CTask* child)
{
    CTask* dropped = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        // A null child matches whatever is linked. Otherwise the given task must still be the
        // linked one, so a late finish cannot unlink its successor.
        if (!m_child.load() || (child && m_child.load() != child))
            return false;
        dropped = m_child.exchange(nullptr);
    }
    // The link's reference, given back outside the record's lock.
    dropped->ReleaseReference();
    return true;
}

void CTask::ForgetChild(const CTask* child)
{
    DropChild(child);
}

bool CTask::Advance(int steps)
{
    if (!IsActive())
        return false;
    // Steps count for the task itself while it has no child. With a child they are gathered in
    // m_childSteps if m_childProgressMode is set, and ignored if it is not.
    if (!HasChild())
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
    // Whole-number arithmetic rounds down: 50 percent of 7 steps is 350 / 100 = 3.
    m_stepsDone = percent * m_stepTotal.load() / 100;
    return HasVisibleProgressChange();
}

void CTask::SetStepCount(int steps)
{
    m_stepTotal = steps;
    if (const std::shared_ptr<TaskDetailView> view = GetDetailView())
        view->Refresh();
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
    {
        const std::lock_guard lock(m_mutex);
        m_learningCurveText = kPendingText;
        m_referenceValue = foundation::kMissingValue;
        m_trainingCurve.clear();
        m_validationCurve.clear();
    }
    m_epochOffset = 0;
    m_maxCurveLength = 0;
    m_lastDisplayedPercent = 0;
    m_result = kResultNone;
    m_displayChanged = true;
    m_stateChanged = true;
    m_pauseTime = 0.0;
    m_startTime = 0.0;
    m_pausedSpan = 0.0;
    m_statusPosted = false;
    m_state = kTaskPending;
    m_stepsDone = 0;
    m_childSteps = 0;
    m_stopRequested = false;
    m_stopLevel = kStopNone;
    m_passElapsed = 0.0;
    m_passFraction = 0.0;
    m_passesBegun = 0;
    // GetPercent does not let an active task's own figure fall below this value, so without the
    // reset the next run would start at the old percent.
    m_percentShown = 0;
    DropChild(nullptr);
    if (const std::shared_ptr<TaskDetailView> view = GetDetailView())
        view->Refresh();
}

void CTask::ResetProgress()
{
    {
        const std::lock_guard lock(m_mutex);
        m_trainingCurve.clear();
        m_validationCurve.clear();
        m_referenceValue = foundation::kMissingValue;
        m_learningCurveText = kPendingText;
    }
    int level = kStopPass;
    // Lifts only kStopPass, which was meant for the pass now over; kStopAllPasses stays and ends
    // the following passes too.
    m_stopLevel.compare_exchange_strong(level, kStopNone);
    if (const std::shared_ptr<TaskDetailView> dialog = GetRootDialog())
        dialog->ResetChart();
}

void CTask::BeginPass(int steps)
{
    ResetProgress();
    m_stepTotal = steps;
    m_stepsDone = 0;
    m_childSteps = 0;
    m_lastDisplayedPercent = 0;
    const int begun = ++m_passesBegun;
    // Without the number of passes a pass can only show its own progress.
    if (m_iterationCount.load() < begun)
        m_percentShown = 0;
    // Each task up to the root notes its time and fraction at the start of the pass, after the
    // counters were reset. GetRemainingTime subtracts them where passes stand alone, so that the
    // pace of earlier passes does not enter.
    for (CTask* t = this; t; t = t->m_parent) {
        t->m_passElapsed = t->GetElapsedTime();
        t->m_passFraction = t->GetFraction();
    }
    if (const std::shared_ptr<TaskDetailView> view = GetDetailView())
        view->Refresh();
}

void CTask::AddOpenSeries(long seriesId)
{
    const std::lock_guard lock(m_mutex);
    m_openSeries.push_back(seriesId);
}

std::vector<long> CTask::GetOpenSeries() const
{
    const std::lock_guard lock(m_mutex);
    return m_openSeries;
}

void CTask::RemoveOpenSeries(long seriesId)
{
    const std::lock_guard lock(m_mutex);
    const auto it = std::find(m_openSeries.begin(), m_openSeries.end(), seriesId);
    if (it != m_openSeries.end())
        m_openSeries.erase(it);
}

void CTask::StampDisplay()
{
    // The flags are cleared before the percent is read, so progress made during the stamp can
    // raise them again and is not lost.
    m_statusPosted = false;
    m_displayChanged = false;
    m_stateChanged = false;
    if (IsActive()) {
        m_lastDisplayTime = foundation::DateTime::Now().Value();
        m_lastDisplayedPercent = GetPercent();
    }
}

// The passes of the run when a pass's steps are a share of it (0: each pass stands alone).
static int countedPasses(int begun, int count)
{
    // Pass 3 of 10 gives 10. An unset count, or more passes begun than announced, such as 11 of
    // 10, gives 0.
    return begun >= 1 && count >= begun ? count : 0;
}

double CTask::GetOwnFraction() const
{
    const int total = m_stepTotal.load();
    if (total == 0)
        return 0.0;
    // Capped at 1 so that surplus steps do not run into the next pass's share. Halfway through
    // pass 3 of 4 the result is (3 - 1 + 0.5) / 4 = 0.625.
    const double pass = std::min(static_cast<double>(m_stepsDone.load()) / total, 1.0);
    const int begun = m_passesBegun.load();
    const int passes = countedPasses(begun, m_iterationCount.load());
    return passes == 0 ? pass : (begun - 1 + pass) / passes;
}

namespace {

bool isWorkingRun(const CTask* child, int stepTotal)
{
    // A child that passes this test stands for its parent in percent, fraction and remaining time.
    // With a step total of 0 it has nothing to show yet, and the parent's own figures are used.
    if (!child || stepTotal == 0)
        return false;
    const int kind = child->GetKind();
    return kind == kKindTraining || (kind >= kKindOptimizeFirst && kind <= kKindEvaluating);
}

} // namespace

TaskRef CTask::GetWorkingChild() const
{
    TaskRef child = GetChild();
    return child && isWorkingRun(child.get(), child->m_stepTotal.load()) ? child : nullptr;
}

int CTask::GetPercent() const
{
    const int total = m_stepTotal.load();
    if (total == 0)
        return 0;
    int percent = 0;
    // Read once: a worker reads its chain's percent at every bar.
    const TaskRef child = GetChild();
    if (child && isWorkingRun(child.get(), child->m_stepTotal.load())) {
        // The run's figure from its start: what the stages before it showed does not hold it up.
        percent = child->GetPercent();
        if (IsActive())
            m_percentShown = percent;
        return percent;
    }
    if (countedPasses(m_passesBegun.load(), m_iterationCount.load()) != 0) {
        percent = static_cast<int>(GetOwnFraction() * 100.0);
    } else {
        percent = m_stepsDone.load() * 100 / total;
        // With few steps each one is large, so the child fills part of the current one: 1 of 4
        // steps gives 25, a child at 50 percent adds 50 * 25 / 100 = 12, and the result is 37.
        // From 50 steps on, a step is worth 2 percent at most and the child is left out.
        if (child && total < kChildPercentLimit)
            percent += child->GetPercent() * (100 / total) / 100;
    }
    if (!IsActive())
        return percent;
    // On this path an active task's percent does not go back, for instance when the step total
    // grows. The loop raises m_percentShown unless another thread has already stored a value as
    // high; a failed exchange reloads shown.
    int shown = m_percentShown.load();
    while (percent > shown && !m_percentShown.compare_exchange_weak(shown, percent)) {
    }
    return std::max(percent, shown);
}

double CTask::GetFraction() const
{
    const int total = m_stepTotal.load();
    if (total == 0)
        return 0.0;
    const TaskRef child = GetChild();
    if (child && isWorkingRun(child.get(), child->m_stepTotal.load()))
        return child->GetFraction();
    double fraction = GetOwnFraction();
    const int passes = countedPasses(m_passesBegun.load(), m_iterationCount.load());
    // A child is worth one step of its parent: with 5 of 10 steps done and the child half through,
    // 0.5 + 0.5 / 10 = 0.55. When passes are shares of the run, that step shrinks by their number
    // as well.
    if (child)
        fraction += child->GetFraction() / total / (passes == 0 ? 1 : passes);
    return fraction;
}

double CTask::GetElapsedTime() const
{
    return foundation::DateTime::Now().Value() - m_startTime.load() - m_pausedSpan.load();
}

double CTask::GetRemainingTime() const
{
    if (const TaskRef work = GetWorkingChild())
        return work->GetRemainingTime();
    // What is left at the pace of the run: its time over the share it has done. Passes that are
    // not shares of a run each start the bar afresh: then at the pace of the current pass.
    const bool shares = countedPasses(m_passesBegun.load(), m_iterationCount.load()) != 0;
    const long long s = wholeSeconds(GetElapsedTime() - (shares ? 0.0 : m_passElapsed.load()));
    const double f = GetFraction();
    const double done = f - (shares ? 0.0 : m_passFraction.load());
    double e = 0.0;
    // After 60 seconds with a quarter done, e = 60 + 60 * 0.75 / 0.25 = 240 seconds in total,
    // which leaves 180. With no time or no progress yet, e stays 0, meaning no estimate.
    if (s != 0 && done > 0.0)
        e = static_cast<double>(s) + static_cast<double>(s) * (1.0 - f) / done;
    // The cap, in seconds, replaces a missing estimate and limits a longer one. A task that has
    // run past it falls into the case below and has 0 left.
    if (m_durationCap != 0 && (e == 0.0 || e > m_durationCap))
        e = m_durationCap;
    if (e < static_cast<double>(s))
        return 0.0;
    return std::ceil(e - static_cast<double>(s)) / foundation::kSecondsPerDay;
}

bool CTask::HasVisibleProgressChange()
{
    CTask* root = GetRoot();
    const int percent = root->GetPercent();
    const bool differs = percent != root->m_lastDisplayedPercent.load();
    root->m_displayChanged = differs;
    if (const std::shared_ptr<TaskDetailView> view = root->GetDetailView())
        view->SetPercentComplete(percent);
    // m_displayChanged keeps the plain difference. The returned value also needs a clock second
    // other than that of the last stamp, so a caller that redraws and stamps on true does so about
    // once a second, however fast the percent moves.
    return differs && wholeSeconds(nowToTheSecond()) != wholeSeconds(root->m_lastDisplayTime.load());
}

int CTask::GetPriority()
{
    if (!IsProcessingTask())
        return m_cachedPriority;
    // 0 marks a priority not worked out yet; LoadFieldInfo resets it to 0 when the inputs change.
    if (const int cached = m_cachedPriority.load(); cached != 0)
        return cached;
    const int period = m_periodWord.load();
    const int word = period == 0 ? foundation::kPeriodDaily : period;
    // The low 16 bits hold the length of the period, counted in days if the end-of-day bit is set;
    // 0 counts as 1.
    int minutes = word & 0xFFFF;
    if (minutes == 0)
        minutes = 1;
    if (word & foundation::kPeriodEndOfDayBit)
        minutes *= foundation::kDayMinutes;
    int base = kPriorityBase;
    if (m_processingType.load() >= kProcessRecalculate) {
        const std::uint32_t bits = m_priorityBits.load();
        // In each pair the first match wins and the second flag is not looked at:
        // kPriorityRequired8, kPriorityRequired20 and kPriorityInUse together give 128 - 32 - 1 =
        // 95.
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
    // Once one of the flags has counted, base lies below 256 and the minutes outweigh it: 5
    // minutes with base 95 give 95 + 1280 = 1375, and among such tasks a shorter period stays
    // below a longer one. Otherwise base is still 256 and kPriorityNoBits is added.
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
    if (streaming && m_recalculationMark.load() == 0)
        return true;
    const short type = m_processingType.load();
    return type >= kProcessTrainVariant || type == kProcessPostprocess;
}

// ---- names ----

bool CTask::NeedsNameRefresh() const
{
    if (m_namesStale)
        return true;
    const TaskRef child = GetChild();
    return child && child->NeedsNameRefresh();
}

void CTask::ApplyCaption(std::string& secondary) const
{
    if (m_caption.empty())
        return;
    // A leading ~ appends: "~ copy" turns "Close" into "Close copy". A caption without it takes
    // the name's place.
    if (m_caption[0] == '~')
        secondary += m_caption.substr(1);
    else
        secondary = m_caption;
}

std::string CTask::FindLibraryPath(CUDBDatabase& database, long fieldId, std::uint32_t origin, long definitionId,
                                   long dataId) const
{
    if (!(origin & kOriginDllUsage))
        return {};
    if (m_parentId == 0 && m_id == 0 && dataId == 0)
        return {};
    if ((m_kind == 4 || m_kind == 5) && !(origin & kOriginPrimaryOutput) &&
        m_processingType.load() != kProcessAnalyzeSignal)
        return {};
    // Both bits must be set. With one or none, the definition is looked for in the field that
    // GetDefinitionFieldId names.
    const bool ownDefinition = (origin & kOriginOwnDefinition) == kOriginOwnDefinition;
    // A prediction takes the path of its training engine. If no training field is found, the
    // search goes on with the function definition below; a training field without a row ends it
    // with an empty path.
    if (origin & kOriginPrediction) {
        const long trainingField = ownDefinition ? fieldId : database.GetDefinitionFieldId(fieldId, true, true);
        if (trainingField != 0) {
            CUDBFieldTrainingSet training(&database);
            training.SetFilterId(CUDBFieldTrainingTable::kFieldID, trainingField);
            training.Open(kFirstRowReadOnly);
            return training.IsEOF() ? std::string() : training.GetEngineDllPath();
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
        return m_host->GetFunctionLibraryPath(definition);
    return {};
}

bool CTask::LoadFieldInfo(CUDBDatabase& database, std::string& name)
{
    CUDBFieldsSet row(&database);
    row.SetFilterId(CUDBFieldsTable::kFieldID, m_fieldId);
    row.Open(kFirstRowReadOnly);
    // A field about to be deleted is treated like a missing one. The ids and flags loaded earlier
    // stay as they are, and the false result keeps the names stale so that a later refresh tries
    // again.
    if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete) {
        name = kErrorName;
        SetLibraryPath({});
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
    // Copied before Close, because FindLibraryPath needs them after this row is closed and opens
    // sets of its own on the same database.
    const std::uint32_t origin = row.m_originFlags;
    const long definitionId = row.m_functionDefID;
    const long dataId = row.m_dataID;
    row.Close();
    // Replaced in one step: a worker reading the path never sees it empty in between.
    SetLibraryPath(FindLibraryPath(database, m_fieldId, origin, definitionId, dataId));
    return true;
}

void CTask::SetLibraryPath(std::string path)
{
    const std::lock_guard lock(m_mutex);
    m_libraryPath = std::move(path);
}

std::string CTask::GetLibraryPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_libraryPath;
}

std::string CTask::GetPrimaryName() const
{
    const std::lock_guard lock(m_mutex);
    return m_primaryName;
}

std::string CTask::GetSecondaryName() const
{
    const std::lock_guard lock(m_mutex);
    return m_secondaryName;
}

bool CTask::RefreshNames(CUDBDatabase* database)
{
    if (!m_namesStale) {
        if (const TaskRef child = GetChild())
            return child->RefreshNames(database);
        return true;
    }
    bool ok = true;
    std::string primary;
    std::string secondary;
    const CTask* parent = m_parent.get();
    const long seriesId = m_seriesId.load();
    const long groupId = m_groupId.load();
    // The most specific id decides: the field if there is one, then the series, then the group. On
    // a match the names are copied from the parent and no database is needed, which also means
    // that the parent should be refreshed first.
    const bool sameAsParent =
        parent && ((m_fieldId != 0 && parent->m_fieldId == m_fieldId) ||
                   (m_fieldId == 0 && seriesId != 0 && parent->GetSeriesId() == seriesId) ||
                   (m_fieldId == 0 && seriesId == 0 && groupId != 0 && parent->GetGroupId() == groupId));
    if (sameAsParent) {
        if (m_fieldId != 0) {
            m_seriesId = parent->GetSeriesId();
            m_groupId = parent->GetGroupId();
            m_priorityBits = parent->GetPriorityBits();
            m_processingType = parent->GetProcessingType();
        }
        if (m_seriesId.load() != 0) {
            m_periodWord = parent->GetPeriodWord();
            m_dataSource = parent->GetDataSource();
        }
        primary = parent->GetPrimaryName();
        secondary = parent->GetSecondaryName();
    } else if (m_fieldId == 0 && seriesId == 0 && groupId == 0) {
        // Nothing to look up: the caption is all there is.
    } else {
        CUDBDatabase* db = database;
        const std::string tag = "T:UCI";
        // Borrowed only when the caller brought no database, and given back below under the same
        // condition; a caller's database is left to the caller.
        if (!db && m_host)
            db = m_host->AcquirePortfolioWithOptions(tag, kAcquireCloseOnRelease | kAcquireNoMessageBox);
        if (db) {
            ok = foundation::GuardedAllOr(false, [&] {
                bool found = true;
                if (m_fieldId != 0) {
                    std::string fieldName;
                    found = LoadFieldInfo(*db, fieldName);
                    secondary = fieldName;
                }
                if (const long series = m_seriesId.load(); series != 0) {
                    CUDBDataSet data(db);
                    data.SetFilterId(CUDBDataSet::kDataId, series);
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
                } else if (const long group = m_groupId.load(); group != 0) {
                    primary = db->GetSeriesOrGroupName(0, group, false, false);
                    found = found && !primary.empty();
                }
                return found;
            });
            if (!database && m_host)
                m_host->ReleasePortfolio(tag, db);
        } else if (m_id < 1 || m_id > 999) {
            // Without a database a task outside ids 1 to 999 makes do with its caption and counts
            // as refreshed; one inside that range fails and stays stale for the next attempt.
            secondary = m_caption;
        } else {
            ok = false;
        }
    }
    ApplyCaption(secondary);
    {
        const std::lock_guard lock(m_mutex);
        if (primary != m_primaryName || secondary != m_secondaryName) {
            m_primaryName = std::move(primary);
            m_secondaryName = std::move(secondary);
            m_displayChanged = true;
        }
    }
    // The child comes after the new names are stored, because it may copy them. Its failure keeps
    // this task stale too, so that the next refresh reaches down again.
    if (const TaskRef child = GetChild(); child && !child->RefreshNames(database))
        ok = false;
    m_namesStale = !ok;
    return ok;
}

// ---- cancel and stop ----

void CTask::RequestCancel(bool restart)
{
    CTask* root = GetRoot();
    // The first request decides about the restart, and a later one can only take it back: a
    // restart followed by a plain cancel ends without a restart, and so does a plain cancel
    // followed by a restart.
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
    // The exchange stands last so that the flag is claimed by a thread that will really ask. A
    // second thread under the same root finds it set and goes on with false while the question is
    // open.
    if (!root->m_cancelRequested || !root->HasDetailView() || root->m_lastDisplayedPercent >= 100 ||
        root->m_promptOpen.exchange(true))
        return false;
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

// The dialog flags the task it shows and the task whose curve it charts; the work asks from the
// task it runs under, which may lie deeper (a candidate's training under a genetic search).
bool CTask::HasStopRequestInChain() const
{
    for (const CTask* t = this; t; t = t->m_parent)
        if (t->m_stopRequested)
            return true;
    return false;
}

void CTask::ClearStopRequestInChain()
{
    for (CTask* t = this; t; t = t->m_parent)
        t->m_stopRequested = false;
}

// "Stop all" holds for the enclosing searches too, up to but not including the field's own task,
// which stays free to finish its processing.
void CTask::SetStopAllPasses()
{
    // Called on a training under a search under the root task, this marks the training and the
    // search. A task without a parent still marks itself.
    for (CTask* t = this; t && (t == this || t->m_parent); t = t->m_parent)
        t->m_stopLevel = kStopAllPasses;
}

bool CTask::ShouldStopPass()
{
    // A level already set answers without another question, so a stop holds for later checks until
    // ResetProgress or ResetToPending clears it.
    if (CheckCancel(true) || m_stopLevel > kStopNone)
        return true;
    CTask* root = GetRoot();
    if (!HasStopRequestInChain() || !root->HasDetailView() || m_lastDisplayedPercent >= 100)
        return false;
    ClearStopRequestInChain();
    Pause();
    if (m_kind == kKindTraining) {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop all of the training passes?") + kStopNote,
                                 "Stop Training", TaskHost::kButtonsYesNoCancel)
                   : TaskHost::kAnswerCancel;
        // Yes reaches the enclosing searches too, No ends this pass alone until BeginPass lifts
        // it, and Cancel lets the pass go on.
        if (answer == TaskHost::kAnswerYes)
            SetStopAllPasses();
        else if (answer == TaskHost::kAnswerNo)
            m_stopLevel = kStopPass;
    } else {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop the optimization of this field?") + kStopNote,
                                 "Stop Genetic", TaskHost::kButtonsYesNo)
                   : TaskHost::kAnswerNo;
        if (answer == TaskHost::kAnswerYes)
            SetStopAllPasses();
    }
    Resume();
    return m_stopLevel > kStopNone;
}

bool CTask::ShouldStopAllPasses()
{
    // kStopPass does not count here, and a No to the training question sets nothing, unlike in
    // ShouldStopPass: ending one pass does not end the run.
    if (CheckCancel(true) || m_stopLevel == kStopAllPasses)
        return true;
    CTask* root = GetRoot();
    if (!HasStopRequestInChain() || !root->HasDetailView() || m_lastDisplayedPercent >= 100)
        return false;
    ClearStopRequestInChain();
    Pause();
    if (m_kind == kKindTraining) {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop all of the training passes?") + kStopNote,
                                 "Stop Training", TaskHost::kButtonsYesNoCancel)
                   : TaskHost::kAnswerCancel;
        if (answer == TaskHost::kAnswerYes)
            SetStopAllPasses();
    } else {
        const int answer =
            m_host ? m_host->Ask(std::string("Would you like to stop the optimization of this field?") + kStopNote,
                                 "Stop Genetic", TaskHost::kButtonsYesNo)
                   : TaskHost::kAnswerNo;
        if (answer == TaskHost::kAnswerYes)
            SetStopAllPasses();
    }
    Resume();
    return m_stopLevel == kStopAllPasses;
}

void CTask::ClearCancelRequest()
{
    CTask* root = GetRoot();
    root->m_cancelRequested = false;
    if (const std::shared_ptr<TaskDetailView> view = root->GetDetailView())
        view->ClearCancelling();
}

void CTask::DisableCancel()
{
    CTask* root = GetRoot();
    root->m_cancelAllowed = false;
    if (const std::shared_ptr<TaskDetailView> view = root->GetDetailView())
        view->UpdateCancelButton();
}

// ---- change notifications ----

bool CTask::ApplyNotification(long fieldId, long seriesId, long groupId, unsigned flags)
{
    if (!IsProcessingTask())
        return false;
    // 0 means no id, so a notice without a field does not match a task without one.
    const bool concerned = (fieldId != 0 && fieldId == m_fieldId) || (seriesId != 0 && seriesId == m_seriesId) ||
                           (groupId != 0 && groupId == m_groupId);
    if (!concerned)
        return false;
    bool stale = false;
    if (flags & CUDBDatabase::kChangeFieldDeleted)
        RequestCancel(false);
    if (flags & CUDBDatabase::kChangeFieldRenamed)
        stale = true;
    // Unlike a deletion, an edit cancels with a restart, so that the work is done again with the
    // changed field. A task that is waiting only needs its data read anew.
    if (flags & (CUDBDatabase::kChangeFieldEdited | CUDBDatabase::kChangeProcessingSuperseded)) {
        if (IsActive() && !IsCancelled())
            RequestCancel(true);
        stale = true;
    }
    if (flags & CUDBDatabase::kChangePriorityFlags)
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
    {
        const std::lock_guard lock(m_mutex);
        m_trainingCurve.push_back(v);
        if (u != missing) {
            // Validation values may be sparse. With 5 training points and 2 validation points, two
            // gaps are filled in first, so the new value lands at index 4 beside its training
            // value.
            while (m_validationCurve.size() + 1 < m_trainingCurve.size())
                m_validationCurve.push_back(missing);
            m_validationCurve.push_back(u);
        }
    }
    const double x = u != missing ? u : v;
    std::string text;
    if (m_kind == kKindOptimizeFirst || m_kind == kKindOptimizeLast) {
        if (v != missing) {
            text = foundation::App().NumberForUser(foundation::FormatDouble(v, FitnessDecimals(v), false));
        } else {
            text = kPendingText;
        }
    }
    std::unique_lock lock(m_mutex);
    if (!(m_kind == kKindOptimizeFirst || m_kind == kKindOptimizeLast)) {
        // Improvement over the reference in percent: from 0.20 to 0.15 is 0.05 / 0.20 * 100 = 25.
        // Without a reference, as at the first point, or with 0, which cannot divide, the text is
        // the pending one.
        if (m_referenceValue == 0.0 || m_referenceValue == missing)
            text = kPendingText;
        else
            text = foundation::App().NumberForUser(
                       foundation::FormatDouble((m_referenceValue - x) / m_referenceValue * 100.0, 4, false)) +
                   "%";
        // For kKindOptimizeImprovement the first usable value stays the reference, so the percent
        // is measured over the whole run; for the other kinds handled here it moves along, and
        // each point is measured against the one before.
        const bool referenceSet = m_referenceValue != 0.0 && m_referenceValue != missing;
        if (!(m_kind == kKindOptimizeImprovement && referenceSet))
            m_referenceValue = x;
    }
    // The lock is open during the call, so a dialog that reads this task's curves or texts in
    // answer does not block on it.
    lock.unlock();
    if (const std::shared_ptr<TaskDetailView> dialog = GetRootDialog())
        dialog->AddLearningCurvePoint(v, u);
    lock.lock();
    if (text != m_learningCurveText && text.size() > kCurveTextLength)
        text = text.substr(0, kCurveTextLength) + "...";
    m_learningCurveText = std::move(text);
}

std::vector<double> CTask::GetTrainingCurve() const
{
    const std::lock_guard lock(m_mutex);
    return m_trainingCurve;
}

std::vector<double> CTask::GetValidationCurve() const
{
    const std::lock_guard lock(m_mutex);
    return m_validationCurve;
}

std::string CTask::GetLearningCurveText() const
{
    const std::lock_guard lock(m_mutex);
    return m_learningCurveText;
}

// ---- texts ----

void CTask::SetVerbFromKind()
{
    // Indexed by kind - 1, so the order is fixed: kind 1 is Adding and kind 32 is Training. A kind
    // outside the table becomes Working.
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

std::string CTask::GetProgressText(bool withIteration) const
{
    std::string text = m_verb;
    const int iteration = m_iteration.load();
    if (!withIteration || iteration == 0)
        return text;
    const bool genetic = m_kind >= kKindOptimizeFirst && m_kind <= kKindOptimizeLast;
    const bool generation = genetic || (m_kind == kKindEvaluating && iteration < 0);
    const char* word = "Step";
    if (generation)
        word = "Generation";
    else if (m_kind == kKindEvaluating || m_kind == kKindTraining)
        word = "Pass";
    text += std::string(": ") + word + " " + std::to_string(std::abs(iteration));
    const int test = m_test.load();
    const int pass = m_pass.load();
    // A slash is used when a test or pass follows, as in Generation 3/20, Test 4/50; otherwise the
    // words are spelled out, as in Pass 2 of 10.
    if (const int count = m_iterationCount.load(); count != 0)
        text += (generation && (test != 0 || pass != 0) ? "/" : " of ") + std::to_string(count);
    if (!generation)
        return text;
    if (test != 0) {
        text += ", Test " + std::to_string(test);
        if (const int count = m_testCount.load(); count != 0)
            text += "/" + std::to_string(count);
    }
    if (pass != 0) {
        // The sign selects the word: -3 reads Opt. 3 and 3 reads Pass 3. The count below is shown
        // by its size alone.
        text += pass < 0 ? ", Opt. " + std::to_string(-pass) : ", Pass " + std::to_string(pass);
        if (const int count = m_passCount.load(); count != 0)
            text += "/" + std::to_string(std::abs(count));
    }
    return text;
}

std::string CTask::GetProgressAndNameText(bool withName) const
{
    std::string text = GetProgressText(withName);
    if (withName && !(m_kind >= kKindOptimizeFirst && m_kind <= kKindEvaluating))
        text += " " + GetNameText();
    return text;
}

std::string CTask::GetChildText(bool withName) const
{
    const TaskRef child = GetChild();
    return child ? child->GetProgressAndNameText(withName) : std::string();
}

std::string CTask::GetGrandchildText(bool withName) const
{
    const TaskRef child = GetChild();
    return child ? child->GetChildText(withName) : std::string();
}

std::string CTask::GetNameText() const
{
    const std::lock_guard lock(m_mutex);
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
        const short type = m_processingType.load();
        if (type < kProcessRecalculate)
            text += " Analysis";
        else if (m_blockingInput != 0)
            text += " Input";
        else if (type >= kTrainingType)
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
        if (const TaskRef child = GetChild()) {
            const int k = child->m_kind;
            // A child of one of these kinds lends its verb, so the task reads Training rather than
            // Processing while a child of kind 32 runs.
            if (k == 2 || k == 5 || k == 16 || k == 17 || k == 19 || k == 20 || k == 32)
                text = child->m_verb;
        }
        // The percent is left out until a stamp has recorded one other than 0, yet the number
        // shown is the current one.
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
    // Built before the lock is taken, because GetStatusText calls GetChild, which takes the same
    // lock.
    std::string text = GetStatusText(withPercent);
    const std::lock_guard lock(m_mutex);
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
        if (const std::shared_ptr<TaskDetailView> view = t->GetDetailView()) {
            view->Refresh();
            return;
        }
}

void CTask::RefreshRootSubtasks()
{
    if (const std::shared_ptr<TaskDetailView> dialog = GetRootDialog())
        dialog->RefreshSubtasks();
}

void CTask::SetDetailView(std::shared_ptr<TaskDetailView> view)
{
    // Declared before the lock so that it is destroyed after it: the old view may be freed here,
    // and its destructor must not run under m_mutex.
    std::shared_ptr<TaskDetailView> previous;
    const std::lock_guard lock(m_mutex);
    m_hasDetailView = view != nullptr;
    previous = std::exchange(m_detailView, std::move(view));
}

void CTask::ClearDetailView(const TaskDetailView* view)
{
    std::shared_ptr<TaskDetailView> previous;
    const std::lock_guard lock(m_mutex);
    // A dialog that closes late, after another took its place, must not remove the newer one.
    if (m_detailView.get() != view)
        return;
    m_hasDetailView = false;
    previous = std::exchange(m_detailView, nullptr);
}

std::shared_ptr<TaskDetailView> CTask::GetDetailView() const
{
    // The flag spares tasks without a view the lock. The shared pointer returned keeps the view
    // alive for the caller even if it is cleared meanwhile.
    if (!m_hasDetailView.load())
        return nullptr;
    const std::lock_guard lock(m_mutex);
    return m_detailView;
}

} // namespace processing
