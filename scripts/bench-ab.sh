#!/usr/bin/env bash
# The playlist menu, build against build: the DLL of commit BASE (A) against
# the DLL of the work tree (B), for the 32-bit and the 64-bit DLL, in one
# sitting, builds taking turns A B A B ... (bench/wine/playlist_menu_bench.cpp,
# --ab). BASE's DLLs are built from a checkout of it in build/ab/.
#   scripts/bench-ab.sh BASE [--rounds N] [--sizes N,N]   (make bench-ab BASE=...)
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
if [ $# -lt 1 ] || [ -z "$1" ]; then
    echo "bench-ab: give the commit to compare with: make bench-ab BASE=<commit>" >&2
    exit 2
fi
base=$(git rev-parse --verify --quiet "$1^{commit}") || { echo "bench-ab: no commit $1" >&2; exit 2; }
shift
short=$(git rev-parse --short "$base")
# Wine paths: Z: is the root of the build machine.
windows_path() { local path; path=$(realpath "$1"); printf 'Z:%s' "${path//\//\\}"; }
source_dir=$root/build/ab/src-$short
mkdir -p build/ab build/logs
if [ ! -d "$source_dir" ]; then
    git worktree add --detach "$source_dir" "$base" >/dev/null 2>&1 ||
        { echo "bench-ab: cannot check out $short" >&2; exit 1; }
fi
status=0
for arch in x86 x64; do
    if [ $arch = x86 ]; then toolchain=mingw-i686 tree=build/win; else toolchain=mingw-x86_64 tree=build/win64; fi
    base_build=$root/build/ab/$short-$arch
    scripts/stage.sh "ab-$short-$arch" "built the $arch DLL of $short ($base_build)" sh -c "
        cmake -S '$source_dir' -B '$base_build' -DCMAKE_TOOLCHAIN_FILE='$source_dir/cmake/$toolchain.cmake' \
            -DCMAKE_BUILD_TYPE=Release && cmake --build '$base_build' -j $(nproc) --target bbtrackpick" || exit 1
    scripts/stage.sh "ab-work-$arch" "built the $arch DLL and the benchmark of the work tree ($tree)" \
        cmake --build "$tree" -j "$(nproc)" --target bbtrackpick playlist_menu_bench || exit 1
    echo "== $arch: A = $short, B = the work tree"
    TRACKPICK_ARCH=$arch scripts/wine-session.sh scripts/wine-run.sh "$tree/bench/wine/playlist_menu_bench.exe" \
        --ab "$(windows_path "$base_build/bbtrackpick.dll")" "$(windows_path "$tree/bbtrackpick.dll")" "$@" || status=1
done
exit $status
