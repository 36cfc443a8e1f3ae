#!/bin/sh
# Calibration of the test against the house edge on a fair wheel. Plays PERMANENCES seeded fair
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
permanences=${1:-1000}
spins=${2:-1461}
program=${3:-build/release/src/tovelmark-backtest}
grid=${4:-1}
jobs=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Fields of the CSV: 4 Stop, 6 Satz, 9 Coups mit Einsatz, 19 Stopps, 23 p, 24 p exakt, 25 p (Holm).
seq 1 "$permanences" | xargs -P "$jobs" -I{} sh -c \
    "\"$program\" --zufall $spins --seed {} --satz restanten,favoriten,beide --stop aus,1159 --csv \
        --threads 1 2>/dev/null | tail -n +2 > \"$out/single.{}\""
cat "$out"/single.* | awk -F';' -v n="$permanences" -v spins="$spins" '
    $9 > 0 {
        key = $6 " / Stop " $4; runs[key]++; coups[key] += $9; if ($24 == "ja") exact[key]++
        if ($19 > 0) { stopped[key]++; if ($23 < 0.05) stopped_rejected[key]++ }
        else { kept[key]++; if ($23 < 0.05) kept_rejected[key]++ }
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
        --satz restanten,favoriten --stop aus --csv --threads 1 2>/dev/null | tail -n +2 > \"$out/grid.{}\""
for f in "$out"/grid.*; do
    awk -F';' '$23 != "" { m++; if ($23 < 0.05) raw++; if ($25 != "" && $25 < 0.05) holm++ }
               END { printf "%d %d %d\n", m, raw, (holm > 0) }' "$f"
done | awk -v n="$permanences" '
    { m += $1; raw += $2; any += $3 }
    END {
        printf "grid of pure noise, %.1f runs with a stake per permanence: raw p < 5 %% in %.2f %% of runs ", m / n, 100 * raw / m
        printf "(chance: 5 %%), Holm rejects anything on %.2f %% of the permanences (at most 5 %%)\n", 100 * any / n
    }'
