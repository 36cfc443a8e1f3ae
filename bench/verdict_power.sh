#!/bin/sh
# Power of the sweep's verdict against the one-sided z test of fixed length on the same runs.
#
#   bench/verdict_power.sh FOLDER PROGRAM...
#
# FOLDER holds the permanences of the two biased wheels, written by
# `build/release/bench/verdict_calibration wheels FOLDER FILES LENGTH...` (schlaefer-LENGTH-K.txt,
# drei-LENGTH-K.txt). Each PROGRAM (a tovelmark-backtest, e.g. the build before and after a change)
# plays every file alone with the stop rule off (the whole file one evening): the sleeper wheel
# with "restanten", the wheel of three hot numbers with "favoriten". Per wheel and length it prints
# the share of files where the run is "signifikant" (judged alone: one run, level 5 %) and where
# z ≥ 1.645 (the one-sided z test at 5 % of the same run, which holds only for a run of fixed length
# without rules), the mean return, and then the spins at which each reaches half of the files
# (interpolated between lengths on a log scale; ">" when the longest length does not get there).
# One process per file on every core through xargs, under nice.
set -eu
folder=$1
shift
jobs=$(nproc)
for program in "$@"; do
    out=$(mktemp -d)
    for file in "$folder"/*.txt; do echo "$file"; done | xargs -P "$jobs" -I{} sh -c '
        name=$(basename "{}" .txt)
        case "$name" in schlaefer-*) satz=restanten ;; *) satz=favoriten ;; esac
        nice -n 19 "$0" --stop aus --sitzung regel --satz "$satz" --csv --threads 1 "{}" 2>/dev/null |
            tail -n +2 | sed "s/^/$name;/" > "$1/$name.csv"' "$program" "$out"
    echo "## $program"
    # Fields after the name: 1 wheel-length-k, then the CSV: 13 Rendite, 22 z, 41 Signifikant
    # (shifted by one). Decimal commas become points before awk reads a number.
    cat "$out"/*.csv | awk -F';' '
        function num(text) { gsub(",", ".", text); return text + 0 }
        {
            split($1, part, "-"); key = part[1] SUBSEP part[2]; wheels[part[1]] = 1; lengths[part[2]] = 1
            n[key]++; rate[key] += num($14)
            if ($42 == "ja") sig[key]++
            if ($23 != "" && num($23) >= 1.6449) z[key]++
        }
        END {
            printf "| wheel | spins | files | mean return | significant | z >= 1.645 |\n| --- | ---: | ---: | ---: | ---: | ---: |\n"
            count = 0
            for (l in lengths) sorted[++count] = l + 0
            for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
            for (w in wheels) {
                for (i = 1; i <= count; i++) {
                    key = w SUBSEP sorted[i]
                    printf "| %s | %d | %d | %+.2f %% | %.1f %% | %.1f %% |\n", w, sorted[i], n[key], 100 * rate[key] / n[key],
                        100 * sig[key] / n[key], 100 * z[key] / n[key]
                }
            }
            for (w in wheels) {
                for (which = 1; which <= 2; which++) {
                    half = ""; previous = 0; previous_length = 0
                    for (i = 1; i <= count; i++) {
                        key = w SUBSEP sorted[i]
                        share = (which == 1 ? sig[key] : z[key]) / n[key]
                        if (share >= 0.5) {
                            if (i == 1) half = "<=" sorted[i]
                            else {
                                f = (0.5 - previous) / (share - previous)
                                half = sprintf("%.0f", exp(log(previous_length) + f * (log(sorted[i]) - log(previous_length))))
                            }
                            break
                        }
                        previous = share; previous_length = sorted[i]
                    }
                    if (half == "") half = ">" sorted[count]
                    printf "%s: half the files found by %s at %s spins\n", w, which == 1 ? "the verdict" : "the z test", half
                }
            }
        }'
    rm -rf "$out"
done
