#!/usr/bin/env bash
# Writes the bundled examples: the sample inputs, the definition files (CR LF
# line ends, the last line included) and the output each translation must give.
# Every input piece is written beside the bytes it must turn into, so the
# expected files are built from the same table as the inputs, not by the program.
# Usage: scripts/make_examples.sh [DIRECTORY]   (default: examples/ of the repository)
set -eu
dir=${1:-$(cd "$(dirname "$0")/.." && pwd)/examples}
mkdir -p "$dir/expected"
cd "$dir"

# Appends to two files: piece IN OUT appends printf-format IN to $in_file and OUT to $out_file.
# shellcheck disable=SC2059  # the pieces are printf formats on purpose
piece() { printf "$1" >>"$in_file"; printf "$2" >>"$out_file"; }

# Every byte value from FIRST to LAST (decimal), as one printf format.
byte_run() {
    local i fmt=
    for ((i = $1; i <= $2; i++)); do fmt+=$(printf '\\x%02x' "$i"); done
    printf '%s' "$fmt"
}

# --- SAMPLE.BIN: text with CR LF, tabs and 0x1A, then every byte value, then a trailer.
# Its translation by ITEMS.DEF: CR LF -> LF, tab -> two blanks, 0x1A deleted,
# CAT -> DOG (the quoted text is read upper-case, so "cat" stays), ABC -> [ABC].
in_file=SAMPLE.BIN out_file=expected/ITEMS.TXT
: >"$in_file"; : >"$out_file"
piece 'TRELVIX SAMPLE FILE\r\n'                 'TRELVIX SAMPLE FILE\n'
piece 'Name:\tSample\r\n'                       'Name:  Sample\n'
piece 'Kind:\tbinary test data\r\n'             'Kind:  binary test data\n'
piece 'The cat sat on the mat. THE CAT SAT ON THE MAT.\r\n' \
      'The cat sat on the mat. THE DOG SAT ON THE MAT.\n'
piece 'Tabs:\tone\ttwo\tthree\r\n'              'Tabs:  one  two  three\n'
piece 'A lone CR\rand a lone LF\nstay.\r\n'     'A lone CR\rand a lone LF\nstay.\n'
piece 'End of text\x1a'                         'End of text'
# 0x00..0xFF: the tab and 0x1A are replaced, 0D 0E is no CR LF, 41 42 43 is ABC.
piece "$(byte_run 0 8)"    "$(byte_run 0 8)"
piece '\x09'               '  '
piece "$(byte_run 10 25)"  "$(byte_run 10 25)"
piece '\x1a'               ''
piece "$(byte_run 27 64)"  "$(byte_run 27 64)"
piece 'ABC'                '[ABC]'
piece "$(byte_run 68 255)" "$(byte_run 68 255)"
piece '\r\nTRAILER\r\n'    '\nTRAILER\n'

# --- SALES.DAT and its translation by SALES.DEF: CR LF -> <BR> CR LF, tab -> blank,
# OLD STOCK -> CLEARANCE (GOLDEN, BOLD and lower-case "old" stay), 0x1A deleted.
in_file=SALES.DAT out_file=expected/SALES.TXT
: >"$in_file"; : >"$out_file"
piece 'ID\tNAME\tAMOUNT\r\n'        'ID NAME AMOUNT<BR>\r\n'
piece '1\tOLD STOCK\t12.50\r\n'     '1 CLEARANCE 12.50<BR>\r\n'
piece '2\tGOLDEN PEAR\t3.20\r\n'    '2 GOLDEN PEAR 3.20<BR>\r\n'
piece '3\tBOLD TEA\t7.00\r\n'       '3 BOLD TEA 7.00<BR>\r\n'
piece '4\told tea\t0.99\r\n'        '4 old tea 0.99<BR>\r\n'
piece '\x1a'                        ''

# --- ORDERS.DAT: records of ORDERS.DEF's layout (ID INTEGER, QTY USHORT, PRICE SINGLE, NAME
# STRING * 12: 19 bytes), the numbers little-endian, the names padded with NUL bytes, then a
# last record cut after its first five bytes.
# record ID QTY PRICE NAME appends one record: ID 0-65535, QTY 0-255, PRICE as its four bytes
# in hex.
record() {
    # shellcheck disable=SC2059,SC2046  # formats made here; the price's words are its bytes
    {
        printf "$(printf '\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8)) "$2")"
        printf "$(printf '\\x%s' $3)"
        printf '%s' "$4"
        head -c $((12 - ${#4})) /dev/zero
    } >>ORDERS.DAT
}
: >ORDERS.DAT
record 1 3 "00 00 48 41" "OLD STOCK"      # 12.5
record 2 10 "cd cc 4c 40" "GOLDEN PEAR"   # 3.2
record 3 1 "00 00 e0 40" "BOLD TEA"       # 7
record 4 250 "a4 70 7d 3f" "old tea"      # 0.99
record 5 0 "00 00 c0 bf" "RETURNED"       # -1.5
record 6 255 "00 00 c8 42" "BULK"         # 100
printf '\x07\x00\x02\x00\x00' >>ORDERS.DAT

# Definition files: each line argument becomes one line ending in CR LF.
crlf_lines() { local line; for line in "$@"; do printf '%s\r\n' "$line"; done; }

crlf_lines >SALES.DEF \
    'INFILE = SALES.DAT' \
    'OUTFILE = SALES.TXT' \
    'VIEWMODE = HEX' \
    'RECORD' \
    '   ID       INTEGER' \
    '   AMOUNT   DOUBLE' \
    '   NAME     STRING * 20' \
    'END' \
    'PARSE' \
    '   /H0D/H0A , /"<BR>"/H0D/H0A' \
    '   /D9 , /" "' \
    '   /"OLD STOCK" , /"CLEARANCE"' \
    '   /H1A , /""' \
    'END'

# A layout alone: viewing with it names no output file, so none is made.
crlf_lines >ORDERS.DEF \
    'RECORD' \
    '   ID       INTEGER' \
    '   QTY      USHORT' \
    '   PRICE    SINGLE' \
    '   NAME     STRING * 12' \
    'END'

# One pair per item notation: hexadecimal, decimal, binary, quoted text, the
# three numeric kinds in one sequence, and an empty to-sequence.
crlf_lines >ITEMS.DEF \
    'INFILE = SAMPLE.BIN' \
    'OUTFILE = ITEMS.TXT' \
    'VIEWMODE = MIXED' \
    'PARSE' \
    '   /H0D/H0A          , /H0A' \
    '   /D9               , /D32/D32' \
    '   /B00011010        , /""' \
    '   /"cat"            , /"DOG"' \
    '   /H41 /D66 /B1000011 , /"["/H41/H42/H43/"]"' \
    'END'
