#!/usr/bin/env bash
# Finding benchmark, run by hand (not a test): the whole program in stream mode ("/" with the
# reply, then Q) searching a 1 GiB file of random bytes in the page cache for a 4-byte and a
# 16-byte pattern that do not occur, interleaved with LC_ALL=C grep -c -a -F for the same
# pattern; then an 8 GiB sparse file searched to its end, with the peak memory (GNU time). The
# first read of the sparse file makes the kernel fill the page cache with zeros, which costs
# more than the search.
#   bash bench/find.sh [path/to/trelvix]      (BENCH_CPUS=9 RUNS=7 by default)
set -euo pipefail

trelvix=$(realpath "${1:-build/trelvix}")
cpus=${BENCH_CPUS:-9}
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# run KEYS OUT PROGRAM ARGS...: the wall seconds of one run, stdin from KEYS, stdout to OUT.
run() {
    local keys=$1 out=$2 start end
    shift 2
    start=$EPOCHREALTIME
    "$@" <"$keys" >"$out" || true
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}

echo "== 1 GiB of random bytes, cores $cpus, $runs interleaved runs each"
head -c 1G /dev/urandom >random.bin
cat random.bin >/dev/null
size=$(stat -c %s random.bin)

# A pattern of N bytes (no line feed) that does not occur in random.bin: candidates are tried
# until grep counts no line with one.
absent() {
    local n=$1 i p
    for ((i = 0; i < 50; i++)); do
        p=$(head -c 200 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9#%&*+=' | head -c "$n")
        [ "${#p}" -eq "$n" ] || continue
        if [ "$(LC_ALL=C grep -c -a -F -- "$p" random.bin || true)" = 0 ]; then echo "$p"; return; fi
    done
    echo "no absent pattern of $n bytes found" >&2
    exit 1
}

for n in 4 16; do
    pattern=$(absent "$n")
    printf '/%s\nQ' "$pattern" >keys
    : >none
    : >t.times
    : >g.times
    for ((i = 0; i < runs; i++)); do
        run keys t.out taskset -c "$cpus" "$trelvix" random.bin >>t.times
        run none g.out env LC_ALL=C taskset -c "$cpus" grep -c -a -F -- "$pattern" random.bin >>g.times
    done
    grep -qx 'Not Found' t.out || { echo "trelvix found the pattern $pattern"; exit 1; }
    [ "$(cat g.out)" = 0 ] || { echo "grep found the pattern $pattern"; exit 1; }
    summary() {
        sort -n "$1" | awk -v size="$size" '{ t[NR] = $1 }
            END { m = t[int((NR + 1) / 2)]
                  printf "%.3f s median (%.3f-%.3f), %.2f GB/s", m, t[1], t[NR], size / m / 1e9 }'
    }
    t_med=$(sort -n t.times | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
    g_med=$(sort -n g.times | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
    echo "pattern of $n bytes ($pattern):"
    echo "  trelvix: $(summary t.times)"
    echo "  grep:    $(summary g.times)"
    awk -v t="$t_med" -v g="$g_med" 'BEGIN { printf "  trelvix throughput / grep throughput = %.2f\n", g / t }'
done
rm -f random.bin

echo "== an 8 GiB sparse file searched to its end"
truncate -s 8G sparse.bin
printf '/needle\nQ' >keys
# GNU time gives the peak RSS.
/usr/bin/time -f '%e %M' -o s.time taskset -c "$cpus" "$trelvix" sparse.bin <keys >s.out || true
read -r secs rss <s.time
grep -qx 'Not Found' s.out || { echo "the sparse search did not end with Not Found"; exit 1; }
awk -v s="$secs" -v r="$rss" 'BEGIN { printf "%.3f s (%.2f GB/s), %d KiB max RSS (limit 16384)\n", s, 8 * 2^30 / s / 1e9, r }'
