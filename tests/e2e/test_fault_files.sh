#!/usr/bin/env bash
# Files that fail under the program, in stream mode: an output on a full device, an input that
# cannot be opened or is a directory or a FIFO, an input that shrinks while the viewer shows it, and
# DEFPATH naming a missing directory. Each ends with its message and never hangs or crashes.
# shellcheck source=tests/e2e/stream_faults_lib.sh
source "$(dirname "$0")/stream_faults_lib.sh"

printf 'PARSE\r\n/"O" , /"0"\r\nEND\r\n' >o.def
printf 'HELLO WORLD' >in.txt

# A full device: the write fails, the program says so and ends with status 1.
ln -s /dev/full full.out
run_keys '' in.txt /D:o.def /O:full.out /P
expect_status "output on /dev/full" 1
expect_line "output on /dev/full" "Unable to Write Output File full.out"
expect_text "output on /dev/full" "trelvix: full.out: write: No space left on device"
no_sanitizer_report "output on /dev/full"

# Standard output that takes nothing (a full device) loses the transcript: a translation and an
# empty input end with status 1 and one line on standard error, not as a success. A closed pipe
# (a FIFO whose only reader has gone) ends with 141 and says nothing.
: >empty.bin
for args in "in.txt /D:o.def /O:res.out /P" "empty.bin /D:o.def /O:res.out /P"; do
    if [[ -w /dev/full ]]; then
        # shellcheck disable=SC2086  # words of arguments
        timeout 60 "$bin" $args </dev/null >/dev/full 2>err.txt
        rc=$?
        expect_status "standard output on /dev/full: $args" 1
        expect_text "standard output on /dev/full: $args" "Unable to write standard output: No space left on device"
        [[ $(grep -a -c -v -E 'Sanitizer|^$' err.txt) -eq 1 ]] ||
            bad "standard output on /dev/full: $args: not one line on standard error: $(head -5 err.txt)"
    fi
    rm -f closed.pipe
    mkfifo closed.pipe
    # A writer whose only reader is gone: opened with a reader, which is then closed.
    # shellcheck disable=SC2094
    exec 8<>closed.pipe 9>closed.pipe 8<&-
    # shellcheck disable=SC2086
    timeout 60 "$bin" $args </dev/null >&9 2>err.txt
    rc=$?
    exec 9>&-
    expect_status "standard output a closed pipe: $args" 141
    [[ ! -s err.txt ]] || bad "standard output a closed pipe: $args: standard error: $(head -5 err.txt)"
done
[[ "$(cat res.out 2>/dev/null)" == "HELL0 W0RLD" ]] || bad "standard output that fails: the translation was not made"

# An input that cannot be opened: the recovery menu, not a crash. Permissions do not stop
# root, so as root a file that refuses reading to everybody stands in.
if ((EUID != 0)); then
    printf 'secret' >locked.bin
    chmod 000 locked.bin
    unreadable=locked.bin
elif ! head -c 1 /proc/sys/vm/drop_caches >/dev/null 2>&1 && [[ -e /proc/sys/vm/drop_caches ]]; then
    ln -s /proc/sys/vm/drop_caches locked.bin
    unreadable=locked.bin
else
    echo "SKIP (one case): no file here refuses reading to root"
    unreadable=
fi
if [[ -n $unreadable ]]; then
    for extra in "" "/D:o.def /O:x.out /P"; do
        # shellcheck disable=SC2086
        run_keys 'Q' "$unreadable" $extra
        expect_status "unreadable input $extra" 0
        expect_line "unreadable input $extra" "Unable to Open Input File locked.bin"
        expect_line "unreadable input $extra" "Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q"
    done
    [[ ! -e x.out ]] || bad "unreadable input: an output file was made"
fi

# A directory as the input: not a file, so the not-found menu. A FIFO is a stream: it is opened
# without waiting, and the viewer waits for its writer, for as long as a signal does not end
# the wait.
mkdir dir.bin
run_keys 'Q' dir.bin
expect_status "dir.bin as input" 0
expect_line "dir.bin as input" "Input File was not found-dir.bin"
mkfifo fifo.bin
printf 'Q' >keys.txt
"$bin" fifo.bin <keys.txt >out.txt 2>err.txt &
reader=$!
sleep 0.5
kill -TERM "$reader"
wait "$reader"
rc=$?
expect_status "fifo.bin without a writer, then SIGTERM" 143
{ sleep 0.3; printf 'FIFO BYTES'; } >fifo.bin &
run_keys 'Q' fifo.bin
wait
expect_status "fifo.bin with a writer" 0
expect_text "fifo.bin with a writer" " 46 49 46 4F 20 42 59 54 45 53 " out.txt

# An input that shrinks while the viewer shows it: the page that can no longer be read is
# given up with a message, the viewer goes on taking keys and Q ends it normally.
head -c 10000 /dev/zero | tr '\0' 'a' >shrink.bin
rm -f keys
mkfifo keys
rm -f out.txt
timeout 60 "$bin" shrink.bin <keys >out.txt 2>err.txt &
pid=$!
exec 3>keys
printf '\0\x51' >&3  # PgDn
for ((i = 0; i < 100; i++)); do
    grep -q 'Starting Byte =  400 ' out.txt 2>/dev/null && break
    sleep 0.1
done
truncate -s 100 shrink.bin
printf '\0\x51\0\x47Q' >&3  # PgDn, Home, Q
exec 3>&-
wait "$pid"
rc=$?
expect_status "input shrinking under the viewer" 0
expect_text "input shrinking under the viewer" "the input file ends before byte"
expect_line "input shrinking under the viewer" "Input File = shrink.bin"
expect_text "input shrinking under the viewer" "trelvix: shrink.bin: read: the input file ends before byte"
no_sanitizer_report "input shrinking under the viewer"

# DEFPATH naming a missing directory: the definition file is simply not found.
DEFPATH=$scratch/nonexistent/definitions run_keys 'Q' in.txt /D:MISSING.DEF /P
expect_status "DEFPATH missing" 0
expect_line "DEFPATH missing" "Definition File was not found-MISSING.DEF"
# ... while a definition file in the current directory is still found.
DEFPATH=$scratch/nonexistent/definitions run_keys '' in.txt /D:o.def /O:res.txt /P
expect_status "DEFPATH missing, file here" 0
[[ "$(cat res.txt 2>/dev/null)" == "HELL0 W0RLD" ]] || bad "DEFPATH missing, file here: output '$(cat res.txt 2>/dev/null)'"

finish
