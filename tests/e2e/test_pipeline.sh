#!/usr/bin/env bash
# shellcheck disable=SC2002  # cat into the program: a real pipe is the point
# The translator as a filter, with real pipes: "-" (a pipe, a FIFO, /dev/fd/N of a process
# substitution, /dev/stdin) as the input and "-" (or /dev/stdout) as the output, compared byte
# for byte with the translation of the same file into a file; the banner and the messages on
# standard error, never in the data; a reader that closes early; names that fail where
# standard input carries data (no prompt reads it); a file whose size says 0 (/proc); and a
# pipe in the viewer.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1
unset DEFPATH
export TRELVIX_PRINTER=$tmp/printer.out
cp "$repo/examples/SALES.DAT" "$repo/examples/SALES.DEF" "$repo/examples/SAMPLE.BIN" .
mkdir adir
BANNER=$'Trelvix 1.10\nCopyright (c) 2026 The Trelvix developers\nReleased under the MIT License\n'

# A text of several megabytes (more than one block, so that the deciding threads may take
# over), and its translation into a file, the reference for every pipeline below.
for ((i = 0; i < 4000; i++)); do
    printf 'ID\tNAME\tAMOUNT\r\n%d\tOLD STOCK %d\t12.50\r\n' "$i" "$i"
done >line.txt
for ((i = 0; i < 60; i++)); do cat line.txt; done >BIG.DAT
printf '\x1a' >>BIG.DAT
timeout 60 "$bin" BIG.DAT /D:SALES.DEF /O:BIG.REF /P </dev/null >/dev/null 2>&1 \
    || bad "the reference translation failed"
[ "$(stat -c %s BIG.REF)" -gt "$(stat -c %s BIG.DAT)" ] || bad "the reference translation is too short"

# check WHAT EXPECTED: out.bin (standard output) is EXPECTED byte for byte, the status was 0,
# and standard error (err.txt) begins with the banner.
check() {
    [ "$rc" -eq 0 ] || bad "$1: exit status $rc, expected 0 ($(head -c 300 err.txt))"
    same_bytes "$1: standard output" "$2" out.bin
    head -c ${#BANNER} err.txt | cmp -s - <(printf '%s' "$BANNER") || bad "$1: standard error does not begin with the banner"
}

# Every way of naming the streams: the data that comes out is the translation alone.
cat BIG.DAT | timeout 60 "$bin" - /D:SALES.DEF /O:- /P >out.bin 2>err.txt
rc=$?
check "a pipe to a pipe" BIG.REF
timeout 60 "$bin" - /D:SALES.DEF /O:/dev/stdout /P <BIG.DAT >out.bin 2>err.txt
rc=$?
check "a redirected file to /dev/stdout" BIG.REF
cat BIG.DAT | timeout 60 "$bin" /dev/stdin /D:SALES.DEF /O:- /P 2>err.txt | cat >out.bin
rc=${PIPESTATUS[1]}
check "/dev/stdin to a pipe" BIG.REF
timeout 60 "$bin" <(cat BIG.DAT) /D:SALES.DEF /O:- /P >out.bin 2>err.txt
rc=$?
check "a process substitution (/dev/fd/N)" BIG.REF
mkfifo in.fifo
cat BIG.DAT >in.fifo &
timeout 60 "$bin" in.fifo /D:SALES.DEF /O:- /P >out.bin 2>err.txt
rc=$?
wait
check "a FIFO" BIG.REF
timeout 60 "$bin" BIG.DAT /D:SALES.DEF /O:- /P </dev/null >out.bin 2>err.txt
rc=$?
check "a file to standard output" BIG.REF
cat BIG.DAT | timeout 60 "$bin" - /D:SALES.DEF /O:pipe.out /P >transcript 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "a pipe to a file: exit status $rc"
same_bytes "a pipe to a file" BIG.REF pipe.out
head -c ${#BANNER} transcript | cmp -s - <(printf '%s' "$BANNER") || bad "a pipe to a file: the transcript is not on standard output"
# Standard output appended to: what stood there stays, the translation follows it.
printf 'KEPT' >appended.bin
timeout 60 "$bin" SALES.DAT /D:SALES.DEF /O:- /P </dev/null >>appended.bin 2>err.txt
{ printf 'KEPT'; cat "$repo/examples/expected/SALES.TXT"; } >appended.ref
same_bytes "standard output appended to" appended.ref appended.bin
# The definition file from a pipe, the input from a file.
cat SALES.DEF | timeout 60 "$bin" SALES.DAT /D:- /O:- /P >out.bin 2>err.txt
rc=$?
check "the definition file from standard input" "$repo/examples/expected/SALES.TXT"

# An empty pipe is an empty input: "No Data in Input File", nothing written, status 0.
timeout 20 "$bin" - /D:SALES.DEF /O:- /P </dev/null >out.bin 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "an empty pipe: exit status $rc"
[ -s out.bin ] && bad "an empty pipe: standard output holds $(stat -c %s out.bin) bytes"
grep -qxF 'No Data in Input File -' err.txt || bad "an empty pipe: no 'No Data in Input File -'"

# A reader that goes away: the end of a closed pipe, 141, without a word.
cat BIG.DAT | "$bin" - /D:SALES.DEF /O:- /P 2>err.txt | head -c 10 >out.bin
rc=${PIPESTATUS[1]}
[ "$rc" -eq 141 ] || bad "a closed reader: exit status $rc, expected 141"
[ "$(stat -c %s out.bin)" -eq 10 ] || bad "a closed reader: head got $(stat -c %s out.bin) bytes"
grep -q 'Unable' err.txt && bad "a closed reader: $(grep Unable err.txt)"

# Where standard input carries data nothing is asked: a name that is not found, or that
# cannot be opened, ends the program with its reason and status 1; a command line that breaks
# a rule is a usage error, 2. Nothing of the data is taken for keys (no hang, no prompt).
cases=(
    "1|- /D:NOSUCH.DEF /O:- /P|Definition File was not found-NOSUCH.DEF|NOSUCH.DEF: not found"
    "1|/D:- NOSUCH.BIN /O:- /P|Input File was not found-NOSUCH.BIN|NOSUCH.BIN: not found"
    "1|- /D:SALES.DEF /O:adir /P|Unable to Open Output File adir|adir: open: Is a directory"
    "1|- /D:- /O:- /P|Unable to Open Definition File -|standard input is read as another file"
    "2|- x.bin /O:- /P|Errors in Command parameters|a second input file name"
)
for case in "${cases[@]}"; do
    IFS='|' read -r want args line reason <<<"$case"
    # shellcheck disable=SC2086  # words of arguments
    cat SALES.DEF | timeout 20 "$bin" $args >out.bin 2>err.txt
    rc=$?
    [ "$rc" -eq "$want" ] || bad "trelvix $args: exit status $rc, expected $want"
    # The screen's text is on standard error when the output is standard output.
    screen=out.bin
    [[ " $args " == *" /O:- "* ]] && screen=err.txt
    grep -qxF -- "$line" "$screen" || bad "trelvix $args: no line '$line' in $screen"
    grep -qF -- "$reason" err.txt || bad "trelvix $args: no reason '$reason' on standard error"
    grep -q 'Option\|>' out.bin err.txt && bad "trelvix $args: a prompt or a menu: $(grep 'Option\|>' out.bin err.txt)"
    [[ $screen == err.txt && -s out.bin ]] && bad "trelvix $args: standard output holds $(stat -c %s out.bin) bytes"
done

# A file whose size says 0 but which holds data: translated to its end.
printf 'PARSE\r\n/"X" , /"Y"\r\nEND\r\n' >X.DEF
cat /proc/version >version.txt
timeout 20 "$bin" /proc/version /D:X.DEF /O:version.out /P </dev/null >/dev/null 2>&1
rc=$?
[ "$rc" -eq 0 ] || bad "/proc/version: exit status $rc"
same_bytes "/proc/version translated" version.txt version.out

# A pipe in the viewer (stream mode, standard input the data: no keys, so the first page and
# the end of the keys).
cat SAMPLE.BIN | timeout 20 "$bin" - >transcript 2>err.txt
rc=$?
[ "$rc" -eq 130 ] || bad "a pipe in the viewer: exit status $rc, expected 130"
expected_page SAMPLE.BIN 1 >page.expected
page_after transcript 'Input File = -' >page.actual || bad "a pipe in the viewer: no 'Input File = -'"
same_text "a pipe in the viewer: the first page" page.expected page.actual
# No room for the viewer's copy: the reason, status 1.
cat SAMPLE.BIN | TMPDIR=$tmp/nosuchdir timeout 20 "$bin" - >transcript 2>err.txt
rc=$?
[ "$rc" -eq 1 ] || bad "no directory for the viewer's copy: exit status $rc, expected 1"
grep -qxF 'Unable to Read Input File -' transcript || bad "no directory for the viewer's copy: no 'Unable to Read Input File -'"
grep -qF "trelvix: -: a copy for the viewer in $tmp/nosuchdir: No such file or directory" err.txt \
    || bad "no directory for the viewer's copy: $(cat err.txt)"
# /proc in the viewer: its bytes, not "No Data in File".
printf 'Q' | timeout 20 "$bin" /proc/version >transcript 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "/proc/version in the viewer: exit status $rc"
grep -q 'No Data' transcript && bad "/proc/version in the viewer: No Data"
grep -qF " $(head -c 5 /proc/version | od -An -tx1 | tr a-f A-F | xargs) " transcript \
    || bad "/proc/version in the viewer: its first bytes are not shown"

[ "$fail" -eq 0 ] && echo "test_pipeline: ok"
exit "$fail"
