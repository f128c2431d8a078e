#!/usr/bin/env bash
# The README's test command. Installs (with apt-get, through sudo unless run as root) only the
# packages the build and the tests need that are missing, then configures, builds and runs
# every test, unit and end-to-end, with the given preset (ci unless named: ci, sanitize or
# default), as many jobs at once as the machine has processors (or $JOBS).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/packages.sh
source scripts/packages.sh

preset=${1:-ci}
install_missing cmake make g++ libncurses-dev libgtest-dev tmux python3
jobs=$(build_jobs)
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$jobs"
ctest --preset "$preset" -j"$jobs"
