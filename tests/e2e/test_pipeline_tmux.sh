#!/usr/bin/env bash
# Keys in a terminal where the program meets pipes and Ctrl+C: Ctrl+C in the viewer ends the
# program with "*Break*" (130) and leaves the terminal as it was; a pipe viewed takes its keys
# from the terminal; Ctrl+C ends the wait for a FIFO's writer, in the viewer and in a
# translation (which then says it was interrupted).
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"
LC_ALL=C awk 'BEGIN { for (i = 0; i < 1000; i++) printf "%c", 65 + i % 26 }' >"$work/k.bin"
printf 'PARSE\r\n/"A" , /"a"\r\nEND\r\n' >"$work/a.def"
mkfifo "$work/in.fifo"

restart() {
    tmux_cmd kill-server >/dev/null 2>&1 || true
    tmux_start "$work" "$@"
}

# Ctrl+C at the page: "*Break*" alone is left in the shell, status 130.
restart "$bin" k.bin
tmux_wait_for "Ending Byte =  399"
tmux_send C-c
[ "$(tmux_wait_exit)" = 130 ] || fail "Ctrl+C in the viewer: exit status, expected 130"
sleep 0.2
tmux_capture | grep -qx '\*Break\*' || { tmux_capture >&2; fail "Ctrl+C in the viewer: no *Break*"; }
tmux_capture | grep -q 'Starting Byte' && { tmux_capture >&2; fail "Ctrl+C in the viewer: the page was left behind"; }
tmux_expect_restored_terminal

# Ctrl+C while the key summary stands on the bottom rows: still the end.
restart "$bin" k.bin
tmux_wait_for "Ending Byte =  399"
tmux_send F1
tmux_wait_for "Q quit"
tmux_send C-c
[ "$(tmux_wait_exit)" = 130 ] || fail "Ctrl+C after F1: exit status, expected 130"

# A pipe in the viewer: the page, and keys from the terminal (PgDn, then Q).
restart bash -c "cat k.bin | $(printf '%q' "$bin") -"
tmux_wait_for "Ending Byte =  399"
tmux_wait_for_row "Input File = -"
tmux_send PageDown
tmux_wait_for "Starting Byte =  400"
tmux_send q
[ "$(tmux_wait_exit)" = 0 ] || fail "a pipe in the viewer: exit status after Q, expected 0"
tmux_expect_restored_terminal

# Standard input the terminal itself: it gives the keys, so it is not the data too.
restart "$bin" -
[ "$(tmux_wait_exit)" = 1 ] || fail "- with the terminal as standard input: exit status, expected 1"
tmux_wait_for "Unable to Open Input File -"
tmux_wait_for "trelvix: -: open: standard input is the terminal, which gives the keys"

# A FIFO nobody writes: the viewer waits for its writer; Ctrl+C ends the wait.
restart "$bin" in.fifo
sleep 0.5
tmux_send C-c
[ "$(tmux_wait_exit)" = 130 ] || fail "Ctrl+C waiting for a FIFO in the viewer: exit status, expected 130"
tmux_expect_restored_terminal

# The same in a translation: interrupted, status 130, and the output holds nothing.
restart "$bin" in.fifo /D:a.def /O:out.txt /P
sleep 0.5
tmux_send C-c
[ "$(tmux_wait_exit)" = 130 ] || fail "Ctrl+C waiting for a FIFO in a translation: exit status, expected 130"
tmux_wait_for "Translation Interrupted, Output File Incomplete out.txt"
[ -e "$work/out.txt" ] && [ -s "$work/out.txt" ] && fail "the interrupted translation wrote $(stat -c %s "$work/out.txt") bytes"

echo "test_pipeline_tmux: ok"
