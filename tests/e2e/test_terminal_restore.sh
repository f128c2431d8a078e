#!/usr/bin/env bash
# The terminal is given back after every end of the program in terminal mode (tmux): Q in the
# viewer, Ctrl+C at a prompt, Q at a menu, an error in the definition file, the end of a
# translation, and an internal failure (no memory left); each time the shell afterwards has
# canonical input and echo again and the exit status is the one of that end.
# shellcheck source=tests/e2e/tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh"
# shellcheck source=tests/e2e/terminal_restore_lib.sh
source "$(dirname "$0")/terminal_restore_lib.sh"

head -c 2000 /dev/urandom >"$work/data.bin"
printf 'PARSE\r\n/"A" , /"B"\r\nEND\r\n' >"$work/good.def"
printf 'PARSE\r\n/"A" /"B"\r\nEND\r\n' >"$work/bad.def"

run_in_pane -- data.bin
tmux_wait_for "Input File = data.bin"
tmux_type Q
expect_exit "viewer Q" 0
expect_shell_usable "viewer Q"

run_in_pane --
tmux_wait_for "Input File >"
tmux_send C-c
expect_exit "Ctrl+C at a prompt" 130
tmux_wait_for "*Break*"
expect_shell_usable "Ctrl+C at a prompt"

run_in_pane -- nosuch.bin
tmux_wait_for "Options (Q=Quit,N=New Name,A=All New Names) >"
tmux_type Q
expect_exit "Q at a menu" 0
expect_shell_usable "Q at a menu"

run_in_pane -- data.bin /D:bad.def
expect_exit "definition file error" 1
tmux_wait_for "Errors in Definition File bad.def"
expect_shell_usable "definition file error"

run_in_pane -- data.bin /D:good.def /O:out.bin /P
expect_exit "end of a translation" 0
expect_shell_usable "end of a translation"
[[ -s "$work/out.bin" ]] || bad "end of a translation: no output"

# An internal failure: the address space is limited until the translator's buffers no longer
# fit although the terminal was set up. A sanitizer build reserves far more address space than
# any such limit allows, so it cannot run this case.
if grep -q -a -m 1 AddressSanitizer "$bin"; then
    echo "SKIP (one case): a sanitizer build cannot run with a limited address space"
else
    # Every limit from the smallest one the program starts with up to the first that is
    # enough: the failure comes earlier or later in the start-up, the last ones after the
    # terminal was set up.
    found=0
    for ((kb = 7000; kb <= 60000; kb += 500)); do
        tmux_cmd kill-session -t trelvix >/dev/null 2>&1
        # shellcheck disable=SC2016  # expanded by that shell
        tmux_start "$work" sh -c 'ulimit -v "$1" && shift && exec "$@"' limit "$kb" \
            "$bin" data.bin /D:good.def /O:out.bin /P
        status=$(tmux_wait_exit 20)
        ((status == 0)) && break  # enough memory from here on
        ((status == 70)) || continue  # too little even to load the program
        found=$((found + 1))
        tmux_wait_for "internal error"
        expect_shell_usable "internal failure (ulimit -v $kb)"
    done
    ((found)) || echo "SKIP (one case): no address-space limit between start-up and the translator's buffers"
fi
finish
