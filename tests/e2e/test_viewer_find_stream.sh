#!/usr/bin/env bash
# Finding in stream mode: F1's summary, / from the page start, N on, ? back, N after ? to Not
# Found, a refused reply asked again, an empty reply, overlapping matches one byte apart, and
# the whole transcript compared page by page; no progress row in a transcript; the find keys in
# --help, the manual page and the README.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1

# 1000 dots with PK 03 04 at bytes 30 and 800 and AAAA at 501.
awk 'BEGIN { for (i = 1; i <= 1000; i++) printf "." }' >dots
{
    head -c 29 dots; printf 'PK\003\004'
    tail -c +34 dots | head -c 467; printf 'AAAA'
    tail -c +505 dots | head -c 295; printf 'PK\003\004'
    tail -c +804 dots
} >find.bin
[ "$(stat -c %s find.bin)" -eq 1000 ] || bad "the test file is $(stat -c %s find.bin) bytes"

printf '\0;/PK\nN?/"PK"/H03/H04\nn//HZZ\n\n/zz\n/AAA\nnnQ' | timeout 30 "$bin" find.bin >transcript 2>stderr
rc=$?
[ "$rc" -eq 0 ] || bad "exit status $rc"
[ -s stderr ] && bad "standard error: $(head -3 stderr)"
{
    echo 'Input File = find.bin'
    expected_page find.bin 1
    echo 'Home End PgUp PgDn Up Down move  G go to byte  / ? find bytes  N again  I values'
    echo 'F print  R range  S stop  L length  P page size  W width  D records  Q quit'
    echo 'Find Bytes >PK'
    expected_page find.bin 30
    expected_page find.bin 800
    echo 'Find Bytes >/"PK"/H03/H04'
    expected_page find.bin 30
    echo 'Not Found'
    echo 'Find Bytes >/HZZ'
    echo 'Not a byte sequence: /HZZ'
    echo 'Find Bytes >'
    echo 'Find Bytes >zz'
    echo 'Not Found'
    echo 'Find Bytes >AAA'
    expected_page find.bin 501
    expected_page find.bin 502
    echo 'Not Found'
} >expected
sed -n '/^Input File = /,$p' transcript >actual
same_text "find transcript" expected actual

# No progress row reaches a transcript, even for a search that takes a while.
truncate -s 512M sparse.bin
printf '/needle\nQ' | timeout 60 "$bin" sparse.bin >transcript 2>stderr
rc=$?
[ "$rc" -eq 0 ] || bad "sparse file: exit status $rc"
grep -q 'Searching' transcript && bad "sparse file: a progress row in the transcript"
[ "$(grep -c -x 'Not Found' transcript)" -eq 1 ] || bad "sparse file: no Not Found"

# The documentation names the find keys.
"$bin" --help | grep -qF '/ ? find bytes' || bad "--help does not name / and ?"
"$bin" --help | grep -qF 'F1 keys' || bad "--help does not name F1"
grep -q '^\.SH FINDING$' "$repo/doc/trelvix.1" || bad "the manual page has no FINDING section"
grep -q '^### Finding bytes$' "$repo/README.md" || bad "the README has no section on finding"

exit $fail
