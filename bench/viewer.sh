#!/usr/bin/env bash
# Viewer benchmarks, run by hand (not a test): CPU time and peak memory of single pages of a
# sparse 8 GiB file, the speed of printing a whole 64 MiB file against xxd dumping it, and the
# processor time the viewer takes while it waits for a key.
#   bash bench/viewer.sh [path/to/trelvix]
set -euo pipefail

trelvix=$(realpath "${1:-build/trelvix}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs the command N times with stdin from a file; prints the median user+sys in ms and the
# largest peak RSS in KiB, both of the child alone (getrusage through wait4).
measure() {
    local runs=$1 input=$2
    shift 2
    python3 - "$runs" "$input" "$@" <<'PY'
import os, sys, statistics
runs, keys, argv = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
cpu, rss = [], 0
for _ in range(runs):
    pid = os.fork()
    if pid == 0:
        fd = os.open(keys, os.O_RDONLY); os.dup2(fd, 0)
        out = os.open("out.txt", os.O_WRONLY | os.O_CREAT | os.O_TRUNC); os.dup2(out, 1)
        os.execv(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    cpu.append((usage.ru_utime + usage.ru_stime) * 1000)
    rss = max(rss, usage.ru_maxrss)
print(f"{statistics.median(cpu):.2f} {rss}")
PY
}

truncate -s 8G big.bin
printf 'Q' >keys.quit
printf '\0OQ' >keys.end
printf 'G8589934000\nQ' >keys.jump
: >keys.none

echo "== pages of an 8 GiB sparse file (median of 20 runs, stream mode)"
read -r base_cpu base_rss < <(measure 20 keys.none "$trelvix" --version)
read -r first_cpu first_rss < <(measure 20 keys.quit "$trelvix" big.bin)
read -r end_cpu end_rss < <(measure 20 keys.end "$trelvix" big.bin)
read -r jump_cpu jump_rss < <(measure 20 keys.jump "$trelvix" big.bin)
grep -q 'Starting Byte =  8589934000 ' out.txt || { echo "G did not reach byte 8589934000"; exit 1; }
awk -v b="$base_cpu" -v f="$first_cpu" -v e="$end_cpu" -v j="$jump_cpu" \
    -v br="$base_rss" -v fr="$first_rss" -v er="$end_rss" -v jr="$jump_rss" 'BEGIN {
    printf "process start (--version): %.2f ms CPU, %d KiB max RSS\n", b, br
    printf "start + first page + Q:    %.2f ms CPU (%.2f over the start), %d KiB max RSS\n", f, f - b, fr
    printf "End page:                  %.2f ms CPU over start + Q, %d KiB max RSS\n", e - f, er
    printf "G near the end:            %.2f ms CPU over start + Q, %d KiB max RSS\n", j - f, jr
}'

echo "== printing a whole 64 MiB file with F against xxd"
head -c 64M /dev/urandom >data.bin
printf 'FQ' >keys.print
time_of() {  # wall-clock seconds of a command
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
rm -f x.prn
print_s=$(time_of env TRELVIX_PRINTER="$work/x.prn" "$trelvix" data.bin <keys.print >/dev/null)
xxd_s=$(time_of sh -c 'xxd data.bin >xxd.txt')
printf 'trelvix F: %s s (%d bytes printed); xxd: %s s (%d bytes); trelvix/xxd = %s\n' \
    "$print_s" "$(stat -c %s x.prn)" "$xxd_s" "$(stat -c %s xxd.txt)" \
    "$(awk -v a="$print_s" -v b="$xxd_s" 'BEGIN { printf "%.2f", a / b }')"
read -r pcpu prss < <(TRELVIX_PRINTER="$work/y.prn" measure 1 keys.print "$trelvix" data.bin)
echo "trelvix F: ${pcpu} ms CPU, ${prss} KiB max RSS"

echo "== idle CPU while waiting for a key (2 s)"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
mkfifo keys.fifo
"$trelvix" big.bin <keys.fifo >/dev/null &
pid=$!
exec 3>keys.fifo  # held open: the viewer waits, it does not see the end of its input
sleep 0.5
t0=$(ticks "$pid")
sleep 2
t1=$(ticks "$pid")
printf 'Q' >&3
exec 3>&-
wait "$pid" || true
echo "stream mode: $((t1 - t0)) clock ticks of CPU in 2 s ($(getconf CLK_TCK) ticks a second)"
if command -v tmux >/dev/null; then
    sock="trelvix-bench-$$"
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "exec $trelvix $work/big.bin"
    sleep 0.5
    tpid=$(tmux -L "$sock" list-panes -F '#{pane_pid}')
    t0=$(ticks "$tpid")
    sleep 2
    t1=$(ticks "$tpid")
    tmux -L "$sock" kill-server || true
    echo "terminal mode (tmux): $((t1 - t0)) clock ticks of CPU in 2 s"
fi
