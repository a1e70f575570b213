/*
 * Maps a task's kind to the clip shown for it, and a clip to the resource path of its picture.
 * TaskDetailDialog uses the first step to choose between chart and animation, and
 * ActivityAnimation the second to load the picture.
 */
#include "app/tasks/ActivityClips.h"

#include "processing/tasks/Task.h"

namespace app {

namespace {

// Task kinds by their verbs.
constexpr int kAnalyzing = 2;
constexpr int kUpdating = 5;
constexpr int kDeleting = 8;
constexpr int kDownloading = 9;
constexpr int kExporting = 10;
constexpr int kLoading = 13;
constexpr int kLoggingInto = 14;
constexpr int kRemovingFrom = 22;
constexpr int kRemovingLast = 24;
constexpr int kRepairing = 25;
constexpr int kSaving = 26;
constexpr int kSelecting = 27;
constexpr int kChecking = 28;

} // namespace

ActivityClip ActivityClipOfKind(int kind)
{
    // The charting kinds are taken out before the switch. IsChartKind in TaskDetailDialog.cpp
    // makes the same test, and the two must change together, or the dialog would show a chart for
    // a kind it has no curve for.
    if ((kind >= processing::kKindOptimizeFirst && kind <= processing::kKindEvaluating) ||
        kind == processing::kKindTraining)
        return kClipNone;
    switch (kind) {
    case kAnalyzing:
    case kRepairing:
    case kSelecting:
        return kClipAnalyzing;
    case processing::kKindProcessing:
    case kUpdating:
        return kClipCalculating;
    case kDeleting:
    case processing::kKindShuttingDown:
        return kClipDeleting;
    case kDownloading:
        return kClipDownloading;
    case kExporting:
    case kSaving:
        return kClipSaving;
    case processing::kKindImporting:
        return kClipImporting;
    case kLoading:
        return kClipLoading;
    case kLoggingInto:
    case kChecking:
        return kClipChecking;
    default:
        // The range includes both ends, so 22, 23 and 24 all give the deleting clip. A kind that
        // nothing above names gets kClipWorking, not kClipNone, which would bring up the chart.
        return kind >= kRemovingFrom && kind <= kRemovingLast ? kClipDeleting : kClipWorking;
    }
}

const char* ActivityClipPicture(ActivityClip clip)
{
    // There is no default label, so that compilers which check enum switches can report a clip
    // added without a picture.
    switch (clip) {
    case kClipCalculating:
        return ":/activity/calculating.svg";
    case kClipSaving:
        return ":/activity/saving.svg";
    case kClipImporting:
        return ":/activity/importing.svg";
    case kClipLoading:
        return ":/activity/loading.svg";
    case kClipAnalyzing:
        return ":/activity/analyzing.svg";
    case kClipDownloading:
        return ":/activity/downloading.svg";
    case kClipChecking:
        return ":/activity/checking.svg";
    case kClipDeleting:
        return ":/activity/deleting.svg";
    case kClipWorking:
        return ":/activity/working.svg";
    case kClipNone:
        break;
    }
    return "";
}

} // namespace app
