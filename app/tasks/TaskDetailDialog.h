#pragma once

#include "app/tasks/ActivityClips.h"

#include <QDialog>

#include <string>
#include <vector>

class CDialogChart;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace processing {
class CTask;
class CTaskManager;
} // namespace processing

namespace app {

class ActivityAnimation;

// The x extent of a learning curve: 100 for training and the first genetic kind, 10 for the other
// genetic kinds; doubled whenever the points pass it, up to the task's maximum curve length.
class LearningCurveExtent {
public:
    static constexpr int kTrainingExtent = 100;
    static constexpr int kGeneticExtent = 10;
    void Reset(int verbKind);
    // Counts one more point; whether the extent grew.
    bool AddPoint(int maxLength);
    int Extent() const { return m_extent; }
    int Points() const { return m_points; }

private:
    int m_extent = kTrainingExtent;
    int m_points = 0;
};

// The progress of one task (or, with task id 0, of processing as a whole): three text lines, the
// progress bar, elapsed and remaining time, and for training and genetic runs the learning curve
// with a button that stops the run. Main thread only; the task display posts to it.
class TaskDetailDialog : public QDialog {
    Q_OBJECT
public:
    TaskDetailDialog(processing::CTaskManager& manager, int taskId, QWidget* parent = nullptr);

    int TaskId() const { return m_taskId; }
    // Re-reads texts, percent and times.
    void Refresh();
    void SetPercentComplete(int percent);
    // The task's percent as it stands now.
    void RefreshPercent();
    // The modal dialog of a main-thread operation repaints and lets the pending input through, so
    // that "Cancel Task" can be pressed while the operation runs; other posted work waits for the
    // operation, and under a global lock nothing is let through.
    void LetInputThrough();
    // Whether a dialog or message box of the user's own is open (not one of a detail dialog).
    static bool IsUsersDialogOpen();
    void ResetLearningCurve();
    void AddLearningCurvePoint(double training, double crossValidation, bool more);
    void UpdateCancelButton();
    // The overall status line the general dialog shows first.
    void SetOverallStatus(const std::string& text) { m_overallStatus = text; }

    int PercentShown() const { return m_percent; }
    std::string LineText(int line) const;
    // The remaining time as shown ("unknown" while it is not known yet).
    std::string RemainingText() const;
    const LearningCurveExtent& Curve() const { return m_curve; }
    bool IsChartShown() const;
    int TrainingPointCount() const;
    int ValidationPointCount() const;
    CDialogChart& Chart() const { return *m_chart; }
    bool IsHiding() const { return m_hiding; }
    // The notice shown in place of the times (pending or unknown length); empty while the times show.
    std::string NoticeText() const;
    // Whether the "?" button of worker line 1 or 2 shows (general dialog only).
    bool IsWorkerButtonShown(int slot) const;
    // The chart's title and its frame's caption ("Learning Curve" / "Best Fitness", ...).
    std::string ChartTitle() const;
    std::string ChartBoxTitle() const;
    // The clip the activity display plays (kClipNone while the chart shows) and whether it shows.
    ActivityClip ShownClip() const { return m_clip; }
    bool IsAnimationShown() const;

public slots:
    // Esc or the close box: "Cancel Task" on the modal dialog, "Hide Status" on any other.
    void reject() override;

signals:
    // "Hide Status": the display closes the dialog.
    void HideRequested(int taskId);
    // A "?" button of the general dialog: the details of worker slot 0 or 1's task.
    void WorkerDetailsRequested(int slot);

private:
    void RebuildCurve();
    // The kind whose curve is drawn (the child's when it has one); 0 when none.
    int ChartKind() const;
    // "Pending: " and the field the task waits for, or "Task Awaiting Processing".
    std::string PendingText(const processing::CTask& task) const;
    void ShowNotice(const std::string& notice);
    void ShowChartCaptions(int kind);
    // The chart for training and genetic runs, else the clip of the deciding kind of work.
    void SelectActivityDisplay();

    processing::CTaskManager& m_manager;
    int m_taskId = 0;
    int m_percent = -1;
    std::string m_overallStatus;
    bool m_hiding = false;
    bool m_cancelling = false;
    LearningCurveExtent m_curve;
    QLabel* m_lines[3] = {};
    QLabel* m_elapsed = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_best = nullptr;
    QLabel* m_notice = nullptr;
    QGroupBox* m_chartBox = nullptr;
    std::vector<QWidget*> m_timeWidgets;
    QPushButton* m_workerButtons[2] = {};
    QProgressBar* m_progress = nullptr;
    QPushButton* m_hide = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_stop = nullptr;
    CDialogChart* m_chart = nullptr;
    ActivityAnimation* m_animation = nullptr;
    ActivityClip m_clip = kClipNone; // the clip showing
    int m_clipLevel = 0;             // who chose it: 0 none, 1 the task, 2 its child, 3 its grandchild
};

// "hh:mm:ss" of a span in days, the hours counting whole days as 24 hours.
std::string FormatElapsed(double days);

} // namespace app
