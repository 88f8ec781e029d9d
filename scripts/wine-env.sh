# Sourced by the Wine scripts: the private prefix, quiet Wine, a display.
# Defines trackpick_wine_prepare and trackpick_wine_cleanup, and the loader
# to run programs with, $TRACKPICK_WINE.
#
# TRACKPICK_ARCH=x64 picks the 64-bit prefix (build/wineprefix64), which runs
# 64-bit and 32-bit programs side by side; it must be driven by the 64-bit
# loader, which Debian's wine64 package installs off the PATH (the `wine`
# command prefers the 32-bit one). Otherwise the 32-bit prefix.

TRACKPICK_ROOT=${TRACKPICK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
if [ "${TRACKPICK_ARCH:-x86}" = x64 ]; then
    export WINEPREFIX=${TRACKPICK_WINEPREFIX:-$TRACKPICK_ROOT/build/wineprefix64}
    export WINEARCH=win64
    TRACKPICK_WINE=$(dpkg -L wine64 2>/dev/null | grep -m 1 '/wine64$')
    TRACKPICK_WINE=${TRACKPICK_WINE:-/usr/lib/wine/wine64}
else
    export WINEPREFIX=${TRACKPICK_WINEPREFIX:-$TRACKPICK_ROOT/build/wineprefix}
    export WINEARCH=win32
    TRACKPICK_WINE=wine
fi
export TRACKPICK_ARCH TRACKPICK_WINE
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}

trackpick_started_xvfb=""

# Starts Xvfb on a free display number when there is no display.
trackpick_start_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local n
    for n in $(seq 90 190); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        local pid=$!
        local tries
        for tries in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
            export DISPLAY=":$n"
            trackpick_started_xvfb=$pid
            return 0
        fi
    done
    echo "wine: could not start Xvfb" >&2
    return 1
}

# Creates the prefix on first use: a virtual desktop (hiding windows and
# removing tray icons stall without a window manager otherwise) and no crash
# dialog (a crash ends the test instead of waiting).
trackpick_make_prefix() {
    [ -f "$WINEPREFIX/.trackpick-ready" ] && return 0
    mkdir -p "$WINEPREFIX"
    "$TRACKPICK_WINE" wineboot -i >/dev/null 2>&1
    "$TRACKPICK_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$TRACKPICK_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    "$TRACKPICK_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.trackpick-ready"
}

trackpick_wine_prepare() {
    trackpick_start_display || return 1
    trackpick_make_prefix
}

# Stops the prefix's wineserver and the Xvfb this script started, by its id.
trackpick_wine_cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$trackpick_started_xvfb" ]; then
        kill "$trackpick_started_xvfb" 2>/dev/null || true
        wait "$trackpick_started_xvfb" 2>/dev/null || true
        trackpick_started_xvfb=""
    fi
}
