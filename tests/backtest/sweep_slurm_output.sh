#!/usr/bin/env bash
# scripts/sweep-slurm --ausgabe writes its result as the programs write a file: never over a device,
# a FIFO, a folder or a symbolic link, an existing file only with --ueberschreiben and then with its
# mode kept, and the same bytes as the sweep run directly. Slurm is stood in for by an sbatch that
# runs each job at once (the array's tasks one after another).
# Usage: sweep_slurm_output.sh BACKTEST SWEEP-SLURM SPINS
set -euo pipefail
program=$1 sweep=$2 spins=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/sweep-output.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/sbatch" <<'STANDIN'
#!/usr/bin/env bash
array=""
while [ $# -gt 0 ] && [[ "$1" == --* ]]; do
    case "$1" in --array=*) array=${1#--array=} ;; esac
    shift
done
job=$1
shift
echo 4242
if [ -n "$array" ]; then
    for ((k = 1; k <= ${array#1-}; k++)); do SLURM_ARRAY_TASK_ID=$k bash "$job" "$@" >/dev/null 2>&1 || exit 1; done
else
    bash "$job" "$@" >/dev/null 2>"$SWEEP_TEST_LOG" || exit 1
fi
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$work/bin/scancel"
chmod +x "$work/bin/sbatch" "$work/bin/scancel"
export PATH="$work/bin:$PATH" SWEEP_TEST_LOG="$work/merge.log"

fail() { echo "FAIL: $*" >&2; exit 1; }
args=(--stop aus,1100 --vergleich gleich,alle --zufallsbasis 2 --zufall 500)
"$program" "${args[@]}" --csv "$spins" >"$work/direct.csv" 2>/dev/null

run() {  # run TARGET [OPTION...]: sweep-slurm into TARGET; its status in $status
    local target=$1
    shift
    set +e
    "$sweep" --teile 3 --ausgabe "$target" --ordner "$work/teile" --programm "$program" --warten --csv "$@" -- \
        "${args[@]}" "$spins" >"$work/out.log" 2>&1
    status=$?
    set -e
}

# A new file: the direct result, byte for byte.
run "$work/neu.csv"
[ "$status" -eq 0 ] || fail "new file: status $status: $(cat "$work/out.log")"
cmp -s "$work/direct.csv" "$work/neu.csv" || fail "new file differs from the direct run"

# What is no regular file is refused before any job, and left as it was.
mkfifo "$work/fifo"
run "$work/fifo"
[ "$status" -eq 2 ] && [ -p "$work/fifo" ] || fail "FIFO: status $status"
echo alt >"$work/ziel.txt"
ln -s "$work/ziel.txt" "$work/link"
run "$work/link"
[ "$status" -eq 2 ] && [ -L "$work/link" ] && [ "$(cat "$work/ziel.txt")" = alt ] || fail "link: status $status"
mkdir "$work/ordner"
run "$work/ordner"
[ "$status" -eq 2 ] && [ -z "$(ls -A "$work/ordner")" ] || fail "folder: status $status, $(ls -A "$work/ordner")"
if mknod "$work/geraet" c 1 3 2>/dev/null; then
    run "$work/geraet"
    [ "$status" -eq 2 ] && [ -c "$work/geraet" ] || fail "device: status $status"
fi

# An existing file: only with --ueberschreiben, and it keeps its mode.
echo alt >"$work/vorhanden.csv"
chmod 600 "$work/vorhanden.csv"
run "$work/vorhanden.csv"
[ "$status" -eq 2 ] && [ "$(cat "$work/vorhanden.csv")" = alt ] || fail "existing without --ueberschreiben: $status"
grep -q -- "--ueberschreiben" "$work/out.log" || fail "no hint at --ueberschreiben: $(cat "$work/out.log")"
run "$work/vorhanden.csv" --ueberschreiben
[ "$status" -eq 0 ] || fail "--ueberschreiben: status $status: $(cat "$work/out.log")"
cmp -s "$work/direct.csv" "$work/vorhanden.csv" || fail "--ueberschreiben: result differs"
[ "$(stat -c %a "$work/vorhanden.csv")" = 600 ] || fail "mode not kept: $(stat -c %a "$work/vorhanden.csv")"

# A target that becomes a FIFO after the jobs were submitted: the merge job's program refuses it.
set +e
"$program" --merge --ausgabe "$work/fifo" --csv "$work"/teile/teil-*.csv 2>"$work/late.err"
status=$?
set -e
[ "$status" -eq 2 ] && [ -p "$work/fifo" ] && grep -q "ist eine benannte Pipe (FIFO)" "$work/late.err" ||
    fail "merge into a FIFO: status $status: $(cat "$work/late.err")"
[ -z "$(find "$work" -name '*.tmp*')" ] || fail "left behind: $(find "$work" -name '*.tmp*')"
echo ok
