#!/usr/bin/env bash
# The viewer screen, the record view and the printed sheet shown in README.md are what the program
# gives today (taken again by scripts/readme_captures.sh), so the README stays true.
set -u
bin=$(realpath "${1:?usage: test_readme_captures.sh path/to/trelvix}")
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT

# readme_block HEADING: the first fenced block after the "## HEADING" (or "### HEADING") line.
readme_block() {
    awk -v heading="## $1" '$0 == heading || $0 == "#" heading { section = 1 }
        section && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$repo/README.md"
}

# compare NAME HEADING: README's block against a fresh capture.
compare() {
    readme_block "$2" >"$tmp/$1.readme"
    [ -s "$tmp/$1.readme" ] || { bad "README.md has no block under '## $2'"; return; }
    if ! bash "$repo/scripts/readme_captures.sh" "$1" "$bin" >"$tmp/$1.now" 2>"$tmp/$1.err"; then
        bad "scripts/readme_captures.sh $1 failed: $(head -3 "$tmp/$1.err")"; return
    fi
    diff -u "$tmp/$1.readme" "$tmp/$1.now" >"$tmp/$1.diff" \
        || { bad "README.md's $1 differs from the program's (README, now):"; cat "$tmp/$1.diff"; }
}

compare sheet 'A printed sheet'
compare records 'Records'
if command -v tmux >/dev/null && locale -a 2>/dev/null | grep -qix 'C.utf-\?8'; then
    compare screen 'The viewer'
else
    echo "skipped: the screen capture (needs tmux and the C.UTF-8 locale)"
fi

[ "$fail" -eq 0 ] && echo "test_readme_captures: ok"
exit "$fail"
