#!/usr/bin/env bash
# The viewer on an 80x25 terminal: the worked example page, the header after End, blank rows
# after the end of the file, a prompt in rows 24 and 25 that leaves the page untouched, Escape
# out of a printer that refuses everything, S stopping a listing, and Q leaving nothing behind.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"
printf 'Hello, world!\r\n0123456789' >"$work/hello.bin"
LC_ALL=C awk 'BEGIN { for (i = 0; i < 1000; i++) printf "%c", 65 + i % 26 }' >"$work/k.bin"

# The page rows of the 1000 letters from byte START on, as the pane shows them.
letters_page() {
    LC_ALL=C awk -v start="$1" 'BEGIN {
        last = start + 398 < 1000 ? start + 398 : 1000
        printf "%-39sEnding Byte =  %d\n", "Starting Byte =  " start, last
        for (p = start; p <= last; p += 19) {
            hex = ""; chars = ""
            for (q = p; q < p + 19 && q <= last; q++) {
                hex = hex sprintf(" %02X", 65 + (q - 1) % 26); chars = chars sprintf("%c", 65 + (q - 1) % 26)
            }
            printf "%-57s  %s\n", hex, chars
        }
    }'
}

restart() {
    tmux_cmd kill-server >/dev/null 2>&1 || true
    tmux_start "$work" "$@"
}

# The worked example, then Q: the program ends with a blank screen and nothing left behind.
tmux_start "$work" "$bin" hello.bin
tmux_wait_for "Ending Byte =  25"
tmux_expect_screen "Input File = hello.bin
Starting Byte =  1                     Ending Byte =  25
 48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 30 31 32 33  Hello, world!  0123
 34 35 36 37 38 39                                         456789"
tmux_send q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q: exit status"
sleep 0.3
tmux_capture | grep -q -e 'Starting Byte' -e 'Input File' && { tmux_capture >&2; fail "Q left viewer text behind"; }

# End on 1000 bytes: the last full page. Then G to byte 995: one row, the rest blanked.
restart "$bin" k.bin
tmux_wait_for "Ending Byte =  399"
tmux_send End
tmux_wait_for "Starting Byte =  602"
tmux_expect_screen "Input File = k.bin
$(letters_page 602)"
tmux_type g
tmux_wait_for "Enter Record Start Byte >"
tmux_type 995
tmux_send Enter
tmux_wait_for "Starting Byte =  995"
tmux_expect_screen "Input File = k.bin
$(letters_page 995)"

# A prompt in rows 24 and 25: an answer out of range is asked again below it; the page stays.
tmux_send End
tmux_wait_for "Starting Byte =  602"
tmux_type L
tmux_wait_for "Enter Printer Length (20-255) >"
tmux_type 19
tmux_send Enter
tmux_wait_for ">19"
sleep 0.2
tmux_expect_screen "Input File = k.bin
$(letters_page 602)
Enter Printer Length (20-255) >19
Enter Printer Length (20-255) >"
tmux_type 30
tmux_send Enter
sleep 0.3
tmux_expect_screen "Input File = k.bin
$(letters_page 602)"
tmux_send q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q after the prompt: exit status"

# A printer that refuses everything: the listing's last step is repeated until Escape; then the
# viewer takes keys again, and the end says that a listing was lost.
restart env TRELVIX_PRINTER=/dev/full "$bin" k.bin
tmux_wait_for "Ending Byte =  399"
tmux_type F
sleep 1
# A key typed in front of Escape is dropped and does not hide it.
tmux_send Down
sleep 0.3
tmux_send Escape
sleep 0.5
tmux_expect_screen "Input File = k.bin
$(letters_page 1)"
tmux_send End
tmux_wait_for "Starting Byte =  602"
tmux_expect_screen "Input File = k.bin
$(letters_page 602)"
tmux_send q
[ "$(tmux_wait_exit)" = 1 ] || fail "Q after Escape: exit status"

# S stops a listing: typed together with F it is already waiting, and nothing is printed; typed
# while "Printing..." shows, the listing ends with "Printing Aborted" and one form feed. The page
# stays either way.
head -c 64M /dev/urandom >"$work/long.bin"
restart env TRELVIX_PRINTER="$work/stop.prn" "$bin" long.bin
tmux_wait_for "Ending Byte =  399"
tmux_type Fs
sleep 0.5
[ -e "$work/stop.prn" ] && fail "S waiting before the listing: something was printed"
tmux_type F
tmux_wait_for "Printing... (Press 'S' to Stop)"
tmux_type s
sleep 0.5
tmux_send End
tmux_wait_for "Starting Byte =  67108466"
tail -c 19 "$work/stop.prn" | cmp -s - <(printf 'Printing Aborted\r\n\f') ||
    fail "a stopped listing does not end with Printing Aborted and a form feed"
# The whole listing would be about 280 MB.
[ "$(stat -c %s "$work/stop.prn")" -lt 140000000 ] || fail "the listing was not stopped"
[ "$(tr -cd '\f' <"$work/stop.prn" | wc -c)" -ge 1 ] || fail "no form feed"
tmux_send q
[ "$(tmux_wait_exit)" = 0 ] || fail "Q after S: exit status"
exit 0
