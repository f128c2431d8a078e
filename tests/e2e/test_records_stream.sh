#!/usr/bin/env bash
# The record view in stream mode: every screen it draws is in the transcript (the bundled
# orders as a table with the partial record's note, one record, G to a record, the toggles on
# row 2), D without a RECORD section leaves the transcript as it is without the key, a layout
# of size 0 says so, I writes the values at the page start, and viewing with a RECORD-only
# definition file makes no output file.
set -u
source "$(dirname "$0")/stream_lib.sh" "$@"
repo=$(cd "$(dirname "$0")/../.." && pwd)

setup() {
    fresh_dir
    cp "$repo/examples/ORDERS.DAT" "$repo/examples/ORDERS.DEF" "$repo/examples/SAMPLE.BIN" "$repo/examples/ITEMS.DEF" "$WORK/"
    printf 'RECORD\r\nEND\r\n' >"$WORK/empty.def"
}

# The transcript from the first line that begins with TEXT on, trailing blanks removed.
from_line() { sed -e 's/[[:space:]]*$//' "$RESULTS/stdout" | sed -n "/^$1/,\$p"; }

setup
run_stream "the table" 'DQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
{
    cat <<'TABLE'
Starting Record =  1                   Ending Record =  7 of  7
 Record     ID QTY           PRICE NAME
     1       1   3            12.5 OLD STOCK
     2       2  10             3.2 GOLDEN PEAR
     3       3   1               7 BOLD TEA
     4       4 250            0.99 old tea
     5       5   0            -1.5 RETURNED
     6       6 255             100 BULK
     7*      7   2
TABLE
    printf '%.0s\n' {1..13}
    echo 'Record  7 has  5 of  19 bytes'
} >"$RESULTS/table"
diff -u "$RESULTS/table" <(from_line 'Starting Record') || fail "the table screen"
expect_files data.bin other.bin sales.def ORDERS.DAT ORDERS.DEF SAMPLE.BIN ITEMS.DEF empty.def adir

run_stream "one record, G, the toggles" 'DTG4\nXMX\0\x4f' ORDERS.DAT /D:ORDERS.DEF
expect_status 130
grep -q -x -F 'Enter Record Number >4' "$RESULTS/stdout" || fail "no G reply"
# Row 2 with the toggles' names at its end.
with_mode() { printf '%s%*s' "$1" $((80 - ${#1})) "$2"; }
for header in "$(with_mode 'Record =  4 of  7   Starting Byte =  58  Ending Byte =  76' '')" \
              "$(with_mode 'Record =  4 of  7   Starting Byte =  58  Ending Byte =  76' HEX)" \
              "$(with_mode 'Record =  4 of  7   Starting Byte =  58  Ending Byte =  76' 'MBF HEX')" \
              "$(with_mode 'Record =  4 of  7   Starting Byte =  58  Ending Byte =  76' MBF)" \
              "$(with_mode 'Record =  7 of  7   Starting Byte =  115  Ending Byte =  119' MBF)"; do
    sed -e 's/[[:space:]]*$//' "$RESULTS/stdout" | grep -q -x -F "${header%"${header##*[! ]}"}" || fail "no row 2 '$header'"
done
sed -e 's/[[:space:]]*$//' "$RESULTS/stdout" | grep -q -x -F '   3 PRICE            SINGLE            4 (cut)' ||
    fail "the cut PRICE of the partial record"

# D does nothing without a RECORD section: the transcript is the one without it.
run_stream "without D" '\0\x51Q' SAMPLE.BIN /D:ITEMS.DEF
cp "$RESULTS/stdout" "$RESULTS/without"
run_stream "D without a RECORD section" 'D\0\x51dQ' SAMPLE.BIN /D:ITEMS.DEF
expect_status 0
cmp -s "$RESULTS/without" "$RESULTS/stdout" || fail "the transcript changed"

run_stream "a layout of size 0" 'DQ' ORDERS.DAT /D:empty.def
expect_status 0
grep -q -x -F 'Record Size 0' "$RESULTS/stdout" || fail "no 'Record Size 0'"
grep -q 'Starting Record' "$RESULTS/stdout" && fail "records were shown"

# The largest layout (256 STRING * 255 fields, 65,280 bytes a record) over a sparse file of
# 2^33 bytes: End in both formats, a defined screen each time.
{ printf 'RECORD\r\n'; for ((i = 0; i < 256; i++)); do printf '   STRING * 255\r\n'; done; printf 'END\r\n'; } >"$WORK/huge.def"
truncate -s 8G "$WORK/huge.bin"
run_stream "the largest layout over 2^33 bytes" 'D\0\x4fT\0\x4f\0\x50Q' huge.bin /D:huge.def
expect_status 0
count=$(((8589934592 + 65279) / 65280))
sed -e 's/[[:space:]]*$//' "$RESULTS/stdout" | grep -q -x -F "Starting Record =  $((count - 19))              Ending Record =  $count of  $count" ||
    fail "no last table of the $count records"
sed -e 's/[[:space:]]*$//' "$RESULTS/stdout" | grep -q -F "Record =  $count of  $count   Starting Byte =  $(((count - 1) * 65280 + 1))" ||
    fail "no last record"
grep -q -x -F "Record  $count has  $((8589934592 - (count - 1) * 65280)) of  65280 bytes" "$RESULTS/stdout" ||
    fail "no partial record's note"

# C: the records as a new CSV file, read back by Python's csv module; an existing file is left
# alone; a file that cannot be made says why.
run_stream "C" 'DCorders.csv\nCorders.csv\nCno/such/dir.csv\nQ' ORDERS.DAT /D:ORDERS.DEF
expect_status 0
grep -q -x -F 'CSV File Written orders.csv' "$RESULTS/stdout" || fail "no 'CSV File Written'"
grep -q -x -F 'File Exists' "$RESULTS/stdout" || fail "no 'File Exists'"
grep -q -x -F 'Unable to Open CSV File no/such/dir.csv' "$RESULTS/stdout" || fail "no 'Unable to Open CSV File'"
rows=$(python3 -c 'import csv, sys; print("|".join(";".join(r) for r in csv.reader(open(sys.argv[1], newline=""))))' "$WORK/orders.csv")
[[ "$rows" == "RECORD;ID;QTY;PRICE;NAME|1;1;3;12.5;OLD STOCK|2;2;10;3.2;GOLDEN PEAR|3;3;1;7;BOLD TEA|4;4;250;0.99;old tea|5;5;0;-1.5;RETURNED|6;6;255;100;BULK|7;7;2;;" ]] ||
    fail "the CSV file reads as: $rows"
[[ $(tail -c 2 "$WORK/orders.csv" | od -An -tx1 | tr -d ' ') == 0d0a ]] || fail "the CSV file does not end in CR LF"

run_stream "I" 'IQ' ORDERS.DAT
expect_status 0
# The first bytes are 01 00 03 00 00 48 41 4F.
grep -q -x -F 'INTEGER 1  UINTEGER 1  LONG 196609  SHORT 1  USHORT 1' "$RESULTS/stdout" || fail "no integers"
grep -q -x -F 'SINGLE 2.75508E-40  DOUBLE 6.106665167887118E+73' "$RESULTS/stdout" || {
    fail "no floats"
    grep -a -E '^(SINGLE|INTEGER)' "$RESULTS/stdout"
}

finish
