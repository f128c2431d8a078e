#!/usr/bin/env bash
# The viewer in stream mode: the worked example page, navigation as a transcript, the empty
# file, a whole listing to a printer file byte for byte, and a printer that refuses everything
# (the step is given up with one line on standard error and the viewer carries on).
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1
export TRELVIX_PRINTER=$tmp/printer.out

# run KEYS FILE: the viewer on FILE with KEYS (a printf format) on stdin.
run() {
    printf "$1" | timeout 30 "$bin" "$2" >transcript 2>stderr
    rc=$?
    [ "$rc" -eq 124 ] && bad "trelvix $2: timed out"
}

# The headers' starting bytes in the transcript, one a line.
pages() { sed -n 's/^Starting Byte =  \([0-9]*\) .*/\1/p' transcript | tr '\n' ' '; }

# page_at START: the 22 rows of the first page drawn from START.
page_at() {
    local at
    at=$(grep -n "^Starting Byte =  $1 " transcript | head -1 | cut -d: -f1)
    [ -n "$at" ] && sed -n "$at,$((at + 21))p" transcript
}

# Bytes 0, 1, ..., 255, 0, 1, ...: the byte at position p is (p - 1) mod 256.
counting() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%c", i % 256 }' >"$2"; }

printf 'Hello, world!\r\n0123456789' >hello.bin
run 'Q' hello.bin
[ "$rc" -eq 0 ] || bad "worked example: exit status $rc"
{
    printf '%s\n' 'Starting Byte =  1                     Ending Byte =  25           '
    printf '%s\n' ' 48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 30 31 32 33  Hello, world!  0123'
    printf '%-78s\n' ' 34 35 36 37 38 39                                         456789'
    for ((r = 5; r <= 23; r++)); do printf '%80s\n' ''; done
} >page.expected
page_after transcript 'Input File = hello.bin' >page || bad "worked example: no 'Input File = hello.bin' row"
same_text "worked example page" page.expected page

# Navigation on 1000 bytes: End, PgDn (nothing), Down (nothing), Home, PgDn, PgDn, Up, G past
# the end, G at the current position, lower-case letters and ignored keys.
counting 1000 k.bin
run '\0O\0Q\0P\0G\0Q\0Q\0HG5000\ng602\nxz\033\0;\r\0Kq' k.bin
[ "$rc" -eq 0 ] || bad "navigation: exit status $rc"
[ "$(pages)" = "1 602 1 400 799 780 602 602 " ] || bad "navigation: pages drawn: $(pages)"
expected_page k.bin 780 >page.expected
page_at 780 >page
same_text "navigation: the page after Up" page.expected page
grep -q -x -F 'Enter Record Start Byte >602' transcript || bad "navigation: no G prompt with its reply"

# The empty file.
: >empty.bin
run 'Q' empty.bin
[ "$rc" -eq 0 ] || bad "empty file: exit status $rc"
grep -q -x 'No Data in File' transcript || bad "empty file: no 'No Data in File'"
grep -q 'Starting Byte' transcript && bad "empty file: a page was drawn"

# F prints the whole file: the worked example of a listing, compared byte for byte.
rm -f printer.out
run 'FQ' k.bin
[ "$rc" -eq 0 ] || bad "listing: exit status $rc"
awk -v name=k.bin 'BEGIN {
    crlf = "\r\n"
    printf "%s", crlf "Input File = " name crlf
    split("1 361 362 722 723 1000", r, " ")
    for (b = 1; b <= 5; b += 2) {
        printf "%s", crlf "Starting Byte =  " r[b] " Ending Byte =  " r[b + 1] " " crlf
        for (p = r[b]; p <= r[b + 1]; p += 19) {
            hex = ""; chars = ""
            for (q = p; q < p + 19; q++) {
                if (q > r[b + 1]) { hex = hex "   "; chars = chars " "; continue }
                v = (q - 1) % 256
                hex = hex sprintf(" %02X", v)
                chars = chars ((v < 32 || (v >= 127 && v <= 159)) ? " " : sprintf("%c", v))
            }
            printf "%s", hex "  " chars crlf
        }
    }
    printf "\f"
}' >listing.expected
same_bytes "F listing" listing.expected printer.out
grep -q -x -F "Printing... (Press 'S' to Stop)" transcript || bad "listing: no 'Printing...' line"
[ "$(pages)" = "1 " ] || bad "listing: the page was drawn again: $(pages)"

# A printer that takes nothing: the step is repeated, given up with one line on standard
# error, and the viewer goes on with the next key (End draws its page); the lost listing makes
# the status 1.
TRELVIX_PRINTER=/dev/full run 'F\0OQ' k.bin
[ "$rc" -eq 1 ] || bad "refusing printer: exit status $rc"
grep -q '^trelvix: printer: ' stderr || { bad "refusing printer: no line on standard error:"; cat stderr; }
[ "$(grep -c '^trelvix: printer: ' stderr)" -eq 1 ] || { bad "refusing printer: more than one line:"; cat stderr; }
[ "$(pages)" = "1 602 " ] || bad "refusing printer: pages drawn afterwards: $(pages)"

exit $fail
