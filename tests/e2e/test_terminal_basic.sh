# Terminal mode in tmux: the banner and the first prompts appear, Enter at each prompt ends the
# program with status 0, the screen's text stays in the shell and the terminal is restored.
set -u
source "$(dirname "$0")/tmux_lib.sh" "$@"

tmux_start "$work" "$bin"

tmux_wait_for "Trelvix 1.10"
tmux_wait_for "Input File >"
[[ "$(tmux_cmd display -p -t "$TMUX_TARGET" '#{alternate_on}')" == 1 ]] ||
    fail "the program does not draw in the alternate screen"
tmux_send Enter
tmux_wait_for "Definition File >"
tmux_send Enter

status="$(tmux_wait_exit)"
[[ "$status" == 0 ]] || fail "exit status $status, expected 0"

# Back on the normal screen, the model's text was written out before the program ended.
screen="$(tmux_capture)"
grep -qF "Trelvix 1.10" <<<"$screen" || fail "the banner did not stay in the shell"
grep -qF "Definition File >" <<<"$screen" || fail "the last prompt did not stay in the shell"
tmux_expect_restored_terminal
echo "PASS"
