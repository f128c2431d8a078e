#!/usr/bin/env bash
# V in the record view on an 80x25 terminal: the prompt on row 24, a refusal on row 25 under the
# prompt asked again, the match's record on top with its field in reverse video, N on to the
# next match, Not Found on row 24 until the next key, F1 naming V; and on a large sparse file
# the progress row, Escape stopping the search with the screen as it was, and the keys after.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"
repo=$(cd "$(dirname "$0")/../.." && pwd)
cp "$repo/examples/ORDERS.DAT" "$repo/examples/ORDERS.DEF" "$work/"

# Row N of the pane with its attributes, as capture-pane -e gives them.
attributed_row() { tmux_cmd capture-pane -e -p -t "$TMUX_TARGET" | sed -n "${1}p"; }
# The text in reverse video on row N.
reversed() { grep -o $'\e\\[7m[^\e]*' <<<"$(attributed_row "$1")" | cut -c5- | tr '\n' '|'; }

tmux_start "$work" "$bin" ORDERS.DAT /D:ORDERS.DEF
tmux_wait_for "Ending Byte =  119"
tmux_type D
tmux_wait_for "Ending Record =  7 of  7"
tmux_type V
tmux_wait_for_row "Find Field Value >"
[ "$(tmux_capture | sed -n 24p)" = "Find Field Value >" ] || { tmux_capture >&2; fail "the prompt is not on row 24"; }
tmux_type "PRICE = cheap"
tmux_send Enter
tmux_wait_for_row "Not a number: cheap"
sleep 0.2
[ "$(tmux_capture | sed -n 24,25p)" = "Find Field Value >
Not a number: cheap" ] || { tmux_capture >&2; fail "the refusal under the prompt asked again"; }
tmux_type "qty >= 250"
tmux_send Enter
tmux_wait_for "Starting Record =  4 "
sleep 0.3
[ "$(reversed 4)" = "250|" ] || fail "QTY of record 4 is not in reverse video: $(cat -v <<<"$(attributed_row 4)")"
attributed_row 5 | grep -qF $'\e[7m' && fail "row 5 has reversed cells"
tmux_expect_screen "Input File = ORDERS.DAT
Starting Record =  4                   Ending Record =  7 of  7
 Record     ID QTY           PRICE NAME
     4       4 250            0.99 old tea
     5       5   0            -1.5 RETURNED
     6       6 255             100 BULK
$(printf '%s\n' '     7*      7   2'; printf '%.0s\n' {1..16}; echo 'Record  7 has  5 of  19 bytes')"

tmux_type N
tmux_wait_for "Starting Record =  6 "
sleep 0.3
[ "$(reversed 4)" = "255|" ] || fail "N: QTY of record 6 is not in reverse video"
tmux_type N
tmux_wait_for_row "Not Found"
[ "$(tmux_capture | sed -n 2p | cut -c1-21)" = "Starting Record =  6 " ] || fail "Not Found moved the screen"
tmux_send Home
tmux_wait_for "Starting Record =  1 "
sleep 0.2
tmux_capture | grep -qx "Not Found" && fail "Not Found stayed after the next key"
tmux_send F1
tmux_wait_for "V value"
tmux_type q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q: exit status"

# A search of records over a 1 TiB sparse file: the progress row after half a second, then
# Escape.
printf 'RECORD\r\n   ID INTEGER\r\n   AMOUNT DOUBLE\r\n   NAME STRING * 20\r\nEND\r\n' >"$work/items.def"
truncate -s 1T "$work/huge.bin"
tmux_cmd kill-server >/dev/null 2>&1 || true
tmux_start "$work" "$bin" huge.bin /D:items.def
tmux_wait_for "Ending Byte =  399"
tmux_type D
tmux_wait_for "Ending Record =  20 of  36650387593"
sleep 0.3
before=$(tmux_capture)
tmux_type V
tmux_wait_for "Find Field Value >"
tmux_type "ID = 1"
tmux_send Enter
tmux_expect_search_stopped "Find Field Value >ID = 1" "$before" "the table"
tmux_send Down
tmux_wait_for "Starting Record =  2 "
tmux_type q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q after Escape: exit status"
exit 0
