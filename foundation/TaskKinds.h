#pragma once

// Kinds of the application's progress tasks (foundation::AppServices::AddTask and its kin); the
// task list shows each kind in its own way.
enum TaskKind : int {
    kTaskAddToGroup = 1,
    kTaskFieldDependencies = 2,
    kTaskRecalculation = 4,
    kTaskRecalculationRestored = 5, // continuing from a saved state
    kTaskCompactFiles = 6,
    kTaskCopyingFields = 7,
    kTaskDeleting = 8,
    kTaskExporting = 10,
    kTaskDeletionCheck = 13, // a pass over the fields selected for deletion
    kTaskMoveSeries = 15,
    kTaskRenaming = 21,
    kTaskDeletingBars = 22,
    kTaskRemovingFromGroup = 23,
    kTaskRepairPortfolio = 25,
    kTaskSaving = 26,
    kTaskMoveClosing = 33,
    kTaskUpdateStep = 34, // a named step: display columns, defaults, the file upgrade
};
