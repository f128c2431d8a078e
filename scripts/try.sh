#!/usr/bin/env bash
# Builds Trelvix on a Debian machine and opens the bundled sample in the viewer.
# Installs (with apt-get, through sudo unless run as root) only the packages that
# are missing, builds with the default preset into build/, then starts
# build/trelvix on examples/SAMPLE.BIN from the repository root. Q quits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

packages=(cmake make g++ libncurses-dev libgtest-dev tmux)
if command -v dpkg-query >/dev/null && command -v apt-get >/dev/null; then
    missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        if [ "$(id -u)" -eq 0 ]; then
            sudo=()
        elif command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "try.sh: not root and no sudo; install ${missing[*]} first" >&2
            exit 1
        fi
        "${sudo[@]}" apt-get update
        "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
else
    echo "try.sh: no apt-get here; make sure these are installed: ${packages[*]}" >&2
fi

cmake --preset default
cmake --build --preset default

exec build/trelvix examples/SAMPLE.BIN
