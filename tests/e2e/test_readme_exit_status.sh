#!/usr/bin/env bash
# Every exit status that README.md, the manual page and --help document, produced
# by the program in stream mode: 0 for the ordinary ends, 1 for the failures, 2 for
# a command line refused, 130 when the keys run out ("*Break*"), 141 for a closed
# output pipe, 128+N after signal N. Each case also checks its message.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1
unset DEFPATH
export TRELVIX_PRINTER=$tmp/printer.out
cp "$repo/examples/SAMPLE.BIN" "$repo/examples/ITEMS.DEF" .
tr -d '\r' <"$repo/examples/ITEMS.DEF" >LFONLY.DEF               # a common mistake
printf 'INFILE = MISSING.BIN\r\n' >MISSING.DEF
printf 'PARSE\r\n/"A" , /"B"\r\nEND\r\n' >NOOUT.DEF             # names no output file
printf 'PARSE\r\nEND\r\n' >"$TRELVIX_PRINTER"                    # a printer file that is...
ln -s "$TRELVIX_PRINTER" NOPRINT.DEF                               # ...the definition file

# Cases: expected status | keys (a printf format) | arguments | a line the transcript must hold
cases=(
    "0|Q|SAMPLE.BIN"
    "0||/D:ITEMS.DEF /P"
    "0|\n\n|"
    "0||--version"
    "1||/D:LFONLY.DEF /P|Errors in Definition File LFONLY.DEF"
    "1||/D:MISSING.DEF|from Definition File"
    "1||/O:X.TXT|No Input File"
    "1||SAMPLE.BIN /D:NOOUT.DEF /P|No Output File"
    "1||SAMPLE.BIN /D:ITEMS.DEF /O:SAMPLE.BIN /P|Output File is the Input File SAMPLE.BIN"
    "1||SAMPLE.BIN /D:ITEMS.DEF /O:ITEMS.DEF /P|Output File is the Definition File ITEMS.DEF"
    "1|FQ|SAMPLE.BIN /D:NOPRINT.DEF|"
    "130||SAMPLE.BIN|*Break*"
    "130|dat||Input File >dat*Break*"
    "130|\n\n\n|SAMPLE.BIN /D:NOOUT.DEF|*Break*"
)
for case in "${cases[@]}"; do
    IFS='|' read -r want keys args message <<<"$case"
    rm -f ITEMS.TXT X.TXT
    # shellcheck disable=SC2059,SC2086  # a printf format of keys; words of arguments
    printf "$keys" | timeout 20 "$bin" $args >transcript 2>stderr
    rc=$?
    [ "$rc" -eq "$want" ] || bad "trelvix $args: exit status $rc, expected $want"
    if [ -n "$message" ]; then
        grep -qxF -- "$message" transcript || bad "trelvix $args: no line '$message'"
    fi
done
same_bytes "the input after 'Output File is the Input File'" "$repo/examples/SAMPLE.BIN" SAMPLE.BIN
same_bytes "the definition after 'Output File is the Definition File'" "$repo/examples/ITEMS.DEF" ITEMS.DEF
[[ "$(cat printer.out)" == $'PARSE\r\nEND\r' ]] || bad "the printer file that is the definition file was written to"

# A listing lost to a printer that fails: the viewer's Q ends with 1, and the reason is on
# standard error and, where nobody sees row 25, in the transcript.
for setting in '|false' '|exit 3' /dev/full /nonexistent/dir/lpt; do
    printf 'FQ' | TRELVIX_PRINTER=$setting TRELVIX_PRINTER_TIMEOUT=1 timeout 30 "$bin" SAMPLE.BIN >transcript 2>stderr
    rc=$?
    [ "$rc" -eq 1 ] || bad "a listing lost to $setting: exit status $rc, expected 1"
    grep -q "^Printer failed: $setting: " transcript || bad "a listing lost to $setting: no reason in the transcript"
    grep -q "^trelvix: printer: $setting: " stderr || bad "a listing lost to $setting: no reason on standard error"
done
# A listing that the printer took: 0, and no such line.
printf 'FQ' | timeout 20 "$bin" SAMPLE.BIN >transcript 2>stderr
rc=$?
[ "$rc" -eq 0 ] || bad "a listing printed: exit status $rc"
grep -q 'Printer failed' transcript stderr && bad "a listing printed: a printer failure was reported"

# A command line that the options refuse: 2, the reason and the usage line on standard error,
# nothing on standard output; likewise a malformed command line where standard input carries
# data (no prompt may ask).
for args in '--bogus' '--help SAMPLE.BIN' '--dump' '--dump --width=7 SAMPLE.BIN' '- A B /O:- /P'; do
    # shellcheck disable=SC2086  # words of arguments
    timeout 20 "$bin" $args <SAMPLE.BIN >transcript 2>stderr
    rc=$?
    [ "$rc" -eq 2 ] || bad "trelvix $args: exit status $rc, expected 2"
    grep -q '^trelvix: ' stderr || bad "trelvix $args: no reason on standard error"
    grep -q '^Usage: trelvix \|; Usage: trelvix ' stderr || bad "trelvix $args: no usage line on standard error"
    [ -s transcript ] && bad "trelvix $args: standard output: $(head -3 transcript)"
done
# Where standard input carries data, a name not found is a failure: 1.
timeout 20 "$bin" - /D:NOSUCH.DEF /O:- /P <SAMPLE.BIN >transcript 2>stderr
rc=$?
[ "$rc" -eq 1 ] || bad "a definition not found, standard input the data: exit status $rc, expected 1"
grep -qxF 'Definition File was not found-NOSUCH.DEF' stderr || bad "a definition not found, standard input the data: no message"

# A closed pipe as the translation's standard output, and the dump's: 141.
head -c 2000000 /dev/urandom >LONG.BIN
status=$(timeout 20 "$bin" LONG.BIN /D:ITEMS.DEF /O:- /P </dev/null 2>/dev/null | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}")
[ "$status" -eq 141 ] || bad "a translation into a closed pipe: exit status $status, expected 141"
status=$(timeout 20 "$bin" --dump LONG.BIN 2>/dev/null | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}")
[ "$status" -eq 141 ] || bad "a dump into a closed pipe: exit status $status, expected 141"

# A write failure while translating: /dev/full takes no byte.
if [ -w /dev/full ]; then
    timeout 20 "$bin" SAMPLE.BIN /D:ITEMS.DEF '/O:\DEV\FULL' /P </dev/null >transcript 2>stderr
    rc=$?
    [ "$rc" -eq 1 ] || bad "translating to /dev/full: exit status $rc, expected 1"
    grep -qxF 'Unable to Write Output File \DEV\FULL' transcript \
        || bad "translating to /dev/full: no 'Unable to Write Output File \\DEV\\FULL'"
fi

# A closed output pipe: the reader goes away while the viewer is still writing pages
# (PgDn and PgUp, byte 0 with scan codes 81 and 73, redraw a page each: megabytes in all).
for ((i = 0; i < 5000; i++)); do printf '\000Q\000I'; done >pages.keys
status=$("$bin" SAMPLE.BIN <pages.keys 2>/dev/null | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}")
[ "$status" -eq 141 ] || bad "closed output pipe: exit status $status, expected 141"

# A signal while waiting for a key: SIGTERM is 15, so 143.
mkfifo keys
sleep 10 >keys &
writer=$!
"$bin" SAMPLE.BIN <keys >transcript 2>stderr &
pid=$!
for ((i = 0; i < 100; i++)); do grep -q 'Ending Byte' transcript && break; sleep 0.05; done
kill -TERM "$pid"
wait "$pid"
rc=$?
kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null
[ "$rc" -eq 143 ] || bad "SIGTERM while waiting for a key: exit status $rc, expected 143"

[ "$fail" -eq 0 ] && echo "test_readme_exit_status: ok"
exit "$fail"
