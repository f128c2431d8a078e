#!/usr/bin/env bash
# --help and --version: the usage fits one 80x24 screen and names the switches
# and the environment; the version is one exact line; neither shows the banner.
set -u
bin=$(realpath "${1:?usage: test_help.sh path/to/trelvix}")
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d)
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
            'spooler job' 'Esc or S gives up'; do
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

# Only the exact words as the only argument: anything else is an ordinary
# command line (here the banner and then the prompts, ended by the end of input).
for args in '--help x' '--HELP' 'x --version'; do
    # shellcheck disable=SC2086
    timeout 10 "$bin" $args </dev/null >other.out 2>&1
    rc=$?
    [ "$rc" -eq 124 ] && bad "'trelvix $args' did not end at the end of its input"
    grep -q '^Usage: trelvix ' other.out && bad "'trelvix $args' printed the usage"
    grep -q '^Trelvix 1.10$' other.out || bad "'trelvix $args' did not show the banner"
done

[ "$fail" -eq 0 ] && echo "test_help: ok"
exit "$fail"
