#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for a bounded time over a scratch copy of its committed seed corpus
# (tests/fuzz/corpus/<target>/), so the corpus in the repository stays small. A finding stops
# the run with status 1 and leaves the crashing input in build-fuzz/findings/<target>/.
# Needs clang++ and its runtime (Debian clang, libclang-rt-14-dev). The build is Debug at -O1, so
# the program's asserts are checked as well.
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  the targets to run (default: all of them)
#   FUZZ_JOBS     targets run at the same time (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="build-fuzz"
cxx="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14 || true)}"
[[ -n "$cxx" ]] || { echo "fuzz.sh: clang++ is not installed" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DTRELVIX_FUZZ=ON -DTRELVIX_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >"$build/build.log" 2>&1 || { tail -40 "$build/build.log"; exit 1; }

if [[ -n "${FUZZ_TARGETS:-}" ]]; then
    read -r -a targets <<<"$FUZZ_TARGETS"
else
    targets=()
    for source in tests/fuzz/*_fuzz.cpp; do
        source=${source##*/}
        targets+=("${source%_fuzz.cpp}")
    done
fi

# run_target NAME: one bounded run; prints the executions reached.
run_target() {
    local name=$1
    local scratch="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
    rm -rf "$scratch" "$findings"
    mkdir -p "$scratch" "$findings" "$(dirname "$log")"
    cp tests/fuzz/corpus/"$name"/* "$scratch"/ 2>/dev/null || true
    local status=0
    "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" >"$log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if ((status != 0)); then
        echo "$name: FINDING after ${runs:-?} executions (log: $log)"
        grep -m 5 -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" || tail -20 "$log"
        return 1
    fi
    echo "$name: ${runs:-?} executions in ${seconds}s, no finding"
}

failed=0
jobs_max="${FUZZ_JOBS:-1}"
pids=()
for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
    if ((${#pids[@]} >= jobs_max)); then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
