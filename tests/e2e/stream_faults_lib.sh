# shellcheck shell=bash
# Helpers for the stream-mode fault, signal and bounds tests. Sourced with the program's path
# as $1: runs every case in a scratch folder (removed at the end) with the C locale, no
# DEFPATH and a printer file in the scratch folder; `finish` ends the script with the verdict.
set -u
bin=$(realpath "${1:?usage: $0 path/to/trelvix}")
export LC_ALL=C
unset DEFPATH
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trelvix-faults.XXXXXX") ||
    { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export TRELVIX_PRINTER=$scratch/printer.out
failures=0

bad() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run_keys KEYS ARGS...: runs the program with KEYS (a printf format) on standard input; the
# transcript goes to out.txt, standard error to err.txt, the status to $rc and the seconds
# taken to $took. A run that hangs is stopped after 60 s.
run_keys() {
    local keys=$1 start=$SECONDS
    shift
    # shellcheck disable=SC2059  # the keys are a printf format on purpose
    printf "$keys" | timeout 60 "$bin" "$@" >out.txt 2>err.txt
    rc=$?
    # shellcheck disable=SC2034  # read by the tests
    took=$((SECONDS - start))
    ((rc != 124)) || bad "trelvix $*: did not end within 60 s"
}

# expect_status WHAT N: the last run ended with status N.
expect_status() {
    ((rc == $2)) && return 0
    bad "$1: status $rc, expected $2"
    sed -n '1,40p' out.txt err.txt | cut -c1-120
}

# expect_line WHAT LINE [FILE]: FILE (out.txt) has LINE as a whole line.
expect_line() {
    grep -a -q -x -F -- "$2" "${3:-out.txt}" && return 0
    bad "$1: no line '$2' in ${3:-out.txt}:"
    grep -a -v -E '^[0-9A-F ]{20}' "${3:-out.txt}" | head -30 | cut -c1-120
}

# expect_text WHAT TEXT [FILE]: FILE (err.txt) holds TEXT somewhere.
expect_text() {
    grep -a -q -F -- "$2" "${3:-err.txt}" && return 0
    bad "$1: '$2' not in ${3:-err.txt}:"
    head -20 "${3:-err.txt}" | cut -c1-120
}

# no_sanitizer_report WHAT: standard error carries no sanitizer report.
no_sanitizer_report() {
    ! grep -a -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' err.txt && return 0
    bad "$1: sanitizer report:"
    head -30 err.txt
}

finish() {
    if ((failures > 0)); then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "PASS"
    exit 0
}
