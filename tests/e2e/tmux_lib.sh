# Helpers for end-to-end tests that run the program in a private tmux server, 80x25.
# Source this file with the program's path (source tmux_lib.sh "$@"): $bin is then that path made
# absolute and $work an empty folder to run in. Then: tmux_start DIR COMMAND...; tmux_wait_for
# TEXT; tmux_send KEYS...; tmux_expect_screen EXPECTED; tmux_wait_exit. The server and the
# scratch folder are removed when the script exits (a script that sets its own EXIT trap calls
# tmux_cleanup from it).

command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }
unset TMUX  # a test started from inside tmux still gets its own server

TMUX_TARGET="trelvix:0.0"
TMUX_WAIT_SECONDS="${TMUX_WAIT_SECONDS:-15}"
TMUX_SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/trelvix-e2e.XXXXXX")" ||
    { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
# The server's socket is in the scratch folder too, not among the user's own in /tmp/tmux-UID.
TMUX_SOCKET="$TMUX_SCRATCH/tmux.socket"

tmux_cmd() { tmux -S "$TMUX_SOCKET" -f /dev/null "$@"; }

bin=$(realpath "${1:?usage: $0 path/to/trelvix}")
work="$TMUX_SCRATCH/work"
mkdir -p "$work"

tmux_cleanup() {
    tmux_cmd kill-server >/dev/null 2>&1 || true
    rm -rf "$TMUX_SCRATCH"
}
trap tmux_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The terminal type to run under: TRELVIX_TEST_TERM if set, else the one tmux emulates, if
# this machine's terminfo knows it.
tmux_term() {
    local t
    if [[ -n "${TRELVIX_TEST_TERM:-}" ]]; then echo "$TRELVIX_TEST_TERM"; return; fi
    for t in tmux-256color screen-256color screen; do
        if infocmp "$t" >/dev/null 2>&1; then echo "$t"; return; fi
    done
    echo screen
}

# tmux_start DIR COMMAND [ARG...]: runs the command in DIR in a new 80x25 pane. When it ends,
# its exit status goes to a file (see tmux_wait_exit) and a plain shell takes over the pane, so
# the terminal's state afterwards can be inspected.
tmux_start() {
    local dir="$1"
    shift
    local script="$TMUX_SCRATCH/run.sh"
    rm -f "$TMUX_SCRATCH/status"
    {
        echo "cd $(printf '%q' "$dir") || exit 1"
        echo "export TERM=$(tmux_term) LANG=C.UTF-8 LC_ALL=C.UTF-8"
        printf '%q ' "$@"
        echo
        echo "echo \$? > $(printf '%q' "$TMUX_SCRATCH/status")"
        echo "PS1='$ ' exec sh"
    } >"$script"
    tmux_cmd new-session -d -s trelvix -x 80 -y 25 "bash $(printf '%q' "$script")" ||
        fail "cannot start tmux"
}

tmux_send() { tmux_cmd send-keys -t "$TMUX_TARGET" "$@"; }
tmux_type() { tmux_cmd send-keys -t "$TMUX_TARGET" -l -- "$1"; }

# The pane's text, trailing blanks of every row and trailing empty rows removed.
tmux_capture() {
    tmux_cmd capture-pane -p -t "$TMUX_TARGET" | sed -e 's/[[:space:]]*$//' |
        sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

# tmux_wait_for TEXT [SECONDS]: waits until the pane shows TEXT (a fixed string).
tmux_wait_for() { tmux_wait_grep -F "$@"; }
# tmux_wait_for_row TEXT [SECONDS]: waits until a whole row of the pane is TEXT.
tmux_wait_for_row() { tmux_wait_grep -xF "$@"; }

tmux_wait_grep() {
    local how="$1" text="$2" limit="${3:-$TMUX_WAIT_SECONDS}" start=$SECONDS
    while ! tmux_capture | grep -q "$how" -- "$text"; do
        if ((SECONDS - start >= limit)); then
            echo "--- pane after ${limit}s:" >&2
            tmux_capture >&2
            fail "the pane never showed: $text"
        fi
        sleep 0.05
    done
}

# tmux_expect_screen EXPECTED: the whole pane must be EXPECTED (compared as tmux_capture
# gives it); the difference is shown on failure.
tmux_expect_screen() {
    local expected="$TMUX_SCRATCH/expected" actual="$TMUX_SCRATCH/actual"
    printf '%s\n' "$1" | sed -e 's/[[:space:]]*$//' >"$expected"
    tmux_capture >"$actual"
    diff -u "$expected" "$actual" >&2 || fail "the screen differs from what was expected"
}

# tmux_expect_search_stopped PROMPT_ROW BEFORE WHAT: a long search was just asked for, whose
# prompt and reply row 24 keeps as PROMPT_ROW. It shows the progress row on row 25, Escape stops
# it within 5 s, and the pane is then BEFORE (WHAT names it in the failure).
tmux_expect_search_stopped() {
    local prompt_row="$1" before="$2" what="$3" start
    tmux_wait_for "% (Esc stops)"
    sleep 0.2
    tmux_capture | sed -n 25p | grep -qxE 'Searching\.\.\. [0-9]+% \(Esc stops\)' ||
        { tmux_capture >&2; fail "progress row"; }
    [ "$(tmux_capture | sed -n 24p)" = "$prompt_row" ] || { tmux_capture >&2; fail "row 24 while searching"; }
    tmux_send Escape
    start=$SECONDS
    while tmux_capture | grep -qF "Esc stops"; do
        ((SECONDS - start < 5)) || { tmux_capture >&2; fail "Escape did not stop the search"; }
        sleep 0.05
    done
    sleep 0.3
    [ "$(tmux_capture)" = "$before" ] || { tmux_capture >&2; fail "the screen after Escape is not $what as it was"; }
}

# The process ids of the command started by tmux_start (the children of the pane's shell).
tmux_command_pid() { pgrep -P "$(tmux_cmd display -p -t "$TMUX_TARGET" '#{pane_pid}')"; }

# tmux_wait_exit [SECONDS]: waits for the command to end and prints its exit status.
tmux_wait_exit() {
    local limit="${1:-$TMUX_WAIT_SECONDS}" start=$SECONDS
    while [[ ! -s "$TMUX_SCRATCH/status" ]]; do
        if ((SECONDS - start >= limit)); then
            echo "--- pane after ${limit}s:" >&2
            tmux_capture >&2
            fail "the command did not end"
        fi
        sleep 0.05
    done
    cat "$TMUX_SCRATCH/status"
}

# After the command ended (its shell now runs in the pane): the alternate screen is left, the
# cursor keys are back in normal mode, the cursor shows and the line discipline is cooked.
tmux_expect_restored_terminal() {
    local flags
    flags="$(tmux_cmd display -p -t "$TMUX_TARGET" '#{alternate_on} #{keypad_cursor_flag} #{cursor_flag}')"
    [[ "$flags" == "0 0 1" ]] ||
        fail "alternate screen, cursor keys mode or cursor not restored (flags $flags)"
    # The marker is typed as :st""ty, so that only the output, not the command line wrapped onto
    # a second row, shows ":stty".
    tmux_type "stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|icrnl|isig)' | tr '\n' ' '; echo :st\"\"ty"
    tmux_send Enter
    tmux_wait_for ":stty"
    local modes mode
    modes="$(tmux_capture | grep -F ':stty')"
    for mode in icanon echo icrnl isig; do
        grep -qE "(^| )$mode( |$)" <<<"$modes" || fail "terminal mode $mode not restored: $modes"
    done
}
