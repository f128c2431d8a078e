#!/usr/bin/env bash
# The README's definition file example is examples/SALES.DEF (less its CRs), its
# way of writing one on Linux gives a file the program reads, its find example in
# stream mode finds what it says, and its one-line commands name scripts that exist,
# so the README and the program cannot drift apart.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT

# The first fenced block after the "## Definition files" heading.
awk '/^## Definition files/ { section = 1 }
     section && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$repo/README.md" >"$tmp/readme.def"
tr -d '\r' <"$repo/examples/SALES.DEF" >"$tmp/sales.def"
diff -u "$tmp/sales.def" "$tmp/readme.def" >"$tmp/diff" \
    || { bad "the README's definition example is not examples/SALES.DEF:"; cat "$tmp/diff"; }

# The printf line that writes a definition file on Linux, run as it stands: the file it
# writes is read without an error.
bin=${1:?usage: test_readme_definition.sh path/to/trelvix}
bin=$(realpath "$bin")
line=$(grep -m1 "^printf 'PARSE" "$repo/README.md")
[ -n "$line" ] || bad "the README shows no printf line that writes a definition file"
(cd "$tmp" && eval "$line" && printf 'OLD\tSTOCK' >in.txt &&
    timeout 20 "$bin" in.txt /D:TABS.DEF /O:out.txt /P </dev/null >transcript 2>&1) \
    || bad "the README's printf definition file does not translate: $(cat "$tmp/transcript" 2>/dev/null)"
[ "$(cat "$tmp/out.txt" 2>/dev/null)" = "NEW STOCK" ] || bad "the README's printf definition file gave '$(cat "$tmp/out.txt")'"
# The find example of stream mode, on an archive with an entry header at byte 5.
find_line=$(awk '/^### Finding bytes/ { s = 1 } s && /^printf / { print; exit }' "$repo/README.md")
[ -n "$find_line" ] || bad "the README shows no find example"
printf 'xxxxPK\003\004rest' >"$tmp/archive.zip"
(cd "$tmp" && eval "${find_line/trelvix/\"\$bin\"}" >find.out 2>&1)
grep -q '^Starting Byte =  5 ' "$tmp/find.out" || bad "the README's find example does not find the entry: $(head -12 "$tmp/find.out")"

grep -qxF 'bash scripts/try.sh' "$repo/README.md" || bad "the README does not show 'bash scripts/try.sh'"
[ -f "$repo/scripts/try.sh" ] || bad "scripts/try.sh is missing"
grep -qxF 'bash scripts/test.sh' "$repo/README.md" || bad "the README does not show 'bash scripts/test.sh'"
[ -f "$repo/scripts/test.sh" ] || bad "scripts/test.sh is missing"
grep -q 'scripts/test.sh' "$repo/.ci/run" || bad ".ci/run does not run the README's test command"
# No preset holds a job count: the scripts give the machine's own.
grep -q '"jobs"' "$repo/CMakePresets.json" && bad "CMakePresets.json hard-codes a job count"

[ "$fail" -eq 0 ] && echo "test_readme_definition: ok"
exit "$fail"
