/*
 * Shows the progress of one task, or of the whole processing with its two workers when the id is
 * 0. Refresh reads the task anew from the manager, fills the text lines, chooses between learning
 * curve and animation, and updates bar and times; RefreshPercent is the lighter update in between.
 * The dialog keeps only the id and looks the task up on each use, because the task may end at any
 * time. Curve points come singly through AddLearningCurvePoint or are replayed by RebuildCurve
 * from those the task has stored. The buttons send requests to the task or emit signals, and do
 * not close the dialog themselves.
 */
#include "app/tasks/TaskDetailDialog.h"

#include "app/platform/QtMainThreadDispatcher.h"
#include "app/tasks/ActivityAnimation.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/chart/DialogChart.h"
#include "foundation/GlobalLockState.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace app {

namespace {

constexpr int kMaxPercent = 100;
constexpr int kRemainingKnownFromPercent = 75;
// Lies a little under zero, so that the starting value 0 of a genetic curve does not sit on the
// chart's lower edge.
constexpr double kGeneticLowerLimit = -0.1;
constexpr int kChartHeight = 160;
// The chart's groups: an invisible extent series that fixes the x range, the training (or
// fitness) values and the cross-validation values.
constexpr int kExtentGroup = 0;
constexpr int kTrainingGroup = 1;
constexpr int kValidationGroup = 2;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kPureRed = 0xFF0000;
constexpr int kTitleLowerRight = 5;
constexpr int kTitleLowerLeft = 7;

// Must accept the same kinds for which ActivityClipOfKind returns kClipNone, as that result is
// what shows the chart.
bool IsChartKind(int kind)
{
    return (kind >= processing::kKindOptimizeFirst && kind <= processing::kKindEvaluating) ||
           kind == processing::kKindTraining;
}

} // namespace

void LearningCurveExtent::Reset(int verbKind)
{
    m_points = 0;
    m_extent = verbKind == processing::kKindTraining || verbKind == processing::kKindOptimizeFirst ? kTrainingExtent
                                                                                                   : kGeneticExtent;
}

// Counts a point and returns true when the extent changed, so that the caller moves the extent
// series. The extent doubles once the points have passed it: with an extent of 100, points 0 to
// 100 fit, and the next one makes it 200, or 150 if maxLength is 150. At that maximum it no longer
// grows. A maxLength of 0 means no limit.
bool LearningCurveExtent::AddPoint(int maxLength)
{
    bool grew = false;
    if (m_points > m_extent && (maxLength == 0 || maxLength != m_extent)) {
        m_extent *= 2;
        if (maxLength > 0 && maxLength < m_extent)
            m_extent = maxLength;
        grew = true;
    }
    ++m_points;
    return grew;
}

std::string FormatElapsed(double days)
{
    // Days become whole seconds, rounded to the nearest. The hours are not wrapped at 24, so 1.25
    // days gives "30:00:00".
    const long long seconds = static_cast<long long>(days * foundation::kSecondsPerDay + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / foundation::kSecondsPerHour,
                  seconds / foundation::kSecondsPerMinute % foundation::kMinutesPerHour,
                  seconds % foundation::kSecondsPerMinute);
    return text;
}

TaskDetailDialog::TaskDetailDialog(processing::CTaskManager& manager, int taskId, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_taskId(taskId)
{
    // The reminders do not count the detail dialogs as the user's own pop-ups.
    setProperty("orvantaTaskDetail", true);
    setWindowTitle("Orvanta is updating calculations...");
    // Id -1 makes the dialog modal, and Refresh then takes away its hide button; all other ids
    // give a modeless dialog.
    setModal(taskId == -1);
    auto* layout = new QVBoxLayout(this);
    m_animation = new ActivityAnimation(this);
    m_animation->hide();
    layout->addWidget(m_animation);

    auto* chartRow = new QHBoxLayout;
    auto* bestBox = m_chartBox = new QGroupBox(this);
    auto* bestLayout = new QVBoxLayout(bestBox);
    m_best = new QLabel("<pending>", bestBox);
    // As plain text, "<pending>" is shown as written instead of being read as a markup tag.
    m_best->setTextFormat(Qt::PlainText);
    m_best->setAlignment(Qt::AlignCenter);
    m_stop = new QPushButton("Stop Training", bestBox);
    bestLayout->addWidget(m_best);
    bestLayout->addWidget(m_stop);
    // A passive chart: no tips, no zoom by mouse.
    m_chart = new CDialogChart(this);
    m_chart->setMinimumHeight(kChartHeight);
    m_chart->SetTipsEnabled(false);
    chartRow->addWidget(bestBox);
    chartRow->addWidget(m_chart, 1);
    layout->addLayout(chartRow);
    bestBox->setObjectName("chartBox");

    auto* linesBox = new QGroupBox(this);
    auto* linesLayout = new QVBoxLayout(linesBox);
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        m_lines[i] = new QLabel(linesBox);
        m_lines[i]->setTextFormat(Qt::PlainText);
        row->addWidget(m_lines[i], 1);
        if (i > 0) {
            QPushButton*& button = m_workerButtons[i - 1];
            button = new QPushButton("?", linesBox);
            button->setFixedWidth(button->fontMetrics().horizontalAdvance("??") + 8);
            button->hide();
            // The slot is copied into the handler, because i has moved on by the time of a click.
            connect(button, &QPushButton::clicked, this, [this, slot = i - 1] { emit WorkerDetailsRequested(slot); });
            row->addWidget(button);
        }
        linesLayout->addLayout(row);
    }
    layout->addWidget(linesBox);

    auto* timeBox = new QGroupBox(this);
    auto* timeLayout = new QGridLayout(timeBox);
    m_progress = new QProgressBar(timeBox);
    m_progress->setRange(0, kMaxPercent);
    timeLayout->addWidget(m_progress, 0, 0, 1, 4);
    auto* elapsedLabel = new QLabel("Elapsed:", timeBox);
    timeLayout->addWidget(elapsedLabel, 1, 0);
    m_elapsed = new QLabel(timeBox);
    timeLayout->addWidget(m_elapsed, 1, 1);
    auto* remainingLabel = new QLabel("Remaining:", timeBox);
    timeLayout->addWidget(remainingLabel, 1, 2);
    m_remaining = new QLabel(timeBox);
    timeLayout->addWidget(m_remaining, 1, 3);
    // ShowNotice hides these four together when a notice takes their place; the progress bar is
    // not among them and stays.
    m_timeWidgets = {elapsedLabel, m_elapsed, remainingLabel, m_remaining};
    m_notice = new QLabel(timeBox);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();
    timeLayout->addWidget(m_notice, 2, 0, 1, 4);
    layout->addWidget(timeBox);

    auto* buttons = new QHBoxLayout;
    m_hide = new QPushButton("Hide Status", this);
    m_hide->setDefault(true);
    m_cancel = new QPushButton("Cancel Task", this);
    buttons->addWidget(m_hide);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_hide, &QPushButton::clicked, this, [this] {
        // Set before the signal, so that SetPercentComplete does not click the button again while
        // the request is being served.
        m_hiding = true;
        m_hide->setText("Hiding");
        emit HideRequested(m_taskId);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The task may have ended or stopped allowing a cancel since the button was last updated,
        // so both are checked again at the click.
        const processing::TaskRef task = m_manager.GetTask(m_taskId);
        if (!task || !task->IsCancelAllowed())
            return;
        // Lets the button read "Cancelling" at once, even if the task does not yet report itself
        // as cancelled.
        m_cancelling = true;
        task->RequestCancel(false);
        UpdateCancelButton();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        const processing::TaskRef task = m_manager.GetTask(m_taskId);
        if (!task)
            return;
        // Training and genetic searches run as a child of the field's task and ask from there.
        task->RequestStopQuestion();
        if (const processing::TaskRef charted = task->GetChild())
            charted->RequestStopQuestion();
    });

    if (const processing::TaskRef task = m_manager.GetTask(m_taskId))
        setWindowTitle(QString::fromStdString(task->GetProgressAndNameText(true)));
    // The curve is filled first; Refresh then decides whether the chart or the animation is shown.
    RebuildCurve();
    Refresh();
}

// Escape and the window's close button arrive here. QDialog::reject is not called, so the dialog
// does not close by itself: a modal one asks for a cancel, which does nothing if the task does not
// allow it, and a modeless one asks to be hidden.
void TaskDetailDialog::reject()
{
    if (isModal())
        m_cancel->click();
    else
        m_hide->click();
}

// The child decides if there is one, since the charted run is a child of the field's task. Returns
// 0 when the task is gone or the deciding kind has no chart.
int TaskDetailDialog::ChartKind() const
{
    const processing::TaskRef task = m_manager.GetTask(m_taskId);
    if (!task)
        return 0;
    const processing::TaskRef decides = task->GetChild() ? task->GetChild() : task;
    return IsChartKind(decides->GetKind()) ? decides->GetKind() : 0;
}

bool TaskDetailDialog::IsChartShown() const
{
    // isHidden() tells the chart's own state; isVisible() would also be false whenever the dialog
    // itself is not on screen.
    return !m_chart->isHidden();
}
int TaskDetailDialog::TrainingPointCount() const
{
    return m_chart->StoredPointCount(kTrainingGroup);
}
int TaskDetailDialog::ValidationPointCount() const
{
    return m_chart->StoredPointCount(kValidationGroup);
}
// Valid lines are 0 to 2, and the index is not checked.
std::string TaskDetailDialog::LineText(int line) const
{
    return m_lines[line]->text().toStdString();
}

std::string TaskDetailDialog::RemainingText() const
{
    return m_remaining->text().toStdString();
}

std::string TaskDetailDialog::NoticeText() const
{
    return m_notice->isHidden() ? std::string() : m_notice->text().toStdString();
}

bool TaskDetailDialog::IsWorkerButtonShown(int slot) const
{
    return !m_workerButtons[slot]->isHidden();
}
std::string TaskDetailDialog::ChartTitle() const
{
    return m_chart->Display().Title();
}
std::string TaskDetailDialog::ChartBoxTitle() const
{
    return m_chartBox->title().toStdString();
}

// Says what a waiting task waits for. A blocking input of 0 means that no field holds it up;
// otherwise the field's name is read from the portfolio, which is acquired and released here under
// the same tag.
std::string TaskDetailDialog::PendingText(const processing::CTask& task) const
{
    const long fieldId = task.GetBlockingInput();
    if (fieldId == 0)
        return "Task Awaiting Processing";
    processing::TaskHost& host = m_manager.GetHost();
    // The main thread's open object serves it (no object of its own).
    CUDBDatabase* database = host.AcquirePortfolioWithOptions("TDD:UD", 0);
    if (!database)
        return "Pending: Unknown Field";
    std::string name;
    foundation::Guarded([&] {
        // Receives the series the field belongs to. If it is not the task's own series, the plain
        // name could mislead, so the qualified name replaces it.
        long dataId = 0;
        name = database->GetFieldName(fieldId, &dataId);
        if (!name.empty() && dataId != task.GetSeriesId())
            name = database->GetQualifiedFieldName(fieldId, false, true);
    });
    host.ReleasePortfolio("TDD:UD", database);
    // An empty name means the lookup found none, and the field is reported as deleted.
    return "Pending: " + (name.empty() ? std::string("Deleted Field") : name);
}

// The notice and the time labels exclude each other: an empty text brings the times back, any
// other text hides them.
void TaskDetailDialog::ShowNotice(const std::string& notice)
{
    for (QWidget* widget : m_timeWidgets)
        widget->setVisible(notice.empty());
    m_notice->setText(QString::fromStdString(notice));
    m_notice->setVisible(!notice.empty());
}

void TaskDetailDialog::ShowChartCaptions(int kind)
{
    // The chart's own title is set with its curve (ResetLearningCurve).
    const bool training = kind == processing::kKindTraining;
    // Only the first and the last of the optimising kinds chart a fitness; the other kinds are
    // captioned "Improvement".
    const bool bestFitness = kind == processing::kKindOptimizeFirst || kind == processing::kKindOptimizeLast;
    m_chartBox->setTitle(bestFitness ? "Best Fitness" : "Improvement");
    m_stop->setText(training ? "Stop Training" : "Stop Genetic");
}

void TaskDetailDialog::Refresh()
{
    UpdateCancelButton();
    m_hide->setVisible(!isModal());
    // Id 0 has no task of its own. A task that has ended also gives null, and its dialog then
    // shows the overall status and the workers like the general one.
    const processing::TaskRef task = m_taskId != 0 ? m_manager.GetTask(m_taskId) : nullptr;
    if (task) {
        m_lines[0]->setText(QString::fromStdString(task->GetProgressAndNameText(true)));
        m_lines[1]->setText(QString::fromStdString(task->GetChildText(true)));
        m_lines[2]->setText(QString::fromStdString(task->GetGrandchildText(true)));
        m_best->setText(QString::fromStdString(task->GetLearningCurveText().empty() ? std::string("<pending>")
                                                                                    : task->GetLearningCurveText()));
        // Pending is tested first, so a waiting task names what it waits for even when its step
        // count is not yet known.
        if (task->GetState() == processing::kTaskPending)
            ShowNotice(PendingText(*task));
        else if (task->GetStepTotal() <= 0)
            ShowNotice("The length of this task is unknown.");
        else
            ShowNotice({});
    } else {
        m_lines[0]->setText(QString::fromStdString(m_overallStatus));
        for (int slot = 0; slot < 2; ++slot) {
            const processing::TaskRef worker = m_manager.GetWorkerTask(slot);
            const std::string text = worker ? worker->GetFullText(true) : std::string();
            m_lines[slot + 1]->setText(QString::fromStdString(text));
            // A slot without a worker has an empty line, and its button goes with it, as there
            // would be no details to ask for.
            m_workerButtons[slot]->setVisible(!text.empty());
        }
        ShowNotice({});
    }
    SelectActivityDisplay();
    SetPercentComplete(m_manager.GetProgressPercent(m_taskId));
}

bool TaskDetailDialog::IsAnimationShown() const
{
    return !m_animation->isHidden();
}

void TaskDetailDialog::SelectActivityDisplay()
{
    // The deciding kind of work: the child's, or under an import its grandchild's; else the
    // task's own; the general dialog shows calculating.
    int kind = processing::kKindProcessing;
    // The depth of the deciding task: 0 for the general dialog, 1 for the task, 2 for its child, 3
    // for its grandchild. If a child's clip is showing (2) and the child ends, the level is 1, one
    // less, and the clip stays, which avoids flicker between sub-steps. A drop from 3 to 1 changes
    // the clip at once.
    int level = 0;
    if (const processing::TaskRef task = m_taskId != 0 ? m_manager.GetTask(m_taskId) : nullptr) {
        const processing::TaskRef child = task->GetChild();
        // A child without a kind says nothing about the work, so the task itself decides then.
        if (child && child->GetKind() > 0) {
            kind = child->GetKind();
            level = 2;
            const processing::TaskRef grandchild = child->GetChild();
            if (kind == processing::kKindImporting && grandchild && grandchild->GetKind() > 0) {
                kind = grandchild->GetKind();
                level = 3;
            }
        } else {
            kind = task->GetKind();
            level = 1;
        }
    }
    const ActivityClip clip = ActivityClipOfKind(kind);
    if (clip == kClipNone) {
        // Must be read before the chart is shown below. The curve is rebuilt only when a clip
        // gives way to the chart, as the child that charts now may not be the one last drawn.
        const bool switching = m_chart->isHidden();
        m_animation->Stop();
        m_animation->hide();
        m_chart->show();
        m_chartBox->show();
        // ChartKind looks no deeper than the child, so for a charting grandchild it is 0 and the
        // kind found above gives the captions.
        ShowChartCaptions(ChartKind() != 0 ? ChartKind() : kind);
        if (switching && m_clip != kClipNone)
            RebuildCurve();
        m_clip = kClipNone;
        m_clipLevel = 0;
        return;
    }
    // A sub-step has just ended and its parent decides now: the clip showing stays.
    if (m_clip != kClipNone && level == m_clipLevel - 1)
        return;
    if (clip == m_clip && !m_animation->isHidden())
        return;
    m_animation->Open(clip);
    m_animation->show();
    m_chart->hide();
    m_chartBox->hide();
    m_clip = clip;
    m_clipLevel = level;
}

void TaskDetailDialog::SetPercentComplete(int percent)
{
    // The bar is touched only when the percentage changes, but the times below are written on each
    // call, as they move on even while the percentage stands still.
    if (percent != m_percent) {
        m_percent = percent;
        // Only the bar is clamped; m_percent keeps the value as given for the comparison on the
        // next call.
        m_progress->setValue(std::clamp(percent, 0, kMaxPercent));
    }
    m_elapsed->setText(QString::fromStdString(FormatElapsed(m_manager.GetElapsedTime(m_taskId))));
    const double remaining = m_manager.GetRemainingTime(m_taskId);
    // True when the remaining time rounds to 0 seconds. Early in a task that is more likely a
    // missing estimate: 0.4 seconds left at 50 percent shows "unknown", while from 75 percent on
    // it is shown as a duration.
    const bool underSecond =
        static_cast<long long>(remaining * foundation::kSecondsPerDay + foundation::kHalfSecond) == 0;
    m_remaining->setText(underSecond && m_percent < kRemainingKnownFromPercent
                             ? QString("unknown")
                             : QString::fromStdString(foundation::FormatDuration(remaining)));
    // The detail dialogs never cover the user's own dialogs and message boxes: a modeless one
    // hides as "Hide Status" does.
    if (!isModal() && isVisible() && !m_hiding && IsUsersDialogOpen())
        m_hide->click();
}

// Looks at the active modal window only, so modeless windows of the user do not hide the dialog.
// Another detail dialog does not count either.
bool TaskDetailDialog::IsUsersDialogOpen()
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || qobject_cast<const TaskDetailDialog*>(modal))
        return false;
    // A box that a detail dialog asks itself (Stop Training) is not the user's.
    const QWidget* parent = modal->parentWidget();
    // window() climbs to the top-level window, so a box whose parent is a button or label inside a
    // detail dialog is recognised too.
    return !(parent && qobject_cast<const TaskDetailDialog*>(parent->window()));
}

void TaskDetailDialog::RefreshPercent()
{
    // The step lines with it, so that the bar and the pass it belongs to are read together.
    if (const processing::TaskRef task = m_taskId > 0 ? m_manager.GetTask(m_taskId) : nullptr) {
        m_lines[1]->setText(QString::fromStdString(task->GetChildText(true)));
        m_lines[2]->setText(QString::fromStdString(task->GetGrandchildText(true)));
    }
    // The first line, the notice and the choice of clip wait for the next full Refresh.
    SetPercentComplete(m_manager.GetProgressPercent(m_taskId));
}

// Keeps a modal dialog drawn and its buttons working while a long operation reports progress.
// Modeless and invisible dialogs return at once. The guard is static, so it holds across all
// detail dialogs, and a nested call does nothing.
void TaskDetailDialog::LetInputThrough()
{
    static bool serving = false; // an event served here may report progress again
    if (!isModal() || !isVisible() || serving)
        return;
    // Under a global lock nothing is pumped: what the loop would run could take a lower lock.
    if (foundation::HoldsAnyGlobalLock())
        return;
    serving = true;
    // repaint() draws immediately, where update() would only queue the painting for later.
    repaint();
    QtMainThreadDispatcher::PumpInput();
    serving = false;
}

void TaskDetailDialog::UpdateCancelButton()
{
    const processing::TaskRef task = m_manager.GetTask(m_taskId);
    // The root of the task tree decides: under a processing root the cancel button stays hidden
    // until a cancel is under way.
    const bool progressTask = task && !task->GetRoot()->IsProcessingTask();
    if (m_cancelling || (task && task->IsCancelled())) {
        m_cancel->setText("Cancelling");
        m_cancel->show();
    } else {
        m_cancel->setText("Cancel Task");
        m_cancel->setVisible(progressTask && task->IsCancelAllowed());
    }
}

// Empties the chart and the point counter together. They must stay in step, because the counter
// supplies the x of the next point; a chart reset alone would begin in the middle of the axis.
void TaskDetailDialog::ResetLearningCurve()
{
    const int kind = ChartKind();
    m_curve.Reset(kind);
    m_chart->ResetGraph();
    if (kind == processing::kKindTraining)
        m_chart->SetChartTitle("Learning Curve", kTitleLowerRight);
    else
        m_chart->SetChartTitle("Optimization",
                               kind == processing::kKindOptimizeFirst || kind == processing::kKindOptimizeLast
                                   ? kTitleLowerRight
                                   : kTitleLowerLeft);
    m_chart->InitializeChart();
    // Together with the value at Extent() set further down, this gives the extent series its two
    // ends, so the x axis has its full length before any real point arrives.
    m_chart->SetValue(kExtentGroup, 0, 0.0);
    if (kind != processing::kKindTraining) {
        {
            CDialogChartDisplay& display = m_chart->Display();
            const bool taken = display.LockDisplay();
            // The limit is set between lock and unlock, and what LockDisplay returned is handed
            // back to UnlockDisplay.
            display.SetMinimumValue(kGeneticLowerLimit);
            display.UnlockDisplay(taken);
        }
        m_chart->SetValue(kTrainingGroup, 0, 0.0);
        m_chart->SetSeriesColor(kTrainingGroup, kPureRed, -1);
    }
    m_chart->SetValue(kExtentGroup, m_curve.Extent(), 0.0);
    m_chart->SetSeriesColor(kExtentGroup, kBlack, -1);
}

// Appends one point to the curves. Pass more as true while further points follow at once; the
// repaint and the best-value label then wait for the last one.
void TaskDetailDialog::AddLearningCurvePoint(double training, double crossValidation, bool more)
{
    const processing::TaskRef task = m_manager.GetTask(m_taskId);
    const processing::TaskRef chartTask = task && task->GetChild() ? task->GetChild() : task;
    const int maxLength = chartTask ? chartTask->GetMaxCurveLength() : 0;
    // Read before AddPoint raises the counter, so the first point lies at x = 0.
    const int x = m_curve.Points();
    m_chart->SetValue(kTrainingGroup, x, training);
    // A missing value leaves a gap in the validation series, but x still advances, so both series
    // stay aligned.
    if (!foundation::IsMissing(crossValidation))
        m_chart->SetValue(kValidationGroup, x, crossValidation);
    if (m_curve.AddPoint(maxLength)) {
        m_chart->SetValue(kExtentGroup, m_curve.Extent(), 0.0);
        m_chart->SetSeriesColor(kExtentGroup, kBlack, -1);
    }
    if (!more) {
        m_chart->update();
        if (chartTask && !chartTask->GetLearningCurveText().empty())
            m_best->setText(QString::fromStdString(chartTask->GetLearningCurveText()));
    }
}

void TaskDetailDialog::RebuildCurve()
{
    // Comes before the checks, so old points disappear even when there is nothing to chart now.
    ResetLearningCurve();
    const processing::TaskRef task = m_manager.GetTask(m_taskId);
    const processing::TaskRef chartTask = task && task->GetChild() ? task->GetChild() : task;
    if (!chartTask || ChartKind() == 0)
        return;
    const auto& training = chartTask->GetTrainingCurve();
    const auto& validation = chartTask->GetValidationCurve();
    // A validation curve shorter than the training curve is filled up with missing values. For
    // three points, more is true, true and false, which gives a single repaint at the end.
    for (std::size_t i = 0; i < training.size(); ++i)
        AddLearningCurvePoint(training[i], i < validation.size() ? validation[i] : foundation::kMissingValue,
                              i + 1 < training.size());
}

} // namespace app
