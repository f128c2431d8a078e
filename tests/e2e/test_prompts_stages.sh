#!/usr/bin/env bash
# The prompts in stream mode: their order, what an empty answer skips, the parse question, the
# not-found message and menu, and the end of the keys.
source "$(dirname "$0")/stream_lib.sh" "$1"

fresh_dir
run_stream "every name empty ends silently" "\n\n"
expect_transcript <<'T'
Input File >
Definition File >
T
expect_status 0

run_stream "the order of the prompts, the parse question with ignored keys" "data.bin\nsales.def\nout.txt\nx1\033y"
expect_transcript_start <<'T'
Input File >data.bin
Definition File >sales.def
Output File >out.txt
Parse File (Y/N)?Y
T
expect_status 0
expect_files adir data.bin other.bin sales.def out.txt

fresh_dir
run_stream "n at the parse question" "data.bin\nsales.def\nout.txt\nn"
expect_transcript_start <<'T'
Input File >data.bin
Definition File >sales.def
Output File >out.txt
Parse File (Y/N)?N
T
expect_status 130

run_stream "an empty output answer skips the parse question" "data.bin\nsales.def\n\n"
expect_transcript_start <<'T'
Input File >data.bin
Definition File >sales.def
Output File >
T
expect_status 130

run_stream "an empty definition answer skips output and parse question" "data.bin\n\n"
expect_transcript_start <<'T'
Input File >data.bin
Definition File >
T
expect_status 130

run_stream "only an output name: No Input File" "" /o:made.txt
expect_transcript <<'T'
No Input File
T
expect_status 1
[ -f "$WORK/made.txt" ] || fail "the output file was not made"

fresh_dir
run_stream "not found, then N asks the same prompt again" "nosuch.bin\nxnDATA.BIN\n\n"
expect_transcript_start <<'T'
Input File >nosuch.bin
Input File was not found-nosuch.bin
Options (Q=Quit,N=New Name,A=All New Names) >N
Input File >DATA.BIN
Definition File >
T
expect_status 130

run_stream "lower-case q ends" "nosuch.bin\nq"
expect_transcript <<'T'
Input File >nosuch.bin
Input File was not found-nosuch.bin
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
expect_status 0

run_stream "A asks every name again from the input file" "data.bin\nnosuch.def\n\0\x48aother.bin\n\n"
expect_transcript_start <<'T'
Input File >data.bin
Definition File >nosuch.def
Definition File was not found-nosuch.def
Options (Q=Quit,N=New Name,A=All New Names) >A
Input File >other.bin
Definition File >
T
expect_status 130

run_stream "a definition file alone and missing: the input is asked first" "\nq" /d:nosuch.def
expect_transcript <<'T'
Input File >
Definition File was not found-nosuch.def
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
expect_status 0

run_stream "/P on the command line: no parse question" "ndata.bin\nsales.def\nout.txt\n" nosuch.bin/p
expect_transcript_start <<'T'
Input File was not found-nosuch.bin
Options (Q=Quit,N=New Name,A=All New Names) >N
Input File >data.bin
Definition File >sales.def
Output File >out.txt
T
expect_status 0

fresh_dir
run_stream "a typed name with a drive or control byte is not found" "c:x\nn\001\nq"
printf '%b' 'Input File >c:x\nInput File was not found-c:x\n' \
    'Options (Q=Quit,N=New Name,A=All New Names) >N\n' \
    'Input File >\001\nInput File was not found-\001\n' \
    'Options (Q=Quit,N=New Name,A=All New Names) >Q\n' | expect_transcript
expect_status 0

run_stream "a device or a directory typed is not found" "/dev/null\nnadir\nq"
expect_transcript <<'T'
Input File >/dev/null
Input File was not found-/dev/null
Options (Q=Quit,N=New Name,A=All New Names) >N
Input File >adir
Input File was not found-adir
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
expect_status 0

run_stream "the keys end at a menu" "nosuch.bin\n"
expect_transcript <<'T'
Input File >nosuch.bin
Input File was not found-nosuch.bin
Options (Q=Quit,N=New Name,A=All New Names) >*Break*
T
expect_status 130

run_stream "the keys end at a prompt" "dat"
expect_transcript <<'T'
Input File >dat*Break*
T
expect_status 130
expect_files adir data.bin other.bin sales.def

finish
