#!/usr/bin/env bash
# Installing and packaging: cmake --install puts the program in bin/ and the manual
# page in share/man/man1/; cpack makes a Debian package holding those two (the page
# compressed with gzip -9n) and a machine-readable copyright file, with its version,
# maintainer, description and library dependencies, whose program runs once unpacked
# (and which lintian, when it is installed, finds no fault with in those two). The
# build directory is the one holding the binary.
set -u
bin=$(realpath "${1:?usage: test_package.sh path/to/build/trelvix}")
build=$(dirname "$bin")
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb is not installed"; exit 0; }
[ -f "$build/CPackConfig.cmake" ] || { echo "FAIL: no $build/CPackConfig.cmake"; exit 1; }
tmp=$(mktemp -d) || { echo "FAIL: cannot make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT

# --- cmake --install into a private prefix.
if cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
    [ -x "$tmp/prefix/bin/trelvix" ] || bad "cmake --install: no bin/trelvix"
    cmp -s "$repo/doc/trelvix.1" "$tmp/prefix/share/man/man1/trelvix.1" \
        || bad "cmake --install: share/man/man1/trelvix.1 missing or not doc/trelvix.1"
else
    bad "cmake --install failed:"; tail -5 "$tmp/install.log"
fi

# --- cpack -G DEB.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
    echo "FAIL: cpack failed:"; tail -10 "$tmp/cpack.log"; exit 1
fi
debs=("$tmp"/pkg/*.deb)
{ [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ]; } || { echo "FAIL: cpack made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}
[ "$(basename "$deb")" = "trelvix_1.10_$(dpkg --print-architecture 2>/dev/null || echo amd64).deb" ] \
    || bad "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trelvix ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = 1.10 ] || bad "Version is '$(field Version)', expected 1.10"
field Maintainer | grep -q '<.*@.*>' || bad "Maintainer '$(field Maintainer)' has no address"
[ "$(field Description | wc -l)" -ge 2 ] || bad "Description has no long text"
depends=$(field Depends)
# The package of every shared library the program loads is named (the C++ runtime and ncurses
# may be linked in; the C library never is).
libraries=$(ldd "$bin" | awk '/=>/ { print $3 } /ld-linux/ && !/=>/ { print $1 }')
grep -q '/libc\.so\.6$' <<<"$libraries" || bad "the program does not load libc.so.6: $libraries"
# owner PATH: the Debian package that holds a library, found by its path as ldd gives it, by
# the path it resolves to, or by its file name.
owner() {
    local found
    for pattern in "$1" "$(realpath "$1")" "*/$(basename "$1")"; do
        found=$(dpkg-query -S "$pattern" 2>/dev/null | head -1 | cut -d: -f1)
        [ -n "$found" ] && { echo "$found"; return; }
    done
}
for library in $libraries; do
    package=$(owner "$library")
    if [ -z "$package" ]; then
        bad "no package holds $library"
    else
        grep -qw -- "$package" <<<"$depends" || bad "Depends '$depends' does not name $package (for $library)"
    fi
done

# The package holds the program, the manual page and the copyright file, nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$tmp/files"
printf '%s\n' ./usr/bin/trelvix ./usr/share/doc/trelvix/copyright ./usr/share/man/man1/trelvix.1.gz >"$tmp/files.expected"
diff -u "$tmp/files.expected" "$tmp/files" >"$tmp/files.diff" \
    || { bad "package contents differ:"; cat "$tmp/files.diff"; }

# Unpacked, the program runs and the manual page is the source.
dpkg-deb -x "$deb" "$tmp/root"
version=$("$tmp/root/usr/bin/trelvix" --version </dev/null 2>&1)
rc=$?
[ "$rc" -eq 0 ] || bad "unpacked trelvix --version: exit status $rc"
[ "$version" = "Trelvix 1.10" ] || bad "unpacked trelvix --version printed '$version'"
page=$tmp/root/usr/share/man/man1/trelvix.1.gz
gzip -dc "$page" | cmp -s "$repo/doc/trelvix.1" - || bad "the packaged manual page is not doc/trelvix.1"
# gzip -9n: no file name (flags 0), no time stamp, the best compression (extra flags 2).
[ "$(od -An -tx1 -N10 "$page" | tr -d ' \n')" = 1f8b0800000000000203 ] \
    || bad "the manual page's gzip header is not that of gzip -9n: $(od -An -tx1 -N10 "$page")"
copyright=$tmp/root/usr/share/doc/trelvix/copyright
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || bad "the copyright file is not in the machine-readable format: $(head -1 "$copyright")"
grep -qx 'Files: \*' "$copyright" || bad "the copyright file has no 'Files: *'"
grep -qx 'License: Expat' "$copyright" || bad "the copyright file names no license"
grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$copyright" \
    || bad "the copyright file does not hold the license text"
[ "$(stat -c %a "$copyright")" = 644 ] || bad "the copyright file's mode is $(stat -c %a "$copyright")"
if command -v lintian >/dev/null; then
    lintian "$deb" >"$tmp/lintian.txt" 2>&1
    grep -E 'manpage-not-compressed|uncompressed-manual-page|no-copyright-file|copyright' "$tmp/lintian.txt" \
        && bad "lintian on the manual page or the copyright file: $(cat "$tmp/lintian.txt")"
fi

[ "$fail" -eq 0 ] && echo "test_package: ok"
exit "$fail"
