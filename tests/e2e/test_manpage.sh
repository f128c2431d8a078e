#!/usr/bin/env bash
# The manual page renders without warnings at 80 columns, has every section, and
# names what the usage names. It is rendered from the source tree; the installed
# copy is the same file (see test_package.sh).
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
page=$repo/doc/trelvix.1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT

[ -f "$page" ] || { echo "FAIL: $page is missing"; exit 1; }
if command -v man >/dev/null; then
    LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$tmp/out" 2>"$tmp/err" </dev/null
    rc=$?
elif command -v groff >/dev/null; then
    groff -man -Tascii -ww -rLL=80n "$page" >"$tmp/out" 2>"$tmp/err"
    rc=$?
else
    echo "skipped: neither man nor groff is installed"; exit 0
fi
[ "$rc" -eq 0 ] || bad "rendering ended with status $rc"
[ -s "$tmp/err" ] && { bad "rendering gave warnings:"; head -10 "$tmp/err"; }
# Plain ASCII text (C locale), so bytes are columns; no overstrike sequences or escape codes left for the checks below.
sed -e 's/.\x08//g' -e 's/\x1b\[[0-9;]*m//g' "$tmp/out" >"$tmp/text"

for section in NAME SYNOPSIS DESCRIPTION KEYS 'DEFINITION FILES' ENVIRONMENT \
               'EXIT STATUS' FILES EXAMPLES; do
    grep -q -x "$section" "$tmp/text" || bad "no section heading $section"
done
awk 'length($0) > 80 { printf "FAIL: rendered line %d is %d columns\n", NR, length($0); bad = 1 }
     END { exit bad }' "$tmp/text" || fail=1
grep -q -E '^ *trelvix +- ' "$tmp/text" || bad "the NAME section does not read 'trelvix - ...'"
for word in '/D:' '/O:' '/P' '--help' '--version' DEFPATH TRELVIX_PRINTER LPT1.PRN \
            INFILE OUTFILE VIEWMODE RECORD PARSE '/Hxx' '/Dnnn' '/Bbbbbbbbb' '/"text"' \
            Home End PgUp PgDn '130' '141' '128+N' 'Trelvix 1.10' \
            --dump --skip= --length= --width= --sheet= --block= --form-feeds --crlf \
            /dev/stdin /dev/stdout TMPDIR Ctrl+C; do
    grep -qF -- "$word" "$tmp/text" || bad "the page does not mention $word"
done

[ "$fail" -eq 0 ] && echo "test_manpage: ok"
exit "$fail"
