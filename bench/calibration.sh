#!/bin/sh
# Calibration of the test against the house edge on a fair wheel. Plays PERMANENCES seeded fair
# permanences (--zufall SPINS --seed 1..PERMANENCES), each alone, and prints for every placement
# with the stop rule off and on the share of runs whose p-value is below 5 % (a sound test: about
# 5 %), and how often the exact and the normal p were used. Then a grid of 40 settings of pure
# noise on each permanence: the mean share of raw p < 5 % (what the line under the table calls
# chance alone) and the share of permanences where Holm rejects anything (at most 5 %).
#
#   bench/calibration.sh [PERMANENCES] [SPINS] [PROGRAM]     (1000 1461, then 200 50000)
#
# PROGRAM defaults to build/release/src/tovelmark-backtest. Runs one process per permanence on
# every core through xargs; at about 3 M spins·runs per second and core 1000 × 1461 takes under a
# minute, 200 × 50,000 a few minutes.
set -eu
permanences=${1:-1000}
spins=${2:-1461}
program=${3:-build/release/src/tovelmark-backtest}
jobs=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Fields of the CSV: 4 Stop, 6 Satz, 9 Coups mit Einsatz, 19 Stopps, 21 p, 22 p exakt, 23 p (Holm).
seq 1 "$permanences" | xargs -P "$jobs" -I{} sh -c \
    "\"$program\" --zufall $spins --seed {} --satz restanten,favoriten,beide --stop aus,1159 --csv \
        --threads 1 2>/dev/null | tail -n +2 > \"$out/single.{}\""
cat "$out"/single.* | awk -F';' -v n="$permanences" -v spins="$spins" '
    { key = $6 " / Stop " $4; runs[key]++; if ($21 != "" && $21 < 0.05) rejected[key]++
      if ($22 == "ja") exact[key]++; coups[key] += $9; if ($19 > 0) stopped[key]++ }
    END {
        printf "%d fair permanences of %d spins, test against the house edge at 5 %%:\n", n, spins
        printf "%-26s %6s %10s %8s %14s %12s\n", "placement / stop", "runs", "rejected", "exact", "staked coups", "stop fired"
        for (k in runs) printf "%-26s %6d %9.2f%% %7.1f%% %14.1f %11.1f%%\n", k, runs[k], 100 * rejected[k] / runs[k],
            100 * exact[k] / runs[k], coups[k] / runs[k], 100 * stopped[k] / runs[k]
    }' | sort

seq 1 "$permanences" | xargs -P "$jobs" -I{} sh -c \
    "\"$program\" --zufall $spins --seed {} --spielende 20,25,30,35,37 --vergleich gleich,größer,kleiner,gleich+kleiner \
        --satz restanten,favoriten --stop aus --csv --threads 1 2>/dev/null | tail -n +2 > \"$out/grid.{}\""
for f in "$out"/grid.*; do
    awk -F';' '$21 != "" { m++; if ($21 < 0.05) raw++; if ($23 < 0.05) holm++ }
               END { printf "%d %d %d\n", m, raw, holm > 0 }' "$f"
done | awk -v n="$permanences" '
    { m += $1; raw += $2; any += $3 }
    END { printf "grid of pure noise (%d runs with a stake per permanence): raw p < 5 %% in %.2f %% of runs (chance: 5 %%), "
                 "Holm rejects anything on %.2f %% of permanences (at most 5 %%)\n", m / n, 100 * raw / m, 100 * any / n }'
