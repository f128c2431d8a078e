#!/usr/bin/env bash
# Faulty definition files through the whole program in stream mode: the screen shows
# "Errors in Definition File " and the name, standard error names the place and cause of
# the first fault, the exit status is 1 and nothing is translated.
set -u
bin=$(realpath "${1:?usage: test_definition_errors.sh path/to/trelvix}")
fail=0
export LC_ALL=C
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT
bad() { echo "FAIL: $*"; fail=1; }

# expect_fault DEFINITION-TEXT EXPECTED-STDERR (printf formats, run in a fresh directory).
expect_fault() {
    local dir=$tmp/case$((++cases))
    mkdir "$dir"
    printf 'ABC' >"$dir/IN.BIN"
    printf "$1" >"$dir/T.DEF"
    (cd "$dir" && timeout 20 "$bin" IN.BIN /D:T.DEF /O:OUT.BIN /P </dev/null >transcript 2>stderr)
    local rc=$?
    [ "$rc" -eq 1 ] || bad "$1: exit status $rc, expected 1"
    grep -qx 'Errors in Definition File T.DEF' "$dir/transcript" || bad "$1: no message on the screen"
    [ "$(cat "$dir/stderr")" = "$(printf "$2")" ] || bad "$1: stderr is '$(cat "$dir/stderr")', expected '$2'"
    [ -s "$dir/OUT.BIN" ] && bad "$1: the output file was written"
}
cases=0

expect_fault 'PARSE\r\nEND' 'trelvix: T.DEF:2:4: end of file inside PARSE section'
expect_fault 'INFILE = A\r' 'trelvix: T.DEF:2:1: end of file inside INFILE statement (the last line does not end in CR LF)'
expect_fault 'PARSE\r\n/H41 /H42\r\nEND\r\n' 'trelvix: T.DEF:2:10: "," expected after the from-sequence'
expect_fault 'INFILE = A\nOUTFILE = B\n' 'trelvix: T.DEF:2:2: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected (the line before does not end in CR LF)'
expect_fault 'RECORD\r\nNAME STRING * 256\r\nEND\r\n' 'trelvix: T.DEF:2:15: STRING length above 255'

# The same setting with a sound file translates.
dir=$tmp/sound
mkdir "$dir"
printf 'ABC' >"$dir/IN.BIN"
printf 'PARSE\r\n/"a" , /"xy"\r\nEND\r\n' >"$dir/T.DEF"
(cd "$dir" && timeout 20 "$bin" IN.BIN /D:T.DEF /O:OUT.BIN /P </dev/null >transcript 2>stderr)
rc=$?
[ "$rc" -eq 0 ] || bad "sound file: exit status $rc, expected 0: $(cat "$dir/stderr")"
[ "$(cat "$dir/OUT.BIN")" = XYBC ] || bad "sound file: OUT.BIN holds '$(cat "$dir/OUT.BIN")', expected XYBC"

[ "$fail" -eq 0 ] && echo "test_definition_errors: ok"
exit "$fail"
