#!/usr/bin/env bash
# The README's definition file example is examples/SALES.DEF (less its CRs), and
# its one-line commands name scripts that exist, so the two cannot drift apart.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The first fenced block after the "## Definition files" heading.
awk '/^## Definition files/ { section = 1 }
     section && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$repo/README.md" >"$tmp/readme.def"
tr -d '\r' <"$repo/examples/SALES.DEF" >"$tmp/sales.def"
diff -u "$tmp/sales.def" "$tmp/readme.def" >"$tmp/diff" \
    || { bad "the README's definition example is not examples/SALES.DEF:"; cat "$tmp/diff"; }

grep -qxF 'bash scripts/try.sh' "$repo/README.md" || bad "the README does not show 'bash scripts/try.sh'"
[ -f "$repo/scripts/try.sh" ] || bad "scripts/try.sh is missing"
grep -qxF 'bash scripts/test.sh' "$repo/README.md" || bad "the README does not show 'bash scripts/test.sh'"
[ -f "$repo/scripts/test.sh" ] || bad "scripts/test.sh is missing"
grep -q 'scripts/test.sh' "$repo/.ci/run" || bad ".ci/run does not run the README's test command"
# No preset holds a job count: the scripts give the machine's own.
grep -q '"jobs"' "$repo/CMakePresets.json" && bad "CMakePresets.json hard-codes a job count"

[ "$fail" -eq 0 ] && echo "test_readme_definition: ok"
exit "$fail"
