#!/usr/bin/env bash
# Terminals without an alternate screen (vt100, linux) in tmux: the drawn screen stays on the
# normal screen, so the program clears it at the end before it writes the rows for the shell.
# After Q the pane holds only the shell's prompt; after a definition file error it shows the
# banner and the message once (and the reason on standard error), not the last screen above
# the replay.
# shellcheck source=tests/e2e/tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"
bin=$(realpath "${1:?usage: $0 path/to/trelvix}")
work="$TMUX_SCRATCH/work"
mkdir -p "$work"
printf 'some bytes to show' >"$work/data.bin"
printf 'PARSE\r\n/"A" /"B"\r\nEND\r\n' >"$work/bad.def"

for term in vt100 linux; do
    infocmp "$term" >/dev/null 2>&1 || { echo "SKIP ($term): not known to terminfo"; continue; }
    export TRELVIX_TEST_TERM=$term

    tmux_cmd kill-session -t trelvix >/dev/null 2>&1
    tmux_start "$work" "$bin" data.bin
    tmux_wait_for "Input File = data.bin"
    tmux_type Q
    status=$(tmux_wait_exit)
    [[ "$status" == 0 ]] || fail "$term, Q: exit status $status"
    tmux_wait_for '$'
    tmux_expect_screen '$'

    tmux_cmd kill-session -t trelvix >/dev/null 2>&1
    tmux_start "$work" "$bin" data.bin /D:bad.def
    status=$(tmux_wait_exit)
    [[ "$status" == 1 ]] || fail "$term, definition error: exit status $status"
    tmux_wait_for '$'
    tmux_expect_screen 'Trelvix 1.10
Copyright (c) 2026 The Trelvix developers
Released under the MIT License

Errors in Definition File bad.def
trelvix: bad.def:2:10: "," expected after the from-sequence
$'
done
echo "test_terminal_no_alternate: ok"
