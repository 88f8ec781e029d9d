#!/usr/bin/env bash
# Installs what is missing (Debian packages). Checks each tool first, so a
# ready machine passes in a moment.
#   scripts/setup.sh product   what `make` and `make demo` need: the cross
#                              compilers, Wine, Xvfb and the demo's tools
#   scripts/setup.sh           that and what only the tests use (`make test`)
set -eu

stage=$(dirname "$0")/stage.sh
what=${1:-test}
missing=()
need_i386=0

have() { command -v "$1" >/dev/null 2>&1; }
have_file() { ls $1 >/dev/null 2>&1; }  # unquoted on purpose: a glob
have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have cmake || missing+=(cmake)
have make || missing+=(make)
have python3 || missing+=(python3)
have i686-w64-mingw32-g++-posix || missing+=(g++-mingw-w64-i686)
have x86_64-w64-mingw32-g++-posix || missing+=(g++-mingw-w64-x86-64)
have wine || missing+=(wine)
if ! have_package wine32:i386; then missing+=(wine32:i386); need_i386=1; fi
# The 64-bit loader, for the 64-bit prefix; it is not on the PATH.
have_package wine64 || missing+=(wine64)
have Xvfb || missing+=(xvfb)
have xdotool || missing+=(xdotool)
have import || missing+=(imagemagick)
have xwininfo || missing+=(x11-utils)
have_package fonts-wine || missing+=(fonts-wine)
have zip || missing+=(zip)

if [ "$what" = test ]; then
    have unzip || missing+=(unzip)
    have file || missing+=(file)
    have strings || missing+=(binutils)
    have clang++ || missing+=(clang)
    have valgrind || missing+=(valgrind)
    have_file /usr/include/gtest/gtest.h || missing+=(libgtest-dev)
    have_file /usr/include/benchmark/benchmark.h || missing+=(libbenchmark-dev)
    have_file '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' || missing+=(libclang-rt-14-dev)
    have_package locales || missing+=(locales)
    # Encoders and taggers whose files the real-tool test compares with
    # mutagen's (and ffprobe's) reading.
    have_package python3-mutagen || missing+=(python3-mutagen)
    have eyeD3 || missing+=(eyed3)
    have id3v2 || missing+=(id3v2)
    have lame || missing+=(lame)
    have metaflac || missing+=(flac)
    have vorbiscomment || missing+=(vorbis-tools)
    have opusenc || missing+=(opus-tools)
    have ffmpeg || missing+=(ffmpeg)
    have wavpack || missing+=(wavpack)
fi

# The code page tests run Wine under these locales: ja_JP.UTF-8 gives code
# page 932, hi_IN.UTF-8 (no ANSI code page of its own) gives UTF-8.
test_locales=(ja_JP hi_IN)
have_locale() { locale -a 2>/dev/null | grep -qi "^$1\.utf-\?8\$"; }
make_test_locales() {
    local wanted=() name
    for name in "${test_locales[@]}"; do have_locale "$name" || wanted+=("$name"); done
    [ ${#wanted[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing: the locales ${wanted[*]/%/.UTF-8}" >&2
        echo "setup: run as root:  for l in ${wanted[*]}; do echo \"\$l.UTF-8 UTF-8\" >>/etc/locale.gen; done && locale-gen" >&2
        return 1
    fi
    for name in "${wanted[@]}"; do
        grep -q "^$name\.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null || echo "$name.UTF-8 UTF-8" >>/etc/locale.gen
    done
    "$stage" setup-locale "generated the locales ${wanted[*]/%/.UTF-8}" locale-gen
}

# Only the tests need the locales.
make_test_locale() {
    [ "$what" = test ] || return 0
    make_test_locales
}

if [ ${#missing[@]} -eq 0 ]; then
    make_test_locale
    exit $?
fi

command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
[ $need_i386 -eq 1 ] && command="dpkg --add-architecture i386 && $command"
if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing: ${missing[*]}" >&2
    echo "setup: run as root:  $command" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ $need_i386 -eq 1 ]; then dpkg --add-architecture i386; fi
"$stage" setup-apt "installed ${missing[*]}" \
    sh -c 'apt-get update -q && apt-get install -y -q --no-install-recommends "$@"' apt "${missing[@]}" || exit 1
make_test_locale
