#!/usr/bin/env bash
# Signals in stream mode: a translation in progress (a 2 GiB sparse input) ended by SIGTERM or
# SIGINT says the output is incomplete, leaves only translated bytes in it and ends with
# 128 + the signal, never as a success; a listing in progress and a prompt waiting for input
# end at once with 128 + N.
# shellcheck source=tests/e2e/stream_faults_lib.sh
source "$(dirname "$0")/stream_faults_lib.sh"
set -m  # background jobs get SIGINT like any other process, not ignored

# start_bg INPUT ARGS...: runs the program in the background with INPUT as standard input.
start_bg() {
    local input=$1
    shift
    rm -f out.txt err.txt  # so that nothing of an earlier run is waited for
    "$bin" "$@" <"$input" >out.txt 2>err.txt &
    pid=$!
}

# wait_until COMMAND...: waits up to 20 s until the test command CONDITION holds, so that the
# signal comes while the work is under way (not while the program is still starting).
wait_until() {
    local i
    for ((i = 0; i < 400; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    bad "waited in vain for: $*"
}

# shellcheck disable=SC2317  # called through wait_until
first_byte_translated() { [[ "$(head -c 1 OUT.BIN | od -An -tx1 | tr -d ' ')" == 01 ]]; }

# end_bg: waits up to 20 s for the background run; its status in $rc.
end_bg() {
    local i
    for ((i = 0; i < 200; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        bad "the program did not end after the signal"
        kill -KILL "$pid"
    fi
    wait "$pid"
    rc=$?
}

truncate -s 2G sparse.bin
printf 'PARSE\r\n/H00 , /H01\r\nEND\r\n' >z.def
for signal in TERM INT; do
    number=$(kill -l "$signal")
    # An older, longer output: none of its bytes may stay behind the translated ones.
    head -c 1000000 /dev/zero | tr '\0' 'Z' >OUT.BIN
    start_bg /dev/null sparse.bin /D:z.def /O:OUT.BIN /P
    wait_until first_byte_translated
    kill -"$signal" "$pid"
    end_bg
    expect_status "translation, SIG$signal" $((128 + number))
    expect_line "translation, SIG$signal" "Translation Interrupted, Output File Incomplete OUT.BIN"
    size=$(stat -c %s OUT.BIN)
    ((size < 2147483648)) || bad "translation, SIG$signal: the output is complete ($size bytes)"
    [[ $(tr -d '\001' <OUT.BIN | head -c 1 | wc -c) -eq 0 ]] ||
        bad "translation, SIG$signal: the output holds bytes that are not translated ones"
    no_sanitizer_report "translation, SIG$signal"
done

# A listing in progress (the whole 2 GiB to the printer): the check for keys between printed
# lines takes the signal.
printf 'F' >f.keys
for signal in TERM INT; do
    number=$(kill -l "$signal")
    rm -f printer.out
    start_bg f.keys sparse.bin
    wait_until test -s printer.out
    kill -"$signal" "$pid"
    end_bg
    expect_status "listing, SIG$signal" $((128 + number))
    expect_line "listing, SIG$signal" "Printing... (Press 'S' to Stop)"
    no_sanitizer_report "listing, SIG$signal"
done
rm -f sparse.bin OUT.BIN printer.out

# A prompt waiting for input that never comes.
mkfifo keys
for signal in TERM INT HUP; do
    number=$(kill -l "$signal")
    sleep 30 >keys &
    writer=$!
    start_bg keys
    for ((i = 0; i < 100; i++)); do
        grep -q 'Input File >' out.txt && break
        sleep 0.1
    done
    kill -"$signal" "$pid"
    end_bg
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    expect_status "prompt, SIG$signal" $((128 + number))
    expect_line "prompt, SIG$signal" "Input File >"
done


# Waits for a reader that never reads: a translation into a FIFO, a listing into a printer
# command that does not read, and the transcript into a pipe nobody reads; and the wait for a
# printer command that does not end. Two SIGTERMs 0.2 s apart (one for the last) end each with
# 143, the translation with its message.
# shellcheck disable=SC2317  # called through wait_until
waiting_in_write() {
    local call
    call=$(cut -d ' ' -f 1 "/proc/$pid/syscall" 2>/dev/null) || return 0  # not shown: go on
    [[ $call == running ]] && return 1
    sleep 0.1
    [[ $(cut -d ' ' -f 1 "/proc/$pid/syscall" 2>/dev/null) == "$call" ]]
}
two_signals() {
    kill -TERM "$pid"
    sleep 0.2
    kill -TERM "$pid" 2>/dev/null
}
head -c 1000000 /dev/urandom >data.bin
mkfifo OUT.PIP
exec 7<>OUT.PIP  # the reader that never reads
start_bg /dev/null data.bin /D:z.def /O:OUT.PIP /P
wait_until waiting_in_write
two_signals
end_bg
expect_status "translation into a FIFO nobody reads" 143
expect_line "translation into a FIFO nobody reads" "Translation Interrupted, Output File Incomplete OUT.PIP"
exec 7<&-

rm -f printer.pid
printf 'F' >f.keys
# shellcheck disable=SC2016  # expanded by the printer's shell
TRELVIX_PRINTER='|echo $$ >printer.pid; exec sleep 1000' start_bg f.keys data.bin
wait_until test -s printer.pid
wait_until waiting_in_write
two_signals
end_bg
expect_status "listing into a printer that does not read" 143
[[ -s printer.pid ]] && kill "$(cat printer.pid)" 2>/dev/null

# A printer command that reads the listing but does not end: the program waits for it at the
# end of the listing, and the signal ends that wait.
rm -f printer.pid
# shellcheck disable=SC2016  # expanded by the printer's shell
TRELVIX_PRINTER='|cat >/dev/null; echo $$ >printer.pid; exec sleep 1000' start_bg f.keys data.bin
wait_until test -s printer.pid
wait_until waiting_in_write
kill -TERM "$pid"  # one is enough
end_bg
expect_status "waiting for a printer command that does not end" 143
[[ -s printer.pid ]] && kill "$(cat printer.pid)" 2>/dev/null

# The viewer paging (PgDn over and over) into a standard output nobody reads.
for ((i = 0; i < 2000; i++)); do printf '\000Q'; done >pages.keys
mkfifo transcript.pip
exec 7<>transcript.pip
"$bin" data.bin <pages.keys >transcript.pip 2>err.txt &
pid=$!
wait_until waiting_in_write
two_signals
end_bg
expect_status "transcript into a pipe nobody reads" 143
exec 7<&-
rm -f data.bin OUT.PIP transcript.pip

finish
