#!/bin/sh
# Calibration of the tests against the house edge on a fair wheel.
#
#   bench/calibration.sh verdict [PERMANENCES] [PROGRAM]                  (400)
#
# The verdict (E-value, "Sig.") setting by setting: PERMANENCES fair permanences (--seed 1..N) of
# 1,461 and of 5,000 spins, each played through the grid of stop aus/1050/1159, loss limit
# aus/900/950/980, sessions datei/regel, all eight gates, sleepers and favourites (384 runs).
# For every cell (length, stop, limit, sessions, placement; its eight gates pooled) it prints the
# share of staked runs whose E reaches 20 (the setting judged alone at 5 %), with its Monte Carlo
# standard error (taken at the larger of the share and 5 %), and the share of p < 5 % (the fixed-length test, shown for comparison: it holds
# only without stop rule and loss limit). Then the share of permanences on which any run of the
# grid is "signifikant" (after the grid's correction over the 384 runs). About 1 s of one core per
# permanence. The CSV's decimals have a decimal comma; every figure is converted to a number
# before it is compared (awk would compare "0,5" with 0.05 as text).
#
# What "E >= 20" measures depends on the build: where E is the running maximum of the bettor's
# wealth (builds before the e-value was judged at the run's end), it is the setting's verdict
# judged alone; where E is the e-value judged at the run's end (stopped at the grid's threshold),
# it is that e-value reaching 20, a test at 5 % too but not the verdict alone, which
# build/release/bench/verdict_calibration level measures.
#
# Otherwise: the fixed-length test. Plays PERMANENCES seeded fair
# permanences (--zufall SPINS --seed 1..PERMANENCES), each alone, and prints for every placement
# with the stop rule off and on the share of runs whose p-value is below 5 % (a sound test: about
# 5 %), and how often the exact and the normal p were used. Then a grid of 40 settings of pure
# noise on each permanence (stop rule off): the mean share of raw p < 5 % (what the line under the table calls
# chance alone) and the share of permanences where Holm rejects anything (at most 5 %).
#
#   bench/calibration.sh [PERMANENCES] [SPINS] [PROGRAM] [GRID]     (1000 1461, then 200 50000 with GRID 0)
#
# GRID 0 leaves out the grid of pure noise (40 times the work of the first part).
#
# PROGRAM defaults to build/release/src/tovelmark-backtest. Runs one process per permanence on
# every core through xargs; at about 3 M spins·runs per second and core 1000 × 1461 takes under a
# minute, 200 × 50,000 a few minutes.
set -eu
if [ "${1:-}" = verdict ]; then
    permanences=${2:-400}
    program=${3:-build/release/src/tovelmark-backtest}
    jobs=$(nproc)
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    for spins in 1461 5000; do
        seq 1 "$permanences" | xargs -P "$jobs" -I{} sh -c \
            "\"$program\" --zufall $spins --seed {} --stop aus,1050,1159 --verlustgrenze aus,900,950,980 \
                --sitzung datei,regel --vergleich alle --satz restanten,favoriten --csv --threads 1 2>/dev/null \
                | tail -n +2 > \"$out/verdict.$spins.{}\""
    done
    # Fields of the CSV: 4 Stop, 6 Satz, 8 Coups, 9 Coups mit Einsatz, 20 Verlustgrenze, 23 p,
    # 29 Sitzung, 40 ln E, 41 Signifikant.
    for f in "$out"/verdict.*; do
        awk -F';' '$41 == "ja" { any = 1 } END { print "grid", any + 0 }' "$f"
        cat "$f"
    done | awk -F';' -v n="$permanences" '
        function num(text) { gsub(",", ".", text); return text + 0 }
        $1 ~ /^grid/ { split($0, g, " "); grids++; anysig += g[2]; next }
        num($9) > 0 {
            key = sprintf("%5d %5s %5s %-6s %-9s", $8, $4, $20, $29, $6)
            runs[key]++; if (num($40) >= log(20)) alone[key]++; if ($23 != "" && num($23) < 0.05) raw[key]++
        }
        END {
            printf "%d fair permanences per length; the verdict E >= 20 (one setting alone, level 5 %%)\n", n
            printf "%5s %5s %5s %-6s %-9s %6s %8s %8s %8s\n", "spins", "stop", "limit", "sess.", "placement",
                "runs", "E>=20 %", "MC se %", "p<5% %"
            for (k in runs) {
                r = alone[k] / runs[k]
                printf "%s %6d %8.2f %8.2f %8.2f\n", k, runs[k], 100 * r,
                    100 * sqrt((r > 0.05 ? r : 0.05) * (1 - (r > 0.05 ? r : 0.05)) / runs[k]),
                    100 * raw[k] / runs[k] | "sort -k1,1n -k2,2 -k3,3 -k4,4 -k5,5"
            }
            close("sort -k1,1n -k2,2 -k3,3 -k4,4 -k5,5")
            printf "any run \"signifikant\" (after the correction over the 384 runs): %.2f %% of %d grids\n",
                100 * anysig / grids, grids
        }'
    exit 0
fi
permanences=${1:-1000}
spins=${2:-1461}
program=${3:-build/release/src/tovelmark-backtest}
grid=${4:-1}
jobs=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Fields of the CSV: 4 Stop, 6 Satz, 9 Coups mit Einsatz, 19 Stopps, 23 p, 24 p exakt, 25 p (Holm).
seq 1 "$permanences" | xargs -P "$jobs" -I{} sh -c \
    "\"$program\" --zufall $spins --seed {} --satz restanten,favoriten,beide --stop aus,1159 --sitzung regel --csv \
        --threads 1 2>/dev/null | tail -n +2 > \"$out/single.{}\""
cat "$out"/single.* | awk -F';' -v n="$permanences" -v spins="$spins" '
    function num(text) { gsub(",", ".", text); return text + 0 }
    num($9) > 0 {
        key = $6 " / Stop " $4; runs[key]++; coups[key] += num($9); if ($24 == "ja") exact[key]++
        if (num($19) > 0) { stopped[key]++; if (num($23) < 0.05) stopped_rejected[key]++ }
        else { kept[key]++; if (num($23) < 0.05) kept_rejected[key]++ }
    }
    END {
        printf "%d fair permanences of %d spins, the test against the house edge at 5 %%\n", n, spins
        printf "(judged: runs whose stop rule never fired; fired: the others, flagged in the output)\n"
        printf "%-24s %6s %14s %6s %10s %6s %10s %7s\n", "placement / stop", "runs", "staked coups", "exact",
            "judged", "reject", "fired", "reject"
        for (k in runs) {
            printf "%-24s %6d %14.1f %5.1f%% %10d %5.2f%% %10d %6.2f%%\n", k, runs[k], coups[k] / runs[k],
                100 * exact[k] / runs[k], kept[k], kept[k] ? 100 * kept_rejected[k] / kept[k] : 0,
                stopped[k], stopped[k] ? 100 * stopped_rejected[k] / stopped[k] : 0 | "sort"
        }
    }'

[ "$grid" = 0 ] && exit 0
seq 1 "$permanences" | xargs -P "$jobs" -I{} sh -c \
    "\"$program\" --zufall $spins --seed {} --spielende 20,25,30,35,37 --vergleich gleich,größer,kleiner,gleich+kleiner \
        --satz restanten,favoriten --stop aus --sitzung regel --csv --threads 1 2>/dev/null | tail -n +2 > \"$out/grid.{}\""
for f in "$out"/grid.*; do
    awk -F';' 'function num(text) { gsub(",", ".", text); return text + 0 }
               $23 != "" { m++; if (num($23) < 0.05) raw++; if ($25 != "" && num($25) < 0.05) holm++ }
               END { printf "%d %d %d\n", m, raw, (holm > 0) }' "$f"
done | awk -v n="$permanences" '
    { m += $1; raw += $2; any += $3 }
    END {
        printf "grid of pure noise, %.1f runs with a stake per permanence: raw p < 5 %% in %.2f %% of runs ", m / n, 100 * raw / m
        printf "(chance: 5 %%), Holm rejects anything on %.2f %% of the permanences (at most 5 %%)\n", 100 * any / n
    }'
