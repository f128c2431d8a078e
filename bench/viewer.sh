#!/usr/bin/env bash
# Viewer benchmarks, run by hand (not a test): CPU time and peak memory of single pages of a
# sparse 8 GiB file, the speed of printing a whole 64 MiB file against xxd dumping it, the
# processor time the viewer takes while it waits for a key, and the start-up against xxd.
#   bash bench/viewer.sh [path/to/trelvix]
set -euo pipefail

trelvix=$(realpath "${1:-build/trelvix}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A small getrusage wrapper: the parent that forks must be small itself, since a child's peak
# RSS counts what it inherited before its exec.
cat >runstat.c <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
/* runstat KEYS OUT PROGRAM ARGS...: prints user+sys in microseconds and the peak RSS in KiB. */
int main(int argc, char **argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(argv[1], O_RDONLY), out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0); dup2(out, 1);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status; struct rusage u;
    wait4(pid, &status, 0, &u);
    printf("%ld %ld\n", (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_usec,
           u.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
C
cc -O2 -o runstat runstat.c

# measure RUNS KEYS PROGRAM ARGS...: the median CPU (user+sys, ms) and the largest peak RSS
# (KiB) of RUNS runs with stdin from KEYS.
measure() {
    local runs=$1 keys=$2 i
    shift 2
    for ((i = 0; i < runs; i++)); do ./runstat "$keys" out.txt "$@" || true; done |
        sort -n | awk '{ cpu[NR] = $1; if ($2 > rss) rss = $2 }
            END { printf "%.2f %d\n", cpu[int((NR + 1) / 2)] / 1000, rss }'
}

# --- Start-up: the first page of a 1 KiB file in stream mode (`printf Q | trelvix FILE`)
# against `xxd -s 0 -l 399 FILE`, which prints the same 399 bytes: wall time of STARTUP_RUNS
# runs of each (default 200), interleaved, pinned to STARTUP_CORES (default 0), medians and
# min-max. ONLY_STARTUP=1 runs this section alone.
startup_figure() {
    local runs="${STARTUP_RUNS:-200}" cores="${STARTUP_CORES:-0}"
    cat >walln.c <<'C'
/* walln N KEYS CMD ARGS... [-- KEYS CMD ARGS...]...: runs the commands in turn, N rounds
   (stdin from KEYS, stdout to /dev/null), one line a round: each command's wall time in us. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <sys/wait.h>
static double run(char **argv, const char *keys) {
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(keys, O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0); dup2(out, 1);
        execv(argv[0], argv);
        _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) { fprintf(stderr, "walln: %s failed\n", argv[0]); exit(1); }
    return (t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3;
}
int main(int argc, char **argv) {
    int n = atoi(argv[1]), count = 0;
    char **cmd[8];
    const char *keys[8];
    for (int i = 2; i < argc && count < 8; ++i) {
        keys[count] = argv[i];
        cmd[count++] = argv + i + 1;
        while (i < argc && strcmp(argv[i], "--") != 0) ++i;
        if (i < argc) argv[i] = NULL;
    }
    for (int k = 0; k < n; ++k) {
        for (int c = 0; c < count; ++c) printf(c ? " %.1f" : "%.1f", run(cmd[c], keys[c]));
        printf("\n");
    }
    return 0;
}
C
    cc -O2 -o walln walln.c
    mkdir -p startup
    head -c 1024 /dev/urandom >startup/one.bin
    printf 'Q' >startup/keys.quit
    : >startup/keys.none
    local xxd_path
    xxd_path=$(command -v xxd) || { echo "start-up: xxd is not installed, figure left out"; return 0; }
    (cd startup && taskset -c "$cores" ../walln "$runs" keys.quit "$trelvix" one.bin -- \
        keys.none "$xxd_path" -s 0 -l 399 one.bin) >startup/times.txt
    # column N: median min max of that column, in microseconds.
    column() { cut -d' ' -f"$1" startup/times.txt | sort -n | awk '{ v[NR] = $1 }
        END { printf "%.0f %.0f %.0f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
    read -r tm tlo thi < <(column 1)
    read -r xm xlo xhi < <(column 2)
    echo "== start-up: first page of a 1 KiB file, $runs interleaved runs each on core(s) $cores"
    awk -v tm="$tm" -v tlo="$tlo" -v thi="$thi" -v xm="$xm" -v xlo="$xlo" -v xhi="$xhi" 'BEGIN {
        printf "printf Q | trelvix FILE: median %d us (min %d, max %d)\n", tm, tlo, thi
        printf "xxd -s 0 -l 399 FILE:    median %d us (min %d, max %d)\n", xm, xlo, xhi
        printf "trelvix/xxd wall time = %.2f (medians)\n", tm / xm
    }'
}
if [[ "${ONLY_STARTUP:-}" == 1 ]]; then
    startup_figure
    exit 0
fi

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
    printf "start + first page + Q:    %.2f ms CPU (first page and Q: %.2f over the start), %d KiB max RSS\n", f, f - b, fr
    printf "start + End + Q:           %.2f ms CPU (End page: %.2f over start + Q), %d KiB max RSS\n", e, e - f, er
    printf "start + G 8589934000 + Q:  %.2f ms CPU (G page: %.2f over start + Q), %d KiB max RSS\n", j, j - f, jr
}'

echo "== printing a whole 64 MiB file with F against xxd"
head -c 64M /dev/urandom >data.bin
printf 'FQ' >keys.print
# seconds COMMAND: the wall-clock seconds a shell command takes.
seconds() {
    local start end
    start=$(date +%s.%N)
    bash -c "$1"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
rm -f x.prn
print_s=$(seconds "TRELVIX_PRINTER='$work/x.prn' '$trelvix' data.bin <keys.print >/dev/null")
xxd_s=$(seconds "xxd data.bin >xxd.txt")
printf 'trelvix F: %s s (%d bytes printed); xxd: %s s (%d bytes); trelvix/xxd time = %s\n' \
    "$print_s" "$(stat -c %s x.prn)" "$xxd_s" "$(stat -c %s xxd.txt)" \
    "$(awk -v a="$print_s" -v b="$xxd_s" 'BEGIN { printf "%.2f", a / b }')"
rm -f x.prn
read -r pcpu prss < <(TRELVIX_PRINTER="$work/x.prn" measure 1 keys.print "$trelvix" data.bin)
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

startup_figure
