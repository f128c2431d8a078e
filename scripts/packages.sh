# shellcheck shell=bash
# install_missing PACKAGE...: installs with apt-get those of the Debian packages that are not
# installed yet (through sudo unless run as root), and nothing when all are there. Without
# dpkg and apt-get it only says what must be installed. Sourced by try.sh, test.sh and .ci/run.
install_missing() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "$(basename "$0"): no apt-get here; make sure these are installed: $*" >&2
        return 0
    fi
    local missing=() package sudo=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "$(basename "$0"): not root and no sudo; install ${missing[*]} first" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The number of parallel jobs for builds and tests: $JOBS when set, else every processor.
build_jobs() { echo "${JOBS:-$(nproc)}"; }
