#!/usr/bin/env bash
# Checks the plug-in DLL's tables: it imports only system DLLs and the
# shell's five functions from "Blackbox.exe", and exports exactly its three
# entry points, undecorated; and that it is built for the platform asked for.
# Every imported function is listed in tests/dll_imports_ARCH.txt, so that
# a new import is a change of that list, made on purpose.
#   tests/check_dll_tables.sh DLL x86|x64
set -u
dll=$1
arch=${2:-x86}
case $arch in
    x86) objdump=i686-w64-mingw32-objdump format=pei-i386 ;;
    x64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 ;;
    *) echo "unknown platform: $arch"; exit 2 ;;
esac
dump=$("$objdump" -p "$dll") || { echo "objdump failed"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

grep -q "file format $format\$" <<<"$dump" || fail "not a $format file: $(sed -n 's/.*file format //p' <<<"$dump" | head -n 1)"

system_dlls='^(ADVAPI32|KERNEL32|msvcrt|SHELL32|USER32|GDI32)\.dll$'
while read -r name; do
    [ "$name" = "Blackbox.exe" ] && continue
    [[ $name =~ $system_dlls ]] || fail "imports from a non-system DLL: $name"
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")

# Names imported from Blackbox.exe: the block after its "DLL Name" line.
host_imports=$(awk '/DLL Name: Blackbox.exe/{f=1; next} /DLL Name:/{f=0} /^[ \t]*$/{f=0} f && NF==3 && $2 ~ /^[0-9]+$/ {print $3}' <<<"$dump" | sort | tr '\n' ' ')
[ "$host_imports" = "GetBBWnd MakeMenuItem MakeNamedMenu MakeSubmenu ShowMenu " ] ||
    fail "imports from Blackbox.exe: '$host_imports'"

# Every function imported, as "DLL: name" lines, against the list.
imports=$(awk '/DLL Name:/{dll=$3; next} /^[ \t]*$/{dll=""} dll!="" && NF==3 && $2 ~ /^[0-9]+$/ {print dll": "$3}' <<<"$dump" | LC_ALL=C sort)
expected_list=$(dirname "$0")/dll_imports_$arch.txt
if ! difference=$(diff <(LC_ALL=C sort "$expected_list") <(echo "$imports")); then
    fail "imported functions differ from $(basename "$expected_list") (< listed only, > imported only):
$difference"
fi

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{f=1; next} /^[ \t]*$/{f=0} f && /^[ \t]*\[/ {print $NF}' <<<"$dump" | sort | tr '\n' ' ')
[ "$exports" = "beginPlugin endPlugin pluginInfo " ] || fail "exports: '$exports'"

if [ $failed -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
