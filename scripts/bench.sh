#!/usr/bin/env bash
# The benchmarks: the playlist scanner natively (beside memchr and plain line
# readers), then the playlist menu of the real DLLs under Wine, the 32-bit
# one in the 32-bit prefix and the 64-bit one in the 64-bit prefix (with the
# 32-bit player), and their per-item times side by side; then each DLL's
# per-item times with Captions=1 and Captions=0 over ID3v2-tagged tracks;
# then each DLL with the playlist read per entry and read once against
# the floor (READ_ONCE_SIZES, 1,000, 5,000 and 40,000 entries); last, each
# DLL's first and second menus with the captions kept and not, against the
# floors of a menu that reads every track and of one that reads none
# (KEPT_SIZES, the same sizes).
#   scripts/bench.sh [native build directory]   (default build/bench)
set -u
cd "$(dirname "$0")/.."
build=${1:-build/bench}
status=0
echo "== playlist scanner (native, no sanitizers)"
"$build/bench/playlist_scan_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || status=1

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for arch in x86 x64; do
    windows_build=build/win
    [ $arch = x64 ] && windows_build=build/win64
    echo "== playlist menu in the stand-in shell (Wine, $arch DLL)"
    TRACKPICK_ARCH=$arch scripts/bench-wine.sh "$windows_build" | tee "$out/$arch.txt"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done

# The first table of each run: entries, build ms, per item us, best item us, items.
echo "== playlist menu, per item (median of the builds), both DLLs"
printf '%8s %14s %14s %8s\n' entries "x86 us" "x64 us" x64/x86
join <(awk '/^ *entries +build ms/{f=1; next} f && NF==5 && $1 ~ /^[0-9]+$/ {print $1, $3} f && NF!=5 {f=0}' "$out/x86.txt" | sort) \
     <(awk '/^ *entries +build ms/{f=1; next} f && NF==5 && $1 ~ /^[0-9]+$/ {print $1, $3} f && NF!=5 {f=0}' "$out/x64.txt" | sort) |
    sort -n | awk '{printf "%8d %14.1f %14.1f %8.2f\n", $1, $2, $3, ($2 > 0 ? $3 / $2 : 0)}'

# The captions' setting over a library of every tag format.
for arch in x86 x64; do
    echo "== captions from the best tag against the trailer only ($arch DLL)"
    awk '/^Captions over a library/{f=1; next} f && /^Captions=1:/{print; f=0} f' "$out/$arch.txt"
done

# The playlist read per entry and read once, against the floor: the
# 40,000-entry menu read per entry takes tens of seconds a build.
for arch in x86 x64; do
    windows_build=build/win
    [ $arch = x64 ] && windows_build=build/win64
    echo "== the playlist read once per menu against the floor ($arch DLL)"
    TRACKPICK_ARCH=$arch scripts/bench-wine.sh "$windows_build" --read-once --sizes "${READ_ONCE_SIZES:-1000,5000,40000}" ||
        status=1
done

# Kept captions: the first menu and the second, against their floors.
for arch in x86 x64; do
    windows_build=build/win
    [ $arch = x64 ] && windows_build=build/win64
    echo "== the captions kept between menus against their floors ($arch DLL)"
    TRACKPICK_ARCH=$arch scripts/bench-wine.sh "$windows_build" --kept --sizes "${KEPT_SIZES:-1000,5000,40000}" ||
        status=1
done
exit $status
