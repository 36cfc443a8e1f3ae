#!/bin/sh
# The parts of a sweep merged with --merge give what the direct run gives, in every format: the
# table with its line about the fair wheel (seed, --zufall, --zufallsbasis, and that R is too small
# for the grid), the CSV byte for byte, the JSON with the same seed, zufall, zufallsbasis and
# rasterLaeufe (its list of input files names the CSVs), and the same lines on standard error.
# Usage: merge_equals_direct.sh PROGRAM
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

set -- --zufall 600 --seed 37 --zufallsbasis 3 --stop aus,1100 --vergleich gleich,größer,kleiner,gleich+größer --spielende 36,37
for k in 1 2 3; do "$program" "$@" --csv --shard "$k/3" >"$work/part-$k.csv" 2>/dev/null; done
for format in table csv json; do
    option=""
    [ "$format" = table ] || option=--$format
    # shellcheck disable=SC2086 # the option is one word or none
    "$program" "$@" $option >"$work/direct.$format" 2>"$work/direct.$format.err"
    # shellcheck disable=SC2086
    "$program" --merge $option "$work"/part-1.csv "$work"/part-2.csv "$work"/part-3.csv >"$work/merged.$format" \
        2>"$work/merged.$format.err"
    cmp -s "$work/direct.$format.err" "$work/merged.$format.err" ||
        fail "$format: standard error differs: $(diff "$work/direct.$format.err" "$work/merged.$format.err")"
    if [ "$format" = json ]; then
        python3 - "$work/direct.json" "$work/merged.json" <<'PY' || fail "json differs"
import json, sys
direct, merged = (json.load(open(name)) for name in sys.argv[1:])
direct["eingaben"].pop("dateien")
merged["eingaben"].pop("csvDateien")
sys.exit(direct != merged)
PY
        grep -q '"seed": 37,' "$work/merged.json" && grep -q '"zufallsbasis": 3,' "$work/merged.json" &&
            grep -q '"rasterLaeufe": 16,' "$work/merged.json" || fail "json inputs"
    else
        cmp -s "$work/direct.$format" "$work/merged.$format" ||
            fail "$format differs: $(diff "$work/direct.$format" "$work/merged.$format")"
    fi
done
grep -q '^Fairer Kessel: pcg32, --seed 37, --zufall 600 Spins, --zufallsbasis 3$' "$work/merged.table" ||
    fail "no line about the fair wheel"
# 16 runs: "Basis p" is at least 1/4, a pass after Bonferroni needs p < 5 %/16, so R >= 320.
grep -q 'zu klein: „Basis p“ ist nie kleiner als 1/4, .* über 16 Läufe .* R ≥ 320$' "$work/merged.table" ||
    fail "R too small not said: $(tail -3 "$work/merged.table")"
echo "merged equals direct"
