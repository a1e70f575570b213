#pragma once

#include "foundation/time/DateTime.h"

#include <vector>

// One bar as a data source delivers it (history or streaming).
struct CStreamBar {
    foundation::DateTime date{0.0};
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double openInterest = 0;
    bool valid = false;
};

// The bars a data source returned for one history request; received says how many of them count.
struct CHistoryRequest {
    std::vector<CStreamBar> bars;
    long received = 0;
};
