# shellcheck shell=bash
# Helpers for the tmux tests of the terminal's state after the program: run the program in a
# pane with its process id recorded, then check in the shell that takes the pane over that the
# line discipline is back (stty -a shows icanon and echo, not -icanon and -echo).
# Sourced after tmux_lib.sh, which sets $bin and $work.
failures=0

bad() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run_in_pane [VAR=VALUE...] -- ARGS...: starts the program in a fresh session with the given
# environment; its process id goes to $TMUX_SCRATCH/pid.
run_in_pane() {
    local env=()
    while [[ $1 != -- ]]; do env+=("$1"); shift; done
    shift
    tmux_cmd kill-session -t trelvix >/dev/null 2>&1
    rm -f "$TMUX_SCRATCH/pid"
    # shellcheck disable=SC2016  # expanded by that shell
    tmux_start "$work" env "${env[@]}" sh -c 'echo $$ >"$0"; exec "$@"' "$TMUX_SCRATCH/pid" "$bin" "$@"
}

program_pid() {
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -s "$TMUX_SCRATCH/pid" ]] && { cat "$TMUX_SCRATCH/pid"; return; }
        sleep 0.05
    done
    fail "the program's process id never came"
}

# expect_shell_usable WHAT: in the pane's shell, stty -a shows icanon and echo again, and a
# typed command runs and shows its output.
expect_shell_usable() {
    local what=$1 state="$TMUX_SCRATCH/stty"
    rm -f "$state"
    # The status file is written once the program has ended; the keys wait for the shell.
    tmux_type "stty -a >$state; echo shell-is-back"
    tmux_send Enter
    # The row of the command's output, not the typed command, which holds the same words.
    tmux_wait_for_row 'shell-is-back' || return
    local i
    for ((i = 0; i < 100; i++)); do [[ -s $state ]] && break; sleep 0.05; done
    grep -q -E '(^| )icanon( |;|$)' "$state" || bad "$what: icanon is off afterwards: $(grep -o -E '.?icanon' "$state")"
    grep -q -E '(^| )echo( |;|$)' "$state" || bad "$what: echo is off afterwards: $(grep -o -E '.?echo ' "$state")"
    # Typed characters are echoed: the command line itself is on the screen.
    tmux_capture | grep -q -F 'stty -a' || bad "$what: the typed command was not echoed"
}

# expect_exit WHAT STATUS: the program ended with STATUS.
expect_exit() {
    local got
    got=$(tmux_wait_exit 20)
    [[ $got == "$2" ]] || bad "$1: exit status $got, expected $2"
}

finish() {
    if ((failures > 0)); then
        echo "$failures failure(s)"
        exit 1
    fi
    echo PASS
    exit 0
}
