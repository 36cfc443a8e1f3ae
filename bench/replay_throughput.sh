#!/usr/bin/env bash
# Lines per second of the whole tovelmark-replay program (start, read, play, write), as a user
# runs it: the table, --csv and --trace output of the first SPINS spins of a recorded permanence,
# written to /dev/null, RUNS times each. Prints the fastest and the median run. On a shared
# machine the fastest run is the figure least disturbed by other work.
#
#   cmake --preset release && cmake --build --preset release --target tovelmark-replay
#   bench/replay_throughput.sh [RUNS] [SPINS] [FILE]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-21}"
spins="${2:-1000000}"
file="${3:-$here/../shared/data/permanence/wiesbaden-t2.txt}"
replay="$here/build/release/src/tovelmark-replay"

[[ -x "$replay" ]] || { echo "erst bauen: cmake --build --preset release --target tovelmark-replay" >&2; exit 2; }
[[ -r "$file" ]] || { echo "'$file' kann nicht gelesen werden" >&2; exit 2; }

input="$(mktemp)"
trap 'rm -f "$input"' EXIT
head -n "$spins" "$file" > "$input"
lines="$(wc -l < "$input")"

measure() {
    local label="$1"
    shift
    local times=()
    for ((i = 0; i < runs; ++i)); do
        local start end
        start="$(date +%s%N)"
        "$replay" "$@" "$input" > /dev/null
        end="$(date +%s%N)"
        times+=("$(((end - start) / 1000))")
    done
    mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
    local fastest="${sorted[0]}" median="${sorted[$((runs / 2))]}"
    awk -v l="$label" -v n="$lines" -v f="$fastest" -v m="$median" 'BEGIN {
        printf "%-7s %d lines: fastest %.3f s (%.2f M lines/s), median %.3f s (%.2f M lines/s)\n",
               l, n, f / 1e6, n / f, m / 1e6, n / m }'
}

echo "tovelmark-replay, $runs runs each, output to /dev/null"
measure table
measure csv --csv
measure trace --trace
