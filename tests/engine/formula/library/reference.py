#!/usr/bin/env python3
"""Textbook values of the seed's indicator library on a small fixed series.

Writes library_reference.csv beside this script: the bars (open, high, low, close, volume) and one
column per indicator, empty where the indicator is not yet defined. A column is named by the
definition's formula name and its arguments, a bar column or a constant, separated by blanks. Each formula is written here
from its common textbook definition, loop by loop, independently of the seed's formula steps;
the engine test compares the two bar for bar.  Run: python3 reference.py
"""
import csv
import math
import os

BARS = 60


def series():
    """A deterministic random walk: a linear congruential generator, prices rounded to cents."""
    state = 20240601

    def rnd():
        nonlocal state
        state = (1103515245 * state + 12345) % 2147483648
        return state / 2147483648.0

    o, h, l, c, v = [], [], [], [], []
    close = 100.0
    for _ in range(BARS):
        op = round(close + (rnd() - 0.5) * 1.0, 2)
        cl = round(op + (rnd() - 0.5) * 4.0, 2)
        hi = round(max(op, cl) + rnd() * 1.5, 2)
        lo = round(min(op, cl) - rnd() * 1.5, 2)
        vol = float(int(100000 + rnd() * 900000))
        o.append(op); h.append(hi); l.append(lo); c.append(cl); v.append(vol)
        close = cl
    return o, h, l, c, v


def sma(x, n):
    out = [None] * len(x)
    for t in range(len(x)):
        w = x[t - n + 1:t + 1] if t >= n - 1 else []
        if len(w) == n and all(a is not None for a in w):
            out[t] = sum(w) / n
    return out


def smoothed(x, n, k):
    """An exponential average with factor k, seeded with the simple average of the first n values."""
    out = [None] * len(x)
    first = next(i for i, a in enumerate(x) if a is not None)
    seed = first + n - 1
    out[seed] = sum(x[first:seed + 1]) / n
    for t in range(seed + 1, len(x)):
        out[t] = out[t - 1] + k * (x[t] - out[t - 1])
    return out


def ema(x, n):
    return smoothed(x, n, 2.0 / (n + 1))


def wilder(x, n):
    return smoothed(x, n, 1.0 / n)


def wma(x, n):
    out = [None] * len(x)
    for t in range(n - 1, len(x)):
        out[t] = sum((i + 1) * x[t - n + 1 + i] for i in range(n)) / (n * (n + 1) / 2)
    return out


def stddev(x, n):
    out = [None] * len(x)
    for t in range(n - 1, len(x)):
        w = x[t - n + 1:t + 1]
        m = sum(w) / n
        out[t] = math.sqrt(sum((a - m) ** 2 for a in w) / n)
    return out


def combine(f, *columns):
    return [None if any(c[t] is None for c in columns) else f(*(c[t] for c in columns))
            for t in range(len(columns[0]))]


def true_range(h, l, c):
    return [h[0] - l[0]] + [max(h[t], c[t - 1]) - min(l[t], c[t - 1]) for t in range(1, len(c))]


def rsi(x, n):
    out = [None] * len(x)
    gains = [max(x[t] - x[t - 1], 0.0) for t in range(1, len(x))]
    losses = [max(x[t - 1] - x[t], 0.0) for t in range(1, len(x))]
    ag = sum(gains[:n]) / n
    al = sum(losses[:n]) / n
    for t in range(n, len(x)):
        if t > n:
            ag = (ag * (n - 1) + gains[t - 1]) / n
            al = (al * (n - 1) + losses[t - 1]) / n
        out[t] = 100.0 if al == 0 else 100.0 - 100.0 / (1.0 + ag / al)
    return out


def highest(x, n):
    return [max(x[t - n + 1:t + 1]) if t >= n - 1 else None for t in range(len(x))]


def lowest(x, n):
    return [min(x[t - n + 1:t + 1]) if t >= n - 1 else None for t in range(len(x))]


def dmi(h, l, c, n):
    """Wilder's +DI, -DI and ADX with his running sums."""
    size = len(c)
    pdm, mdm, tr = [0.0] * size, [0.0] * size, [0.0] * size
    for t in range(1, size):
        up, down = h[t] - h[t - 1], l[t - 1] - l[t]
        pdm[t] = up if up > down and up > 0 else 0.0
        mdm[t] = down if down > up and down > 0 else 0.0
        tr[t] = max(h[t], c[t - 1]) - min(l[t], c[t - 1])
    pdi, mdi, dx, adx = [None] * size, [None] * size, [None] * size, [None] * size
    spdm, smdm, str_ = sum(pdm[1:n + 1]), sum(mdm[1:n + 1]), sum(tr[1:n + 1])
    for t in range(n, size):
        if t > n:
            spdm = spdm - spdm / n + pdm[t]
            smdm = smdm - smdm / n + mdm[t]
            str_ = str_ - str_ / n + tr[t]
        pdi[t] = 100.0 * spdm / str_
        mdi[t] = 100.0 * smdm / str_
        dx[t] = 100.0 * abs(pdi[t] - mdi[t]) / (pdi[t] + mdi[t])
    adx[2 * n - 1] = sum(dx[n:2 * n]) / n
    for t in range(2 * n, size):
        adx[t] = (adx[t - 1] * (n - 1) + dx[t]) / n
    return pdi, mdi, adx


def cci(h, l, c, n):
    tp = [(h[t] + l[t] + c[t]) / 3.0 for t in range(len(c))]
    out = [None] * len(c)
    for t in range(n - 1, len(c)):
        w = tp[t - n + 1:t + 1]
        m = sum(w) / n
        md = sum(abs(a - m) for a in w) / n
        out[t] = (tp[t] - m) / (0.015 * md)
    return out


def obv(c, v):
    out = [0.0]
    for t in range(1, len(c)):
        step = v[t] if c[t] > c[t - 1] else -v[t] if c[t] < c[t - 1] else 0.0
        out.append(out[-1] + step)
    return out


def mfi(h, l, c, v, n):
    tp = [(h[t] + l[t] + c[t]) / 3.0 for t in range(len(c))]
    out = [None] * len(c)
    for t in range(n, len(c)):
        pos = sum(tp[i] * v[i] for i in range(t - n + 1, t + 1) if tp[i] > tp[i - 1])
        neg = sum(tp[i] * v[i] for i in range(t - n + 1, t + 1) if tp[i] < tp[i - 1])
        out[t] = 100.0 * pos / (pos + neg)
    return out


def slope(x, n):
    out = [None] * len(x)
    for t in range(n - 1, len(x)):
        ys = x[t - n + 1:t + 1]
        xs = list(range(n))
        mx, my = sum(xs) / n, sum(ys) / n
        out[t] = sum((a - mx) * (b - my) for a, b in zip(xs, ys)) / sum((a - mx) ** 2 for a in xs)
    return out


def main():
    o, h, l, c, v = series()
    n = 5
    mid, sd = sma(c, n), stddev(c, n)
    up = combine(lambda m, s: m + 2 * s, mid, sd)
    lo = combine(lambda m, s: m - 2 * s, mid, sd)
    macd = combine(lambda a, b: a - b, ema(c, 4), ema(c, 8))
    signal = ema(macd, 3)
    k = combine(lambda hh, ll, cc: 100 * (cc - ll) / (hh - ll), highest(h, n), lowest(l, n), c)
    pdi, mdi, adx = dmi(h, l, c, n)
    columns = {
        "SMA Close 5": mid,
        "EMA Close 5": ema(c, n),
        "WMA Close 5": wma(c, n),
        "WilderMA Close 5": wilder(c, n),
        "StdDev Close 5": sd,
        "BollingerMiddle Close 5 2": mid,
        "BollingerUpper Close 5 2": up,
        "BollingerLower Close 5 2": lo,
        "BollingerPercentB Close 5 2": combine(lambda x, u, d: (x - d) / (u - d), c, up, lo),
        "BollingerWidth Close 5 2": combine(lambda u, d, m: (u - d) / m, up, lo, mid),
        "TrueRange High Low Close": true_range(h, l, c),
        "ATR High Low Close 5": wilder(true_range(h, l, c), n),
        "RSI Close 5": rsi(c, n),
        "MACD Close 4 8": macd,
        "MACDSignal Close 4 8 3": signal,
        "MACDHistogram Close 4 8 3": combine(lambda a, b: a - b, macd, signal),
        "StochasticK High Low Close 5": k,
        "StochasticD High Low Close 5 3": sma(k, 3),
        "WilliamsR High Low Close 5": combine(lambda hh, ll, cc: -100 * (hh - cc) / (hh - ll),
                                                highest(h, n), lowest(l, n), c),
        "Momentum Close 4": [None] * 4 + [c[t] - c[t - 4] for t in range(4, BARS)],
        "ROC Close 4": [None] * 4 + [100 * (c[t] - c[t - 4]) / c[t - 4] for t in range(4, BARS)],
        "CCI High Low Close 5": cci(h, l, c, n),
        "PlusDI High Low Close 5": pdi,
        "MinusDI High Low Close 5": mdi,
        "ADX High Low Close 5": adx,
        "OBV Close Volume": obv(c, v),
        "MFI High Low Close Volume 5": mfi(h, l, c, v, n),
        "DonchianUpper High 5": highest(h, n),
        "DonchianLower Low 5": lowest(l, n),
        "DonchianMiddle High Low 5": combine(lambda a, b: (a + b) / 2, highest(h, n), lowest(l, n)),
        "LinRegSlope Close 5": slope(c, n),
        "PercentChange Close": [None] + [100 * (c[t] - c[t - 1]) / c[t - 1] for t in range(1, BARS)],
        "TypicalPrice High Low Close": [(h[t] + l[t] + c[t]) / 3 for t in range(BARS)],
        "CrossesAbove Close 104": [None] + [1.0 if c[t] > 104 and c[t - 1] <= 104 else 0.0 for t in range(1, BARS)],
        "CrossesBelow Close 104": [None] + [1.0 if c[t] < 104 and c[t - 1] >= 104 else 0.0 for t in range(1, BARS)],
    }
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "library_reference.csv")
    with open(path, "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["Open", "High", "Low", "Close", "Volume"] + list(columns))
        for t in range(BARS):
            row = [repr(o[t]), repr(h[t]), repr(l[t]), repr(c[t]), repr(v[t])]
            row += ["" if col[t] is None else repr(col[t]) for col in columns.values()]
            out.writerow(row)


if __name__ == "__main__":
    main()
