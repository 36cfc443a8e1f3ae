#!/usr/bin/env python3
"""The anytime verdict of tovelmark-analyse --json against an independent computation.

Writes seeded permanences (fair, one number favoured, repeats favoured) and prefixes of them,
and recomputes for each the e-value of every family from its definition: the mixtures' likelihood
ratios from the counts with lgamma, the bettors on ages spin by spin. Standard library only.

    check_anytime.py TOVELMARK-ANALYSE
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

WHEEL = [0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20, 14,
         31, 9, 22, 18, 29, 7, 28, 12, 35, 3, 26]
RED = [1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36]
PARTITIONS = [
    [[22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25],
     [27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33], [1, 20, 14, 31, 9, 17, 34, 6]],
    [list(range(1, 13)), list(range(13, 25)), list(range(25, 37)), [0]],
    [list(range(1, 35, 3)), list(range(2, 36, 3)), list(range(3, 37, 3)), [0]],
    [RED, [x for x in range(1, 37) if x not in RED], [0]],
]
M = 500.0
THRESHOLD = 20.0
AGES = [2, 10, 38, 112]
STAKES = [-0.5, -0.2, -0.08, -0.03, 0.03, 0.08, 0.2, 0.5]


def dirichlet_log_e(shares, counts):
    n = sum(counts)
    out = math.lgamma(M) - math.lgamma(M + n)
    for s, c in zip(shares, counts):
        out += math.lgamma(M * s + c) - math.lgamma(M * s) - c * math.log(s)
    return out


def binary_log_e(p, hits, trials):
    return dirichlet_log_e([p, 1 - p], [hits, trials - hits])


def mean_e(logs):
    top = max(logs)
    return math.exp(top) * sum(math.exp(x - top) for x in logs) / len(logs)


def age_class(age):
    """The class of a number's age (spins since it came, None: never); None for age 1."""
    if age is None:
        return len(AGES) - 1
    found = None
    for k, start in enumerate(AGES):
        if age >= start:
            found = k
    return found


def families(spins):
    n = len(spins)
    counts = [spins.count(k) for k in range(37)]
    e = {}
    e["counts"] = math.exp(dirichlet_log_e([1 / 37] * 37, counts))
    e["numbers"] = mean_e([binary_log_e(1 / 37, counts[k], n) for k in range(37)])
    sectors = []
    for width in range(2, 19):
        for start in range(37):
            hits = sum(counts[WHEEL[(start + i) % 37]] for i in range(width))
            sectors.append(binary_log_e(width / 37, hits, n))
    e["sectors"] = mean_e(sectors)
    groups = []
    for partition in PARTITIONS:
        groups.append(dirichlet_log_e([len(g) / 37 for g in partition], [sum(counts[x] for x in g) for g in partition]))
    e["groups"] = mean_e(groups)
    repeats = sum(1 for a, b in zip(spins, spins[1:]) if a == b)
    e["repeats"] = math.exp(binary_log_e(1 / 37, repeats, max(0, n - 1)))
    wealth = [[0.0] * len(STAKES) for _ in AGES]
    last = {}
    for t, x in enumerate(spins):
        ages = [age_class(t - last[k] if k in last else None) for k in range(37)]
        for c in range(len(AGES)):
            share = sum(1 for a in ages if a == c) / 37
            hit = 1.0 if ages[x] == c else 0.0
            for s, stake in enumerate(STAKES):
                wealth[c][s] += math.log1p(stake * (hit - share))
        last[x] = t
    e["ages"] = mean_e([w for row in wealth for w in row])
    return e


WEIGHTS = {"counts": 1 / 6, "numbers": 1 / 3, "sectors": 1 / 6, "groups": 1 / 9, "repeats": 1 / 9, "ages": 1 / 9}
ORDER = ["counts", "numbers", "sectors", "groups", "repeats", "ages"]


def main():
    program = sys.argv[1]
    rng = random.Random(30)
    fair = [rng.randrange(37) for _ in range(3000)]
    hot = [17 if rng.random() < 0.04 else rng.randrange(37) for _ in range(4000)]
    again = []
    for _ in range(3000):
        again.append(again[-1] if again and rng.random() < 0.08 else rng.randrange(37))
    cases = {"fair": fair, "fair, first 200": fair[:200], "17 favoured": hot, "17 favoured, first 1500": hot[:1500],
             "repeats": again, "one spin": [5]}
    failures = 0
    uneven_seen = set()
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, spins in cases.items():
            path = os.path.join(folder, "p%d.txt" % len(paths))
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join("%d\n" % x for x in spins))
            paths.append((name, path, spins))
        out = subprocess.run([program, "--json"] + [p for _, p, _ in paths], check=True, capture_output=True).stdout
        results = json.loads(out)["auswertungen"]
        for (name, _, spins), got in zip(paths, results):
            want = families(spins)
            total = sum(WEIGHTS[k] * want[k] for k in ORDER)
            checks = [("jederzeitE", got["jederzeitE"], total)]
            for k, family in zip(ORDER, got["jederzeit"]["familien"]):
                checks.append((family["name"], family["e"], want[k]))
                checks.append((family["name"] + " Gewicht", family["gewicht"], WEIGHTS[k]))
            for what, value, expected in checks:
                if not math.isclose(value, expected, rel_tol=1e-8, abs_tol=1e-300):
                    print("%s: %s is %r, expected %r" % (name, what, value, expected))
                    failures += 1
            if got["jederzeitAuffaellig"] != (total >= THRESHOLD):
                print("%s: jederzeitAuffaellig is %r at E = %r" % (name, got["jederzeitAuffaellig"], total))
                failures += 1
            if got["jederzeitAuffaellig"]:
                uneven_seen.add(name)
    # The seeded defects are found at full length; the fair permanence is not.
    for name in ("17 favoured", "repeats"):
        if name not in uneven_seen:
            print("%s: not found" % name)
            failures += 1
    if "fair" in uneven_seen:
        print("fair: called uneven")
        failures += 1
    print("%d permanences checked, %d failures" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
