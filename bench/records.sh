#!/usr/bin/env bash
# Finding records by a field's value, run by hand (not a test): the whole program in stream mode
# over a generated 1 GiB file of 30-byte records (ID INTEGER, AMOUNT DOUBLE, NAME STRING * 20,
# the names padded with blanks or NULs), in the page cache. Each V query names a value that is
# not there, so the search reads the whole file, as does the byte find it is measured against:
# "/" of an 8-byte pattern that does not occur, on the hex page of the same file. The runs are
# interleaved (byte find, then each V query, round after round), pinned to BENCH_CPUS; each line
# gives the median with the fastest and slowest run, and the ratio of the medians. Fails when a
# V query takes more than 1.5 times the byte find.
#
# Then the records leaving the program, over the same file, on one core (the first of
# BENCH_CPUS), interleaved too: --csv to a file beside `cat` of the file to a file, and beside
# the script a user would write instead (Python's struct.iter_unpack and csv.writer), with the
# peak RSS of --csv (target: half of cat's throughput, under 16 MiB); and the record listing (F
# in the record view) of 64 MiB beside the hex listing of the same bytes, in input bytes a
# second (target: no slower). These two figures are printed and their targets said, not failed
# on: see the note of the issue for where they stand.
#   bash bench/records.sh [path/to/trelvix]      (BENCH_CPUS=6-7 RUNS=7 by default)
#   PYTHON_RUNS=N  rounds that run the Python script too (all of them by default; it is slow)
#   BASELINE=path/to/other/trelvix   runs that build's --csv and record listing too, in the same
#                 rounds, for a before and after from one interleaved run
# The floor of --csv beside them: writing as many bytes as its output has (from /dev/zero, with
# dd bs=1M) to a file on the same core, which no exporter that writes that file can beat.
set -euo pipefail

trelvix=$(realpath "${1:-build/trelvix}")
cpus=${BENCH_CPUS:-6-7}
runs=${RUNS:-7}
limit=1.5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== 1 GiB of 30-byte records, cores $cpus, $runs interleaved rounds"
python3 - <<'PY'
import random, struct
random.seed(1)
record_count = 1048560 // 30  # a block of about 1 MiB
chunks = []
for c in range(16):
    out = bytearray()
    for i in range(record_count):
        n = c * record_count + i
        name = b"ITEM %d" % n
        pad = b" " if n % 3 else b"\0"
        out += struct.pack("<hd", n % 30000, random.uniform(0.01, 10000.0)) + name.ljust(20, pad)[:20]
    chunks.append(bytes(out))
size = 1 << 30
with open("records.bin", "wb") as f:
    written = 0
    k = 0
    while written < size:
        chunk = chunks[k % len(chunks)][: size - written]
        f.write(chunk)
        written += len(chunk)
        k += 1
PY
printf 'RECORD\r\n   ID INTEGER\r\n   AMOUNT DOUBLE\r\n   NAME STRING * 20\r\nEND\r\n' >records.def
cat records.bin >/dev/null
size=$(stat -c %s records.bin)

pattern=QZJXQZJX
[ "$(LC_ALL=C grep -c -a -F -- "$pattern" records.bin || true)" = 0 ] || { echo "the pattern $pattern occurs"; exit 1; }

# The cases: a name, then the keys. Every one must end with Not Found.
names=(bytes id amount name-equal name-less)
keys=("/$pattern\nQ" 'DVID = -1\nQ' 'DVAMOUNT = -1\nQ' 'DVNAME = ITEM 99999999\nQ' 'DVNAME < A\nQ')
for i in "${!names[@]}"; do
    printf '%b' "${keys[$i]}" >"keys.${names[$i]}"
    : >"times.${names[$i]}"
done

# run NAME: the wall seconds of one run, appended to times.NAME.
run() {
    local start end
    start=$EPOCHREALTIME
    taskset -c "$cpus" "$trelvix" records.bin /D:records.def <"keys.$1" >"out.$1" || true
    end=$EPOCHREALTIME
    grep -qx 'Not Found' "out.$1" || { echo "$1: no Not Found"; tail -5 "out.$1"; exit 1; }
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }' >>"times.$1"
}

for ((r = 0; r < runs; r++)); do
    for name in "${names[@]}"; do run "$name"; done
done

median() { sort -n "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
summary() {
    sort -n "$1" | awk -v size="$size" '{ t[NR] = $1 }
        END { m = t[int((NR + 1) / 2)]
              printf "%.3f s median (%.3f-%.3f), %.2f GB/s", m, t[1], t[NR], size / m / 1e9 }'
}
base=$(median times.bytes)
printf '  %-40s %s\n' "/$pattern (bytes)" "$(summary times.bytes)"
failed=0
for i in "${!names[@]}"; do
    name=${names[$i]}
    [ "$name" = bytes ] && continue
    query=$(printf '%b' "${keys[$i]}" | sed -n '1s/^DV//p')
    ratio=$(awk -v v="$(median "times.$name")" -v b="$base" 'BEGIN { printf "%.2f", v / b }')
    printf '  %-40s %s, %s x the byte find\n' "V $query" "$(summary "times.$name")" "$ratio"
    awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }' && { echo "  above $limit"; failed=1; }
done

# ---- The records out: --csv and the record listing ----
core=${cpus%%[-,]*}
cat >to_csv.py <<'PY'
import csv, struct, sys
out = csv.writer(sys.stdout, lineterminator="\r\n")
out.writerow(["RECORD", "ID", "AMOUNT", "NAME"])
with open(sys.argv[1], "rb") as f:
    data = f.read()
usable = len(data) - len(data) % 30
for n, (i, amount, name) in enumerate(struct.iter_unpack("<hd20s", memoryview(data)[:usable]), 1):
    out.writerow([n, i, repr(amount), name.rstrip(b"\0 ").decode("latin-1")])
PY
cat >runstat.c <<'C'
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
/* runstat PROGRAM ARGS...: runs it, then prints its peak RSS in KiB on standard error. */
int main(int argc, char **argv) {
    pid_t pid = fork();
    if (pid == 0) { execvp(argv[1], argv + 1); _exit(127); }
    int status; struct rusage u;
    wait4(pid, &status, 0, &u);
    fprintf(stderr, "%ld\n", u.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
C
cc -O2 -o runstat runstat.c
# timed NAME COMMAND...: the wall seconds of one run on the core, appended to out_times.NAME.
timed() {
    local name=$1 start end
    shift
    start=$EPOCHREALTIME
    taskset -c "$core" "$@"
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }' >>"out_times.$name"
}
rm -f out_times.*
head -c 67108860 records.bin >listing.bin  # 64 MiB of whole records
printf 'FQ' >keys.hexlist
printf 'DFQ' >keys.reclist
for ((r = 0; r < runs; r++)); do
    timed cat sh -c 'cat records.bin >cat.out'
    timed csv sh -c "'$trelvix' --csv records.bin /D:records.def >csv.out"
    if ((r < ${PYTHON_RUNS:-$runs})); then timed python sh -c 'python3 to_csv.py records.bin >py.out'; fi
    rm -f hex.prn rec.prn
    timed hexlist sh -c "TRELVIX_PRINTER=hex.prn '$trelvix' listing.bin /D:records.def <keys.hexlist >/dev/null"
    timed reclist sh -c "TRELVIX_PRINTER=rec.prn '$trelvix' listing.bin /D:records.def <keys.reclist >/dev/null"
    if [ -n "${BASELINE:-}" ]; then
        timed basecsv sh -c "'$BASELINE' --csv records.bin /D:records.def >base.out"
        rm -f base.prn
        timed basereclist sh -c "TRELVIX_PRINTER=base.prn '$BASELINE' listing.bin /D:records.def <keys.reclist >/dev/null"
    fi
    csv_size=$(stat -c %s csv.out)
    timed floor sh -c "dd if=/dev/zero of=floor.out bs=1M count=$((csv_size >> 20)) status=none"
done
rss=$(taskset -c "$core" ./runstat "$trelvix" --csv records.bin /D:records.def 2>&1 >/dev/null | tail -1)
cmp -s <(tail -n +2 csv.out | head -1000) <(tail -n +2 py.out | head -1000) ||
    echo "  (the Python script's first lines differ from --csv's: its floats are repr, not shortest-E)"
echo "== the records out, core $core, $runs interleaved rounds"
printf '  %-40s %s\n' "cat records.bin > file" "$(summary out_times.cat)"
printf '  %-40s %s, %s x cat, peak RSS %d KiB\n' "--csv > file ($(stat -c %s csv.out) bytes)" "$(summary out_times.csv)" \
    "$(awk -v a="$(median out_times.cat)" -v b="$(median out_times.csv)" 'BEGIN { printf "%.2f", a / b }')" "$rss"
printf '  %-40s %s, %s x cat\n' "dd of the CSV's size to a file (floor)" "$(summary out_times.floor)" \
    "$(awk -v a="$(median out_times.cat)" -v b="$(median out_times.floor)" 'BEGIN { printf "%.2f", a / b }')"
if [ -n "${BASELINE:-}" ]; then
    cmp -s csv.out base.out || echo "  (the baseline's CSV differs)"
    printf '  %-40s %s, %s x cat\n' "baseline --csv > file" "$(summary out_times.basecsv)" \
        "$(awk -v a="$(median out_times.cat)" -v b="$(median out_times.basecsv)" 'BEGIN { printf "%.2f", a / b }')"
fi
printf '  %-40s %s, --csv %s x as fast\n' "python3 struct.iter_unpack + csv.writer" "$(summary out_times.python)" \
    "$(awk -v a="$(median out_times.python)" -v b="$(median out_times.csv)" 'BEGIN { printf "%.1f", a / b }')"
listing=$(stat -c %s listing.bin)
names=(hexlist reclist)
[ -n "${BASELINE:-}" ] && names+=(basereclist)
for name in "${names[@]}"; do
    case $name in
    hexlist) what="F, hex listing of 64 MiB" ;;
    reclist) what="F, record listing of 64 MiB" ;;
    *) what="baseline record listing" ;;
    esac
    printf '  %-40s %s s median (%s-%s), %.0f MB/s of input\n' "$what" "$(median "out_times.$name")" \
        "$(sort -n "out_times.$name" | head -1)" "$(sort -n "out_times.$name" | tail -1)" \
        "$(awk -v m="$(median "out_times.$name")" -v s="$listing" 'BEGIN { print s / m / 1e6 }')"
done
printf '  record listing throughput / hex listing throughput: %s\n' \
    "$(awk -v h="$(median out_times.hexlist)" -v r="$(median out_times.reclist)" 'BEGIN { printf "%.2f", h / r }')"
echo "  targets: --csv at least 0.5 x cat and under 16 MiB; the record listing no slower than the hex listing"
exit "$failed"
