#!/usr/bin/env bash
# Prints the captures shown in README.md, taken from the real program:
#   screen  the viewer as scripts/try.sh starts it, on examples/SAMPLE.BIN in an
#           80x25 terminal (a private tmux server; trailing blanks and empty rows removed)
#   sheet   the listing that W 40, P 10 and F print for examples/SALES.DAT
#           (TRELVIX_PRINTER=file; CR LF shown as line ends, the form feed as <FF>)
#   records the record view that D shows of examples/ORDERS.DAT with ORDERS.DEF, in stream
#           mode (the name row, then the screen's rows down to its last record)
# Usage: scripts/readme_captures.sh screen|sheet|records [path/to/trelvix]   (default build/trelvix)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
what=${1:?usage: readme_captures.sh screen|sheet|records [path/to/trelvix]}
bin=$(realpath "${2:-$repo/build/trelvix}")
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
socket=$tmp/tmux.socket  # the private server's socket stays in the scratch folder
cleanup() { tmux -S "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir "$tmp/examples"
cp -R "$repo/examples/." "$tmp/examples/"

case $what in
screen)
    term=screen
    for t in tmux-256color screen-256color; do infocmp "$t" >/dev/null 2>&1 && { term=$t; break; }; done
    unset TMUX
    tmux -S "$socket" -f /dev/null new-session -d -s capture -x 80 -y 25 \
        "cd '$tmp' && TERM=$term LANG=C.UTF-8 LC_ALL=C.UTF-8 '$bin' examples/SAMPLE.BIN; sleep 30"
    for ((i = 0; i < 200; i++)); do
        tmux -S "$socket" capture-pane -p -t capture | grep -q 'Ending Byte' && break
        sleep 0.05
    done
    sleep 0.2
    tmux -S "$socket" capture-pane -p -t capture | sed -e 's/[[:space:]]*$//' |
        sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
    tmux -S "$socket" send-keys -t capture q
    ;;
sheet)
    (cd "$tmp/examples" && printf 'W40\nP10\nFQ' | TRELVIX_PRINTER="$tmp/sheet.prn" "$bin" SALES.DAT >/dev/null)
    # shellcheck disable=SC1003  # GNU sed: add the missing last line end
    LC_ALL=C sed -e 's/\r$//' -e 's/\f/<FF>/' -e 's/[[:space:]]*$//' -e '$a\' "$tmp/sheet.prn"
    ;;
records)
    (cd "$tmp" && printf 'DQ' | "$bin" examples/ORDERS.DAT /D:examples/ORDERS.DEF >"$tmp/records.txt")
    sed -e 's/[[:space:]]*$//' "$tmp/records.txt" | grep -m 1 -x 'Input File = .*'
    sed -e 's/[[:space:]]*$//' "$tmp/records.txt" | sed -n '/^Starting Record/,/^$/p' | sed -e '/^$/d'
    ;;
*)
    echo "usage: readme_captures.sh screen|sheet|records [path/to/trelvix]" >&2; exit 2
    ;;
esac
