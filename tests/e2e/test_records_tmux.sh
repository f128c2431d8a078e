#!/usr/bin/env bash
# The record view on an 80x25 terminal: D shows the bundled orders as a table with the partial
# record noted on row 24, T one record a field a row, Right and Left scroll a wide layout with
# "<" and ">" saying where fields are hidden, a find lands on the match's record with its field
# in reverse video, F1 shows this view's keys, D goes back to the hex page and Q ends it.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"
repo=$(cd "$(dirname "$0")/../.." && pwd)
cp "$repo/examples/ORDERS.DAT" "$repo/examples/ORDERS.DEF" "$work/"

tmux_start "$work" "$bin" ORDERS.DAT /D:ORDERS.DEF
tmux_wait_for "Ending Byte =  119"
hex_page=$(tmux_capture)
tmux_type D
tmux_wait_for "Ending Record =  7 of  7"
tmux_expect_screen "Input File = ORDERS.DAT
Starting Record =  1                   Ending Record =  7 of  7
 Record     ID QTY           PRICE NAME
     1       1   3            12.5 OLD STOCK
     2       2  10             3.2 GOLDEN PEAR
     3       3   1               7 BOLD TEA
     4       4 250            0.99 old tea
     5       5   0            -1.5 RETURNED
     6       6 255             100 BULK
     7*      7   2













Record  7 has  5 of  19 bytes"
tmux_type T
tmux_wait_for "Record =  1 of  7"
tmux_expect_screen "Input File = ORDERS.DAT
Record =  1 of  7   Starting Byte =  1  Ending Byte =  19
   # Name             Type         Offset Value
   1 ID               INTEGER           1 1
   2 QTY              USHORT            3 3
   3 PRICE            SINGLE            4 12.5
   4 NAME             STRING * 12       8 OLD STOCK"

# A find from the table: the match's record on top, its field in reverse video.
tmux_type T
tmux_wait_for "Ending Record =  7 of  7"
tmux_type /
tmux_type BOLD
tmux_send Enter
tmux_wait_for "Starting Record =  3 "
row4=$(tmux_cmd capture-pane -e -p -t "$TMUX_TARGET" | sed -n 4p)
[[ "$row4" == *$'\e[7m'"BOLD TEA    "* ]] || fail "the found field is not in reverse video: $(printf '%q' "$row4")"

# C: a CSV file of the records, said on rows 24 and 25.
tmux_type C
tmux_wait_for "Enter CSV File Name >"
tmux_type orders.csv
tmux_send Enter
tmux_wait_for "CSV File Written orders.csv"
tmux_wait_for "Records =  7"
[[ $(head -n 1 "$work/orders.csv") == $'RECORD,ID,QTY,PRICE,NAME\r' ]] || fail "the CSV file's header: $(head -n 1 "$work/orders.csv")"

tmux_send F1
tmux_wait_for "T table/one  X hex"
# X (bytes in hex) then D: back to the hex page, at the top record's first byte (record 3:
# byte 39), nothing of the records' rows left on it.
tmux_type X
tmux_wait_for "HEX"
tmux_type D
tmux_wait_for "Starting Byte =  39 "
tmux_send Home
tmux_wait_for "Starting Byte =  1 "
tmux_expect_screen "$hex_page"
tmux_type q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q: exit status"

# A layout wider than the screen: twelve DOUBLE fields scroll a field a key.
printf 'RECORD\r\n' >"$work/wide.def"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '   F%s DOUBLE\r\n' "$(printf '%s' "$i" | tr 0-9 A-J)" >>"$work/wide.def"; done
printf 'END\r\n' >>"$work/wide.def"
head -c 960 /dev/zero >"$work/wide.bin"
tmux_cmd kill-server >/dev/null 2>&1 || true
tmux_start "$work" "$bin" wide.bin /D:wide.def
tmux_wait_for "Ending Byte =  399"
tmux_type D
tmux_wait_for "Ending Record =  10 of  10"
# Two fields fit; ">" in column 80 says more follow, "<" in column 1 that some went by.
row3=$(tmux_capture | sed -n 3p)
[[ ${#row3} -eq 80 && "$row3" == " Record "*" FB "*" FC "*">" ]] || fail "the first fields and the right marker: '$row3'"
tmux_send Right
tmux_wait_grep -E '^<Record +FC +FD +>$'
tmux_send Left
tmux_wait_grep -E '^ +Record +FB +FC +>$'
tmux_type q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q in the wide layout: exit status"
exit 0
