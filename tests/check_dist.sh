#!/usr/bin/env bash
# Checks what `make dist` ships: the 32-bit DLL at the top and the 64-bit
# one in x64/, each saying in its version resource which shells it is for,
# each at most 64 KiB and importing only from the system DLLs it needs, the
# C runtime every Windows has (msvcrt.dll) and the shell;
# the text files with CR LF line ends (Notepad before Windows 10 1809 shows
# LF-only files as one line); the zip holding exactly these files, unchanged.
#   tests/check_dist.sh DIST_DIR
set -u
dist=$1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A plug-in of this size carries no language runtime of its own.
size_limit=$((64 * 1024))
expected_imports="ADVAPI32.dll Blackbox.exe KERNEL32.dll SHELL32.dll USER32.dll msvcrt.dll "

check_dll() {
    local path=$1 kind=$2 platform=$3 objdump=$4
    [ -f "$dist/$path" ] || { fail "missing $path"; return; }
    file -b "$dist/$path" | grep -q "^$kind" || fail "$path is not $kind: $(file -b "$dist/$path")"
    strings -el "$dist/$path" | grep -qxF "Trackpick: the media player's playlist as a shell menu, $platform" ||
        fail "$path: the version resource does not say \"$platform\""
    local size
    size=$(stat -c %s "$dist/$path")
    [ "$size" -le "$size_limit" ] || fail "$path is $size bytes, over the $size_limit allowed"
    local imports
    imports=$("$objdump" -p "$dist/$path" | sed -n 's/^\s*DLL Name: //p' | LC_ALL=C sort | tr '\n' ' ')
    [ "$imports" = "$(tr ' ' '\n' <<<"$expected_imports" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ')" ] ||
        fail "$path imports from: $imports(expected: $expected_imports)"
}
check_dll bbtrackpick.dll "PE32 executable (DLL)" "for 32-bit shells" i686-w64-mingw32-objdump
check_dll x64/bbtrackpick.dll "PE32+ executable (DLL)" "for 64-bit (x64) shells" x86_64-w64-mingw32-objdump

for text in bbtpick.ini INSTALL.txt; do
    file=$dist/$text
    [ -s "$file" ] || { fail "missing $text"; continue; }
    # Every line ends in CR LF, the last one included; no stray CR inside.
    lines=$(tr -cd '\n' <"$file" | wc -c)
    crlf=$(grep -c $'\r$' "$file")
    crs=$(tr -cd '\r' <"$file" | wc -c)
    [ "$lines" -eq "$crlf" ] && [ "$crs" -eq "$lines" ] || fail "$text: $lines lines, $crlf end in CR LF, $crs CRs"
    [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "$text does not end with CR LF"
done

zips=("$dist"/bbtrackpick-*.zip)
if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
    fail "expected one bbtrackpick-VERSION.zip, found: ${zips[*]}"
else
    listed=$(unzip -Z1 "${zips[0]}" | sort | tr '\n' ' ')
    [ "$listed" = "INSTALL.txt bbtpick.ini bbtrackpick.dll x64/bbtrackpick.dll " ] || fail "zip holds: $listed"
    for name in INSTALL.txt bbtpick.ini bbtrackpick.dll x64/bbtrackpick.dll; do
        cmp -s <(unzip -p "${zips[0]}" "$name") "$dist/$name" || fail "zip's $name differs from dist/$name"
    done
fi

if [ $failed -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
