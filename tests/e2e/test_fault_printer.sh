#!/usr/bin/env bash
# Printers that fail, in stream mode: a command that fails or exits at once, and a printer file
# that cannot be created. The F listing must not hang: a failing step is given up after a
# bounded number of repetitions, the viewer goes on taking keys, and the failure is reported;
# the run then ends with status 1, a listing having been lost.
# shellcheck source=tests/e2e/stream_faults_lib.sh
source "$(dirname "$0")/stream_faults_lib.sh"

# Big enough that the listing overflows the pipe and the channel's buffer, and small ones that
# fit into them (the command has failed all the same: its status tells).
head -c 300000 /dev/urandom >big.bin
printf 'a few bytes' >small.bin

for setting in '|false' '|exit 1' "$scratch/nonexistent/dir/x"; do
    for input in big.bin small.bin; do
        what="TRELVIX_PRINTER='$setting', $input"
        TRELVIX_PRINTER=$setting run_keys 'F\0\x51Q' "$input"  # F listing, PgDn, Q
        expect_status "$what" 1
        ((took <= 30)) || bad "$what: took ${took}s"
        expect_line "$what" "Printing... (Press 'S' to Stop)"
        # Q was still taken after the listing: the viewer's last page is blank.
        [[ "$(tail -c 1 out.txt | od -An -c | tr -d ' ')" == '\n' ]] || bad "$what: transcript ends oddly"
        expect_text "$what" "${setting}"
        no_sanitizer_report "$what"
    done
done

# A command that stops reading loses the listing: it is started once for it, not again for the
# rest, and the run says so on standard error, with what the command said there.
rm -f runs
TRELVIX_PRINTER="|echo run >>runs; echo 'had enough' >&2; head -c 1000 >/dev/null" run_keys 'FFQ' big.bin
expect_status "command that stops reading" 1
[[ "$(cat runs)" == $'run\nrun' ]] || bad "command that stops reading: not one run a listing: $(cat runs)"
expect_text "command that stops reading" ": stopped reading before the end of the listing"
expect_text "command that stops reading" "trelvix: printer: had enough"

# Every listing is a job of its own, ended before the next begins.
rm -f runs jobs.prn
TRELVIX_PRINTER="|cat >>jobs.prn; echo run >>runs" run_keys 'FFQ' small.bin
expect_status "one job a listing" 0
[[ "$(cat runs)" == $'run\nrun' ]] || bad "one job a listing: runs: $(cat runs)"
[ "$(tr -cd '\f' <jobs.prn | wc -c)" -eq 2 ] || bad "one job a listing: not two listings"
[ -s err.txt ] && bad "one job a listing: standard error: $(cat err.txt)"

# A printer that works takes the whole listing, ended by a form feed.
rm -f printer.out
run_keys 'FQ' small.bin
expect_status "working printer" 0
[[ "$(tail -c 1 printer.out | od -An -tx1 | tr -d ' ')" == 0c ]] || bad "working printer: no form feed at the end"
grep -a -q '61 20 66 65 77' printer.out || bad "working printer: the bytes are not listed"

finish
