#!/usr/bin/env bash
# Finding on an 80x25 terminal: the matched bytes in reverse video in both columns (and plain
# again once the page changes), F1's summary until the next key, and on a long search the
# progress row, Escape stopping the search with the page as it was, and the keys taken after.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"
# 1000 dots with PK 03 04 at byte 30.
LC_ALL=C awk 'BEGIN { for (i = 1; i <= 1000; i++) printf (i == 30 ? "PK\003\004" : (i > 30 && i < 34 ? "" : ".")) }' >"$work/find.bin"
[ "$(stat -c %s "$work/find.bin")" -eq 1000 ] || fail "the test file is $(stat -c %s "$work/find.bin") bytes"

# Row N of the pane with its attributes, as capture-pane -e gives them.
attributed_row() { tmux_cmd capture-pane -e -p -t "$TMUX_TARGET" | sed -n "${1}p"; }
reverse=$'\e[7m'

tmux_start "$work" "$bin" find.bin
tmux_wait_for "Ending Byte =  399"
tmux_type '/'
tmux_wait_for "Find Bytes >"
tmux_type '/"PK"/H03/H04'
tmux_send Enter
tmux_wait_for "Starting Byte =  30 "
sleep 0.3  # the rest of the page may still be on its way
row=$(attributed_row 3)
# The four bytes reversed in the hex column (with the blanks between them), their characters
# (control codes show as blanks) reversed in the character column, the rest plain.
reversed=$(grep -o $'\e\\[7m[^\e]*' <<<"$row" | cut -c5- | tr '\n' '|')
[ "$reversed" = "50 4B 03 04|PK  |" ] || fail "reversed cells of row 3: '$reversed' in: $(cat -v <<<"$row")"
attributed_row 4 | grep -qF "$reverse" && fail "row 4 has reversed cells"
attributed_row 2 | grep -qF "$reverse" && fail "the header has reversed cells"
tmux_expect_screen "Input File = find.bin
Starting Byte =  30                    Ending Byte =  428
 50 4B 03 04 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E  PK  ...............
$(for r in $(seq 4 23); do echo ' 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E  ...................'; done)"
# The next page is plain.
tmux_send Down
tmux_wait_for "Starting Byte =  49 "
sleep 0.2
tmux_cmd capture-pane -e -p -t "$TMUX_TARGET" | grep -qF "$reverse" && fail "reversed cells after the page changed"

# F1: the summary on rows 24 and 25; the next key (Home) is taken as usual and clears it.
tmux_send F1
tmux_wait_for "N again  I values"
sleep 0.3
[ "$(tmux_capture | sed -n 24,25p)" = "Home End PgUp PgDn Up Down move  G go to byte  / ? find bytes  N again  I values
F print  R range  S stop  L length  P page size  W width  D records  Q quit" ] ||
    { tmux_capture >&2; fail "F1 summary rows"; }
tmux_send Home
tmux_wait_for "Starting Byte =  1 "
sleep 0.2
[ "$(tmux_capture | wc -l)" -eq 23 ] || { tmux_capture >&2; fail "rows 24 and 25 not cleared after F1"; }
tmux_send q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q: exit status"

# A long search: the progress row after half a second, then Escape. The search leaves holes
# unread, so the file holds a byte every 256 KiB (one block of the search, and of 4 GiB only
# 64 MiB on disk): every block is read, and the holes' zeros take the page cache its time.
truncate -s 4G "$work/huge.bin"
perl -e 'open(my $f, "+<", $ARGV[0]) or die "$!";
    for (my $at = 0; $at < $ARGV[1]; $at += 262144) { sysseek($f, $at, 0) or die "$!"; syswrite($f, "y") == 1 or die "$!" }' \
    "$work/huge.bin" $((4 << 30)) || fail "cannot write the long file"
tmux_cmd kill-server >/dev/null 2>&1 || true
tmux_start "$work" "$bin" huge.bin
tmux_wait_for "Ending Byte =  399"
sleep 0.3
before=$(tmux_capture)
tmux_type '/'
tmux_wait_for "Find Bytes >"
tmux_type 'needle'
tmux_send Enter
tmux_expect_search_stopped "Find Bytes >needle" "$before" "the page"
tmux_send End
tmux_wait_for "Starting Byte =  4294966898 "
tmux_send q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q after Escape: exit status"
exit 0
