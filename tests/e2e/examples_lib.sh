# shellcheck shell=bash disable=SC2034
# Helpers shared by the end-to-end tests of the bundled examples and of file names.
# Sourced with the program's path as argument: sets $bin, $repo, $fail, a private $tmp that
# goes at the end, and LC_ALL=C so that bytes stay bytes.
export LC_ALL=C
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=${1:?usage: $(basename "$0") path/to/trelvix}
bin=$(realpath "$bin")
fail=0
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT

bad() { echo "FAIL: $*"; fail=1; }

# expected_page FILE START: the rows 2 to 23 that the viewer shows for FILE from
# byte START on (header, 21 dump rows of 19 bytes, blank rows after the end),
# as the stream-mode transcript carries them: one LF per row.
expected_page() {
    local file=$1 start=$2 len last pos row n hex chars
    len=$(stat -c %s "$file")
    last=$((start + 398 < len ? start + 398 : len))
    printf '%-39s%s\n' "Starting Byte =  $start           " "Ending Byte =  $last           "
    pos=$start
    for ((row = 3; row <= 23; row++)); do
        if ((pos > len)); then printf '%80s\n' ''; continue; fi
        n=$((len - pos + 1 < 19 ? len - pos + 1 : 19))
        hex=$(tail -c +"$pos" "$file" | head -c "$n" | od -An -v -tx1 | tr -d '\n' | tr a-f A-F)
        chars=$(tail -c +"$pos" "$file" | head -c "$n" | tr '\000-\037' ' ')
        printf '%-57s  %-19s\n' "$hex" "$chars"
        pos=$((pos + n))
    done
}

# page_after TRANSCRIPT LINE N: the 22 lines of TRANSCRIPT that follow the Nth
# line equal to LINE (the viewer's "Input File = " row or the previous page).
page_after() {
    local at
    at=$(grep -n -x -F -- "$2" "$1" | sed -n "${3:-1}p" | cut -d: -f1)
    [ -n "$at" ] || return 1
    sed -n "$((at + 1)),$((at + 22))p" "$1"
}

# same_text WHAT EXPECTED ACTUAL: compare two files, show the difference on failure.
same_text() {
    cmp -s "$2" "$3" && return 0
    bad "$1 differs (expected, actual; cat -A):"
    diff -u <(cat -A "$2") <(cat -A "$3") | head -40
    return 1
}

# same_bytes WHAT EXPECTED ACTUAL: compare two binary files, show the first differences.
same_bytes() {
    cmp -s "$2" "$3" && return 0
    bad "$1 differs from $(basename "$2"):"
    cmp -l "$2" "$3" 2>&1 | head -10
    return 1
}
