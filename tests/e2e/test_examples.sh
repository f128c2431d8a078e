#!/usr/bin/env bash
# The bundled examples, run in stream mode in a copy: the sample shown a page at a
# time, each definition file translating its input to the committed expected output,
# and the committed files matching what scripts/make_examples.sh writes.
set -u
# shellcheck source=tests/e2e/examples_lib.sh
source "$(dirname "$0")/examples_lib.sh" "$@"

# --- The committed examples are what the generator writes.
bash "$repo/scripts/make_examples.sh" "$tmp/regen" >/dev/null || bad "scripts/make_examples.sh failed"
for f in SAMPLE.BIN SALES.DAT SALES.DEF ITEMS.DEF ORDERS.DAT ORDERS.DEF expected/SALES.TXT expected/ITEMS.TXT; do
    same_bytes "examples/$f (regenerated)" "$repo/examples/$f" "$tmp/regen/$f"
done
for f in SALES.DEF ITEMS.DEF ORDERS.DEF; do
    [ "$(tail -c2 "$repo/examples/$f" | od -An -tx1 | tr -d ' ')" = 0d0a ] \
        || bad "examples/$f does not end with CR LF"
    LC_ALL=C grep -q $'[^\r]$' "$repo/examples/$f" && bad "examples/$f has a line without CR LF"
done

# run NAME KEYS ARGS...: run the program in a fresh copy of examples/ with KEYS
# (a printf format) on stdin; leaves the exit status in $rc and the copy in $out.
run() {
    local name=$1 keys=$2; shift 2
    rm -rf "${tmp:?}/$name"; mkdir "$tmp/$name"
    cp -R "$repo/examples/." "$tmp/$name/"
    # shellcheck disable=SC2059  # the keys are a printf format on purpose
    (cd "$tmp/$name" && printf "$keys" | TRELVIX_PRINTER="$tmp/$name/printer.out" \
        timeout 20 "$bin" "$@" >transcript 2>stderr)
    rc=$?
    out=$tmp/$name
    [ "$rc" -eq 124 ] && bad "$name: timed out"
    [ -s "$out/stderr" ] && bad "$name: wrote to stderr: $(head -3 "$out/stderr")"
}

# --- View the sample: the first page, PgDn (byte 0, scan code 81 = "Q") to the
# second, which holds the last 40 bytes and blank rows, then Q.
run view_sample '\000QQ' SAMPLE.BIN
[ "$rc" -eq 0 ] || bad "view_sample: exit status $rc, expected 0"
expected_page "$out/SAMPLE.BIN" 1 >"$out/page1.expected"
expected_page "$out/SAMPLE.BIN" 400 >"$out/page2.expected"
if page_after "$out/transcript" 'Input File = SAMPLE.BIN' >"$out/page1"; then
    same_text "view_sample: first page" "$out/page1.expected" "$out/page1"
    page_after "$out/transcript" "$(tail -n1 "$out/page1.expected")" 1 >"$out/page2"
    same_text "view_sample: page after PgDn" "$out/page2.expected" "$out/page2"
else
    bad "view_sample: no 'Input File = SAMPLE.BIN' row; transcript:"; head -20 "$out/transcript"
fi
[ -e "$out/printer.out" ] && bad "view_sample: something was printed"

# --- View through SALES.DEF: its INFILE names the input; no /P, so no translation.
run view_sales 'q' /D:SALES.DEF
[ "$rc" -eq 0 ] || bad "view_sales: exit status $rc, expected 0"
expected_page "$out/SALES.DAT" 1 >"$out/page1.expected"
if page_after "$out/transcript" 'Input File = SALES.DAT' >"$out/page1"; then
    same_text "view_sales: first page" "$out/page1.expected" "$out/page1"
else
    bad "view_sales: no 'Input File = SALES.DAT' row; transcript:"; head -20 "$out/transcript"
fi
[ -s "$out/SALES.TXT" ] && bad "view_sales: the viewer wrote to the output file"

# --- Translate with SALES.DEF: INFILE and OUTFILE come from the definition file.
run sales '' /D:SALES.DEF /P
[ "$rc" -eq 0 ] || bad "sales: exit status $rc, expected 0"
same_bytes "sales: SALES.TXT" "$repo/examples/expected/SALES.TXT" "$out/SALES.TXT"
grep -q 'Error\|Unable\|No ' "$out/transcript" && bad "sales: unexpected message: $(grep 'Error\|Unable\|No ' "$out/transcript")"

# The same over a longer output file left from before: nothing of it may remain.
rm -rf "${tmp:?}/sales_over"; mkdir "$tmp/sales_over"; cp -R "$repo/examples/." "$tmp/sales_over/"
head -c 3000 /dev/zero | tr '\0' 'X' >"$tmp/sales_over/SALES.TXT"
(cd "$tmp/sales_over" && timeout 20 "$bin" /d:sales.def /p </dev/null >transcript 2>&1)
rc=$?
[ "$rc" -eq 0 ] || bad "sales over an old file: exit status $rc, expected 0"
same_bytes "sales over an old file: SALES.TXT" "$repo/examples/expected/SALES.TXT" "$tmp/sales_over/SALES.TXT"

# --- Translate the sample with ITEMS.DEF (switches and names in lower case).
run items '' /d:items.def /p
[ "$rc" -eq 0 ] || bad "items: exit status $rc, expected 0"
same_bytes "items: ITEMS.TXT" "$repo/examples/expected/ITEMS.TXT" "$out/ITEMS.TXT"
same_bytes "items: the input file" "$repo/examples/SAMPLE.BIN" "$out/SAMPLE.BIN"

[ "$fail" -eq 0 ] && echo "test_examples: ok"
exit "$fail"
