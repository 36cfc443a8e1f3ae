#!/usr/bin/env bash
# Every reader of the programs takes a FIFO, standard input and a pipe the same way: a FIFO that
# nobody writes yet is waited for, with one line on standard error after a second saying what is
# awaited, and read once its writer comes; --risiko takes "-" and a pipe as every other reader.
# Usage: fifo_inputs.sh BACKTEST ANALYSE REPLAY DATA-FOLDER
set -euo pipefail
backtest=$1 analyse=$2 replay=$3 data=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/fifo-inputs.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
spins=$data/spins.txt
for ((i = 0; i < 37; i++)); do echo 3; done >"$work/expected.txt"

# NAME CONTENT-FILE PROGRAM ARGS... (the FIFO's path is "@"): started with nobody writing, it says
# what it awaits, then reads what a late writer sends and ends with status 0.
check() {
    local name=$1 content=$2
    shift 2
    local fifo="$work/$name.fifo" args=()
    mkfifo "$fifo"
    for a in "$@"; do [ "$a" = @ ] && args+=("$fifo") || args+=("$a"); done
    "${args[@]}" >"$work/$name.out" 2>"$work/$name.err" &
    local pid=$!
    for _ in $(seq 100); do grep -q "wartet auf Daten aus '$fifo'" "$work/$name.err" && break; sleep 0.1; done
    grep -q "wartet auf Daten aus '$fifo'" "$work/$name.err" || { kill "$pid"; fail "$name: no notice: $(cat "$work/$name.err")"; }
    cat "$content" >"$fifo"
    wait "$pid" || fail "$name: status $?: $(cat "$work/$name.err")"
    [ -s "$work/$name.out" ] || fail "$name: no output"
}
check backtest "$spins" "$backtest" --stop aus @
check analyse "$spins" "$analyse" @
check replay "$spins" "$replay" @
check expected "$work/expected.txt" "$backtest" --stop aus --erwartung @ "$spins"
check merge "$data/result.csv" "$backtest" --merge --csv @
check risk "$spins" "$backtest" --risiko @ --abende 20

# A regular file is read at once, without a notice.
"$backtest" --risiko "$spins" --abende 20 >/dev/null 2>"$work/file.err"
[ ! -s "$work/file.err" ] || fail "regular file: $(cat "$work/file.err")"
# --risiko from standard input and from a pipe: the same report as from the file.
"$backtest" --risiko "$spins" --abende 20 >"$work/risk-file.out"
"$backtest" --risiko - --abende 20 <"$spins" >"$work/risk-stdin.out" || fail "--risiko -: status $?"
"$backtest" --risiko <(cat "$spins") --abende 20 >"$work/risk-pipe.out" || fail "--risiko <(...): status $?"
# The reports name their input: compare everything after the first line.
cmp -s <(tail -n +2 "$work/risk-file.out") <(tail -n +2 "$work/risk-stdin.out") || fail "--risiko - differs"
cmp -s <(tail -n +2 "$work/risk-file.out") <(tail -n +2 "$work/risk-pipe.out") || fail "--risiko pipe differs"
echo "every reader waits for a FIFO alike"
