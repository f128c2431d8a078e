#!/usr/bin/env bash
# --csv: the bundled orders as CSV on standard output and nothing else, read by real consumers
# (Python's csv module, and sqlite3 where it is installed), from a file and from a pipe, under
# --mbf; the same bytes as C in the record view; a closed reader ends quietly with 141; each
# failure ends with its reason on standard error and status 1 (2 for arguments that do not
# name a file and a layout), writing nothing to standard output.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/e2e/stream_faults_lib.sh
source "$(dirname "$0")/stream_faults_lib.sh"
cp "$repo/examples/ORDERS.DAT" "$repo/examples/ORDERS.DEF" .
printf 'RECORD\r\nEND\r\n' >empty.def
printf 'RECORD\r\n   ID INTEGER\r\n' >unended.def
printf 'PARSE\r\nEND\r\n' >parse.def

# csv ARGS...: the export; standard output in out.txt, standard error in err.txt, status in $rc.
csv() {
    timeout 60 "$bin" "$@" </dev/null >out.txt 2>err.txt
    rc=$?
}

csv --csv ORDERS.DAT /D:ORDERS.DEF
expect_status "export" 0
[[ ! -s err.txt ]] || bad "export: standard error: $(cat err.txt)"
expected=$'RECORD,ID,QTY,PRICE,NAME\r\n1,1,3,12.5,OLD STOCK\r\n2,2,10,3.2,GOLDEN PEAR\r\n3,3,1,7,BOLD TEA\r\n4,4,250,0.99,old tea\r\n5,5,0,-1.5,RETURNED\r\n6,6,255,100,BULK\r\n7,7,2,,\r\n'
cmp -s out.txt <(printf '%s' "$expected") || bad "export: not the expected CSV: $(od -c out.txt | head -5)"
# What C in the record view writes is the same file, byte for byte.
printf 'DCviewer.csv\nQ' | "$bin" ORDERS.DAT /D:ORDERS.DEF >/dev/null 2>&1
cmp -s out.txt viewer.csv || bad "--csv and C differ"

# The real consumers.
total=$("$bin" --csv ORDERS.DAT /D:ORDERS.DEF |
    python3 -c 'import csv, sys; print(sum(float(r["PRICE"] or 0) * int(r["QTY"]) for r in csv.DictReader(sys.stdin)))')
[[ $total == 25824.0 ]] || bad "python3's csv module read a total of $total"
if command -v sqlite3 >/dev/null; then
    names=$("$bin" --csv ORDERS.DAT /D:ORDERS.DEF |
        sqlite3 :memory: -cmd '.mode csv' -cmd '.import /dev/stdin t' 'select NAME from t where CAST(QTY AS INTEGER) > 5' | tr '\n' '|')
    [[ $names == '"GOLDEN PEAR"|"old tea"|BULK|' ]] || bad "sqlite3 read: $names"
else
    echo "SKIP (one case): no sqlite3"
fi

# From a pipe, and with --mbf (12.5's IEEE bytes read as MBF make a tiny number).
cat ORDERS.DAT | timeout 60 "$bin" --csv --mbf - /D:ORDERS.DEF >out.txt 2>err.txt
rc=$?
expect_status "a pipe, --mbf" 0
[[ $(sed -n 2p out.txt) == $'1,1,3,8.4703295E-20,OLD STOCK\r' ]] || bad "a pipe, --mbf: $(sed -n 2p out.txt)"

# A reader that goes away: the end is quiet.
head -c 4000000 /dev/zero >zeros.bin
status=$("$bin" --csv zeros.bin /D:ORDERS.DEF 2>err.txt | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}")
[[ $status == 141 ]] || bad "a closed reader: status $status"
[[ ! -s err.txt ]] || bad "a closed reader: standard error: $(cat err.txt)"

# The failures: the reason, the status, nothing on standard output.
while IFS='|' read -r want args reason; do
    # shellcheck disable=SC2086  # words of arguments
    csv $args
    expect_status "--csv $args" "$want"
    expect_text "--csv $args" "$reason"
    [[ ! -s out.txt ]] || bad "--csv $args: wrote to standard output"
done <<'EOF2'
1|--csv ORDERS.DAT /D:NOSUCH.DEF|trelvix: NOSUCH.DEF: the definition file was not found
1|--csv NOSUCH.DAT /D:ORDERS.DEF|trelvix: NOSUCH.DAT: the file was not found
1|--csv ORDERS.DAT /D:parse.def|trelvix: parse.def: no RECORD section
1|--csv ORDERS.DAT /D:empty.def|trelvix: empty.def: the RECORD section's fields have no bytes
1|--csv ORDERS.DAT /D:unended.def|trelvix: unended.def:3:1:
2|--csv ORDERS.DAT|trelvix: --csv takes a file and /D:
2|--csv ORDERS.DAT /D:ORDERS.DEF /O:x.csv|trelvix: --csv takes a file and /D:
2|--mbf ORDERS.DAT /D:ORDERS.DEF|trelvix: --mbf goes with --csv
EOF2

finish
