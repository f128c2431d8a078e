#!/usr/bin/env bash
# Viewer benchmarks, run by hand (not a test): CPU time and peak memory of single pages of a
# sparse 8 GiB file, the record view's screens beside the hex page's, the speed of the F listing
# of a 64 MiB file against `xxd -c 19` dumping it, --dump of the same file against xxd, a find
# over an 8 GiB hole against grep, the processor time the viewer takes while it waits for a key,
# and the start-up against xxd.
#   [BENCH_CORES=7,8] [ROUNDS=7] [BASE=path/to/older/trelvix] bash bench/viewer.sh [path/to/trelvix]
# (the --dump and find sections pin to BENCH_CORES, or to cores 6 and 7 when it is not set)
#   ONLY_STARTUP=1 bash bench/viewer.sh [path/to/trelvix]   (the start-up figure alone)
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
#include <time.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
/* runstat KEYS OUT PROGRAM ARGS...: prints user+sys in microseconds, the peak RSS in KiB and the
   wall time in microseconds. */
int main(int argc, char **argv) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(argv[1], O_RDONLY), out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0); dup2(out, 1);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status; struct rusage u;
    wait4(pid, &status, 0, &u);
    clock_gettime(CLOCK_MONOTONIC, &b);
    printf("%ld %ld %ld\n", (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_usec,
           u.ru_maxrss, (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000);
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
((records_ok)) || exit 1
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

# ---- The record view beside the hex page (self-contained section) ----
# CPU time a screen, from runs that draw 4000 screens (2000 End and Home pairs) against runs that
# draw the first page alone, medians of 11 runs each: the hex page, the table of a 30-byte
# layout (ID INTEGER, AMOUNT DOUBLE, NAME STRING * 20), the table and the single format of a
# 256-field layout (SINGLE fields), on a 1 KiB file and on the 8 GiB sparse file (the 256-field
# records are larger than the small file); the peak RSS of each. Targets: a record screen
# within 1.1x a hex page; a 256-field screen's decoding no dearer than a hex page, that is the
# whole screen (its rows cost what a page's do) within 2x a page; RSS under 8 MiB.
head -c 1024 /dev/urandom >small.bin
printf 'RECORD\r\n   ID INTEGER\r\n   AMOUNT DOUBLE\r\n   NAME STRING * 20\r\nEND\r\n' >orders.def
{ printf 'RECORD\r\n'; for ((i = 0; i < 256; i++)); do printf '   SINGLE\r\n'; done; printf 'END\r\n'; } >wide.def
pairs=$(for ((i = 0; i < 2000; i++)); do printf '\\0O\\0G'; done)
printf 'Q' >keys.first
printf "${pairs}Q" >keys.hex
printf "D${pairs}Q" >keys.records
printf "DT${pairs}Q" >keys.single
# cost_rounds FILE: 11 interleaved rounds (A B A B) of the runs: the first page alone, 4000 hex
# pages, 4000 table screens, and (on the large file) 4000 of each format of the 256-field layout;
# a line a round of CPU ms and peak RSS KiB pairs.
cost_rounds() {
    local round keys def cpu rss line
    for ((round = 0; round < 11; round++)); do
        line=
        for run in first:orders.def hex:orders.def records:orders.def records:wide.def single:wide.def; do
            keys=keys.${run%%:*} def=${run#*:}
            if [[ $1 == small.bin && $def == wide.def ]]; then line+=" 0 0"; continue; fi
            read -r cpu rss _ < <(./runstat "$keys" out.txt "$trelvix" "$1" "/D:$def")
            line+=" $cpu $rss"
        done
        echo "$line"
    done
}
records_ok=1
for file in small.bin big.bin; do
    cost_rounds "$file" >costs.txt
    # The median of column N over the rounds.
    median() { awk -v n="$1" '{ print $n }' costs.txt | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    peak() { awk -v n="$1" '$n > m { m = $n } END { print m + 0 }' costs.txt; }
    first=$(median 1)
    # us a screen over the first page's run, for the run in column N.
    per_screen() { awk -v c="$(median "$1")" -v f="$first" 'BEGIN { printf "%.2f", (c > 0 ? (c - f) / 4000 : 0) }'; }
    hex=$(per_screen 3) table=$(per_screen 5) wide=$(per_screen 7) single=$(per_screen 9)
    echo "== record view on $file: CPU a screen (us) and peak RSS (KiB), 4000 screens a run, medians of 11 interleaved rounds"
    awk -v h="$hex" -v t="$table" -v w="$wide" -v s="$single" -v hr="$(peak 4)" -v tr="$(peak 6)" -v wr="$(peak 8)" \
        -v sr="$(peak 10)" 'BEGIN {
        printf "   hex page             %7.2f us %6d KiB\n", h, hr
        printf "   table                %7.2f us %6d KiB (x%.2f)\n", t, tr, t / h
        if (w > 0) printf "   256 fields, table    %7.2f us %6d KiB (x%.2f)\n", w, wr, w / h
        if (s > 0) printf "   256 fields, single   %7.2f us %6d KiB (x%.2f)\n", s, sr, s / h
        exit !(t <= 1.1 * h && w <= 2 * h && s <= 2 * h && tr < 8192 && wr < 8192 && sr < 8192)
    }' || {
        echo "   MISSED: a record screen above 1.1x a hex page (256 fields: 2x), or 8 MiB of RSS"
        records_ok=0
    }
done
# ---- end of the record view section ----

# ---- The F listing against xxd -c 19 (self-contained section) ----
# Wall time of F over a 64 MiB file against `xxd -c 19` dumping it, each writing to a file
# here, to a file in memory (/dev/shm, when it is there: the formatting apart from the disk) and
# to /dev/null (a device, which the printer channel writes line by line): ROUNDS interleaved
# rounds (A B A B ...), each run pinned to BENCH_CORES when set (e.g. BENCH_CORES=7,8). Ratios
# are xxd's time over trelvix's per round (above 1: trelvix is faster), as the median and
# min-max. With BASE=path/to/an/older/trelvix the older program runs in the same rounds, and its
# listing must be byte-identical (sha256); the file's name is in capitals, so that a program from
# before names were kept as typed prints the same sheet headers.
listing_rounds=${ROUNDS:-7}
listing_pin=()
[[ -n "${BENCH_CORES:-}" ]] && listing_pin=(taskset -c "$BENCH_CORES")
listing_base=${BASE:+$(realpath "$BASE")}
listing_shm=
listing_sinks=(file null)
if [[ -d /dev/shm && -w /dev/shm ]]; then
    listing_shm=$(mktemp -d /dev/shm/trelvix-bench.XXXXXX)
    trap 'rm -rf "$work" "$listing_shm"' EXIT
    listing_sinks=(file memory null)
fi
head -c 64M /dev/urandom >LISTING.BIN
printf 'FQ' >keys.listing
xxd=$(command -v xxd)

# sink_path SINK NAME: where a run writes.
sink_path() {
    case $1 in
    file) echo "$work/$2.out" ;;
    memory) echo "$listing_shm/$2.out" ;;
    null) echo /dev/null ;;
    esac
}
# wall IN OUT PROGRAM ARGS...: the wall time (microseconds) of one pinned run.
wall() { "${listing_pin[@]}" ./runstat "$@" | awk '{ print $3 }'; }
# listing_run NAME PROGRAM SINK: one F listing printed to the sink (a file made anew); appends
# the time to NAME.SINK.
listing_run() {
    local out
    out=$(sink_path "$3" "$1")
    [[ $3 == null ]] || rm -f "$out"
    TRELVIX_PRINTER="$out" wall keys.listing /dev/null "$2" LISTING.BIN >>"$1.$3"
}
xxd_run() {
    local out
    out=$(sink_path "$1" xxd)
    [[ $1 == null ]] || rm -f "$out"
    wall LISTING.BIN "$out" "$xxd" -c 19 >>"xxd.$1"
}
rm -f new.* base.* xxd.*
for ((round = 0; round < listing_rounds; round++)); do
    for sink in "${listing_sinks[@]}"; do
        listing_run new "$trelvix" "$sink"
        xxd_run "$sink"
        [[ -n "$listing_base" ]] && listing_run base "$listing_base" "$sink"
    done
done
printed=$(stat -c %s new.out)
[[ $(grep -c $'\f' new.out) -gt 0 ]] || { echo "the listing has no form feed"; exit 1; }
if [[ -n "$listing_base" ]]; then
    [[ $(sha256sum <new.out) == $(sha256sum <base.out) ]] || { echo "the listings of $BASE and $trelvix differ"; exit 1; }
fi
# ratios A B: per round A[i] / B[i]; prints "median (min-max)".
ratios() {
    paste "$1" "$2" | awk '{ print $1 / $2 }' | sort -g |
        awk '{ r[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), r[1], r[NR] }'
}
median_ms() { sort -n "$1" | awk '{ t[NR] = $1 } END { printf "%.0f", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1000 }'; }
echo "== F listing of 64 MiB ($printed bytes printed) against xxd -c 19: $listing_rounds interleaved rounds" \
    "on $("${listing_pin[@]}" nproc) cores${BENCH_CORES:+ ($BENCH_CORES)}"
echo "   (xxd time / trelvix time per round: median (min-max); above 1 means trelvix is faster)"
for sink in "${listing_sinks[@]}"; do
    printf '%-8s trelvix %5s ms, xxd %5s ms: %s' "$sink:" "$(median_ms "new.$sink")" "$(median_ms "xxd.$sink")" \
        "$(ratios "xxd.$sink" "new.$sink")"
    if [[ -n "$listing_base" ]]; then
        printf '; before %5s ms: %s, after/before speed %s' "$(median_ms "base.$sink")" \
            "$(ratios "xxd.$sink" "base.$sink")" "$(ratios "base.$sink" "new.$sink")"
    fi
    echo
done
read -r pcpu prss < <(TRELVIX_PRINTER="$(sink_path "${listing_sinks[1]}" rss)" measure 1 keys.listing "$trelvix" LISTING.BIN)
echo "F to ${listing_sinks[1]}: ${pcpu} ms CPU, ${prss} KiB max RSS"
rm -f new.out base.out xxd.out LISTING.BIN
[[ -z "$listing_shm" ]] || rm -rf "$listing_shm"
# ---- end of the F listing section ----

# ---- --dump against xxd -c 19 (self-contained section) ----
# Wall time of `trelvix --dump` of 64 MiB against `xxd -c 19`, each to a file in memory
# (/dev/shm, when it is there) and to /dev/null: ROUNDS interleaved rounds (A B A B), pinned.
# Ratios are xxd's time over trelvix's per round (the target: at least 3). With BASE the older
# program dumps in the same rounds, and its dump must be byte-identical.
dump_pin=(taskset -c "${BENCH_CORES:-6,7}")
"${dump_pin[@]}" true 2>/dev/null || dump_pin=()
dump_dir=$work
[[ -d /dev/shm && -w /dev/shm ]] && dump_dir=$(mktemp -d /dev/shm/trelvix-dump.XXXXXX)
head -c 64M /dev/urandom >DUMP.BIN
rm -f dump.* dxxd.* dbase.*
for ((round = 0; round < listing_rounds; round++)); do
    for sink in memory null; do
        # A file made anew each time (freeing the last one's pages is not the run's work).
        out=/dev/null
        [[ $sink == memory ]] && out=$dump_dir/dump.out && rm -f "$out"
        "${dump_pin[@]}" ./runstat /dev/null "$out" "$trelvix" --dump DUMP.BIN | awk '{ print $3 }' >>"dump.$sink"
        [[ $sink == memory ]] && out=$dump_dir/xxd.out && rm -f "$out"
        "${dump_pin[@]}" ./runstat DUMP.BIN "$out" "$xxd" -c 19 | awk '{ print $3 }' >>"dxxd.$sink"
        if [[ -n "$listing_base" ]]; then
            [[ $sink == memory ]] && out=$dump_dir/base.out && rm -f "$out"
            "${dump_pin[@]}" ./runstat /dev/null "$out" "$listing_base" --dump DUMP.BIN | awk '{ print $3 }' >>"dbase.$sink"
        fi
    done
done
dumped=$(stat -c %s "$dump_dir/dump.out")
grep -q $'\f' "$dump_dir/dump.out" && { echo "the dump holds a form feed"; exit 1; }
if [[ -n "$listing_base" ]]; then
    cmp -s "$dump_dir/dump.out" "$dump_dir/base.out" || { echo "the dumps of $BASE and $trelvix differ"; exit 1; }
    rm -f "$dump_dir/base.out"
fi
echo "== --dump of 64 MiB ($dumped bytes) against xxd -c 19: $listing_rounds interleaved rounds" \
    "on cores ${BENCH_CORES:-6,7}"
for sink in memory null; do
    printf '%-8s trelvix %5s ms, xxd %5s ms: xxd time / trelvix time %s (target >= 3)\n' "$sink:" \
        "$(median_ms "dump.$sink")" "$(median_ms "dxxd.$sink")" "$(ratios "dxxd.$sink" "dump.$sink")"
    if [[ -n "$listing_base" ]]; then
        printf '         before %5s ms: xxd / before %s, after/before speed %s\n' "$(median_ms "dbase.$sink")" \
            "$(ratios "dxxd.$sink" "dbase.$sink")" "$(ratios "dbase.$sink" "dump.$sink")"
    fi
done
[[ $dump_dir == "$work" ]] || rm -rf "$dump_dir"
rm -f DUMP.BIN
# ---- end of the --dump section ----

# ---- a find over an 8 GiB hole (self-contained section) ----
# An 8 GiB file that is all hole but its last KiB, which holds NEEDLE: "/" finds it (and a
# pattern it lacks is Not Found) without reading the hole; grep -c -F on the same file beside
# it. Wall time of ROUNDS runs each, interleaved, pinned: median (min-max). Target: under 0.1 s.
truncate -s 8G hole.bin
{ head -c 500 /dev/zero | tr '\0' 'x'; printf 'NEEDLE'; head -c 518 /dev/zero | tr '\0' 'y'; } >hole.tail
dd if=hole.tail of=hole.bin bs=1024 seek=$((8 * 1024 * 1024 - 1)) conv=notrunc status=none
printf '/NEEDLE\nQ' >keys.needle
printf '/NOSUCHTHING\nQ' >keys.absent
rm -f hfound.times habsent.times hgrep.times
for ((round = 0; round < listing_rounds; round++)); do
    "${dump_pin[@]}" ./runstat keys.needle hole.out "$trelvix" hole.bin | awk '{ print $3 }' >>hfound.times
    grep -q 'Starting Byte =  8589934069 ' hole.out || { echo "the find in the hole did not land on NEEDLE"; exit 1; }
    "${dump_pin[@]}" ./runstat keys.absent hole.out "$trelvix" hole.bin | awk '{ print $3 }' >>habsent.times
    grep -qx 'Not Found' hole.out || { echo "the find of an absent pattern found something"; exit 1; }
    "${dump_pin[@]}" ./runstat /dev/null grep.out "$(command -v grep)" -c -F NEEDLE hole.bin | awk '{ print $3 }' >>hgrep.times
done
[[ $(cat grep.out) == 1 ]] || { echo "grep -c counts $(cat grep.out) lines with NEEDLE, expected 1"; exit 1; }
# spread FILE: median (min-max) in seconds of microsecond times.
spread() { sort -n "$1" | awk '{ t[NR] = $1 / 1e6 } END { printf "%.4f s (%.4f-%.4f)", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), t[1], t[NR] }'; }
echo "== a find over an 8 GiB hole (the match in its last KiB), $listing_rounds interleaved runs each"
echo "/NEEDLE found at byte 8589934069:  $(spread hfound.times)  (whole run: start, find, Q; target < 0.1 s)"
echo "/NOSUCHTHING not found:           $(spread habsent.times)"
echo "grep -c -F NEEDLE:                $(spread hgrep.times)"
rm -f hole.bin hole.tail hole.out grep.out
# ---- end of the find section ----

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
((records_ok)) || exit 1
