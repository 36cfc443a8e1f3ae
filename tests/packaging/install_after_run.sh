#!/usr/bin/env bash
# `cmake --install` right after scripts/run's build (only the programs' targets, with the
# compressed man pages removed as in a fresh tree) installs everything: the programs, the man
# pages, the desktop entry, the icon, the metainfo and the bash completion. And the four man pages
# share one footer.
# Usage: install_after_run.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
source_dir=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/install-check.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

footers=$(sed -n 's/^\.TH [^ ]* 1 //p' "$source_dir"/packaging/man/*.1 | sort -u)
[ "$(wc -l <<<"$footers")" -eq 1 ] || fail "the man pages' footers differ: $footers"

# The targets scripts/run builds, as it names them (the window's, then the command-line programs').
read -r -a targets <<<"$(sed -n 's/.*--target \([^>\\]*\).*$/\1/p' "$source_dir/scripts/run" | tr '\n' ' ')"
[ ${#targets[@]} -gt 0 ] || fail "no targets found in scripts/run"
known=()
help=$(cmake --build "$build" --target help 2>/dev/null)
for t in "${targets[@]}"; do
    grep -q "^$t:" <<<"$help" && known+=("$t")
done
rm -f "$build"/packaging/man/*.gz
cmake --build "$build" --target "${known[@]}" >/dev/null
cmake --install "$build" --prefix "$work" >"$work/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$work/install.log")"
for page in tovelmark tovelmark-replay tovelmark-backtest tovelmark-analyse; do
    [ -s "$work/share/man/man1/$page.1.gz" ] && [ -s "$work/share/man/de/man1/$page.1.gz" ] || fail "man page $page"
    [ -s "$work/share/bash-completion/completions/$page" ] || fail "completion $page"
done
if grep -q "tovelmark_windows" <<<"${known[*]}"; then
    [ -s "$work/share/applications/tovelmark.desktop" ] || fail "desktop entry"
    [ -s "$work/share/icons/hicolor/scalable/apps/tovelmark.svg" ] || fail "icon"
    ls "$work"/share/metainfo/*.metainfo.xml >/dev/null || fail "metainfo"
fi
echo "installs after scripts/run"
