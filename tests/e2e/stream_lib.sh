# Helpers for stream-mode end-to-end tests: the program runs in a private directory with
# scripted keys on standard input; its transcript (standard output) and exit status are
# compared with what is expected, with diff -u shown on a mismatch.
# Use: source stream_lib.sh PATH/TO/trelvix; then cases of run_stream and expect_*; then finish.

TRELVIX=$(realpath "$1")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/trelvix-e2e-XXXXXX") ||
    { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/trelvix-e2e-out-XXXXXX") ||
    { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK" "$RESULTS"' EXIT
unset DEFPATH TRELVIX_PRINTER
failures=0
CASE=""
STATUS=0
# Extra environment for the next runs, as NAME=value words.
RUN_ENV=()
# A stack limit in KiB for the next runs (empty: unchanged).
STACK_KB=""

BANNER='Trelvix 1.10
Copyright (c) 2026 The Trelvix developers
Released under the MIT License
'

# fresh_dir: an empty working directory with the usual files.
fresh_dir() {
    chmod -R u+rwx "$WORK" 2>/dev/null
    rm -rf "$WORK" && mkdir -p "$WORK"
    printf 'data' >"$WORK/data.bin"
    printf 'other' >"$WORK/other.bin"
    printf 'PARSE\r\n   /"a" , /"b"\r\nEND\r\n' >"$WORK/sales.def"
    mkdir -p "$WORK/adir"
}

# run_stream DESCRIPTION KEYS [ARGUMENT...]: KEYS is a printf %b text (\n Enter, \0 NUL...).
run_stream() {
    CASE=$1
    local keys=$2
    shift 2
    (cd "$WORK" && { [ -z "$STACK_KB" ] || ulimit -s "$STACK_KB"; } && printf '%b' "$keys" | timeout 20 env "${RUN_ENV[@]}" "$TRELVIX" "$@" \
        >"$RESULTS/stdout" 2>"$RESULTS/stderr")
    STATUS=$?
    if [ "$STATUS" -eq 124 ]; then fail "the program hung"; fi
}

fail() {
    echo "FAIL: $CASE: $1"
    failures=$((failures + 1))
}

# expect_transcript: standard output must be the banner followed by the text on stdin.
expect_transcript() {
    { printf '%s\n' "$BANNER"; cat; } >"$RESULTS/expected"
    if ! diff -u "$RESULTS/expected" "$RESULTS/stdout" >"$RESULTS/diff"; then
        fail "transcript differs"
        cat "$RESULTS/diff"
    fi
}

# expect_transcript_start: the banner and the text on stdin begin standard output; what follows
# belongs to the viewer or the translator.
expect_transcript_start() {
    { printf '%s\n' "$BANNER"; cat; } >"$RESULTS/expected"
    head -c "$(wc -c <"$RESULTS/expected")" "$RESULTS/stdout" >"$RESULTS/start"
    if ! diff -u "$RESULTS/expected" "$RESULTS/start" >"$RESULTS/diff"; then
        fail "transcript start differs"
        cat "$RESULTS/diff"
    fi
}

expect_status() {
    if [ "$STATUS" -ne "$1" ]; then fail "exit status $STATUS, expected $1"; fi
}

expect_stderr() {
    if [ "$(cat "$RESULTS/stderr")" != "$1" ]; then fail "stderr is '$(cat "$RESULTS/stderr")', expected '$1'"; fi
}

# expect_files NAME...: exactly these entries are in the working directory.
expect_files() {
    local expected actual
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    actual=$(cd "$WORK" && LC_ALL=C ls -A | LC_ALL=C sort)
    if [ "$expected" != "$actual" ]; then fail "files are: $(echo $actual), expected: $(echo $expected)"; fi
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "all passed"
}
