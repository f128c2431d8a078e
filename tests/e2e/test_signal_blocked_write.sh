#!/usr/bin/env bash
# Signals in terminal mode (tmux) while a write waits for a reader that never reads: a
# translation into a FIFO and a listing into a printer command that does not read its input.
# Two SIGTERMs 0.2 s apart (the second one finding the program on its way out) end the program
# with status 143, the translation with its message, and the shell gets the terminal back in
# exactly the modes it had before (stty -a before and after) and out of the alternate screen.
# One SIGTERM alone ends it just as well, at once.
# shellcheck source=tests/e2e/tmux_lib.sh
source "$(dirname "$0")/tmux_lib.sh" "$@"
# shellcheck source=tests/e2e/terminal_restore_lib.sh
source "$(dirname "$0")/terminal_restore_lib.sh"

head -c 1000000 /dev/urandom >"$work/data.bin"
printf 'PARSE\r\n/H00 , /H01\r\nEND\r\n' >"$work/zero.def"
mkfifo "$work/OUT.PIP"
# The FIFO's reader: this script holds it open and never reads, so the program's open succeeds
# and its writes wait once the pipe is full.
exec 7<>"$work/OUT.PIP"

# run_recorded [VAR=VALUE...] -- ARGS...: as run_in_pane, and the pane's terminal modes before
# the program go to $TMUX_SCRATCH/stty.before.
run_recorded() {
    local env=()
    while [[ $1 != -- ]]; do env+=("$1"); shift; done
    shift
    tmux_cmd kill-session -t trelvix >/dev/null 2>&1
    rm -f "$TMUX_SCRATCH/pid" "$TMUX_SCRATCH/stty.before"
    # shellcheck disable=SC2016  # expanded by that shell
    tmux_start "$work" env "${env[@]}" sh -c 'stty -a >"$1"; echo $$ >"$0"; shift; exec "$@"' \
        "$TMUX_SCRATCH/pid" "$TMUX_SCRATCH/stty.before" "$bin" "$@"
}

# wait_blocked PID [CALL]: waits (5 s at most) until the program sleeps in write(2) (or in the
# system call CALL names: poll, where a listing waits for its printer and the keyboard together),
# where the kernel shows it; a second where it does not.
case $(uname -m) in
x86_64) write_call=1 poll_call=7 ;;
aarch64) write_call=64 poll_call=73 ;;
*) write_call= poll_call= ;;
esac
wait_blocked() {
    local i call write_call=$write_call
    [[ ${2:-} == poll ]] && write_call=$poll_call
    if [[ -z $write_call ]] || ! [[ -r /proc/$1/syscall ]]; then
        sleep 1
        return
    fi
    for ((i = 0; i < 100; i++)); do
        call=$(cut -d ' ' -f 1 "/proc/$1/syscall" 2>/dev/null)
        if [[ $call == "$write_call" ]]; then
            sleep 0.1
            [[ $(cut -d ' ' -f 1 "/proc/$1/syscall" 2>/dev/null) == "$write_call" ]] && return
        fi
        sleep 0.05
    done
    bad "the program never waited in a write (system call ${call:-?})"
}

# expect_modes_as_before WHAT: the pane's shell shows the terminal modes it had before the
# program, and the alternate screen is left.
expect_modes_as_before() {
    local what=$1 after="$TMUX_SCRATCH/stty.after"
    rm -f "$after"
    tmux_type "stty -a >$after; echo shell-is-back"
    tmux_send Enter
    tmux_wait_for_row 'shell-is-back'  # its output's row, not the typed command
    local i
    for ((i = 0; i < 100; i++)); do [[ -s $after ]] && break; sleep 0.05; done
    diff "$TMUX_SCRATCH/stty.before" "$after" >/dev/null ||
        bad "$what: terminal modes differ afterwards: $(diff "$TMUX_SCRATCH/stty.before" "$after" | tr '\n' ' ')"
    [[ $(tmux_cmd display -p -t "$TMUX_TARGET" '#{alternate_on}') == 0 ]] ||
        bad "$what: still in the alternate screen"
}

# two_signals PID: SIGTERM, and another 0.2 s later if the program is still there.
two_signals() {
    kill -TERM "$1"
    sleep 0.2
    kill -TERM "$1" 2>/dev/null
}

# A translation into the FIFO: two signals, then one.
for signals in two one; do
    run_recorded -- data.bin /D:zero.def /O:OUT.PIP /P
    pid=$(program_pid)
    wait_blocked "$pid"
    start=$(date +%s%N)
    if [[ $signals == two ]]; then two_signals "$pid"; else kill -TERM "$pid"; fi
    expect_exit "translation into a FIFO, $signals SIGTERM" 143
    took_ms=$((($(date +%s%N) - start) / 1000000))
    ((took_ms < 3000)) || bad "translation into a FIFO, $signals SIGTERM: took $took_ms ms to end"
    tmux_wait_for "Translation Interrupted, Output File Incomplete OUT.PIP"
    expect_modes_as_before "translation into a FIFO, $signals SIGTERM"
    # What the program wrote stays in the FIFO: take it out for the next run.
    timeout 5 cat <&7 >/dev/null &
    drainer=$!
    sleep 0.3
    kill "$drainer" 2>/dev/null
    wait "$drainer" 2>/dev/null
done

# A full listing (F) into a printer command that never reads: the listing waits for the printer
# (and the keyboard) in poll, never in a write.
# The command writes its process id, so that it can be ended afterwards.
rm -f "$work/printer.pid"
# shellcheck disable=SC2016  # expanded by the printer's shell
run_recorded 'TRELVIX_PRINTER=|echo $$ >printer.pid; exec sleep 1000' -- data.bin
pid=$(program_pid)
tmux_wait_for "Ending Byte ="  # keys typed while the page is drawn are discarded
tmux_type F
tmux_wait_for "Printing... (Press 'S' to Stop)"
wait_blocked "$pid" poll
two_signals "$pid"
expect_exit "listing into a printer that does not read" 143
expect_modes_as_before "listing into a printer that does not read"
if [[ -s "$work/printer.pid" ]]; then
    kill "$(cat "$work/printer.pid")" 2>/dev/null
else
    bad "the printer command never started"
fi
finish
