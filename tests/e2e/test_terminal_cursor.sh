# Terminal mode in tmux: while a reply is edited the cursor is an underline, a block in insert
# mode, an underline again when a key ends insert mode, and the terminal's own cursor shape
# comes back at the end. Read from the bytes the program sends to the terminal.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"

term="$(tmux_term)"
underline="$(tput -T "$term" Ss 4 2>/dev/null)" || underline=""
block="$(tput -T "$term" Ss 2 2>/dev/null)" || block=""
reset="$(tput -T "$term" Se 2>/dev/null)" || reset="$(tput -T "$term" Ss 0 2>/dev/null)" || reset=""
if [[ -z "$underline" || -z "$block" || -z "$reset" ]]; then
    echo "SKIP: terminal type $term has no cursor shapes"
    exit 77
fi

sent="$TMUX_SCRATCH/sent"
: >"$sent"
tmux_start "$work" "$bin"
tmux_wait_for_row "Input File >"
tmux_cmd pipe-pane -O -t "$TMUX_TARGET" "cat >> $(printf '%q' "$sent")"

# expect_sent FROM SEQUENCE WHAT: waits until the bytes sent after offset FROM hold SEQUENCE.
expect_sent() {
    local from="$1" sequence="$2" what="$3" start=$SECONDS
    while ! tail -c +"$((from + 1))" "$sent" | grep -qaF -- "$sequence"; do
        ((SECONDS - start < TMUX_WAIT_SECONDS)) || fail "the cursor never became $what"
        sleep 0.05
    done
}
sent_size() { stat -c %s "$sent"; }

tmux_type "ab"
tmux_send Home
tmux_wait_for_row "Input File >ab"
from="$(sent_size)"
tmux_send IC
tmux_type "X"
tmux_wait_for_row "Input File >Xab"
expect_sent "$from" "$block" "a block in insert mode"

from="$(sent_size)"
tmux_send Left
expect_sent "$from" "$underline" "an underline after Left ended insert mode"

from="$(sent_size)"
tmux_send Escape
tmux_wait_for_row "Input File >"
tmux_send Enter
tmux_wait_for "Definition File >"
tmux_send KPEnter  # the keypad's Enter ends a reply too
status="$(tmux_wait_exit)"
[[ "$status" == 0 ]] || fail "exit status $status, expected 0"
expect_sent "$from" "$reset" "the terminal's own shape at the end"
echo "PASS"
