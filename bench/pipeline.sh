#!/usr/bin/env bash
# The translator as a filter, run by hand (not a test): T1 (four pairs on text, the data and
# the table of bench/translate_data.py) from "-" (a pipe from cat) to "-" (a pipe to
# cat >/dev/null), beside T1 from a file to a file, and GNU sed doing the same four
# substitutions the same ways. The outputs of every way are compared first.
#   [BENCH_CORES=6,7] [FEED_CORES=8] [DRAIN_CORES=9] [ROUNDS=11] [SIZE_MB=256] [BASE=path/to/older/trelvix]
#       bash bench/pipeline.sh [path/to/trelvix]
# The translator (and sed) always run on BENCH_CORES, the cores of the file-to-file run. Each
# pipeline is timed two ways:
#   own cores:  the feeding cat on FEED_CORES and the draining cat on DRAIN_CORES, as the other
#               stages of a real pipeline run beside it: what the translator costs in a
#               pipeline. The targets are judged on this figure.
#   one set:    both cats on BENCH_CORES too, so that the whole cost of the pipes (two more
#               processes, their copies and wake-ups) competes for the same two cores; shown
#               for comparison, it mostly measures the cats.
# Beside each, the floor the pipes set: the same pipeline with a table without pairs (the
# translator only copies), and cat | cat with the pipes as wide as the translator makes them.
# Every kind of run takes its turn in each round (A B C ... A B C ...); the times are medians
# with min-max over the rounds, the ratios medians of the ratios round by round (a round's runs
# meet the same load on a shared machine). With BASE the older program's file-to-file and
# own-cores pipe runs take their turns in the same rounds.
# Targets: T1 pipe to pipe within 1.1x the time of T1 file to file, and ahead of sed on the same
# pipe by at least half the lead it has from file to file (the lead kept: at least 0.5).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
trelvix=$(realpath "${1:-$root/build/trelvix}")
base=${BASE:+$(realpath "$BASE")}
cores=${BENCH_CORES:-6,7}
feed_cores=${FEED_CORES:-8}
drain_cores=${DRAIN_CORES:-9}
rounds=${ROUNDS:-11}
size_mb=${SIZE_MB:-256}
work=$(mktemp -d "${TMPDIR:-/tmp}/pipeline-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "generating ${size_mb} MiB of text (seed 1) in $work" >&2
python3 "$root/bench/translate_data.py" --out "$work" --size-mb "$size_mb" --seed 1
rm -f RAND.DAT AAAA.DAT XY.DAT
export LC_ALL=C
sed_t1=(sed -e 's/\t/ /g' -e 's/\r$/<BR>\r/' -e 's/OLD/NEW/g' -e 's/\x1a//g')

# A cat | cat pipeline whose pipes are as wide as the translator makes its own (1 MiB), so
# that the floor is not that of the default 64 KiB pipes.
cat >widecat.c <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <unistd.h>
int main(void) {
    static char b[1 << 17];
    fcntl(0, F_SETPIPE_SZ, 1 << 20);
    fcntl(1, F_SETPIPE_SZ, 1 << 20);
    for (;;) {
        ssize_t n = read(0, b, sizeof b);
        if (n <= 0) return n < 0;
        for (ssize_t w = 0; w < n;) {
            ssize_t k = write(1, b + w, n - w);
            if (k <= 0) return 1;
            w += k;
        }
    }
}
C
cc -O2 -o widecat widecat.c

# pipeline WAY PROGRAM...: cat | PROGRAM | cat >/dev/null with the cats where WAY says.
pipeline() {
    local way=$1 feed drain
    shift
    if [[ $way == own ]]; then feed=$feed_cores drain=$drain_cores; else feed=$cores drain=$cores; fi
    taskset -c "$feed" cat TEXT.DAT | taskset -c "$cores" "$@" | taskset -c "$drain" cat >/dev/null
}
file_run() { taskset -c "$cores" "$1" TEXT.DAT /D:T1.DEF /O:FILE.OUT /P </dev/null >/dev/null 2>&1; }
pipe_run() { pipeline "$2" "$1" - "/D:${3:-T1}.DEF" /O:- /P 2>/dev/null; }
sed_file_run() { taskset -c "$cores" "${sed_t1[@]}" <TEXT.DAT >SED.OUT; }
sed_pipe_run() { pipeline "$1" "${sed_t1[@]}"; }
cats_run() { pipeline "$1" ./widecat; }

# The ways give the same bytes, and sed the same as the translator.
file_run "$trelvix"
taskset -c "$feed_cores" cat TEXT.DAT | taskset -c "$cores" "$trelvix" - /D:T1.DEF /O:- /P 2>/dev/null >PIPE.OUT
cmp -s FILE.OUT PIPE.OUT || { echo "the pipe's translation differs from the file's"; exit 1; }
if [[ -n "$base" ]]; then
    taskset -c "$cores" "$base" TEXT.DAT /D:T1.DEF /O:BASE.OUT /P </dev/null >/dev/null 2>&1
    cmp -s FILE.OUT BASE.OUT || { echo "the translations of $BASE and $trelvix differ"; exit 1; }
fi
sed_file_run
same_as_sed=yes
cmp -s FILE.OUT SED.OUT || same_as_sed=no
rm -f PIPE.OUT SED.OUT BASE.OUT

# timed NAME COMMAND...: appends the wall time of one run in seconds to NAME.times.
timed() {
    local name=$1 start end
    shift
    start=$EPOCHREALTIME
    "$@"
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }' >>"$name.times"
}
rm -f ./*.times
for ((round = 0; round < rounds; round++)); do
    timed file file_run "$trelvix"
    timed pipe.own pipe_run "$trelvix" own
    timed pipe.one pipe_run "$trelvix" one
    if [[ -n "$base" ]]; then
        timed basefile file_run "$base"
        timed basepipe.own pipe_run "$base" own
    fi
    timed copy.own pipe_run "$trelvix" own T0EMPTY
    timed copy.one pipe_run "$trelvix" one T0EMPTY
    timed cats.own cats_run own
    timed cats.one cats_run one
    timed sedfile sed_file_run
    timed sedpipe.own sed_pipe_run own
    timed sedpipe.one sed_pipe_run one
done

# median NAME: the median of NAME.times; summary NAME: "median s (min-max)".
median() { sort -g "$1.times" | awk '{ t[NR] = $1 } END { print (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }'; }
summary() { sort -g "$1.times" | awk -v m="$(median "$1")" '{ t[NR] = $1 } END { printf "%.3f s (%.3f-%.3f)", m, t[1], t[NR] }'; }
# spread: "median (min-max)" of the numbers on standard input.
spread() {
    sort -g | awk '{ r[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), r[1], r[NR] }'
}
# ratios A B: A[i] / B[i] round by round.
ratios() { paste "$1.times" "$2.times" | awk '{ print $1 / $2 }' | spread; }
# kept WAY: the sed lead on the pipe over the lead from file to file, round by round.
kept() {
    paste "sedpipe.$1.times" "pipe.$1.times" sedfile.times file.times | awk '{ print ($1 / $2) / ($3 / $4) }' | spread
}
bytes=$(stat -c %s TEXT.DAT)
rate() { awk -v b="$bytes" -v t="$(median "$1")" 'BEGIN { printf "%.0f MiB/s", b / t / 1048576 }'; }
echo "== T1 four pairs on ${size_mb} MiB of text, $rounds interleaved rounds; the translator and sed on cores $cores"
echo "   own cores: the feeding cat on $feed_cores, the draining cat on $drain_cores; one set: both on $cores"
printf '%-48s %s, %s\n' "trelvix file to file:" "$(summary file)" "$(rate file)"
for way in own one; do
    label="own cores"
    [[ $way == one ]] && label="one set"
    echo "-- $label"
    printf '%-48s %s, %s\n' "  trelvix - to - (cat | . | cat):" "$(summary "pipe.$way")" "$(rate "pipe.$way")"
    printf '%-48s %s\n' "  floor: the same pipes, the translator copying:" "$(summary "copy.$way")"
    printf '%-48s %s\n' "  floor: cat | cat, 1 MiB pipes:" "$(summary "cats.$way")"
    printf '%-48s %s\n' "  sed (cat | sed | cat):" "$(summary "sedpipe.$way")"
    printf '%-48s %s\n' "  pipe time / file time:" "$(ratios "pipe.$way" file)"
    printf '%-48s %s\n' "  copying floor / file time:" "$(ratios "copy.$way" file)"
    printf '%-48s %s\n' "  sed / trelvix on the pipe:" "$(ratios "sedpipe.$way" "pipe.$way")"
    printf '%-48s %s\n' "  the lead kept (that / the file lead):" "$(kept "$way")"
done
printf '%-48s %s\n' "sed file to file:" "$(summary sedfile)"
printf '%-48s %s\n' "sed / trelvix, file to file:" "$(ratios sedfile file)"
echo "   (sed's output is the same as the translator's: $same_as_sed)"
if [[ -n "$base" ]]; then
    echo "-- before ($BASE), the same rounds"
    printf '%-48s %s\n' "  file to file:" "$(summary basefile)"
    printf '%-48s %s\n' "  - to -, own cores:" "$(summary basepipe.own)"
    printf '%-48s %s\n' "  pipe time / file time:" "$(ratios basepipe.own basefile)"
    printf '%-48s %s\n' "  pipe time, before / after:" "$(ratios basepipe.own pipe.own)"
fi
over=$(ratios pipe.own file)
lead=$(kept own)
awk -v p="${over%% *}" -v k="${lead%% *}" 'BEGIN {
    printf "targets (own cores): pipe / file %.2f <= 1.10: %s; the lead kept %.2f >= 0.50: %s\n", p,
        (p <= 1.10 ? "met" : "MISSED"), k, (k >= 0.5 ? "met" : "MISSED")
}'
