# Terminal mode in tmux: keys decoded through terminfo reach the line editor (the numeric keypad,
# Home, Delete, End, a lone Escape, Ctrl+Left, a UTF-8 character), a window too small shows the
# notice and the screen comes back when it grows, and SIGTERM ends the program with 143 and a
# restored terminal.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"

tmux_start "$work" "$bin"
tmux_wait_for_row "Input File >"

tmux_send KP1 KP. KP-
tmux_wait_for_row "Input File >1.-"
tmux_send Escape
tmux_wait_for_row "Input File >"

tmux_type "abc"
tmux_send Home DC End
tmux_type "x"
tmux_wait_for_row "Input File >bcx"

tmux_send Escape  # alone: erases the reply once the escape delay has passed
tmux_wait_for_row "Input File >"

tmux_type "one two"
tmux_send C-Left
tmux_type "Xé"
tmux_wait_for_row "Input File >one Xéo"

tmux_cmd resize-window -t trelvix -x 60 -y 20
tmux_wait_for "Please enlarge the window to 80x25 or more"
tmux_cmd resize-window -t trelvix -x 80 -y 25
tmux_wait_for_row "Input File >one Xéo"

pid="$(tmux_command_pid)"
[[ -n "$pid" ]] || fail "cannot find the program's process"
kill -TERM $pid
status="$(tmux_wait_exit)"
[[ "$status" == 143 ]] || fail "exit status $status after SIGTERM, expected 143"
tmux_capture | grep -qxF "Input File >one Xéo" || fail "the reply did not stay in the shell"
tmux_expect_restored_terminal
echo "PASS"
