#!/usr/bin/env bash
# V in the record view, in stream mode over the bundled orders: the match's record on top (the
# screen after the reply in full), N on to the next match, Not Found, a refused reply and the
# prompt asked again under its message, quoted text compared bytewise, a SINGLE read as the
# table shows it, fields of the partial last record (its ID found, its cut PRICE never), M, an
# empty reply, and N after a byte search.
set -u
source "$(dirname "$0")/stream_lib.sh" "$@"
repo=$(cd "$(dirname "$0")/../.." && pwd)

fresh_dir
cp "$repo/examples/ORDERS.DAT" "$repo/examples/ORDERS.DEF" "$WORK/"

# The transcript without trailing blanks.
transcript() { sed -e 's/[[:space:]]*$//' "$RESULTS/stdout"; }
# The top record of each table drawn, on one line.
tops() { transcript | sed -n 's/^Starting Record =  \([0-9]*\) .*/\1/p' | tr '\n' ' ' | sed 's/ $//'; }
expect_tops() { [ "$(tops)" = "$1" ] || fail "top records '$(tops)', expected '$1'"; }
expect_line() { transcript | grep -q -x -F -- "$1" || fail "no line '$1'"; }

run_stream "V lands on the match" 'DVQTY > 100\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
{
    cat <<'SCREEN'
Find Field Value >QTY > 100
Starting Record =  4                   Ending Record =  7 of  7
 Record     ID QTY           PRICE NAME
     4       4 250            0.99 old tea
     5       5   0            -1.5 RETURNED
     6       6 255             100 BULK
     7*      7   2
SCREEN
    printf '%.0s\n' {1..16}
    echo 'Record  7 has  5 of  19 bytes'
} >"$RESULTS/screen"
diff -u "$RESULTS/screen" <(transcript | sed -n '/^Find Field Value >/,$p') || fail "the screen after V"

run_stream "N repeats V from the record after the top" 'DVqty>100\nNN\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1 4 6"
expect_line "Not Found"

run_stream "Not Found" 'DVNAME = GOLDEN\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1"
transcript | grep -q -x -F -A1 'Find Field Value >NAME = GOLDEN' || fail "no reply line"
[ "$(transcript | grep -A1 -x -F 'Find Field Value >NAME = GOLDEN' | tail -1)" = "Not Found" ] || fail "no Not Found after the reply"

run_stream "a refused reply is asked again" 'DVPRICE = cheap\nCOST < 1\nPRICE < 1\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
diff -u <(printf '%s\n' 'Find Field Value >PRICE = cheap' 'Not a number: cheap' 'Find Field Value >COST < 1' \
    'No field named COST' 'Find Field Value >PRICE < 1') \
    <(transcript | sed -n '/^Find Field Value >/,/^Find Field Value >PRICE < 1$/p') || fail "refusals"
expect_tops "1 4"

run_stream "text: quoted, in any case of the name, bytewise" 'DVname = "old tea"\nV#4 >= RETURNED\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1 4 5"

run_stream "a SINGLE against the binary32 nearest to the literal" 'DVPRICE = 3.2\nVPRICE<=0.99\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1 2 4"

# Record 7 holds 5 of its 19 bytes: ID and QTY whole, PRICE cut after a byte, NAME missing.
run_stream "the partial last record" 'DVID = 6\nVPRICE <> 0\nVNAME <> x\nVID = 7\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1 6 7"
[ "$(transcript | grep -c -x 'Not Found')" = 2 ] || fail "the cut fields were found"

# Under M, PRICE's IEEE bytes read as MBF: -1.5 (00 00 C0 BF) is about -6.9E+18, the others
# are tiny.
run_stream "without M" 'DVPRICE < -1e10\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1"
expect_line "Not Found"
run_stream "M" 'DMVPRICE < -1e10\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1 1 5"

run_stream "an empty reply cancels" 'DV\nV   \nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
expect_tops "1"
transcript | grep -q -x 'Not Found' && fail "a search ran"

run_stream "N after a byte search repeats it, after V the value search" 'DVID > 1\n/OLD\nNVID > 4\nNQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
# V to 2, / OLD to 2 (GOLDEN PEAR), N on to 3 (BOLD TEA), V to 5, N to 6.
expect_tops "1 2 2 3 5 6"

finish
