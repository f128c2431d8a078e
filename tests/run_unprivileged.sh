#!/usr/bin/env bash
# The tests that need permissions to stop the user, run as nobody: CI runs as root, whom no
# permission stops, so there the unit test of an unreadable directory would skip and the
# unreadable input of the fault-files script would be a stand-in. Each runs from copies of its
# programs and scripts in a scratch folder that nobody owns (the build and source folders may be
# out of that user's reach), with TMPDIR and HOME there too. Needs root and setpriv (util-linux).
#   tests/run_unprivileged.sh BUILD_DIR     (the ci build: BUILD_DIR/test_startup, BUILD_DIR/trelvix)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: run_unprivileged.sh BUILD_DIR}")

if ((EUID != 0)); then
    echo "run_unprivileged.sh: not root; the normal test run already meets these permissions"
    exit 0
fi
command -v setpriv >/dev/null || { echo "run_unprivileged.sh: setpriv (util-linux) is missing" >&2; exit 1; }

# /tmp itself is open to every user, whatever TMPDIR says.
scratch=$(mktemp -d /tmp/trelvix-unprivileged.XXXXXX) ||
    { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/e2e" "$scratch/tmp"
cp "$build/test_startup" "$build/trelvix" "$scratch/bin/"
cp tests/e2e/test_fault_files.sh tests/e2e/stream_faults_lib.sh "$scratch/e2e/"
chown -R nobody:nogroup "$scratch"
chmod 755 "$scratch"

as_nobody() {
    (cd "$scratch" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env TMPDIR="$scratch/tmp" HOME="$scratch" "$@")
}

failed=0
# run WHAT PASS_MARK SKIP_MARK COMMAND...: the command must pass, print PASS_MARK and no
# SKIP_MARK.
run() {
    local what=$1 pass_mark=$2 skip_mark=$3
    shift 3
    local log="$scratch/log" status=0
    as_nobody "$@" >"$log" 2>&1 || status=$?
    if ((status != 0)); then
        echo "FAIL (as nobody): $what, status $status"
        cat "$log"
        failed=1
    elif grep -q -F -- "$skip_mark" "$log" || ! grep -q -F -- "$pass_mark" "$log"; then
        echo "FAIL (as nobody): $what did not run in full"
        cat "$log"
        failed=1
    else
        echo "passed as nobody: $what"
    fi
}

run "DosNamesTest.UnreadableDirectoryFindsNothing" "[  PASSED  ] 1 test." "SKIPPED" \
    "$scratch/bin/test_startup" --gtest_filter=DosNamesTest.UnreadableDirectoryFindsNothing
run "e2e test_fault_files.sh" "PASS" "SKIP" bash "$scratch/e2e/test_fault_files.sh" "$scratch/bin/trelvix"
exit "$failed"
