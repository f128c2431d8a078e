#!/usr/bin/env bash
# A build where GoogleTest cannot be found (as on a machine without libgtest-dev) still makes
# the program: configuring says in one line that the unit tests are skipped, the program's
# target is there and no unit test program is. Only configures; the argument is not used.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
command -v cmake >/dev/null || { echo "SKIP: no cmake"; exit 77; }
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

cmake -S "$repo" -B "$tmp" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$tmp/configure.out" 2>&1 \
    || { bad "configuring without GoogleTest failed:"; tail -20 "$tmp/configure.out"; exit 1; }
[ "$(grep -c 'GoogleTest not found' "$tmp/configure.out")" -eq 1 ] \
    || { bad "no one line saying the unit tests are skipped:"; cat "$tmp/configure.out"; }
targets=$(cmake --build "$tmp" --target help 2>&1)
grep -qx '\.\.\. trelvix' <<<"$targets" || bad "no trelvix target"
grep -q 'test_startup' <<<"$targets" && bad "a unit test program is built without GoogleTest"

# The ci preset's setting turns the missing GoogleTest into a stop, so CI never skips them.
cmake -S "$repo" -B "$tmp/required" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DTRELVIX_REQUIRE_GTEST=ON \
    >"$tmp/required.out" 2>&1 && bad "TRELVIX_REQUIRE_GTEST did not stop the configuration"

[ "$fail" -eq 0 ] && echo "test_build_without_gtest: ok"
exit "$fail"
