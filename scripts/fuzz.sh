#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for a bounded time. Needs clang++ and its runtime (Debian clang,
# libclang-rt-14-dev). The build is Debug at -O1, so the program's asserts are checked as well.
#
# Short mode (CI): each target over a scratch copy of its committed seed corpus
# (tests/fuzz/corpus/<target>/), so the corpus in the repository stays small; a finding stops
# the run with status 1 and leaves the crashing input in build-fuzz/findings/<target>/.
#
# Long mode (FUZZ_SECONDS of 600 or more, or FUZZ_LONG=1): every target at once, pinned to
# FUZZ_CORES (all cores but the last by default), the cores shared out among the targets
# (libFuzzer's fork mode where a target gets more than one). Each target's corpus is kept
# between runs in $FUZZ_HOME/<target>/ (the committed seeds are read as well, never written),
# findings go to $FUZZ_HOME/findings/<target>/ and logs to $FUZZ_HOME/logs/.
#
# Both modes end with one line per target: its executions, seconds and executions a second.
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  the targets to run (default: all of them)
#   FUZZ_JOBS     short mode: targets run at the same time (default 1)
#   FUZZ_LONG     1 or 0: force long or short mode
#   FUZZ_CORES    long mode: the cores, as taskset takes them (for example 13,14 or 0-13)
#   FUZZ_HOME     long mode: where corpora stay (default ${XDG_CACHE_HOME:-~/.cache}/trelvix-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
long="${FUZZ_LONG:-$((seconds >= 600 ? 1 : 0))}"
build="build-fuzz"
cxx="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14 || true)}"
[[ -n "$cxx" ]] || { echo "fuzz.sh: clang++ is not installed" >&2; exit 1; }

# count_cores LIST: how many cores a taskset list such as 0-3,8,10-11 names.
count_cores() {
    local count=0 part
    IFS=, read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        if [[ "$part" == *-* ]]; then
            count=$((count + ${part#*-} - ${part%-*} + 1))
        else
            count=$((count + 1))
        fi
    done
    echo "$count"
}

pin=()
build_jobs="${JOBS:-$(nproc)}"
if ((long)); then
    cores="${FUZZ_CORES:-0-$(($(nproc) > 1 ? $(nproc) - 2 : 0))}"
    core_count=$(count_cores "$cores")
    pin=(taskset -c "$cores")
    build_jobs=$core_count
    home="${FUZZ_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/trelvix-fuzz}"
fi

mkdir -p "$build"
"${pin[@]}" cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DTRELVIX_FUZZ=ON -DTRELVIX_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
"${pin[@]}" cmake --build "$build" -j "$build_jobs" >"$build/build.log" 2>&1 || { tail -40 "$build/build.log"; exit 1; }

if [[ -n "${FUZZ_TARGETS:-}" ]]; then
    read -r -a targets <<<"$FUZZ_TARGETS"
else
    targets=()
    for source in tests/fuzz/*_fuzz.cpp; do
        source=${source##*/}
        targets+=("${source%_fuzz.cpp}")
    done
fi

# executions LOG: the executions a run reached, from libFuzzer's final statistics or, in
# fork mode, from its last progress line.
executions() {
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
    [[ -n "$runs" ]] || runs=$(sed -n 's/^#\([0-9][0-9]*\)[:[:space:]].*/\1/p' "$1" | tail -1)
    echo "${runs:-?}"
}

# run_target NAME FINDINGS LOG ARGUMENT...: one bounded run; prints the executions. The
# arguments end with the corpus directories, the one that receives new inputs first.
run_target() {
    local name=$1 findings=$2 log=$3
    shift 3
    local status=0
    "${pin[@]}" "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$@" >"$log" 2>&1 || status=$?
    local runs
    runs=$(executions "$log")
    if ((status != 0)); then
        echo "$name: FINDING after $runs executions (log: $log)"
        grep -m 5 -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" || tail -20 "$log"
        return 1
    fi
    local rate="?"
    [[ "$runs" == "?" ]] || rate=$((runs / seconds))
    echo "$name: $runs executions in ${seconds}s ($rate a second), no finding"
}

short_run() {
    local name=$1
    local scratch="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
    rm -rf "$scratch" "$findings"
    mkdir -p "$scratch" "$findings" "$(dirname "$log")"
    cp tests/fuzz/corpus/"$name"/* "$scratch"/ 2>/dev/null || true
    run_target "$name" "$findings" "$log" "$scratch"
}

long_run() {
    local name=$1 workers=$2
    local corpus="$home/$name" findings="$home/findings/$name" log="$home/logs/$name.log"
    mkdir -p "$corpus" "$findings" "$home/logs"
    local fork=()
    ((workers > 1)) && fork=(-fork="$workers")
    run_target "$name" "$findings" "$log" "${fork[@]}" "$corpus" tests/fuzz/corpus/"$name"
}

failed=0
pids=()
if ((long)); then
    workers=$((core_count / ${#targets[@]}))
    ((workers >= 1)) || workers=1
    echo "fuzz.sh: ${#targets[@]} targets for ${seconds}s on cores $cores ($workers worker(s) each), corpora in $home"
    for name in "${targets[@]}"; do
        long_run "$name" "$workers" &
        pids+=($!)
    done
else
    jobs_max="${FUZZ_JOBS:-1}"
    for name in "${targets[@]}"; do
        short_run "$name" &
        pids+=($!)
        if ((${#pids[@]} >= jobs_max)); then
            wait "${pids[0]}" || failed=1
            pids=("${pids[@]:1}")
        fi
    done
fi
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
