#!/usr/bin/env bash
# The prompts and the not-found menu in terminal mode (tmux, 80x25): the menu ignores other
# keys, A asks every name again, a faulty definition file ends the program with status 1 and
# its message stays in the shell afterwards.
bin=$(realpath "${1:?usage: test_prompts_terminal.sh path/to/trelvix}")
source "$(dirname "$0")/tmux_lib.sh"

dir="$TMUX_SCRATCH/work"
mkdir -p "$dir"
printf 'data' >"$dir/data.bin"
printf 'PARSE\r\n' >"$dir/bad.def"

tmux_start "$dir" "$bin" nosuch.bin
tmux_wait_for "Options (Q=Quit,N=New Name,A=All New Names) >"
tmux_type "x"
tmux_send Up
tmux_type "a"
tmux_wait_for "Input File >"
tmux_type "data.bin"
tmux_send Enter
tmux_wait_for "Definition File >"
tmux_type "bad.def"
tmux_send Enter
tmux_wait_for "Output File >"
tmux_send Enter
status=$(tmux_wait_exit)
[[ "$status" == 1 ]] || fail "exit status $status, expected 1"
tmux_wait_for '$'
tmux_expect_screen 'Trelvix 1.10
Copyright (c) 2026 The Trelvix developers
Released under the MIT License

Input File was not found-nosuch.bin
Options (Q=Quit,N=New Name,A=All New Names) >A
Input File >data.bin
Definition File >bad.def
Output File >
Errors in Definition File bad.def
trelvix: bad.def:2:1: end of file inside PARSE section
$'
tmux_expect_restored_terminal
echo "all passed"
