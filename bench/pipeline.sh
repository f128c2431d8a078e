#!/usr/bin/env bash
# The translator as a filter, run by hand (not a test): T1 (four pairs on text, the data and
# the table of bench/translate_data.py) from "-" (a pipe from cat) to "-" (a pipe to
# cat >/dev/null), beside T1 from a file to a file, and GNU sed doing the same four
# substitutions both ways. Every command (each process of a pipeline) is pinned to the same
# cores, the four runs of a round are interleaved (file, pipe, sed file, sed pipe), and the
# medians are shown with min-max; the outputs of both ways are compared first.
#   [BENCH_CORES=6,7] [FEED_CORES=...] [ROUNDS=7] [SIZE_MB=256] bash bench/pipeline.sh [path/to/trelvix]
# The cats that feed and drain the pipes run on FEED_CORES (by default the same cores, so that
# the pipe's whole cost is inside the pinned set; FEED_CORES=all leaves them unpinned).
# Targets: T1 pipe-to-pipe within 1.1x the time of T1 file-to-file, and ahead of sed on the same
# pipe by at least half the lead it has from file to file. Beside them, the floor the pipes set:
# the same pipeline with a table without pairs, which only copies.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
trelvix=$(realpath "${1:-$root/build/trelvix}")
cores=${BENCH_CORES:-6,7}
rounds=${ROUNDS:-7}
size_mb=${SIZE_MB:-256}
work=$(mktemp -d "${TMPDIR:-/tmp}/pipeline-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "generating ${size_mb} MiB of text (seed 1) in $work" >&2
python3 "$root/bench/translate_data.py" --out "$work" --size-mb "$size_mb" --seed 1
rm -f RAND.DAT AAAA.DAT XY.DAT
pin=(taskset -c "$cores")
feed_cores=${FEED_CORES:-$cores}
feed=(taskset -c "$feed_cores")
[[ $feed_cores == all ]] && feed=()
sed_t1=(sed -e 's/\t/ /g' -e 's/\r$/<BR>\r/' -e 's/OLD/NEW/g' -e 's/\x1a//g')
export LC_ALL=C

file_run() { "${pin[@]}" "$trelvix" TEXT.DAT /D:T1.DEF /O:FILE.OUT /P </dev/null >/dev/null 2>&1; }
pipe_run() {
    "${feed[@]}" cat TEXT.DAT | "${pin[@]}" "$trelvix" - "/D:${2:-T1}.DEF" /O:- /P 2>/dev/null | "${feed[@]}" cat >"$1"
}
sed_file_run() { "${pin[@]}" "${sed_t1[@]}" <TEXT.DAT >SED.OUT; }
sed_pipe_run() { "${feed[@]}" cat TEXT.DAT | "${pin[@]}" "${sed_t1[@]}" | "${feed[@]}" cat >"$1"; }

# The two ways give the same bytes, and sed the same as the translator.
file_run
pipe_run PIPE.OUT
cmp -s FILE.OUT PIPE.OUT || { echo "the pipe's translation differs from the file's"; exit 1; }
sed_file_run
same_as_sed=yes
cmp -s FILE.OUT SED.OUT || same_as_sed=no
rm -f PIPE.OUT SED.OUT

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
    timed file file_run
    timed pipe pipe_run /dev/null
    timed sedfile sed_file_run
    timed sedpipe sed_pipe_run /dev/null
    timed copy pipe_run /dev/null T0EMPTY
done

# summary NAME: median (min-max) in seconds; median NAME: the median alone.
median() { sort -g "$1.times" | awk '{ t[NR] = $1 } END { print (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }'; }
summary() { sort -g "$1.times" | awk -v m="$(median "$1")" '{ t[NR] = $1 } END { printf "%.3f s (%.3f-%.3f)", m, t[1], t[NR] }'; }
# ratios A B: A[i] / B[i] per round, as median (min-max).
ratios() {
    paste "$1.times" "$2.times" | awk '{ print $1 / $2 }' | sort -g |
        awk '{ r[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), r[1], r[NR] }'
}
bytes=$(stat -c %s TEXT.DAT)
echo "== T1 four pairs on ${size_mb} MiB of text, $rounds interleaved rounds on cores $cores (the cats on $feed_cores)"
printf '%-34s %s, %.0f MiB/s\n' "trelvix file to file:" "$(summary file)" "$(awk -v b="$bytes" -v t="$(median file)" 'BEGIN { print b / t / 1048576 }')"
printf '%-34s %s, %.0f MiB/s\n' "trelvix - to - (cat | . | cat):" "$(summary pipe)" "$(awk -v b="$bytes" -v t="$(median pipe)" 'BEGIN { print b / t / 1048576 }')"
printf '%-34s %s\n' "the same pipes, copying only:" "$(summary copy)"
printf '%-34s %s\n' "sed file to file:" "$(summary sedfile)"
printf '%-34s %s\n' "sed (cat | sed | cat):" "$(summary sedpipe)"
echo "   (sed's output is the same as the translator's: $same_as_sed)"
pipe_over_file=$(ratios pipe file)
file_lead=$(ratios sedfile file)
pipe_lead=$(ratios sedpipe pipe)
pipe_over_copy=$(ratios pipe copy)
awk -v p="${pipe_over_file%% *}" -v f="${file_lead%% *}" -v q="${pipe_lead%% *}" \
    -v pr="$pipe_over_file" -v fr="$file_lead" -v qr="$pipe_lead" -v cr="$pipe_over_copy" 'BEGIN {
    printf "pipe time / file time:                 %s  (target <= 1.10: %s)\n", pr, (p <= 1.10 ? "met" : "MISSED")
    printf "pipe time / the pipes copying only:    %s\n", cr
    printf "sed / trelvix, file to file:           %s\n", fr
    printf "sed / trelvix, on the pipe:            %s  (target >= %.2f, half the file lead: %s)\n", qr, f / 2,
        (q >= f / 2 ? "met" : "MISSED")
}'
