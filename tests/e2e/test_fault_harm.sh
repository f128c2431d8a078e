#!/usr/bin/env bash
# What a run must not harm, and failures that must be said, in stream mode: an output or a
# printer file that is the input or the definition file under another name is refused and the
# file stays as it was; a write beyond the file-size limit, an input that shrinks while it is
# translated and a printer that takes nothing each end with their message and status 1, the
# output an exact beginning of the full translation and never a mix with older bytes; an input
# that grows is translated to the length it had at the start. Every run has a time limit.
# shellcheck source=tests/e2e/stream_faults_lib.sh
source "$(dirname "$0")/stream_faults_lib.sh"

printf 'PARSE\r\n/"a" , /"bc"\r\nEND\r\n' >x.def
printf 'a few bytes, and a few more' >in.bin
ln -s x.def link.def
ln x.def hard.def
ln -s in.bin link.bin
sha256sum in.bin x.def >sums

# expect_intact WHAT: the input and definition files are byte for byte as they were.
expect_intact() { sha256sum --status -c sums || bad "$1: a protected file changed: $(sha256sum -c sums 2>&1 | grep -v OK)"; }

# The output as the definition file, whatever its name: nothing written, status 1.
for out in x.def link.def hard.def; do
    run_keys '' in.bin /D:x.def "/O:$out" /P
    expect_status "output $out" 1
    expect_line "output $out" "Output File is the Definition File $out"
    expect_intact "output $out"
done

# The printer file as the input or the definition file: the listing is refused with its
# reason, nothing is appended, and the lost listing makes the status 1.
while read -r printer role args; do
    # shellcheck disable=SC2086  # words of arguments
    TRELVIX_PRINTER=$printer run_keys 'FQ' $args
    expect_status "printer $printer" 1
    expect_text "printer $printer" "trelvix: printer: $printer: the printer file is the $role file"
    expect_intact "printer $printer"
done <<'EOF'
in.bin input in.bin
link.bin input in.bin
link.def definition in.bin /D:x.def
hard.def definition in.bin /D:x.def
EOF

# The full translation of a large input, to compare the beginnings with.
head -c 3000000 /dev/zero | tr '\0' 'a' >large.bin
printf 'xyz' >>large.bin
run_keys '' large.bin /D:x.def /O:full.out /P
expect_status "full translation" 0

# prefix_of_full WHAT FILE: FILE is a shorter beginning of full.out, byte for byte.
prefix_of_full() {
    local size
    size=$(stat -c %s "$2")
    ((size < $(stat -c %s full.out))) || bad "$1: $2 is not shorter than the full translation ($size bytes)"
    cmp -s -n "$size" "$2" full.out || bad "$1: $2 is not a beginning of the full translation"
}

# A write beyond the file-size limit: a write failure with its reason, and the older, longer
# file cut after the last byte written (1,024,000 bytes under ulimit -f 1000).
head -c 8000000 /dev/urandom >old.out
(
    ulimit -f 1000
    run_keys '' large.bin /D:x.def /O:old.out /P
    echo "$rc" >rc.txt
)
rc=$(cat rc.txt)
expect_status "file-size limit" 1
expect_line "file-size limit" "Unable to Write Output File old.out"
expect_line "file-size limit" "Output File Incomplete, Cut after Byte  1024000 "
expect_text "file-size limit" "trelvix: old.out: write: File too large"
[[ $(stat -c %s old.out) -eq 1024000 ]] || bad "file-size limit: the output has $(stat -c %s old.out) bytes"
prefix_of_full "file-size limit" old.out
no_sanitizer_report "file-size limit"

# translate_while READER_ACTION: translates input.bin into a FIFO; its reader takes the first
# 64 KiB, runs READER_ACTION, then takes the rest. What it read is in got.out, the status in $rc.
translate_while() {
    rm -f out.fifo part1 part2
    mkfifo out.fifo
    # Held open until the program has opened the FIFO, so that neither side sees an early end.
    exec 7<>out.fifo
    (
        head -c 65536 >part1
        eval "$1"
        cat >part2
    ) <out.fifo 7>&- &
    local reader=$!
    "$bin" input.bin /D:x.def /O:out.fifo /P </dev/null >out.txt 2>err.txt 7>&- &
    local pid=$! i
    # The program itself must hold it: until the forked shell has run the program, it still
    # holds this shell's descriptor 7 on the FIFO.
    for ((i = 0; i < 200; i++)); do
        [[ $(readlink /proc/"$pid"/exe 2>/dev/null) == "$bin" &&
            $(readlink /proc/"$pid"/fd/* 2>/dev/null) == *out.fifo* ]] && break
        sleep 0.05
    done
    exec 7>&-
    for ((i = 0; i < 600; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        bad "translation into a FIFO: no end within 60 s"
        kill -KILL "$pid" "$reader"
    fi
    wait "$pid"
    rc=$?
    wait "$reader"
    cat part1 part2 >got.out
}

# An input that shrinks while it is translated: a failed read with its reason, status 1, and
# what reached the output a beginning of the full translation. A pipe is not cut.
head -c 67108864 /dev/zero | tr '\0' 'a' >input.bin
run_keys '' input.bin /D:x.def /O:full.out /P
translate_while 'truncate -s 33554432 input.bin'
expect_status "shrinking input" 1
expect_line "shrinking input" "Unable to Read Input File input.bin"
expect_text "shrinking input" "trelvix: input.bin: read: the file shrank while it was read"
grep -a -q -E '^Output File Incomplete after Byte  [0-9]+ $' out.txt || bad "shrinking input: no line on how far the output goes"
prefix_of_full "shrinking input" got.out
no_sanitizer_report "shrinking input"

# An input that grows while it is translated: the translation takes the length it began with.
head -c 67108864 /dev/zero | tr '\0' 'a' >input.bin
translate_while 'printf "aaaa" >>input.bin'
expect_status "growing input" 0
cmp -s got.out full.out || bad "growing input: the output is not the translation of the first 64 MiB"

# A printer that takes nothing, in stream mode: given up once it has taken nothing for
# TRELVIX_PRINTER_TIMEOUT seconds (a command that reads nothing; one that has read the listing
# and does not end), with its reason; Q is still taken after it, and ends with status 1 (the end
# of the keys would give 130).
head -c 300000 /dev/urandom >big.bin
while IFS='|' read -r input command reason; do
    what="printer |$command on $input"
    TRELVIX_PRINTER="|$command" TRELVIX_PRINTER_TIMEOUT=1 run_keys 'FQ' "$input"
    expect_status "$what" 1
    ((took <= 10)) || bad "$what: took ${took}s"
    expect_text "$what" "trelvix: printer: |$command: $reason"
    no_sanitizer_report "$what"
done <<'EOF'
big.bin|sleep 100|has taken nothing for 1 s
in.bin|cat >/dev/null; sleep 100|has not ended 1 s after its listing
EOF

# A printer timeout that is not a number of seconds is said, and the default is used.
TRELVIX_PRINTER_TIMEOUT=soon run_keys 'FQ' in.bin
expect_status "bad printer timeout" 0
expect_text "bad printer timeout" "trelvix: TRELVIX_PRINTER_TIMEOUT: not a number of seconds"

finish
