/*
 * Places a signal in one of four bands by sign and size, then tests the later value against that
 * band's thresholds.
 */
#include "database/portfolio/series/SignalSequel.h"

#include "foundation/numeric/MissingValue.h"

bool IsDecisiveSignal(double signal)
{
    return !foundation::IsMissing(signal) && !(signal > -0.2 && signal < 0.2);
}

SignalSequel ClassifySignalSequel(double signal, double later)
{
    bool repeated = false, stop = false;
    // After an entry of 0.6, a later 0.5 repeats it, -0.2 reverses it and 0.3 leaves it undecided.
    if (signal >= 0.5) {
        repeated = later >= 0.5;
        stop = repeated || later <= -0.2;
    } else if (signal >= 0.2) {
        repeated = later >= 0.2;
        stop = repeated || later <= -0.5;
    } else if (signal > -0.5) {
        // Dead-band values would land here too, so the signal must have passed IsDecisiveSignal.
        repeated = later <= -0.2;
        stop = repeated || later >= 0.5;
    } else {
        repeated = later <= -0.5;
        stop = repeated || later >= 0.2;
    }
    if (!stop)
        return SignalSequel::Undecided;
    return repeated ? SignalSequel::Repeated : SignalSequel::Reversed;
}
