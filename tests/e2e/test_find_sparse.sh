#!/usr/bin/env bash
# Finding bytes in a sparse file, whose holes the search leaves unread: every match of a
# pattern, forward with N and backward from the end, at the places grep finds on the same
# file; a pattern of zeros found in a hole; a pattern across a hole's edge.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1

# 256 MiB, all hole but three short runs of data, each a line of its own with NEEDLE in it.
size=$((256 << 20))
truncate -s "$size" sparse.bin
for at in 5000 $((100 << 20)) $((size - 1024)); do
    printf '\nNEEDLE\n' | dd of=sparse.bin bs=1 seek="$at" conv=notrunc status=none
done
grep -c -a -F NEEDLE sparse.bin >grep.count
grep -b -o -a -F NEEDLE sparse.bin | cut -d: -f1 | awk '{ print $1 + 1 }' >grep.positions

# found TRANSCRIPT: the page starts after each "Find Bytes >" reply and N, in order, up to the
# first Not Found.
found() { awk '/^Not Found$/ { exit } /^Starting Byte = / && seen { print $4 } /^Find Bytes >/ { seen = 1 }' "$1"; }

# Forward from the first page: the first match, then N to each next one.
printf '/NEEDLE\nNNNNQ' | timeout 60 "$bin" sparse.bin >forward.txt 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "forward: exit status $rc"
found forward.txt | awk '!seen[$1]++' >forward.positions
same_text "forward matches against grep -b" grep.positions forward.positions
[ "$(wc -l <forward.positions)" -eq "$(cat grep.count)" ] || bad "forward: $(wc -l <forward.positions) matches, grep -c counts $(cat grep.count)"
grep -qx 'Not Found' forward.txt || bad "forward: no Not Found after the last match"

# Backward from the last page (End is NUL and scan code 79).
printf '\0O?NEEDLE\nNNNNQ' | timeout 60 "$bin" sparse.bin >backward.txt 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "backward: exit status $rc"
found backward.txt | awk '!seen[$1]++' >backward.positions
tac grep.positions >grep.backward
same_text "backward matches against grep -b" grep.backward backward.positions

# Zeros are found in a hole, where the page stands.
printf 'G50000000\n//H00/H00/H00/H00\nQ' | timeout 60 "$bin" sparse.bin >zeros.txt 2>err.txt
found zeros.txt >zeros.position
[ "$(head -1 zeros.position)" = 50000000 ] || bad "zeros: found at $(head -1 zeros.position), expected 50000000"
# Across the edge of the hole before the second run of data: two zeros, LF and NEEDLE.
printf 'G6000\n//H00/H00/H0A/"NEEDLE"\nQ' | timeout 60 "$bin" sparse.bin >edge.txt 2>err.txt
found edge.txt >edge.position
[ "$(head -1 edge.position)" = $(((100 << 20) - 1)) ] || bad "across a hole's edge: found at $(head -1 edge.position)"

[ "$fail" -eq 0 ] && echo "test_find_sparse: ok"
exit "$fail"
