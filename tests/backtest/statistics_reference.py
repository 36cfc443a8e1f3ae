#!/usr/bin/python3
"""Independent figures of the test against the house edge and of the return interval, with SciPy.

Reads one run per line from standard input: its staked coups as "stake:win" pairs separated by
blanks. Prints per run "z p low high" (nan for none). The hit count of a run on a fair wheel is a
sum of independent Bernoulli(s/37); its distribution is built here by numpy's convolution of
SciPy's binomial pmfs (or taken from scipy.stats.binomtest when every stake is equal), the interval
by solving the score equation with scipy.optimize.brentq (or scipy's Wilson interval).
"""
import sys

import numpy as np
from scipy import optimize, stats

Z = stats.norm.ppf(0.975)
EXACT_LIMIT = 2000


def figures(line):
    coups = [tuple(int(v) for v in pair.split(":")) for pair in line.split()]
    stakes = np.array([s for s, _ in coups], dtype=float)
    hits = sum(1 for _, w in coups if w == 36)
    return stakes, hits


def test(stakes, hits):
    p = stakes / 37
    var = float(np.sum(p * (1 - p)))
    z = (hits - p.sum()) / np.sqrt(var) if var > 0 else float("nan")
    if len(stakes) > EXACT_LIMIT:
        return z, 2 * stats.norm.sf(abs(z))
    if np.all(stakes == stakes[0]):
        return z, stats.binomtest(hits, len(stakes), p[0]).pvalue
    pmf = np.array([1.0])
    for s in np.unique(stakes):
        n = int(np.sum(stakes == s))
        pmf = np.convolve(pmf, stats.binom.pmf(np.arange(n + 1), n, s / 37))
    return z, min(1.0, float(pmf[pmf <= pmf[hits] * (1 + 1e-7)].sum()))


def interval(stakes, hits):
    qmax = 1 / stakes.max()
    if np.all(stakes == stakes[0]):
        ci = stats.binomtest(hits, len(stakes), 0.5).proportion_ci(0.95, method="wilson")
        q = np.array([ci.low, ci.high]) / stakes[0]
    else:
        score = lambda q: (hits - q * stakes.sum()) ** 2 - Z**2 * np.sum(stakes * q * (1 - stakes * q))
        mle = hits / stakes.sum()
        low = 0.0 if hits == 0 else optimize.brentq(score, 0.0, mle, xtol=1e-15)
        high = optimize.brentq(score, mle, 1.0 / stakes.min() if score(1.0 / stakes.min()) > 0 else 10, xtol=1e-15)
        q = np.array([low, high])
    r = np.clip(36 * q - 1, -1, 36 * qmax - 1)
    return r[0], r[1]


for line in sys.stdin:
    if not line.strip():
        continue
    stakes, hits = figures(line)
    z, p = test(stakes, hits)
    low, high = interval(stakes, hits)
    print(repr(float(z)), repr(float(p)), repr(float(low)), repr(float(high)))
