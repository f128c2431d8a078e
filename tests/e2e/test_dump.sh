#!/usr/bin/env bash
# --dump: the listing of F (or of an R range, at the L, P and W settings) on standard output,
# byte for byte what the printer gets, with LF line ends and without form feeds unless asked;
# a pipe dumped as its file is; a closed reader; the failures with their status.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1
unset DEFPATH
export TRELVIX_PRINTER=$tmp/printer.out
head -c 30000 /dev/urandom >DATA.BIN
cp "$repo/examples/SAMPLE.BIN" .

# printed KEYS: what the viewer's listing sends to the printer for these keys (then Q).
printed() {
    rm -f printer.out
    # shellcheck disable=SC2059  # the keys are a printf format on purpose
    printf "$1Q" | timeout 20 "$bin" DATA.BIN >/dev/null 2>&1
}
# as_text FILE: the printer's bytes with LF line ends and no form feeds.
as_text() { sed 's/\r$//' "$1" | tr -d '\f'; }

# Cases: keys of the viewer | the options of the same listing.
cases=(
    "F|"
    "R1\n30000\n|--skip=0 --length=30000"
    "R101\n5000\n|--skip=100 --length=4900"
    "R101\n5000\n|--skip 0x64 --length 4900"
    "R29990\n30000\n|--skip=29989"
    "R1\n1\n|--length=1"
    "L20\nP10\nW40\nF|--sheet=20 --block=10 --width=40"
    "L255\nP255\nW255\nF|--sheet=255 --block=255 --width=255"
    "L30\nP40\nF|--sheet=30 --block=40"
)
for case in "${cases[@]}"; do
    IFS='|' read -r keys options <<<"$case"
    printed "$keys"
    [ -s printer.out ] || { bad "keys $keys: nothing printed"; continue; }
    # shellcheck disable=SC2086  # words of options
    timeout 20 "$bin" --dump $options DATA.BIN >dump.out 2>err.txt
    rc=$?
    [ "$rc" -eq 0 ] || bad "--dump $options: exit status $rc ($(head -3 err.txt))"
    [ -s err.txt ] && bad "--dump $options: standard error: $(head -3 err.txt)"
    as_text printer.out >expected.txt
    same_bytes "--dump $options (the listing of $keys)" expected.txt dump.out
    # shellcheck disable=SC2086
    timeout 20 "$bin" --dump --crlf --form-feeds $options DATA.BIN >dump.out 2>err.txt
    same_bytes "--dump --crlf --form-feeds $options (the printer's bytes of $keys)" printer.out dump.out
done
# Form feeds alone: the LF listing with a form feed where each sheet ends.
printed "L20\nF"
timeout 20 "$bin" --dump --form-feeds --sheet=20 DATA.BIN >dump.out 2>err.txt
sed 's/\r$//' printer.out >expected.txt
same_bytes "--dump --form-feeds --sheet=20" expected.txt dump.out
grep -q $'\r' dump.out && bad "--dump --form-feeds: CR in the listing"

# A range beyond the end, or of no bytes: nothing at all, status 0.
for options in "--skip=30000" "--skip=99999999999" "--length=0"; do
    # shellcheck disable=SC2086
    timeout 20 "$bin" --dump $options DATA.BIN >dump.out 2>err.txt
    rc=$?
    [ "$rc" -eq 0 ] || bad "--dump $options: exit status $rc"
    [ -s dump.out ] && bad "--dump $options: $(stat -c %s dump.out) bytes written"
done

# A pipe, /proc and a name found whatever its case are dumped as their files are; only the
# header's name differs.
timeout 20 "$bin" --dump SAMPLE.BIN >file.out 2>&1
cat SAMPLE.BIN | timeout 20 "$bin" --dump - >pipe.out 2>err.txt
sed 's/^Input File = -$/Input File = SAMPLE.BIN/' pipe.out >pipe.named
same_bytes "--dump - (a pipe)" file.out pipe.named
timeout 20 "$bin" --dump sample.bin >lower.out 2>err.txt
sed 's/^Input File = sample.bin$/Input File = SAMPLE.BIN/' lower.out >lower.named
same_bytes "--dump sample.bin (found whatever the case)" file.out lower.named
cat /proc/version >version.bin
timeout 20 "$bin" --dump version.bin >file.out 2>&1
timeout 20 "$bin" --dump /proc/version >proc.out 2>err.txt
sed 's|^Input File = /proc/version$|Input File = version.bin|' proc.out >proc.named
same_bytes "--dump /proc/version" file.out proc.named

# A reader that goes away: 141 without a word.
head -c 3000000 /dev/urandom >LONG.BIN
"$bin" --dump LONG.BIN 2>err.txt | head -c 100 >/dev/null
rc=${PIPESTATUS[0]}
[ "$rc" -eq 141 ] || bad "--dump to a closed pipe: exit status $rc, expected 141"
[ -s err.txt ] && bad "--dump to a closed pipe: standard error: $(head -3 err.txt)"
# A full device: 1 and the reason.
if [ -w /dev/full ]; then
    timeout 20 "$bin" --dump LONG.BIN >/dev/full 2>err.txt
    rc=$?
    [ "$rc" -eq 1 ] || bad "--dump to /dev/full: exit status $rc, expected 1"
    grep -qxF 'trelvix: Unable to write standard output: No space left on device' err.txt \
        || bad "--dump to /dev/full: $(head -3 err.txt)"
fi
# A file that is not there: 1 and the reason; a usage error: 2.
timeout 20 "$bin" --dump NOSUCH.BIN >dump.out 2>err.txt
rc=$?
[ "$rc" -eq 1 ] || bad "--dump NOSUCH.BIN: exit status $rc, expected 1"
grep -qxF 'trelvix: NOSUCH.BIN: open: No such file or directory' err.txt || bad "--dump NOSUCH.BIN: $(head -3 err.txt)"
[ -s dump.out ] && bad "--dump NOSUCH.BIN: something on standard output"
timeout 20 "$bin" --dump --width=20 DATA.BIN >dump.out 2>err.txt
rc=$?
[ "$rc" -eq 2 ] || bad "--dump --width=20: exit status $rc, expected 2"
grep -q '^Usage: trelvix ' err.txt || bad "--dump --width=20: no usage line"

[ "$fail" -eq 0 ] && echo "test_dump: ok"
exit "$fail"
