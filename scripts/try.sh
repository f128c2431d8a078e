#!/usr/bin/env bash
# Builds Trelvix on a Debian machine and opens the bundled sample in the viewer.
# Installs (with apt-get, through sudo unless run as root) only the packages the
# program needs that are missing, builds with the default preset into build/ (the
# unit tests only when GoogleTest is there), then starts build/trelvix on
# examples/SAMPLE.BIN from the repository root. Q quits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
install_missing cmake make g++ libncurses-dev

cmake --preset default
cmake --build --preset default -j"$(build_jobs)"

exec build/trelvix examples/SAMPLE.BIN
