#pragma once

// What applying a chart's pending updates did.
enum class ChartUpdateResult {
    kNone,     // nothing was pending
    kReloaded, // the chart was loaded again
    kEmpty,    // every field is gone: the window closes
};
