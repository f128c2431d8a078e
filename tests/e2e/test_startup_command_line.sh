#!/usr/bin/env bash
# Start-up in stream mode: --help and --version, the banner, command-line errors, names kept
# as typed and upper-cased names finding lower-case files, DEFPATH, and names the file system
# refuses.
source "$(dirname "$0")/stream_lib.sh" "$1"

fresh_dir
run_stream "--version prints the version only" "" --version
expect_status 0
[ "$(cat "$RESULTS/stdout")" = "Trelvix 1.10" ] || fail "stdout: $(cat "$RESULTS/stdout")"
run_stream "--help prints no banner" "" --help
expect_status 0
grep -qi 'usage' "$RESULTS/stdout" || fail "no usage text"
grep -q 'Copyright' "$RESULTS/stdout" && fail "the banner was shown"
run_stream "--help with another argument is a usage error" "\n\n" --help x
expect_status 2
[ -s "$RESULTS/stdout" ] && fail "stdout: $(cat "$RESULTS/stdout")"
grep -q '^Usage: trelvix ' "$RESULTS/stderr" || fail "no usage line on stderr: $(cat "$RESULTS/stderr")"

run_stream "an empty command line goes to the prompts" "\n\n"
expect_transcript <<'T'
Input File >
Definition File >
T
expect_status 0
expect_files adir data.bin other.bin sales.def

# An argument with a "/" is looked up as a path before it is read as a switch: where this
# machine's root holds an entry of a switch's name (a stray /dx, say), that line means an input
# file here, so it is left out rather than failed.
names_a_root_entry() {
    local word
    for word in "$@"; do [[ "$word" == /* && -e "$word" ]] && return 0; done
    return 1
}
for line in "data.bin /dx" "/d /p" "/o=x" "/p /p" "/px" "a b" "/d:x /d:y" "/o:x /O:y" "a b c d e f"; do
    # shellcheck disable=SC2086
    if names_a_root_entry $line; then
        echo "SKIP (one case): command line '$line' names an entry of this machine's root"
        continue
    fi
    # shellcheck disable=SC2086
    run_stream "command line '$line'" "\n\n" $line
    expect_transcript <<'T'
Errors in Command parameters
Input File >
Definition File >
T
    expect_status 0
done
expect_files adir data.bin other.bin sales.def

run_stream "an upper-cased name finds the lower-case file" "Q" DATA.BIN
expect_transcript_start </dev/null
expect_status 0

run_stream "lower-case switches act, names keep their case" "Q" /o:new.txt data.bin/p
expect_transcript_start </dev/null
expect_status 0
expect_files adir data.bin new.txt other.bin sales.def

fresh_dir
mkdir -p "$WORK/defs"
cp "$WORK/sales.def" "$WORK/defs/extra.def"
for defpath in "$WORK/defs" "$WORK/defs\\" "$WORK/DEFS/"; do
    RUN_ENV=("DEFPATH=$defpath")
    run_stream "DEFPATH '$defpath' finds the definition file" "Q" data.bin /d:extra.def
    expect_transcript_start </dev/null
    expect_status 0
    run_stream "DEFPATH '$defpath' and a missing definition file" "q" data.bin /d:nosuch.def
    expect_transcript <<'T'
Definition File was not found-nosuch.def
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
done
RUN_ENV=()
run_stream "without DEFPATH the definition file is looked for only as named" "q" data.bin /d:extra.def
expect_transcript <<'T'
Definition File was not found-extra.def
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
expect_status 0

fresh_dir
run_stream "a drive prefix is refused" "\n\n" c:data.bin
expect_transcript <<'T'
Errors in Command parameters
Input File >
Definition File >
T
run_stream "a control byte is refused" "\n\n" "$(printf 'da\001ta.bin')"
expect_transcript <<'T'
Errors in Command parameters
Input File >
Definition File >
T
run_stream "a component longer than the system allows is refused" "\n\n" "$(printf 'A%.0s' {1..300})"
expect_transcript <<'T'
Errors in Command parameters
Input File >
Definition File >
T
run_stream "a name longer than any path is refused" "\n\n" "/d:$(printf 'B\\%.0s' {1..3000})"
expect_transcript <<'T'
Errors in Command parameters
Input File >
Definition File >
T
run_stream "a directory is not an input file" "q" adir
expect_transcript <<'T'
Input File was not found-adir
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
run_stream "a device path on the command line is one name, and no regular file" "q" /dev/null
expect_transcript <<'T'
Input File was not found-/dev/null
Options (Q=Quit,N=New Name,A=All New Names) >Q
T
expect_status 0
expect_files adir data.bin other.bin sales.def

run_stream "keys that run out end with *Break* and status 130" "" data.bin
expect_status 130
[ "$(tail -n 1 "$RESULTS/stdout")" = "*Break*" ] || fail "the last line is not *Break*"

finish
