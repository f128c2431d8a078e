#!/usr/bin/env bash
# --help and --version: the usage fits one 80x24 screen and names the switches
# and the environment; the version is one exact line; neither shows the banner.
set -u
bin=$(realpath "${1:?usage: test_help.sh path/to/trelvix}")
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

# --- --help ---
timeout 10 "$bin" --help </dev/null >help.out 2>help.err
rc=$?
[ "$rc" -eq 0 ] || bad "--help exit status $rc, expected 0"
[ -s help.err ] && bad "--help wrote to stderr: $(head -3 help.err)"
lines=$(wc -l <help.out)
{ [ "$lines" -ge 5 ] && [ "$lines" -le 24 ]; } || bad "--help printed $lines lines, expected 5 to 24"
[ -z "$(tail -c1 help.out)" ] || bad "--help output does not end with a line end"
awk 'length($0) > 80 { printf "FAIL: --help line %d is %d columns: %s\n", NR, length($0), $0; bad = 1 }
     END { exit bad }' help.out || fail=1
LC_ALL=C grep -q $'[\t\r\x1b]' help.out && bad "--help output holds tabs, CRs or escape sequences"
for word in '/D:' '/O:' '/P' 'DEFPATH' 'TRELVIX_PRINTER' 'LPT1.PRN' 'INFILE' 'OUTFILE' \
            'VIEWMODE' 'RECORD' 'PARSE' '/H' '/D' '/B' '/"' 'Home' 'PgDn' '130' '141' '128+N' \
            'spooler job' 'Esc or S gives up' --dump --skip= --length= --width= --sheet= \
            --block= --form-feeds --crlf '/O:-' 'Ctrl+C' --csv --mbf; do
    grep -qF -- "$word" help.out || bad "--help does not mention $word"
done
grep -q '^Usage: trelvix ' help.out || bad "--help does not begin its usage line with 'Usage: trelvix '"
grep -qF 'Trelvix 1.10' help.out && bad "--help shows the banner"

# --- --version ---
timeout 10 "$bin" --version </dev/null >version.out 2>version.err
rc=$?
[ "$rc" -eq 0 ] || bad "--version exit status $rc, expected 0"
[ -s version.err ] && bad "--version wrote to stderr: $(head -3 version.err)"
printf 'Trelvix 1.10\n' >version.expected
cmp -s version.out version.expected || { bad "--version output differs:"; od -c version.out | head -5; }

# Only the exact words as the only argument print the usage: --help or --version beside
# anything else, and an option the program does not know, are refused with the usage line on
# standard error and status 2, without the banner or a prompt.
for args in '--help x' '--HELP' 'x --version' '--bogus' 'x --bogus /P'; do
    # shellcheck disable=SC2086
    timeout 10 "$bin" $args </dev/null >other.out 2>other.err
    rc=$?
    [ "$rc" -eq 2 ] || bad "'trelvix $args' exit status $rc, expected 2"
    [ -s other.out ] && bad "'trelvix $args' wrote to stdout: $(head -3 other.out)"
    grep -q '^Usage: trelvix ' other.err || bad "'trelvix $args' did not give the usage line on stderr"
    grep -q '^trelvix: ' other.err || bad "'trelvix $args' did not say why on stderr"
done
# -h is --help, unless a file of that name exists: then it is that file.
timeout 10 "$bin" -h </dev/null >h.out 2>&1
cmp -s h.out help.out || bad "-h did not print the usage of --help"
printf 'minus h' >-h
printf 'Q' | timeout 10 "$bin" -h >h.out 2>&1
grep -q '^Input File = -h$' h.out || bad "-h with a file of that name did not view it: $(head -8 h.out)"
# A word beginning with -- that names a file is that file, as before.
printf 'dashes' >--odd.bin
printf 'Q' | timeout 10 "$bin" --odd.bin >odd.out 2>&1
grep -q '^Input File = --odd.bin$' odd.out || bad "a file named --odd.bin was not viewed: $(head -8 odd.out)"

[ "$fail" -eq 0 ] && echo "test_help: ok"
exit "$fail"
