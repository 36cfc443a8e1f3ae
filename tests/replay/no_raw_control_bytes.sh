#!/bin/sh
# Each program given as an argument reads a file whose second line holds terminal escapes: its
# output quotes that line escaped and holds no control byte but the line ends.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '5\n:\033]0;X\007\033[2J\n' > "$dir/esc.txt"
for program in "$@"; do
    "$program" "$dir/esc.txt" > "$dir/out" 2>&1
    if tr -d '\n' < "$dir/out" | LC_ALL=C grep -q '[[:cntrl:]]'; then
        echo "$program wrote a raw control byte:"; cat -v "$dir/out"; exit 1
    fi
    if ! grep -qF ':\x1B]0;X\x07\x1B[2J' "$dir/out"; then
        echo "$program did not quote the line escaped:"; cat -v "$dir/out"; exit 1
    fi
done
