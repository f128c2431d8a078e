#!/usr/bin/env bash
# DOS file names end to end, in stream mode: "\" on the command line and "/" at a
# prompt both reach a file in a subdirectory whatever the case of its name, a Linux
# path on the command line is one name, names keep the case typed, and DEFPATH finds
# a definition file.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"
cd "$tmp" || exit 1
unset DEFPATH
export TRELVIX_PRINTER=$tmp/printer.out
mkdir sub defs
cp "$repo/examples/SAMPLE.BIN" sub/sample.bin          # lower case on disk
cp "$repo/examples/SALES.DEF" defs/SALES.DEF
cp "$repo/examples/SALES.DAT" .
expected_page sub/sample.bin 1 >page.expected

# trelvix_in KEYS ARGS...: run in $tmp with KEYS (a printf format) on stdin.
trelvix_in() {
    local keys=$1; shift
    # shellcheck disable=SC2059  # the keys are a printf format on purpose
    printf "$keys" | timeout 20 "$bin" "$@" >transcript 2>stderr
    rc=$?
    [ "$rc" -eq 124 ] && bad "trelvix $*: timed out"
}

# check_page WHAT NAME: the transcript shows "Input File = NAME" (any case) and the sample's first page.
check_page() {
    local row
    row=$(grep -i -x -F "Input File = $2" transcript | head -1)
    if [ -n "$row" ] && page_after transcript "$row" >page; then
        same_text "$1: first page" page.expected page
    else
        bad "$1: no row 'Input File = $2'; transcript:"; head -12 transcript
    fi
}

# A backslash on the command line separates directories.
trelvix_in 'Q' 'SUB\SAMPLE.BIN'
[ "$rc" -eq 0 ] || bad "backslash on the command line: exit status $rc"
check_page "backslash on the command line" 'SUB\SAMPLE.BIN'

# A slash typed at the prompt separates directories too; the empty definition answer
# skips the output prompt and the viewer starts.
trelvix_in 'sub/sample.bin\n\nQ'
[ "$rc" -eq 0 ] || bad "slash at the prompt: exit status $rc"
grep -q '^Input File >' transcript || bad "slash at the prompt: no 'Input File >' prompt"
check_page "slash at the prompt" 'sub/sample.bin'

# A Linux path on the command line is one name: relative, absolute, with a blank.
trelvix_in 'Q' sub/sample.bin
[ "$rc" -eq 0 ] || bad "slash on the command line: exit status $rc"
check_page "slash on the command line" 'sub/sample.bin'
trelvix_in 'Q' "$tmp/sub/sample.bin"
[ "$rc" -eq 0 ] || bad "absolute name: exit status $rc"
check_page "absolute name" "$tmp/sub/sample.bin"
mkdir "my dir"
cp sub/sample.bin "my dir/sample.bin"
trelvix_in 'Q' "$tmp/my dir/sample.bin"
check_page "absolute name with a blank" "$tmp/my dir/sample.bin"
# A path that names nothing is an input that is not found, as it is at the prompt.
trelvix_in 'q' sub/nosuch.bin
[ "$rc" -eq 0 ] || bad "missing path on the command line: exit status $rc"
grep -q -x 'Input File was not found-sub/nosuch.bin' transcript \
    || bad "missing path on the command line: no 'Input File was not found-sub/nosuch.bin'"

# /D: and /O: values holding "/": the definition is read from defs/, INFILE's SALES.DAT is
# translated into out/res.txt, a new file of an existing directory.
mkdir out
trelvix_in '' /D:defs/SALES.DEF /O:out/res.txt /P
[ "$rc" -eq 0 ] || { bad "/D: and /O: paths: exit status $rc; transcript:"; tail -3 transcript; }
same_bytes "/D: and /O: paths: out/res.txt" "$repo/examples/expected/SALES.TXT" out/res.txt
[ -e SALES.TXT ] && bad "/D: and /O: paths: SALES.TXT was written"

# Names keep their case: of data.bin and DATA.BIN side by side the one named opens, and a new
# output file is made as written.
mkdir cased
printf 'lower' >cased/data.bin
printf 'UPPER' >cased/DATA.BIN
(cd cased && trelvix_in 'Q' data.bin)
grep -q -x 'Input File = data.bin' cased/transcript || bad "data.bin: no 'Input File = data.bin'"
grep -q -F ' 6C 6F 77 65 72 ' cased/transcript || bad "data.bin: DATA.BIN was shown"
(cd cased && trelvix_in 'Q' DATA.BIN)
grep -q -F ' 55 50 50 45 52 ' cased/transcript || bad "DATA.BIN: data.bin was shown"
printf 'PARSE\r\n/"E" , /"3"\r\nEND\r\n' >cased/e.def
(cd cased && trelvix_in '' DATA.BIN /d:e.def /o:out.txt /p)
[ "$(cat cased/out.txt 2>/dev/null)" = "UPP3R" ] || bad "/o:out.txt: out.txt holds '$(cat cased/out.txt 2>/dev/null)'"
[ -e cased/OUT.TXT ] && bad "/o:out.txt: OUT.TXT was made"

# The command line finds what the prompts find, and reports what they report: names found
# whatever their case, paths that name nothing, a file whose name holds a wildcard, beside
# the classic forms. Cases: arguments | keys | a line the transcript holds.
mkdir -p Mixed/Dir
cp sub/sample.bin Mixed/Dir/Sample.Bin
cp sub/sample.bin 'odd*name?.bin'
# shellcheck disable=SC2018,SC2019  # the letters a to z, as the file-name layer folds them
upper_tmp=$(tr 'a-z' 'A-Z' <<<"${tmp#/}")
cases=(
    "SUB/SAMPLE.BIN|Q|Input File = SUB/SAMPLE.BIN"
    "mixed/dir/sample.bin|Q|Input File = mixed/dir/sample.bin"
    "MIXED\\DIR/SAMPLE.BIN|Q|Input File = MIXED\\DIR/SAMPLE.BIN"
    "/$upper_tmp/SUB/SAMPLE.BIN|Q|Input File = /$upper_tmp/SUB/SAMPLE.BIN"
    "sub/sample.bin/P|Q|Input File = sub/sample.bin"
    "./typo.bin|q|Input File was not found-./typo.bin"
    "sub/typo.bin|q|Input File was not found-sub/typo.bin"
    "/nonexistent/Me/Data.Bin|q|Input File was not found-/nonexistent/Me/Data.Bin"
    "odd*name?.bin|Q|Input File = odd*name?.bin"
    "SAMPLE.BIN/P|q|Input File was not found-SAMPLE.BIN"
    "A B|\n\n|Errors in Command parameters"
)
set -f  # the arguments are split into words, never expanded as patterns
for case in "${cases[@]}"; do
    IFS='|' read -r args keys line <<<"$case"
    # shellcheck disable=SC2086  # words of arguments, as a shell splits them
    trelvix_in "$keys" $args
    [ "$rc" -eq 0 ] || bad "trelvix $args: exit status $rc"
    grep -q -x -F -- "$line" transcript || { bad "trelvix $args: no line '$line'; transcript:"; head -8 transcript; }
    if [[ $line == "Input File = "* ]]; then
        check_page "trelvix $args" "${line#Input File = }"
    else
        grep -q -x 'Input File = .*' transcript && bad "trelvix $args: a file was viewed"
    fi
done
set +f

# DEFPATH: SALES.DEF is only in defs/; it is found there and translates SALES.DAT.
# shellcheck disable=SC1003  # 'DEFS\' is a DOS directory name
for defpath in "$tmp/defs" "$tmp/defs/" 'defs' 'DEFS\'; do
    rm -f SALES.TXT
    DEFPATH=$defpath trelvix_in '' /D:SALES.DEF /P
    [ "$rc" -eq 0 ] || { bad "DEFPATH=$defpath: exit status $rc; transcript:"; tail -3 transcript; }
    same_bytes "DEFPATH=$defpath: SALES.TXT" "$repo/examples/expected/SALES.TXT" SALES.TXT
done

# Without DEFPATH the same command line cannot find it and asks again.
rm -f SALES.TXT
trelvix_in '\n\n' /D:SALES.DEF /P
grep -q 'Definition File was not found-SALES.DEF' transcript \
    || bad "no DEFPATH: no 'Definition File was not found-SALES.DEF'"
[ -e SALES.TXT ] && bad "no DEFPATH: SALES.TXT was written"

[ "$fail" -eq 0 ] && echo "test_names: ok"
exit "$fail"
