#!/usr/bin/env bash
# Benchmark of the translator beside its peers (cat, dd, tr, iconv, GNU sed, perl, python3 re,
# bbe), not a test: builds the program, generates data from a fixed seed in a temporary
# directory, runs every case side by side with its peers on one, two and four cores, checks with
# sha256 that outputs that must agree are byte-identical, and prints medians with min-max, CPU
# time (user and system, all threads) beside wall time, ratios, peak resident memory and the
# targets; the exit status is 1 when a target is missed or an output is wrong. All cases run in
# one interleaved run: each round runs every command of every case on every core set once. Ours
# runs as it chooses its threads and with TRELVIX_THREADS=1, so that the threads are measured
# against one thread on the same cores.
#   CORE_SETS="2 2,3 2-5"   the core sets (taskset lists), one, two and four cores; the slow
#                 peers (sed, perl, python3, bbe) run on the first only
#   SIZE_MB=256   size of the text and random inputs (the adversarial inputs are a quarter)
#   RUNS=3        rounds (timed runs per command; the median is shown)
#   SPARSE_GB=8   size of the sparse input of the memory check
#   BENCH_DIR=... where to put the data (default: a new directory under ${TMPDIR:-/tmp}; not
#                 /dev/shm, whose page allocation made every writer there twice as slow)
#   BASELINE_ROOT=...  another checkout, already built (its build/trelvix and
#                 build/libtrelvix_lib.a), run beside ours in every case: before and after
#                 from one interleaved run
#   CASES="T1 T3 A2"  a quick look: only these cases (their keys as the table prints them);
#                 the figures of the others are left out
#   QUICK=1       a quick look: sed, perl, python3 and bbe are left out (they take most of a
#                 full run's time and are beside the point of a before and after)
#   TRANSLATOR=auto|program|driver   the whole program in stream mode, or the driver that
#                 calls translate directly (auto: the program when it translates correctly)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SIZE_MB="${SIZE_MB:-256}"
RUNS="${RUNS:-3}"
SPARSE_GB="${SPARSE_GB:-8}"
TRANSLATOR="${TRANSLATOR:-auto}"

cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci -j"${JOBS:-4}" --target trelvix trelvix_lib >/dev/null

if ! command -v bbe >/dev/null 2>&1; then
    echo "bbe is missing: installing it (apt-get install -y bbe)" >&2
    if ! (apt-get install -y bbe >/dev/null 2>&1 || (apt-get update >/dev/null 2>&1 && apt-get install -y bbe >/dev/null 2>&1)); then
        echo "bbe could not be installed; it is left out" >&2
    fi
fi

if [[ -n "${BENCH_DIR:-}" ]]; then
    work="$BENCH_DIR"
    mkdir -p "$work"
else
    base="${TMPDIR:-/tmp}"
    work="$(mktemp -d "$base/translate-bench.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
fi

echo "generating ${SIZE_MB} MiB inputs (seed 1) in $work" >&2
python3 "$root/bench/translate_data.py" --out "$work" --size-mb "$SIZE_MB" --seed 1

# The driver: translate over two files with the table from a pairs file.
g++ -std=c++20 -O3 -DNDEBUG -I"$root/src" "$root/bench/translate_driver.cpp" \
    "$root/build/libtrelvix_lib.a" -lncursesw -o "$work/translate_driver"

baseline_args=()
if [[ -n "${BASELINE_ROOT:-}" ]]; then
    # Each tree's driver is compiled against that tree's own headers.
    g++ -std=c++20 -O3 -DNDEBUG -I"$BASELINE_ROOT/src" "$BASELINE_ROOT/bench/translate_driver.cpp" \
        "$BASELINE_ROOT/build/libtrelvix_lib.a" -lncursesw -o "$work/baseline_driver"
    baseline_args=(--baseline-program "$BASELINE_ROOT/build/trelvix" --baseline-driver "$work/baseline_driver")
fi

if [[ "$TRANSLATOR" == auto ]]; then
    TRANSLATOR=driver
    printf 'OLD\tOLD\r\n\x1a' > "$work/PROBE.DAT"
    printf 'NEW NEW<BR>\r\n' > "$work/PROBE.EXP"
    if (cd "$work" && timeout 10 "$root/build/trelvix" PROBE.DAT /D:T1.DEF /O:PROBE.OUT /P \
            </dev/null >/dev/null 2>&1) && [[ -f "$work/PROBE.OUT" ]] && cmp -s "$work/PROBE.OUT" "$work/PROBE.EXP"; then
        TRANSLATOR=program
    fi
    rm -f "$work/PROBE.DAT" "$work/PROBE.EXP" "$work/PROBE.OUT"
fi

python3 "$root/bench/translate_bench.py" --dir "$work" --runs "$RUNS" --sparse-gb "$SPARSE_GB" \
    --core-sets "${CORE_SETS:-2 2,3 2-5}" \
    --cases "${CASES:-}" ${QUICK:+--no-slow-peers} \
    --translator "$TRANSLATOR" --program "$root/build/trelvix" --driver "$work/translate_driver" \
    "${baseline_args[@]}"
