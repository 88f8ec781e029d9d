#!/usr/bin/env bash
# The playlist menu's speed under Wine: the real DLL in the stand-in shell
# against the stand-in player, for 1,000, 5,000 and 10,000 entries. Brings
# the benchmark program (and the DLL and stand-ins it needs) up to date in
# the Windows build directory, then runs it in a Wine session.
#   scripts/bench-wine.sh [WINDOWS_BUILD_DIR [--sizes N,N,... ] [--builds K]]
# The build directory defaults to build/win (the one `make` uses); with
# TRACKPICK_ARCH=x64 give build/win64, which runs in the 64-bit prefix.
set -u
cd "$(dirname "$0")/.."
build=${1:-build/win}
[ $# -gt 0 ] && shift
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "bench-wine: $build is not a configured Windows build directory (run make first)" >&2
    exit 1
fi
cmake --build "$build" --target playlist_menu_bench -j "$(nproc)" >/dev/null || exit 1
exec scripts/wine-session.sh scripts/wine-run.sh "$build/bench/wine/playlist_menu_bench.exe" "$@"
