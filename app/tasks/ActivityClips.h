#pragma once

// The clips of the detail dialog's activity display, by the kind of work (the task's verb): one
// id per clip, as the dialog remembers which one shows.
namespace app {

enum ActivityClip : int {
    kClipNone = 0, // training and genetic runs show their learning curve instead
    kClipCalculating = 365,
    kClipSaving = 366,
    kClipImporting = 367,
    kClipLoading = 368,
    kClipAnalyzing = 370,
    kClipDownloading = 498,
    kClipChecking = 499,
    kClipDeleting = 500,
    kClipWorking = 502,
};

// The clip of a task kind; kClipNone for the kinds that chart (optimising, evaluating, training).
ActivityClip ActivityClipOfKind(int kind);

// The resource path of the clip's picture; empty for kClipNone.
const char* ActivityClipPicture(ActivityClip clip);

} // namespace app
