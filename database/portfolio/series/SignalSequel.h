#pragma once

// What a later bar's value says about a signal shown earlier: entries (|signal| >= 0.5) and exits
// (0.2 <= |signal| < 0.5) are "reversed" by the opposite entry or exit and "repeated" by one of
// their own kind. Shared by the series set's look-ahead and the portfolio tree's signal colours.
enum class SignalSequel { Undecided, Repeated, Reversed };

// True when the value is a signal at all (outside the +-0.2 dead band, not missing).
bool IsDecisiveSignal(double signal);

// The sequel that a later, non-missing value gives a decisive signal.
SignalSequel ClassifySignalSequel(double signal, double later);
