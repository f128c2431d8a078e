#!/usr/bin/env bash
# Signals in terminal mode (tmux): SIGINT, SIGTERM and SIGHUP to the viewer, to a prompt and to
# a translation in progress end the program with 128 + the signal (a translation says that its
# output is incomplete) and leave the terminal as it was: canonical input and echo.
# shellcheck source=tests/e2e/tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"
# shellcheck source=tests/e2e/terminal_restore_lib.sh
source "$(dirname "$0")/terminal_restore_lib.sh"

head -c 2000 /dev/urandom >"$work/data.bin"
truncate -s 2G "$work/sparse.bin"
printf 'PARSE\r\n/H00 , /H01\r\nEND\r\n' >"$work/zero.def"
for signal in INT TERM HUP; do
    number=$(kill -l "$signal")
    # In the viewer, waiting for a key.
    run_in_pane -- data.bin
    tmux_wait_for "Input File = data.bin"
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
    # A translation that runs for a while, signalled once it has written its first bytes.
    rm -f "$work/out.bin"
    run_in_pane -- sparse.bin /D:zero.def /O:out.bin /P
    for ((i = 0; i < 400; i++)); do
        [[ -s "$work/out.bin" ]] && break
        sleep 0.05
    done
    kill -"$signal" "$(program_pid)"
    expect_exit "translation, SIG$signal" $((128 + number))
    tmux_wait_for "Translation Interrupted, Output File Incomplete out.bin"
    expect_shell_usable "translation, SIG$signal"
    rm -f "$work/out.bin"
done
finish
