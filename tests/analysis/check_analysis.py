#!/usr/bin/env python3
"""Every figure of tovelmark-analyse --json against an independent computation with NumPy/SciPy.

usage: check_analysis.py TOVELMARK-ANALYSE [PERMANENCE-DIR]

Permanences: hand-made ones with known answers, fair ones from NumPy's own generator, and, when the
folder is there, recorded ones. Everything is recomputed here from the spins by brute force or from
SciPy's distributions; the simulated p-values are checked against a simulation of NumPy's own.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import stats

WHEEL = [0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20, 14, 31, 9,
         22, 18, 29, 7, 28, 12, 35, 3, 26]
RED = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36}
FAMILIES = {
    "Kesselgruppen": [[22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25],
                      [27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33], [1, 20, 14, 31, 9, 17, 34, 6]],
    "Dutzende": [list(range(1, 13)), list(range(13, 25)), list(range(25, 37)), [0]],
    "Kolonnen": [list(range(1, 35, 3)), list(range(2, 36, 3)), list(range(3, 37, 3)), [0]],
    "Farben": [sorted(RED), sorted(set(range(1, 37)) - RED), [0]],
}
P = 1 / 37
failures = []


def close(what, got, want, rel=1e-9, abs_=1e-12):
    if not math.isclose(got, want, rel_tol=rel, abs_tol=abs_):
        failures.append(f"{what}: {got!r}, erwartet {want!r}")


def equal(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r}, erwartet {want!r}")


def two_sided(k, n, p):
    if n == 0:
        return 1.0
    return min(1.0, 2 * min(stats.binom.cdf(k, n, p), stats.binom.sf(k - 1, n, p)))


def holm(ps):
    order = np.argsort(ps, kind="stable")
    out = np.empty(len(ps))
    running = 0.0
    for rank, i in enumerate(order):
        running = max(running, min(1.0, (len(ps) - rank) * ps[i]))
        out[i] = running
    return out


def format_p(p):
    if not p >= 0.0001:
        return "p < 0,0001"
    if p >= 0.1:
        return "p = " + f"{p:.2f}".replace(".", ",")
    decimals = 1 - math.floor(math.log10(p))
    if round(p * 10 ** decimals) >= 100:
        decimals -= 1
    return "p = " + f"{p:.{decimals}f}".replace(".", ",")


def sliding_distinct(spins, w):
    """Numbers seen in each window of w spins, by brute force over indicator sums."""
    n = len(spins)
    seen = np.zeros(n - w + 1, dtype=np.int64)
    for j in range(37):
        c = np.concatenate([[0], np.cumsum(spins == j)])
        seen += (c[w:] - c[:-w]) > 0
    return seen


def gap_bounds(n):
    k = min(max(n // 50, 2), 16)
    bounds = []
    for c in range(1, k):
        g = 1
        while stats.geom.cdf(g, P) < c / k - 1e-12:
            g += 1
        g = max(g, bounds[-1] + 1 if bounds else 1)
        bounds.append(g)
    return bounds


def max_sector_counts(counts):
    """counts: (runs, 37) by number -> (runs, 18) largest sector count of each width."""
    ring = counts[:, WHEEL]
    out = np.empty((counts.shape[0], 18), dtype=np.int64)
    for w in range(1, 19):
        sums = sum(np.roll(ring, -i, axis=1) for i in range(w))
        out[:, w - 1] = sums.max(axis=1)
    return out


def check(a, spins, name, simulate=False):
    spins = np.asarray(spins)
    n = len(spins)
    tag = name + ": "
    equal(tag + "coups", a["coups"], n)
    counts = np.bincount(spins, minlength=37)
    close(tag + "erwartet", a["erwartet"], n / 37)
    close(tag + "streuung", a["streuung"], stats.binom.std(n, P))
    chi = stats.chisquare(counts)
    close(tag + "chi", a["chiQuadrat"]["wert"], chi.statistic)
    close(tag + "chi p", a["chiQuadrat"]["p"], chi.pvalue, rel=1e-7)
    ps = []
    for s in a["zahlen"]:
        k = s["zahl"]
        equal(tag + f"anzahl {k}", s["anzahl"], counts[k])
        close(tag + f"z {k}", s["z"], (counts[k] - n * P) / math.sqrt(n * P * (1 - P)))
        want = two_sided(counts[k], n, P)
        close(tag + f"p {k}", s["p"], want, rel=1e-7)
        ps.append(want)
    for s, h in zip(a["zahlen"], holm(np.array(ps))):
        close(tag + f"p holm {s['zahl']}", s["pHolm"], h, rel=1e-7)

    # Sectors: the first most frequent position of each width, brute force over the ring.
    best = max_sector_counts(counts[None, :])[0]
    for s in a["sektoren"]:
        w = s["breite"]
        sums = [sum(counts[WHEEL[(i + j) % 37]] for j in range(w)) for i in range(37)]
        at = int(np.argmax(sums))
        equal(tag + f"sektor {w} lage", s["lage"], at)
        equal(tag + f"sektor {w} zahlen", s["zahlen"], [WHEEL[(at + j) % 37] for j in range(w)])
        equal(tag + f"sektor {w} anzahl", s["anzahl"], best[w - 1])
        close(tag + f"sektor {w} p einzeln", s["pEinzeln"], stats.binom.sf(best[w - 1] - 1, n, w / 37), rel=1e-7)
        close(tag + f"sektor {w} bonferroni", s["pBonferroni"], min(1.0, 37 * stats.binom.sf(best[w - 1] - 1, n, w / 37)),
              rel=1e-7)
    equal(tag + "simulation laenge_sektoren", a["simulation"]["laengeSektoren"], n)
    if simulate:
        # The corrected p-value against NumPy's own fair wheel: 4000 multinomial permanences of n spins.
        # Ties count in full: simulated maxima at least the observed count, the observation one more.
        rng = np.random.default_rng(20261215)
        sims = 4000
        sim = max_sector_counts(rng.multinomial(n, [P] * 37, size=sims))
        runs = a["simulation"]["laeufe"]
        tolerance = lambda p: 4.5 * math.sqrt(max(p * (1 - p), 1e-3) * (1 / runs + 1 / sims)) + 2 / runs
        for s in a["sektoren"]:
            col = sim[:, s["breite"] - 1]
            want = (np.sum(col >= s["anzahl"]) + 1) / (sims + 1)
            if abs(s["pKorrigiert"] - want) > tolerance(want):
                failures.append(tag + f"sektor {s['breite']} p korrigiert {s['pKorrigiert']}, Simulation {want}")
        # Over the widths: the law of each simulated run's smallest p over the 18 widths, each run's
        # p counted among the runs and the observation like the observation's own.
        run_p = np.empty_like(sim, dtype=float)
        observed = 1.0
        for w in range(18):
            col = np.sort(sim[:, w])
            obs = a["sektoren"][w]["anzahl"]
            at_least = sims - np.searchsorted(col, sim[:, w], side="left")
            run_p[:, w] = (at_least + (obs >= sim[:, w])) / (sims + 1)
            observed = min(observed, (np.sum(col >= obs) + 1) / (sims + 1))
        run_min = run_p.min(axis=1)
        want = (np.sum(run_min <= observed + 1e-12) + 1) / (sims + 1)
        if abs(a["besterSektorP"] - want) > tolerance(want):
            failures.append(tag + f"bester Sektor p {a['besterSektorP']}, Simulation {want}")

    for family in a["gruppen"]:
        cells = FAMILIES[family["name"]]
        obs = np.array([counts[c].sum() for c in cells])
        exp = np.array([n * len(c) / 37 for c in cells])
        chi = stats.chisquare(obs, exp)
        close(tag + family["name"] + " chi", family["chiQuadrat"], chi.statistic, rel=1e-9, abs_=1e-9)
        close(tag + family["name"] + " p", family["p"], chi.pvalue, rel=1e-7)
        equal(tag + family["name"] + " fg", family["fg"], len(cells) - 1)
        for g, c, o in zip(family["gruppen"], cells, obs):
            equal(tag + g["name"] + " zahlen", sorted(g["zahlen"]), sorted(c))
            equal(tag + g["name"] + " anzahl", g["anzahl"], o)
            close(tag + g["name"] + " p", g["p"], two_sided(o, n, len(c) / 37), rel=1e-7)

    repeats = int(np.sum(spins[1:] == spins[:-1]))
    r = a["wiederholungen"]
    equal(tag + "wiederholungen", r["anzahl"], repeats)
    close(tag + "wiederholungen p", r["p"], two_sided(repeats, n - 1, P), rel=1e-7)
    close(tag + "wiederholungen z", r["z"], (repeats - (n - 1) * P) / math.sqrt((n - 1) * P * (1 - P)))

    # Distances: observed by scanning, expected by summing each position's truncated geometric law.
    nxt = {}
    gaps = np.zeros(n, dtype=np.int64)
    for i in range(n - 1, -1, -1):
        v = int(spins[i])
        gaps[i] = nxt[v] - i if v in nxt else 0
        nxt[v] = i
    bounds = gap_bounds(n)
    lows = [1] + [b + 1 for b in bounds]
    highs = bounds + [None]
    horizon = np.arange(n - 1, -1, -1)
    classes = a["abstaende"]["klassen"]
    equal(tag + "klassen", len(classes), len(bounds) + 2)
    want_obs, want_exp = [], []
    for lo, hi in zip(lows, highs):
        top = np.full(n, np.inf) if hi is None else np.full(n, hi)
        top = np.minimum(top, horizon)
        mass = np.where(top >= lo, stats.geom.cdf(top, P) - stats.geom.cdf(lo - 1, P), 0.0)
        want_exp.append(mass.sum())
        want_obs.append(int(np.sum((gaps >= lo) & ((gaps <= hi) if hi is not None else True))))
    want_obs.append(int(np.sum(gaps == 0)))
    want_exp.append(stats.geom.sf(horizon, P).sum())
    for c, o, e in zip(classes, want_obs, want_exp):
        equal(tag + f"abstand {c['von']} beobachtet", c["beobachtet"], o)
        close(tag + f"abstand {c['von']} erwartet", c["erwartet"], e, rel=1e-8)
    chi_gap = sum((o - e) ** 2 / e for o, e in zip(want_obs, want_exp) if e > 0)
    close(tag + "abstand chi", a["abstaende"]["chiQuadrat"], chi_gap, rel=1e-8)
    close(tag + "abstand mittel", a["abstaende"]["mittel"], gaps[gaps > 0].mean() if np.any(gaps > 0) else 0)

    # Sleepers: brute-force windows; the spread from the classical occupancy variance.
    ps = []
    for s in a["restanten"]:
        w = s["fenster"]
        if n >= w:
            close(tag + f"restanten {w}", s["beobachtet"], 37 - sliding_distinct(spins, w).mean(), rel=1e-10)
        q, r2 = (36 / 37) ** w, (35 / 37) ** w
        close(tag + f"restanten {w} erwartet", s["erwartet"], 37 * q)
        close(tag + f"restanten {w} streuung", s["streuung"], math.sqrt(max(0.0, 37 * q * (1 - q) + 37 * 36 * (r2 - q * q))),
              rel=1e-9, abs_=1e-7)
        if s["standardfehler"] > 0:
            close(tag + f"restanten {w} z", s["z"], (s["beobachtet"] - 37 * q) / s["standardfehler"], rel=1e-9)
            close(tag + f"restanten {w} p", s["p"], 2 * stats.norm.sf(abs(s["z"])), rel=1e-7, abs_=1e-300)
        if w >= 2:
            ps.append(s["p"])
    for s, h in zip(a["restanten"][1:], holm(np.array(ps))):
        close(tag + f"restanten {s['fenster']} holm", s["pHolm"], h, rel=1e-9)

    check_note(a, n, tag)

    # "Spielbar?": posterior of Beta(1 + x, 1 + n − x) above k/36.
    sp = a["spielbar"]
    k = int(np.argmax(counts))
    equal(tag + "spielbar zahl", sp["zahl"]["zahlen"], [k])
    close(tag + "spielbar zahl posterior", sp["zahl"]["aPosteriori"], stats.beta.sf(1 / 36, 1 + counts[k], 1 + n - counts[k]),
          rel=1e-7, abs_=1e-12)
    post = [(stats.beta.sf(w / 36, 1 + c, 1 + n - c), w, i)
            for w in range(2, 19) for i in range(37)
            for c in [sum(counts[WHEEL[(i + j) % 37]] for j in range(w))]]
    best_post = max(p for p, _, _ in post)
    close(tag + "spielbar sektor posterior", sp["sektor"]["aPosteriori"], best_post, rel=1e-6, abs_=1e-12)
    close(tag + "spielbar noetig", sp["sektor"]["noetig"], 1 - 0.005 / 629)
    # "ja" needs the exact binomial tail against break-even too, at the same 0.005/m.
    for key, m in (("zahl", 37), ("sektor", 629)):
        c, k_numbers = sp[key]["anzahl"], len(sp[key]["zahlen"])
        tail = stats.binom.sf(c - 1, n, k_numbers / 36) if c > 0 else 1.0
        close(tag + f"spielbar {key} p_schwelle", sp[key]["pSchwelle"], tail, rel=1e-7, abs_=1e-300)
        # The sentence gives the tail corrected for the choice (Bonferroni over m), never a
        # posterior; none when the count is not above break-even.
        corrected = min(1.0, m * tail)
        close(tag + f"spielbar {key} p_korrigiert", sp[key]["pKorrigiert"], corrected, rel=1e-7, abs_=1e-300)
        satz = sp[key]["satz"]
        if c > n * k_numbers / 36:
            if format_p(corrected) not in satz or f"von {m} " not in satz:
                failures.append(tag + f"spielbar {key} satz ohne korrigierten Wert {format_p(corrected)}: {satz}")
        elif "p = " in satz or "p < " in satz:
            failures.append(tag + f"spielbar {key} satz nennt einen Wert unter der Gewinnschwelle: {satz}")
        if "%" in satz:
            failures.append(tag + f"spielbar {key} satz nennt eine Wahrscheinlichkeit: {satz}")
        equal(tag + f"spielbar {key} ja", sp[key]["spielbar"],
              bool(sp[key]["aPosteriori"] >= 1 - 0.005 / m and tail <= 0.005 / m))
    equal(tag + "spielbar", sp["spielbar"], bool(sp["zahl"]["spielbar"] or sp["sektor"]["spielbar"]))

    check_overall(a, tag)
    tests = {t["test"]: t for t in a["tests"]}
    close(tag + "test chi", tests["Gleichverteilung der Zahlen (Chi-Quadrat, 36 FG)"]["p"], a["chiQuadrat"]["p"])
    close(tag + "test holm", tests["Einzelne Zahlen (Holm, 37 Zahlen)"]["p"], min(s["pHolm"] for s in a["zahlen"]))
    close(tag + "test sektor", tests["Bester Kesselsektor (37 Lagen, 18 Breiten)"]["p"], a["besterSektorP"])
    # Correcting for the 18 widths never makes the best sector look better than its own width does.
    if a["besterSektorP"] < min(s["pKorrigiert"] for s in a["sektoren"]) - 2 / a["simulation"]["laeufe"]:
        failures.append(tag + "bester Sektor p kleiner als der beste p-Wert einer Breite")


def check_overall(a, tag):
    """The test list judged as a whole: Holm over its tests, the verdict from the smallest adjusted p."""
    ps = np.array([t["p"] for t in a["tests"]])
    adjusted = holm(ps)
    for t, h in zip(a["tests"], adjusted):
        equal(tag + t["test"] + " p_text", t["pText"], format_p(t["p"]))
        close(tag + t["test"] + " p_holm", t["pHolm"], h, rel=1e-12)
        equal(tag + t["test"] + " hinweis", t["hinweis"], bool(h < 0.05))
    want = min(1.0, len(ps) * ps.min())
    close(tag + "gesamt p", a["gesamtP"], want, rel=1e-12)
    equal(tag + "auffaellig", a["auffaellig"], bool(want < 0.05))
    equal(tag + "gesamturteil", a["gesamturteil"].startswith("Gesamturteil: auffällig"), bool(want < 0.05))
    if format_p(want) not in a["gesamturteil"] or f"alle {len(ps)} Tests" not in a["gesamturteil"]:
        failures.append(tag + "gesamturteil ohne " + format_p(want) + ": " + a["gesamturteil"])


EDGE = 38 / 1332  # a number as far above break-even (37/1332) as a fair one (36/1332) is below
LEVEL = 1 - (1 - 0.005 / 37)


def spielbar_power(n):
    """P(the number rule of "Spielbar?" calls a number of share EDGE playable after n spins), exact
    binomial: the smallest count whose tail at break-even is at most LEVEL, reached at share EDGE."""
    n = np.atleast_1d(np.asarray(n, dtype=np.int64))
    c = stats.binom.isf(LEVEL, n, 1 / 36).astype(np.int64) + 1
    # isf may land one off; step to the exact smallest count.
    for _ in range(3):
        c = np.where(stats.binom.sf(c - 2, n, 1 / 36) <= LEVEL, c - 1, c)
        c = np.where(stats.binom.sf(c - 1, n, 1 / 36) > LEVEL, c + 1, c)
    return stats.binom.sf(c - 1, n, EDGE)


GRID = np.arange(1000, 3_000_001, 1000)
GRID_POWER = None


def spins_for_power(power):
    global GRID_POWER
    if GRID_POWER is None:
        GRID_POWER = spielbar_power(GRID)
    return int(GRID[np.argmax(GRID_POWER >= power)])


def german(v, decimals):
    text = f"{abs(v):,.{decimals}f}".replace(",", "_").replace(".", ",").replace("_", ".")
    return ("-" if v < 0 and text.strip("0,.") else "") + text


def chance(share):
    if share < 0.0005:
        return "unter 0,1 %"
    if share >= 0.9995:
        return "über 99,9 %"
    return german(100 * share, 1) + " %"


def check_note(a, n, tag):
    """The note on what n spins can show: expected count and spread, and the power of "Spielbar?"."""
    note = a["hinweis"]
    half, most = spins_for_power(0.5), spins_for_power(0.8)
    about = lambda v: german(round(v / 10000) * 10000, 0)
    for part in (f"erwartet man jede Zahl etwa {german(n / 37, 1)}-mal",
                 f"um etwa ±{german(math.sqrt(n * P * (1 - P)), 1)} schwanken",
                 f"nach etwa {about(half)} Coups in der Hälfte", f"nach etwa {about(most)} Coups in 80 %",
                 f"nach {german(n, 0)} Coups in {chance(float(spielbar_power(n)[0]) if n > 0 else 0.0)} der Fälle"):
        if part not in note:
            failures.append(tag + f"hinweis ohne '{part}': {note}")
    equal(tag + "hinweis wenige", note.startswith("Wenige Coups beweisen wenig."), n < half)
    if n >= half:
        share = f"das sind nur noch {german(100 * math.sqrt(n * P * (1 - P)) / (n / 37), 1)} % der Erwartung"
        if share not in note:
            failures.append(tag + f"hinweis ohne '{share}': {note}")


def run(binary, *args):
    out = subprocess.run([binary, "--json", *args], check=True, capture_output=True).stdout
    document = json.loads(out)
    equal("format", document["format"], 1)
    equal("programm", document["programm"], "tovelmark-analyse")
    return document["auswertungen"]


def main():
    binary = sys.argv[1]
    data = sys.argv[2] if len(sys.argv) > 2 else None
    with tempfile.TemporaryDirectory() as tmp:
        inputs = {}
        # Known answers: a run of 40 times 17 then twice every number in order: 39 repeats; a
        # strongly uneven wheel; a short session; and two fair ones from NumPy's generator.
        inputs["lauf"] = [17] * 40 + list(range(37)) * 2
        rng = np.random.default_rng(7)
        weights = np.full(37, 1.0)
        weights[[26, 0, 32]] = 1.6
        inputs["schief"] = list(rng.choice(37, size=20000, p=weights / weights.sum()))
        inputs["kurz"] = [5, 5, 12, 0, 36]
        inputs["fair1461"] = list(rng.integers(0, 37, size=1461))
        inputs["fair1479"] = list(rng.integers(0, 37, size=1479))  # n/37 = 39,97: the note's count rounds up
        inputs["fair50000"] = list(rng.integers(0, 37, size=50000))
        paths = []
        for name, spins in inputs.items():
            path = os.path.join(tmp, name + ".txt")
            with open(path, "w") as f:
                f.write("".join(f"{int(s)}\n" for s in spins))
            paths.append(path)
        results = run(binary, *paths)
        equal("Zahl der Auswertungen", len(results), len(inputs) + 1)
        for (name, spins), a in zip(inputs.items(), results):
            # schief and fair50000 are longer than the spun runs: their sector runs are drawn counts.
            check(a, spins, name, simulate=name in ("schief", "fair1461", "fair50000"))
        pooled = [s for spins in inputs.values() for s in spins]
        check(results[-1], pooled, "Gesamt")
        equal("Gesamt titel", results[-1]["titel"], "Gesamt")

        # The CSV carries the same per-number figures, one block per permanence and the pool.
        csv = subprocess.run([binary, "--csv", *paths], check=True, capture_output=True, text=True).stdout.splitlines()
        equal("csv kopf", csv[0], "Permanenz;Zahl;Anzahl;Erwartet;z;p;p Holm")
        equal("csv zeilen", len(csv), 1 + 37 * len(results))
        for row, (a, s) in zip(csv[1:], [(a, s) for a in results for s in a["zahlen"]]):
            f = row.rsplit(";", 6)
            equal("csv titel", f[0], a["titel"])
            equal(f"csv {a['titel']} {s['zahl']}", [int(f[1]), int(f[2])], [s["zahl"], s["anzahl"]])
            for got, key in zip(f[3:], ("erwartet", "z", "p", "pHolm")):
                # A decimal comma, as a German spreadsheet reads it, and no point (a thousands
                # separator there).
                equal(f"csv {a['titel']} {s['zahl']} {key} punkt", "." in got, False)
                close(f"csv {a['titel']} {s['zahl']} {key}", float(got.replace(",", ".")), s[key], rel=1e-15, abs_=0)

        lauf = results[0]
        equal("lauf: wiederholungen", lauf["wiederholungen"]["anzahl"], 39)
        equal("schief: sektor 3", results[1]["sektoren"][2]["zahlen"], [26, 0, 32])
        equal("schief: spielbar", results[1]["spielbar"]["spielbar"], True)
        equal("fair1461: spielbar", results[3]["spielbar"]["spielbar"], False)
        equal("schief: auffaellig", results[1]["auffaellig"], True)
        equal("schief: wiederholungen hinweis", [t["hinweis"] for t in results[1]["tests"] if t["test"].startswith("Wieder")], [False])

    if data and os.path.isfile(os.path.join(data, "wiesbaden-t1.txt")):
        for name in ("bitcasino-1.txt", "wiesbaden-t1.txt"):
            path = os.path.join(data, name)
            spins = np.loadtxt(path, dtype=np.int64)
            check(run(binary, path)[0], spins, name, simulate=name.startswith("bitcasino"))
        # The five tables pooled: the repeats (z about +8.7) make the whole list "auffällig".
        with tempfile.TemporaryDirectory() as tmp:
            pooled = os.path.join(tmp, "wiesbaden.txt")
            with open(pooled, "w") as out:
                for t in ("t1", "t2", "t5", "t6", "t7"):
                    with open(os.path.join(data, f"wiesbaden-{t}.txt")) as f:
                        out.write(f.read())
            a = run(binary, pooled)[0]
            spins = np.loadtxt(pooled, dtype=np.int64)
            repeats = int(np.sum(spins[1:] == spins[:-1]))
            close("wiesbaden: wiederholungen p", a["wiederholungen"]["p"], two_sided(repeats, len(spins) - 1, P), rel=1e-6,
                  abs_=1e-300)
            check_overall(a, "wiesbaden: ")
            check_note(a, len(spins), "wiesbaden: ")
            equal("wiesbaden: auffaellig", a["auffaellig"], True)

    if failures:
        print("\n".join(failures[:60]))
        print(f"{len(failures)} Abweichungen")
        return 1
    print("alle Zahlen stimmen")
    return 0


if __name__ == "__main__":
    sys.exit(main())
