#!/usr/bin/env bash
# Signals in terminal mode (tmux): SIGINT, SIGTERM and SIGHUP to the viewer and to a prompt end
# the program with 128 + the signal and leave the terminal as it was: canonical input and echo.
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/terminal_restore_lib.sh"

head -c 2000 /dev/urandom >"$work/data.bin"
for signal in INT TERM HUP; do
    number=$(kill -l "$signal")
    # In the viewer, waiting for a key.
    run_in_pane -- data.bin
    tmux_wait_for "Input File = DATA.BIN"
    kill -"$signal" "$(program_pid)"
    expect_exit "viewer, SIG$signal" $((128 + number))
    expect_shell_usable "viewer, SIG$signal"
    # At the first prompt.
    run_in_pane --
    tmux_wait_for "Input File >"
    tmux_type "DATA"
    kill -"$signal" "$(program_pid)"
    expect_exit "prompt, SIG$signal" $((128 + number))
    expect_shell_usable "prompt, SIG$signal"
done
finish
