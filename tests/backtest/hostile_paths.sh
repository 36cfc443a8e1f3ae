#!/bin/bash
# Hostile targets for tovelmark-backtest --schreibe: nothing but a new or (with --ueberschreiben)
# an existing regular file is ever written, and a failure leaves nothing behind. Run as the
# calling user and, when that is root, once more as nobody, where the results differ.
# Usage: hostile_paths.sh PROGRAM
set -u
program=$1
failures=0

# One case: NAME EXPECTED_STATUS STDERR_PATTERN TARGET [OPTIONS...]; runs as $as_user.
check() {
    local name=$1 status=$2 pattern=$3 target=$4
    shift 4
    local before after err code
    before=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
    err=$($run "$program" --zufall "$spins" --seed 5 --schreibe "$target" "$@" 2>&1 >"$dir.out")
    code=$?
    after=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
    if [[ $code != "$status" ]]; then
        echo "FAIL $as_user/$name: exit $code, expected $status: $err"
        failures=$((failures + 1))
    elif ! grep -Eq -- "$pattern" <<<"$err"; then
        echo "FAIL $as_user/$name: '$err' does not match '$pattern'"
        failures=$((failures + 1))
    elif [[ $status != 0 && $before != "$after" ]]; then
        echo "FAIL $as_user/$name: left behind: '$before' -> '$after'"
        failures=$((failures + 1))
    fi
}

same() {  # NAME ACTUAL EXPECTED
    if [[ $2 != "$3" ]]; then
        echo "FAIL $as_user/$1: '$2', expected '$3'"
        failures=$((failures + 1))
    fi
}

# Runs its arguments with a file size limit of a few blocks and SIGXFSZ ignored, so that a write
# past it fails as on a full disk.
run_limited() { $limited_prefix sh -c 'trap "" XFSZ; ulimit -f 2; exec "$0" "$@"' "$@"; }
spins=50

run_table() {
    dir=$(mktemp -d /tmp/tovelmark-hostile-XXXXXX)
    chmod 0777 "$dir"
    local own=()
    [[ $as_user == nobody ]] && own=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

    if [[ $(id -u) == 0 ]]; then
        mknod "$dir/null" c 1 3 && chmod 0666 "$dir/null"
        check device 2 "'$dir/null' ist ein Gerät, keine Datei" "$dir/null" --ueberschreiben
        same device_kept "$(stat -c %F "$dir/null")" "character special file"
        rm -f "$dir/null"
    else
        check device 2 "'/dev/null' ist ein Gerät, keine Datei" /dev/null --ueberschreiben
    fi
    check full_device 2 "'/dev/full' ist ein Gerät, keine Datei" /dev/full

    mkfifo "$dir/fifo" && chmod 0666 "$dir/fifo"
    check fifo 2 "ist eine benannte Pipe \(FIFO\), keine Datei" "$dir/fifo" --ueberschreiben
    same fifo_kept "$(stat -c %F "$dir/fifo")" "fifo"
    rm -f "$dir/fifo"

    python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$dir/sock"
    check socket 2 "ist ein Socket, keine Datei" "$dir/sock" --ueberschreiben
    rm -f "$dir/sock"

    echo alt >"$dir/target.txt" && chmod 0666 "$dir/target.txt"
    ln -s "$dir/target.txt" "$dir/link.txt"
    check symbolic_link 2 "ist eine symbolische Verknüpfung" "$dir/link.txt" --ueberschreiben
    same link_kept "$(readlink "$dir/link.txt"):$(cat "$dir/target.txt")" "$dir/target.txt:alt"
    rm -f "$dir/link.txt" "$dir/target.txt"

    mkdir "$dir/sub" && chmod 0777 "$dir/sub"
    check directory 2 "ist ein Verzeichnis, keine Datei" "$dir/sub" --ueberschreiben
    rmdir "$dir/sub"

    check missing_folder 2 "den Ordner '$dir/fehlt' gibt es nicht" "$dir/fehlt/p.txt"

    "${own[@]}" sh -c "echo alt >'$dir/mine.txt' && chmod 0600 '$dir/mine.txt'"
    check existing_without_option 2 "'$dir/mine.txt' gibt es schon \(--ueberschreiben ersetzt sie\)" "$dir/mine.txt"
    same existing_kept "$(cat "$dir/mine.txt")" "alt"
    check existing_replaced 0 "50 Spins .* geschrieben" "$dir/mine.txt" --ueberschreiben
    same replaced_mode_owner "$(stat -c '%a %U' "$dir/mine.txt"):$(wc -l <"$dir/mine.txt")" \
        "600 $("${own[@]}" id -un):50"
    rm -f "$dir/mine.txt"

    # A file of root's, readable by all: root may replace it, nobody may not.
    echo alt >"$dir/roots.txt" && chmod 0644 "$dir/roots.txt"
    if [[ $("${own[@]}" id -u) == 0 ]]; then
        check foreign_file 0 "geschrieben" "$dir/roots.txt" --ueberschreiben
    else
        check foreign_file 2 "darf nicht überschrieben werden" "$dir/roots.txt" --ueberschreiben
        same foreign_kept "$(cat "$dir/roots.txt")" "alt"
    fi
    rm -f "$dir/roots.txt"

    # A full disk, as a file size limit: the write fails, nothing is left.
    local saved_run=$run
    limited_prefix=$run
    run=run_limited
    spins=5000
    check full_disk 1 "kann nicht geschrieben werden: " "$dir/big.txt" --ueberschreiben
    spins=50
    run=$saved_run
    if [[ -e $dir/big.txt ]]; then
        echo "FAIL $as_user/full_disk: big.txt left behind"
        failures=$((failures + 1))
    fi

    # "-": standard output.
    local out
    out=$($run "$program" --zufall 50 --seed 5 --schreibe - 2>/dev/null | wc -l)
    same standard_output "$out" 50

    rm -rf "$dir" "$dir.out"
}

as_user=$(id -un)
run=""
run_table
if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
    # The build tree may lie where nobody cannot reach (a clone in a folder of mode 700), so
    # nobody runs a copy of the program in a folder of its own that everyone may enter.
    as_user=nobody
    run="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    bin=$(mktemp -d /tmp/tovelmark-nobody-XXXXXX)
    chmod 0755 "$bin"
    install -m 0755 "$program" "$bin/"
    program=$bin/${program##*/}
    if $run test -x "$program"; then
        run_table
        echo "as nobody too"
    else
        echo "NOTICE: the round as nobody is skipped: nobody cannot run '$program'"
    fi
    rm -rf "$bin"
fi
[[ -c /dev/null && -c /dev/full ]] || { echo "FAIL: a device node was replaced"; failures=$((failures + 1)); }
if [[ $failures != 0 ]]; then
    echo "$failures failures"
    exit 1
fi
echo "all hostile targets refused"
