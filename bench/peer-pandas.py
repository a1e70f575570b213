#!/usr/bin/python3
"""The peer of the formula benchmark: pandas' rolling means on the same closes.

formula_bench writes its 1,000,000 closes ("formula-closes.f64", raw little-endian doubles) and
the engine's times of the same run ("formula-times.txt") into the build tree's bench folder. This
script times MA20 - MA50 with pandas on those closes, checks its values against the scan of each
window, and prints one line per measure ("name value") followed by the ratios of the engine to
pandas. Times are per-thread CPU time, as the engine's are, so that a busy machine weighs less.

Usage: bench/peer-pandas.py [BENCH_DIR]   (default: build/bench next to this folder)
"""

import pathlib
import sys
import time

import numpy
import pandas

SHORT = 20
LONG = 50
REPEATS = 7


def main():
    here = pathlib.Path(__file__).resolve().parent
    bench_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "build" / "bench"
    closes = numpy.fromfile(bench_dir / "formula-closes.f64", dtype="<f8")
    engine = {}
    for line in (bench_dir / "formula-times.txt").read_text().splitlines():
        name, value = line.split()
        engine[name] = float(value)

    series = pandas.Series(closes)
    best = float("inf")
    result = None
    for _ in range(REPEATS):
        start = time.thread_time()
        result = series.rolling(SHORT).mean() - series.rolling(LONG).mean()
        best = min(best, time.thread_time() - start)
    pandas_ns = best * 1e9 / len(closes)

    # pandas keeps running sums too: its values must stay as close to the scan as the engine's.
    windows = numpy.lib.stride_tricks.sliding_window_view(closes, LONG)
    scan = windows[:, -SHORT:].mean(axis=1) - windows.mean(axis=1)
    drift = numpy.max(numpy.abs(result.to_numpy()[LONG - 1:] - scan) / windows.mean(axis=1))

    print(f"pandas_ns_per_bar {pandas_ns:.3f}")
    print(f"pandas_max_relative_difference {drift:.3g}")
    for form in ("flat", "nested"):
        key = f"{form}_ns_per_bar"
        if key in engine:
            print(f"{form}_to_pandas_ratio {engine[key] / pandas_ns:.3f}")
    if "running_ns_per_bar" in engine:
        print(f"pandas_to_running_sum_ratio {pandas_ns / engine['running_ns_per_bar']:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
