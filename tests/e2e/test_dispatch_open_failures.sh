#!/usr/bin/env bash
# Opens that fail in stream mode: the message, the recovery menu's R, Q, N and A, names from the
# definition file, and files that exist but cannot be opened.
source "$(dirname "$0")/stream_lib.sh" "$1"

# "d*.bin" passes the existence check (data.bin matches) and cannot be opened.
fresh_dir
run_stream "R repeats message and menu, other keys are ignored" "x\0\x50rQ" 'd*.bin'
expect_transcript <<'T'
Unable to Open Input File d*.bin
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >R
Unable to Open Input File d*.bin
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q
T
expect_status 0
# The reason, once for the failure however often it was retried.
expect_stderr "trelvix: d*.bin: wildcards in a file name"

# On a small stack: the hand-overs of the menus must not pile up.
STACK_KB=256
run_stream "R chosen many times" "$(printf 'r%.0s' {1..20000})q" 'd*.bin'
expect_status 0
[ "$(grep -c '^Unable to Open Input File d\*.bin$' "$RESULTS/stdout")" -eq 20001 ] || fail "not 20001 messages"
run_stream "A chosen many times" "$(printf 'ad*.bin\\n\\n%.0s' {1..5000})q" 'd*.bin'
expect_status 0
[ "$(grep -c '^Input File >d\*.bin$' "$RESULTS/stdout")" -eq 5000 ] || fail "not 5000 prompts"
STACK_KB=""

run_stream "N asks only the failed name, earlier files stay open" "nsales.def\n" data.bin '/d:s*.def' /o:out.txt
expect_transcript_start <<'T'
Unable to Open Definition File s*.def
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >N
Definition File >sales.def
T
# The viewer then runs out of keys.
expect_status 130

fresh_dir
run_stream "A asks for every name from the input file" "a\n\n" data.bin /d:sales.def '/o:nosuch\out.txt'
expect_transcript <<'T'
Unable to Open Output File nosuch\out.txt
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >A
Input File >
Definition File >
T
expect_status 0

run_stream "an output file that is a directory" "q" data.bin /o:adir
expect_transcript <<'T'
Unable to Open Output File adir
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q
T
expect_status 0

run_stream "an output name with wildcards is not created" "q" data.bin '/o:*.txt'
expect_transcript <<'T'
Unable to Open Output File *.txt
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q
T
expect_status 0
expect_files adir data.bin other.bin sales.def

mkfifo "$WORK/fifo"
run_stream "an output FIFO nobody reads fails at once" "q" data.bin /o:fifo
expect_transcript <<'T'
Unable to Open Output File fifo
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q
T
expect_status 0
expect_stderr "trelvix: fifo: open: No such device or address"
rm -f "$WORK/fifo"

run_stream "a definition file without INFILE and no input name" "" /d:sales.def
expect_transcript <<'T'
No Input File
T
expect_status 1

run_stream "translation asked for without an output file" "" data.bin /d:sales.def /p
expect_transcript <<'T'
No Output File
T
expect_status 1
expect_files adir data.bin other.bin sales.def

if [ "$(id -u)" -ne 0 ]; then
    printf 'locked' >"$WORK/locked.bin"
    chmod 000 "$WORK/locked.bin"
    run_stream "an unreadable input file" "q" locked.bin
    expect_transcript <<'T'
Unable to Open Input File locked.bin
Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q
T
    expect_status 0
    chmod 644 "$WORK/locked.bin"
    rm -f "$WORK/locked.bin"
fi

finish
