# Sourced by the Wine scripts: the private prefix, quiet Wine, a display.
# Defines trackpick_wine_prepare and trackpick_wine_cleanup.

TRACKPICK_ROOT=${TRACKPICK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${TRACKPICK_WINEPREFIX:-$TRACKPICK_ROOT/build/wineprefix}
export WINEARCH=win32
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
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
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
