#pragma once

#include "foundation/time/DateTime.h"

#include <optional>
#include <string>

// The bars on both sides of a seam where imported bars meet older ones: bar A is the last bar
// before the jump, bar B the first after it.
struct SeamBars {
    foundation::DateTime a{0.0};
    double closeA = 0;
    foundation::DateTime b{0.0}; // zero date: there is no bar B
    double closeB = 0;
    double openB = 0;
    double volumeB = 0;
    bool hasOpen = false;
};

// The warning text when the price jump at the seam looks like a split the data do not reflect;
// nothing otherwise. periodicity is the series' periodicity word; otherSeam the seam at the other
// end of the imported range (zero date when none). Dates are written with the user's format.
std::optional<std::string> SplitNoticeText(const SeamBars& bars, long periodicity, foundation::DateTime otherSeam);
