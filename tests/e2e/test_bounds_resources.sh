#!/usr/bin/env bash
# Resource bounds in stream mode: memory stays bounded for an 8 GiB (sparse) input in the viewer
# and in the translator, for definition files at their limits and for a 100 KB reply (which
# keeps its 255-character limit); option A of a menu repeated 2000 times leaks no descriptor
# and grows no stack, and the program still opens and translates files afterwards.
# shellcheck source=tests/e2e/stream_faults_lib.sh
source "$(dirname "$0")/stream_faults_lib.sh"

# A sanitizer build carries shadow memory and a quarantine of freed blocks; either way a
# bound far below the input's size shows that the input is never held in memory.
if grep -q -a -m 1 AddressSanitizer "$bin"; then rss_limit_kb=$((128 * 1024)); else rss_limit_kb=$((64 * 1024)); fi

# peak_kb PID: the peak resident size of a running process (VmHWM), in KiB.
peak_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }

# check_peak WHAT KB: the peak stays under the limit.
check_peak() {
    echo "$1: peak resident size ${2:-?} KiB"
    [[ -n ${2:-} ]] || { bad "$1: no peak size measured"; return; }
    (($2 < rss_limit_kb)) || bad "$1: peak resident size $2 KiB, limit $rss_limit_kb KiB"
}

truncate -s 8G huge.bin
printf 'PARSE\r\n/"OLD" , /"NEW"\r\n/H0D/H0A , /H0A\r\nEND\r\n' >p.def
mkfifo keys

# The viewer: the last page, back a page, a jump to the middle, the first page; the program is
# kept waiting for its next key while its peak size is read.
"$bin" huge.bin <keys >out.txt 2>err.txt &
pid=$!
exec 3>keys
printf '\0\x4f\0\x49G4294967296\n\0\x47' >&3
for ((i = 0; i < 200; i++)); do
    (($(grep -c '^Starting Byte =  1 ' out.txt) >= 2)) && break
    sleep 0.1
done
check_peak "viewer, 8 GiB input" "$(peak_kb "$pid")"
printf 'Q' >&3
exec 3>&-
wait "$pid"
rc=$?
expect_status "viewer, 8 GiB input" 0
for range in "8589934194 8589934592" "8589933795 8589934193" "4294967296 4294967694"; do
    read -r first last <<<"$range"
    grep -q -E "^Starting Byte =  $first +Ending Byte =  $last *\$" out.txt ||
        bad "viewer, 8 GiB input: no page of bytes $first to $last"
done

# The translator over the same input, read while it runs (it takes a while even to /dev/null),
# then stopped.
ln -s /dev/null null.out
"$bin" huge.bin /D:p.def /O:null.out /P </dev/null >out.txt 2>err.txt &
pid=$!
sleep 3
peak=$(peak_kb "$pid")
if kill -TERM "$pid" 2>/dev/null; then
    check_peak "translator, 8 GiB input, 3 s in" "$peak"
    wait "$pid"
    rc=$?
    expect_status "translator, 8 GiB input" 143
else
    wait "$pid"
    rc=$?
    expect_status "translator, 8 GiB input, finished within 3 s" 0
fi
rm -f huge.bin

# Definition files at their limits: 512 pairs, and as many pairs of 256-byte sequences as the
# 32,766 bytes of a definition file hold. The viewer starts after the reading (no /P) and waits.
{
    printf 'PARSE\r\n'
    for ((i = 0; i < 512; i++)); do printf '/H%02X/H%02X , /"%d"\r\n' $((i / 256)) $((i % 256)) "$i"; done
    printf 'END\r\n'
} >pairs512.def
a255=$(printf '%255s' '' | tr ' ' 'A')
b256=$(printf '%256s' '' | tr ' ' 'B')
{
    printf 'PARSE\r\n'
    for ((i = 0; i < 60; i++)); do printf '/"%s%d" , /"%s"\r\n' "$a255" $((i % 10)) "$b256"; done
    printf 'END\r\n'
} >long60.def
printf 'AB\x01\x02' >small.bin
for def in pairs512.def long60.def; do
    rm -f out.txt  # so that nothing of an earlier run is waited for
    "$bin" small.bin "/D:$def" <keys >out.txt 2>err.txt &
    pid=$!
    exec 3>keys
    for ((i = 0; i < 200; i++)); do
        grep -q '^Input File = small.bin' out.txt && break
        sleep 0.05
    done
    check_peak "definition file $def" "$(peak_kb "$pid")"
    printf 'Q' >&3
    exec 3>&-
    wait "$pid"
    rc=$?
    expect_status "definition file $def" 0
done
run_keys '' small.bin /D:pairs512.def /O:small.out /P
expect_status "512 pairs, translated" 0
[[ "$(cat small.out)" == "AB258" ]] || bad "512 pairs: translated to '$(cat small.out)'"

# A 100 KB line typed at a prompt: the reply stops at 255 characters.
{
    printf '%100000s' '' | tr ' ' 'x'
    printf '\nQ'
} >long.keys
"$bin" <long.keys >out.txt 2>err.txt
rc=$?
expect_status "100 KB reply" 0
expect_line "100 KB reply" "Input File >$(printf '%255s' '' | tr ' ' 'x')"

# Option A 2000 times, each time after the input and definition files were opened, with room
# for a few descriptors and a small stack; then a translation that works.
mkdir outdir
printf 'HELLO' >in.dat
printf 'PARSE\r\n/"L" , /"1"\r\nEND\r\n' >l.def
{
    for ((i = 0; i < 2000; i++)); do printf 'in.dat\nl.def\noutdir\nYA'; done
    printf 'in.dat\nl.def\nres.out\nY'
} >menu.keys
(ulimit -n 16 && ulimit -s 1024 && exec "$bin") <menu.keys >out.txt 2>err.txt
rc=$?
expect_status "option A 2000 times" 0
n=$(grep -c -x -F 'Unable to Open Output File outdir' out.txt)
((n == 2000)) || bad "option A 2000 times: the output menu came $n times"
! grep -q 'Unable to Open Input File\|Unable to Open Definition File' out.txt ||
    bad "option A 2000 times: files could no longer be opened (descriptors leak)"
[[ "$(cat res.out 2>/dev/null)" == "HE11O" ]] || bad "option A 2000 times: the final translation gave '$(cat res.out 2>/dev/null)'"
no_sanitizer_report "option A 2000 times"

finish
