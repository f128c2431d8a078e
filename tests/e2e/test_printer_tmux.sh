#!/usr/bin/env bash
# Printers that fail or are slow, on an 80x25 terminal: each failing printer names its reason
# on row 25 within a second while the program stays idle, Escape and S give the listing up and
# leave the page as it was; a command's own error text never reaches the screen and follows on
# standard error after the end; "Printing..." stays until the command has ended; S stops a
# listing to a slow printer at once, and one to a printer that takes nothing, whose stall row 25
# names.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"
LC_ALL=C awk 'BEGIN { for (i = 0; i < 1000; i++) printf "%c", 65 + i % 26 }' >"$work/k.bin"

# A row of the pane, trailing blanks removed.
pane_row() { tmux_cmd capture-pane -p -t "$TMUX_TARGET" | sed -n "${1}p" | sed -e 's/[[:space:]]*$//'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_row ROW TEXT MS: waits until the row reads TEXT, at most MS milliseconds.
wait_row() {
    local start
    start=$(now_ms)
    until [[ "$(pane_row "$1")" == "$2" ]]; do
        if (($(now_ms) - start > $3)); then
            tmux_capture >&2
            fail "row $1 did not read, within $3 ms: $2 (it reads: $(pane_row "$1"))"
        fi
        sleep 0.02
    done
}

# Clock ticks of processor time the program takes in 3 seconds.
busy_ticks() {
    local pid t0 t1
    pid=$(tmux_command_pid)
    t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep 3
    t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    echo $((t1 - t0))
}

# start SETTING: the viewer on k.bin with that printer, its standard error into err.txt.
start() {
    tmux_cmd kill-server >/dev/null 2>&1 || true
    rm -f "$work/err.txt"
    tmux_start "$work" env TRELVIX_PRINTER="$1" sh -c 'exec "$0" k.bin 2>err.txt' "$bin"
    tmux_wait_for "Ending Byte =  399"
    page=$(tmux_capture)
}

# quit WHAT [STATUS]: Q, and the end with STATUS (0; 1 after a listing lost to the printer).
quit() {
    tmux_send q
    [ "$(tmux_wait_exit)" = "${2:-0}" ] || fail "$1: exit status"
}

# A printer file or device that keeps failing: the reason on row 25 while it is retried, an
# idle program meanwhile, and Escape or S give the listing up.
for setting in "$work/nonexistent/dir/lpt" /dev/full; do
    case $setting in
    /dev/full) reason="/dev/full: No space left on device" ;;
    *) reason="$setting: No such file or directory" ;;
    esac
    for key in Escape s; do
        what="$setting, given up with $key"
        start "$setting"
        tmux_type F
        wait_row 24 "Printing... (Press 'S' to Stop)" 1000
        # The reason is cut at a word, with "...", so that the way out always fits the row; a
        # word longer than half the row (a long path) is cut where the room ends.
        notice="Printer not ready: $reason"
        if ((${#notice} > 65)); then
            head=${notice:0:63}
            cut=${head% *}
            if [[ $cut == "$head" ]] || ((${#cut} < 32)); then cut=${notice:0:62}; fi
            notice="$cut..."
        fi
        wait_row 25 "$notice (Esc gives up)" 1000
        ticks=$(busy_ticks)
        ((ticks <= 5)) || fail "$what: $ticks clock ticks of processor time in 3 s while retrying"
        tmux_send "$key"
        sleep 0.5
        tmux_expect_screen "$page"
        quit "$what" 1
        grep -qxF "trelvix: printer: $reason" "$work/err.txt" || fail "$what: standard error: $(cat "$work/err.txt")"
    done
done

# A printer command that fails: the listing is given up at once, the reason stays on row 25
# until the next key, and what the command said follows on standard error after the end.
for setting in '|nosuchcmd' '|lp -o raw'; do
    if [[ $setting == '|lp -o raw' ]] && ! command -v lp >/dev/null; then
        echo "SKIP part: no lp command for '$setting'"
        continue
    fi
    start "$setting"
    tmux_type F
    start_ms=$(now_ms)
    until [[ "$(pane_row 25)" == "Printer failed: $setting: exited with status "* ]]; do
        (($(now_ms) - start_ms <= 1000)) || { tmux_capture >&2; fail "$setting: no reason on row 25 within a second"; }
        sleep 0.02
    done
    row25=$(pane_row 25)
    # Rows 1 to 24: the page as it was, the prompt rows cleared; the command wrote nothing there.
    [[ "$(tmux_capture | head -n 24)" == "$page" ]] || { tmux_capture >&2; fail "$setting: the page changed"; }
    ticks=$(busy_ticks)
    ((ticks <= 5)) || fail "$setting: $ticks clock ticks of processor time in 3 s after the failure"
    [[ "$(pane_row 25)" == "$row25" ]] || fail "$setting: the reason went before a key"
    tmux_type x
    wait_row 25 "" 1000
    tmux_expect_screen "$page"
    quit "$setting" 1
    case $setting in
    '|nosuchcmd') said='nosuchcmd: not found' ;;
    *) said='lp: ' ;;
    esac
    grep -q "^trelvix: printer: .*$said" "$work/err.txt" || fail "$setting: its own words are not on standard error: $(cat "$work/err.txt")"
    grep -q "^trelvix: printer: $setting: exited with status [1-9]" "$work/err.txt" ||
        fail "$setting: no exit status on standard error: $(cat "$work/err.txt")"
    [[ "${row25:16}" == "$(grep -F "$setting: exited" "$work/err.txt" | head -n 1 | cut -c 19-)"* ]] ||
        fail "$setting: row 25 ($row25) and standard error disagree"
done

# "Printing..." stays until the printer command has taken everything and ended.
start "|sleep 1; cat > printed.prn"
tmux_type F
wait_row 24 "Printing... (Press 'S' to Stop)" 1000
sleep 0.6
[[ "$(pane_row 24)" == "Printing... (Press 'S' to Stop)" ]] || fail "'Printing...' went before the command ended"
wait_row 24 "" 3000
[ "$(tail -c 1 "$work/printed.prn" | od -An -tx1 | tr -d ' ')" = 0c ] || fail "the command had not taken the listing"
tmux_expect_screen "$page"
quit "sleeping command"

# A slow printer: a command that reads about 10 KB a second until told to hurry. S goes to the
# program just as the command is told, so the listing must end within 0.2 s of the key, with
# "Printing Aborted" after the lines already handed over and one form feed.
cat >"$work/slow.sh" <<'EOF'
while [[ ! -e hurry ]]; do
    n=$(dd bs=128 count=1 2>/dev/null | tee -a slow.prn | wc -c)
    ((n > 0)) || exit 0
    sleep 0.01
done
exec cat >>slow.prn
EOF
head -c 4000000 /dev/urandom >"$work/big.bin"
# The time is the program's reaction plus tmux's and the shell's own: on a machine loaded by
# other work one try may miss the limit through no fault of the program, so up to three are made.
for attempt in 1 2 3; do
    tmux_cmd kill-server >/dev/null 2>&1 || true
    rm -f "$work/hurry" "$work/slow.prn"
    tmux_start "$work" env TRELVIX_PRINTER="|bash slow.sh" "$bin" big.bin
    tmux_wait_for "Ending Byte =  399"
    tmux_type F
    wait_row 24 "Printing... (Press 'S' to Stop)" 1000
    sleep 1.5
    key_ms=$(now_ms)
    touch "$work/hurry"
    tmux_type s
    wait_row 24 "" 2000
    took=$(($(now_ms) - key_ms))
    echo "S to the end of the listing: $took ms (try $attempt)"
    tail -c 19 "$work/slow.prn" | cmp -s - <(printf 'Printing Aborted\r\n\f') ||
        fail "the slow printer's listing does not end with Printing Aborted and one form feed"
    [ "$(tail -c 100 "$work/slow.prn" | tr -cd '\f' | wc -c)" -eq 1 ] || fail "more than one form feed at the end"
    # What was printed is what the command had taken by the key, the pipe's content, and a line
    # or two: far from the whole listing (about 18 MB).
    size=$(stat -c %s "$work/slow.prn")
    ((size < 200000)) || fail "the slow printer got $size bytes: the program ran ahead of it"
    quit "slow printer"
    ((took <= 200)) && break
    ((attempt < 3)) || fail "S took $took ms to stop the listing to a slow printer"
done

# A printer that takes nothing: within two seconds row 25 says so and how to get out, and S
# gives the listing up at once, as Escape does; the listing lost makes the status 1.
tmux_cmd kill-server >/dev/null 2>&1 || true
tmux_start "$work" env TRELVIX_PRINTER="|sleep 1000" "$bin" big.bin
tmux_wait_for "Ending Byte =  399"
page=$(tmux_capture)
tmux_type F
start_ms=$(now_ms)
until [[ "$(pane_row 25)" == "Printer not ready: |sleep 1000: has taken nothing for "*" s (Esc gives up)" ]]; do
    (($(now_ms) - start_ms <= 2500)) || { tmux_capture >&2; fail "no stall on row 25 within 2.5 s"; }
    sleep 0.05
done
tmux_type s
wait_row 24 "" 1000
wait_row 25 "" 1000
tmux_expect_screen "$page"
quit "printer that takes nothing" 1
exit 0
