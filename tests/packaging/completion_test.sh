#!/usr/bin/env bash
# The bash completion of the four programs, loaded into a bash as bash-completion loads it and asked
# for completions as a user's Tab asks: options, the German values of options that take words, file
# names for file arguments. Every option it offers is one the program's --help names.
# Usage: completion_test.sh COMPLETION-SCRIPT BACKTEST ANALYSE REPLAY
set -uo pipefail
script=$1 backtest=$2 analyse=$3 replay=$4
[ -r /usr/share/bash-completion/bash_completion ] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$script"
work=$(mktemp -d "${TMPDIR:-/tmp}/completion.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
touch "$work/wiesbaden-t1.txt" "$work/wiesbaden-t2.txt" "$work/bericht.html" "$work/notizen.md"
failures=0

# LINE EXPECTED: the completions for LINE (ending where Tab is pressed), sorted, one line.
check() {
    local line=$1 expected=$2
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ "$line" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local function
    function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$expected" ]; then
        echo "FAIL: '$line' gives '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check "tovelmark-backtest --sat" "--satz"
check "tovelmark-backtest --satz fav" "favoriten"
check "tovelmark-backtest --satz restanten,b" "restanten,beide"
check "tovelmark-backtest --sitzung r" "regel"
check "tovelmark-backtest --sitzung " "datei regel"
check "tovelmark-backtest --stop a" "aus"
check "tovelmark-backtest --verlustgrenze " "aus"
check "tovelmark-backtest --vergleich gleich+gr" "gleich+größer"
check "tovelmark-backtest --vergleich k" "keiner kleiner"
check "tovelmark-backtest --erwartung th" "theorie"
check "tovelmark-backtest --erwartung $work/w" "$work/wiesbaden-t1.txt $work/wiesbaden-t2.txt"
check "tovelmark-backtest --sortierung ki" "ki-unten"
check "tovelmark-backtest --spalten rang,einst" "rang,einstellung"
check "tovelmark-backtest --br" "--breit"
check "tovelmark-backtest --risiko $work/wiesbaden-t1.txt --ab" "--abende"
check "tovelmark-backtest --risiko $work/wiesbaden-t1.txt --sitzung " ""
check "tovelmark-backtest --bericht $work/" "$work/bericht.html"
check "tovelmark-backtest $work/wies" "$work/wiesbaden-t1.txt $work/wiesbaden-t2.txt"
check "tovelmark-analyse --b" "--bericht"
check "tovelmark-analyse $work/n" "$work/notizen.md"
check "tovelmark-replay --tr" "--trace"
check "tovelmark --ver" "--version"

# Every option offered is one the program knows.
for entry in "tovelmark-backtest|$backtest --help" "tovelmark-backtest --risiko x|$backtest --risiko x --help" \
    "tovelmark-analyse|$analyse --help" "tovelmark-replay|$replay --help"; do
    line=${entry%%|*}
    help=$(${entry#*|})
    COMP_WORDS=($line --)
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$line --"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" -- "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -gt 3 ] || { echo "FAIL: '$line --' offers too little: ${COMPREPLY[*]}"; failures=$((failures + 1)); }
    for option in "${COMPREPLY[@]}"; do
        grep -q -- "$option\b" <<<"$help" || { echo "FAIL: $line: $option is not in --help"; failures=$((failures + 1)); }
    done
done
[ "$failures" -eq 0 ] && echo "completion ok"
exit $((failures > 0))
