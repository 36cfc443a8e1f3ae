#!/bin/sh
# A sweep with a fair-wheel baseline gives the same CSV byte for byte on one thread, on two, and
# split into 2 or 3 parts merged with --merge, for a grid of one setting (its replicates spread
# over every part) and for a grid whose parts cut runs in the middle of their replicates.
# Usage: split_baseline.sh PROGRAM
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # NAME ARGS...: every split of the sweep ARGS equals the whole on one thread
    name=$1
    shift
    "$program" "$@" --csv --threads 1 >"$work/$name-whole.csv" 2>/dev/null
    "$program" "$@" --csv --threads 2 >"$work/$name-threads.csv" 2>/dev/null
    cmp "$work/$name-whole.csv" "$work/$name-threads.csv" || { echo "$name: 2 threads differ" >&2; exit 1; }
    for parts in 1 2 3; do
        files=""
        k=1
        while [ "$k" -le "$parts" ]; do
            "$program" "$@" --csv --threads 2 --shard "$k/$parts" >"$work/$name-$k-of-$parts.csv" 2>/dev/null
            files="$files $work/$name-$k-of-$parts.csv"
            k=$((k + 1))
        done
        # shellcheck disable=SC2086 # the names hold no blanks
        "$program" --merge --csv $files >"$work/$name-merged-$parts.csv"
        cmp "$work/$name-whole.csv" "$work/$name-merged-$parts.csv" ||
            { echo "$name: $parts parts merged differ" >&2; diff "$work/$name-whole.csv" "$work/$name-merged-$parts.csv" >&2; exit 1; }
    done
}

# One setting, twelve replicates: every one of three parts holds the run with its share of them.
check one --zufall 700 --seed 3 --stop aus --zufallsbasis 12
for k in 1 2 3; do
    test "$(grep -c '^0;' "$work/one-$k-of-3.csv")" -eq 1 || { echo "part $k of 3 holds no share of run 0" >&2; exit 1; }
done
# Four settings (the stop rule fires in some: judged by the baseline), five replicates each.
check grid --zufall 700 --seed 4 --stop aus,1010 --spielende 30,37 --satz beide --zufallsbasis 5
echo "every split gives the same result"
