#!/usr/bin/env bash
# The printer command through a real spooler: a private CUPS server (its own configuration,
# spool, logs and socket in a scratch directory) with a raw queue whose backend writes each job
# to a file. Two listings from the viewer with TRELVIX_PRINTER='|lp -h SOCKET -d QUEUE -o raw'
# must make exactly two jobs, each the bytes of its listing; a record listing makes a third.
set -u
bin=$(realpath "${1:?usage: test_printer_spooler.sh path/to/trelvix}")
repo=$(cd "$(dirname "$0")/../.." && pwd)
skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in cupsd lpadmin lp lpstat; do
    command -v "$tool" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null 2>&1 ||
        skip "no $tool (Debian cups-daemon and cups-client)"
done
export PATH="$PATH:/usr/sbin"
unset TRELVIX_PRINTER DEFPATH CUPS_SERVER

work=$(mktemp -d "${TMPDIR:-/tmp}/trelvix-spooler.XXXXXX") ||
    { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
chmod 755 "$work"
server_pid=""
cleanup() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/log/error_log" ]] && tail -n 20 "$work/log/error_log" >&2
    exit 1
}

cd "$work" || exit 1
mkdir -p etc spool/tmp log cache state bin/backend bin/filter jobs listings
# The server runs backends through its own helpers (cups-exec), taken from the system.
cups_lib=/usr/lib/cups
[[ -d "$cups_lib/daemon" ]] || skip "no $cups_lib/daemon for the server's helpers"
ln -s "$cups_lib/daemon" bin/daemon
socket="$work/cups.sock"
cat >etc/cupsd.conf <<EOF
Listen $socket
LogLevel info
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
cat >etc/cups-files.conf <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ServerBin $work/bin
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
FileDevice No
EOF
# The backend: without arguments it names its device; with them, the job's bytes (the file of
# argument 6, or standard input) go to DIR/job-ID.prn of its device URI trelvixjob:DIR.
cat >bin/backend/trelvixjob <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct trelvixjob "Unknown" "Trelvix test backend"'
    exit 0
fi
dir=${DEVICE_URI#trelvixjob:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$dir/job-$1.prn.part" || exit 1
mv "$dir/job-$1.prn.part" "$dir/job-$1.prn"
EOF
# Owned by whoever runs the server and closed to others, as CUPS wants of a backend.
chmod 700 bin/backend/trelvixjob

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" >log/cupsd.out 2>&1 &
server_pid=$!
for ((i = 0; i < 100; i++)); do
    lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running' && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if ! lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running'; then
    why=$(tail -n 1 log/cupsd.out log/error_log 2>/dev/null | grep -v '^==' | grep . | tail -n 1)
    skip "a private CUPS server could not be started here${why:+: $why}"
fi
lpadmin -h "$socket" -p trelvixq -E -v "trelvixjob:$work/jobs" >log/lpadmin.out 2>&1 ||
    fail "the raw queue could not be made: $(cat log/lpadmin.out)"

# The listings as the printer file gets them: the whole file with F, and bytes 10 to 500 with R.
head -c 3000 /dev/urandom >data.bin
printf 'FQ' | TRELVIX_PRINTER="$work/listings/f.prn" "$bin" data.bin >/dev/null 2>&1 || fail "F to a file"
printf 'R10\n500\nQ' | TRELVIX_PRINTER="$work/listings/r.prn" "$bin" data.bin >/dev/null 2>&1 || fail "R to a file"

printf 'FR10\n500\nQ' | TRELVIX_PRINTER="|lp -h $socket -d trelvixq -o raw" "$bin" data.bin >transcript 2>stderr
status=$?
[[ $status -eq 0 ]] || fail "the viewer ended with status $status: $(cat stderr)"
grep -q '^trelvix: ' stderr && fail "the viewer reported: $(cat stderr)"

# Both jobs have been handed over by the time the viewer ends; the backend may still be writing.
for ((i = 0; i < 100; i++)); do
    [[ -z "$(lpstat -h "$socket" -o trelvixq 2>/dev/null)" ]] && (($(find jobs -name '*.prn' | wc -l) >= 2)) && break
    sleep 0.1
done
mapfile -t jobs < <(find jobs -name 'job-*.prn' | sort -t- -k2 -n)
((${#jobs[@]} == 2)) || fail "${#jobs[@]} jobs arrived, not 2: ${jobs[*]}"
cmp -s "${jobs[0]}" listings/f.prn || fail "the first job is not the F listing"
cmp -s "${jobs[1]}" listings/r.prn || fail "the second job is not the R listing"
echo "ok: two jobs, each the bytes of its listing"

# A record listing (F in the record view) is a job of its own, the bytes it prints to a file.
cp "$repo/examples/ORDERS.DAT" "$repo/examples/ORDERS.DEF" .
printf 'DFQ' | TRELVIX_PRINTER="$work/listings/records.prn" "$bin" ORDERS.DAT /D:ORDERS.DEF >/dev/null 2>&1 ||
    fail "the record listing to a file"
grep -q -a 'Record  7 has  5 of  19 bytes' listings/records.prn || fail "the record listing lacks the partial record's note"
printf 'DFQ' | TRELVIX_PRINTER="|lp -h $socket -d trelvixq -o raw" "$bin" ORDERS.DAT /D:ORDERS.DEF >transcript 2>stderr ||
    fail "the record listing through the spooler: $(cat stderr)"
for ((i = 0; i < 100; i++)); do
    [[ -z "$(lpstat -h "$socket" -o trelvixq 2>/dev/null)" ]] && (($(find jobs -name '*.prn' | wc -l) >= 3)) && break
    sleep 0.1
done
mapfile -t jobs < <(find jobs -name 'job-*.prn' | sort -t- -k2 -n)
((${#jobs[@]} == 3)) || fail "${#jobs[@]} jobs arrived, not 3: ${jobs[*]}"
cmp -s "${jobs[2]}" listings/records.prn || fail "the third job is not the record listing"
echo "ok: a record listing is a job of its own"
exit 0
