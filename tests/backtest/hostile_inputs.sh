#!/bin/bash
# Hostile inputs for every reader of the command-line programs: each is refused with exit 2 and a
# message naming the input, without reading on (a hang is caught by the timeout, never a pass).
# Pipes are read like files ("<(...)"). Run as the calling user and, for root, once more as
# nobody, where an unreadable file differs.
# HOSTILE_INPUTS_DIR: set for that second run only.
# Usage: hostile_inputs.sh BACKTEST ANALYSE REPLAY DATA_FOLDER
set -u
backtest=$1 analyse=$2 replay=$3 data=$4
failures=0
if [[ -n ${HOSTILE_INPUTS_DIR:-} ]]; then  # the second run, as nobody, on the files of the first
    dir=$HOSTILE_INPUTS_DIR
else
    dir=$(mktemp -d /tmp/tovelmark-inputs-XXXXXX)
    chmod 0755 "$dir"
    trap 'rm -rf "$dir"' EXIT
    spins=$data/spins.txt
    cp "$spins" "$dir/spins.txt" && chmod 0644 "$dir/spins.txt"
    cp "$data/result.csv" "$dir/result.csv" && chmod 0644 "$dir/result.csv"
    gzip -c "$spins" >"$dir/perm.gz" && chmod 0644 "$dir/perm.gz"
    head -c 60000000 /dev/zero | tr '\0' '7' >"$dir/line.txt"
    echo >>"$dir/line.txt"
    chmod 0644 "$dir/line.txt"
    install -m 0600 "$spins" "$dir/private.txt"
fi
long=$(head -c 60000 /dev/zero | tr '\0' '#')

# NAME STATUS PATTERN COMMAND...: the command's standard error must match PATTERN.
check() {
    local name=$1 status=$2 pattern=$3
    shift 3
    local err code
    err=$(timeout 120 "$@" 2>&1 >/dev/null)
    code=$?
    if [[ $code != "$status" ]]; then
        echo "FAIL $user/$name: exit $code, expected $status: ${err:0:300}"
        failures=$((failures + 1))
    elif ! grep -Eq -- "$pattern" <<<"$err"; then
        echo "FAIL $user/$name: '${err:0:300}' does not match '$pattern'"
        failures=$((failures + 1))
    fi
}

no_spin="Zeile 1: '.*… \(64 Bytes\)' ist kein Spin"
table() {
    # The permanence of tovelmark-backtest and tovelmark-analyse: one reader.
    for program in "$backtest" "$analyse"; do
        local p=${program##*/}
        check "$p/endless_line" 2 "'/dev/zero' $no_spin" "$program" /dev/zero
        check "$p/endless_word" 2 "$no_spin" "$program" <(yes | tr -d '\n')
        check "$p/binary" 2 "perm.gz' Zeile 1: '.x1F.x8B" "$program" "$dir/perm.gz"
        check "$p/60_MB_line" 2 "line.txt' $no_spin" "$program" "$dir/line.txt"
        check "$p/oversized" 2 "ist zu groß \(über 1 GB\)" "$program" <(yes "$long")
        check "$p/standard_input" 0 "" sh -c "\"\$0\" - <'$dir/spins.txt'" "$program"
    done
    check expected/endless_line 2 "--erwartung: '/dev/zero' hat eine Zeile über 64 KB" \
        "$backtest" --erwartung /dev/zero "$dir/spins.txt"
    check expected/endless_word 2 "hat eine Zeile über 64 KB" "$backtest" --erwartung <(yes | tr -d '\n') "$dir/spins.txt"
    check expected/binary 2 "--erwartung: '.*perm.gz': '.*' ist keine ganze Zahl" \
        "$backtest" --erwartung "$dir/perm.gz" "$dir/spins.txt"
    check expected/60_MB_line 2 "hat eine Zeile über 64 KB" "$backtest" --erwartung "$dir/line.txt" "$dir/spins.txt"
    check expected/oversized 2 "ist zu groß \(über 1 MB\)" "$backtest" --erwartung <(yes "        ") "$dir/spins.txt"

    check merge/endless_line 2 "'/dev/zero' Zeile 1 ist zu lang \(über 64 KB\)" "$backtest" --merge /dev/zero
    check merge/endless_word 2 "Zeile 1 ist zu lang \(über 64 KB\)" "$backtest" --merge <(yes | tr -d '\n')
    check merge/binary 2 "perm.gz' Zeile 1: keine Zeile einer Ergebnis-CSV" "$backtest" --merge "$dir/perm.gz"
    check merge/60_MB_line 2 "Zeile 1 ist zu lang \(über 64 KB\)" "$backtest" --merge "$dir/line.txt"
    check merge/oversized 2 "ist zu groß \(über 1 GB\)" "$backtest" --merge <(yes "Lauf;$long")
    check merge/standard_input 0 "" sh -c "\"\$0\" --merge - <'$dir/result.csv'" "$backtest"

    # The replay plays a script line by line, so an endless stream of lines plays on like any
    # filter's; a line is bounded all the same.
    check replay/endless_line 2 "'/dev/zero' ist eine Binärdatei" "$replay" /dev/zero
    check replay/endless_word 2 "Zeile 1 ist zu lang \(über 4 MB\)" "$replay" <(yes | tr -d '\n')
    check replay/binary 2 "perm.gz' ist eine Binärdatei" "$replay" "$dir/perm.gz"
    check replay/60_MB_line 2 "Zeile 1 ist zu lang \(über 4 MB\)" "$replay" "$dir/line.txt"

    # A file of root's that only root may read.
    for program in "$backtest" "$analyse" "$replay"; do
        if [[ $user == root ]]; then
            check "${program##*/}/private" 0 "" "$program" "$dir/private.txt"
        else
            check "${program##*/}/private" 2 "private.txt' kann nicht gelesen werden: " "$program" "$dir/private.txt"
        fi
    done
}

user=$(id -un)
table
if [[ -z ${HOSTILE_INPUTS_DIR:-} && $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
    # As an ordinary user the whole table runs as one, so that its pipes are its own. The clone
    # may lie where nobody cannot reach (a folder of mode 700), so nobody runs copies of this
    # script and the programs from the folder of the inputs, which everyone may enter.
    as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    mkdir -m 0755 "$dir/bin"
    install -m 0755 "$0" "$backtest" "$analyse" "$replay" "$dir/bin/"
    if $as_nobody test -x "$dir/bin/${backtest##*/}" && $as_nobody test -r "$dir/bin/${0##*/}"; then
        HOSTILE_INPUTS_DIR=$dir $as_nobody bash "$dir/bin/${0##*/}" "$dir/bin/${backtest##*/}" \
            "$dir/bin/${analyse##*/}" "$dir/bin/${replay##*/}" "$data" || failures=$((failures + 1))
    else
        echo "NOTICE: the round as nobody is skipped: nobody cannot run the programs in '$dir/bin'"
    fi
fi
if [[ $failures != 0 ]]; then
    echo "$failures failures"
    exit 1
fi
echo "all hostile inputs refused"
