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

# Starts Xvfb when there is no display. Xvfb picks a free display number
# itself and writes it to the file given (-displayfd) once it is ready; the
# wait is for that, or for Xvfb's end, however long it takes (the caller's
# limit bounds it). Two servers starting at the same moment can both take
# one number (the later one then replaces the other's socket), so starts
# side by side take turns; an X server of another program takes no turn,
# so the number's lock is checked to name our server, and a number taken
# meanwhile is given up for another, three times at most.
trackpick_start_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local attempt
    for attempt in 1 2 3; do
        trackpick_start_xvfb && return 0
    done
    echo "wine: could not start Xvfb" >&2
    return 1
}

trackpick_start_xvfb() {
    local number_file
    number_file=$(mktemp)
    exec 8>"${TMPDIR:-/tmp}/trackpick-xvfb-$(id -u).lock"
    flock 8
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 8>&- &
    local pid=$!
    while ! grep -q '^[0-9]' "$number_file" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do
        sleep 0.05
    done
    exec 8>&-
    local number
    number=$(head -n 1 "$number_file" 2>/dev/null | tr -cd '0-9')
    rm -f "$number_file"
    if [ -z "$number" ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "wine: Xvfb ended before it named its display" >&2
        return 1
    fi
    if ! trackpick_xvfb_listens "$pid" "$number"; then
        echo "wine: the socket of display :$number is not Xvfb $pid's; starting another" >&2
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 1
    fi
    export DISPLAY=":$number"
    trackpick_started_xvfb=$pid
    return 0
}

# True when process PID holds the listening socket of display NUMBER (the
# socket's inode, from /proc/net/unix, among the process's descriptors).
trackpick_xvfb_listens() {
    local pid=$1 number=$2 inode
    inode=$(awk -v path="/tmp/.X11-unix/X$number" '$NF == path {print $7; exit}' /proc/net/unix 2>/dev/null)
    [ -n "$inode" ] && ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "socket:[$inode]"
}

# What the session's display and Wine were doing, for a command that
# failed: the machine's load and memory, the session's Xvfb (its state,
# its socket, who holds its display's lock) and the prefix's wineserver.
trackpick_session_report() {
    local number=${DISPLAY#:}
    number=${number%%.*}
    echo "wine-session: at $(date +%T): load $(cut -d' ' -f1-3 /proc/loadavg)," \
        "$(awk '/^MemAvailable/ {printf "%d MiB", $2 / 1024}' /proc/meminfo) of memory available" >&2
    if [ -n "$trackpick_started_xvfb" ]; then
        local state
        state=$(awk '{print $3}' "/proc/$trackpick_started_xvfb/stat" 2>/dev/null)
        echo "wine-session: Xvfb $trackpick_started_xvfb on $DISPLAY: state ${state:-gone}," \
            "socket $([ -S "/tmp/.X11-unix/X$number" ] && echo present || echo missing)," \
            "$(trackpick_xvfb_listens "$trackpick_started_xvfb" "$number" && echo "its own" || echo "not its own")" >&2
    else
        echo "wine-session: display ${DISPLAY:-none}, not started by this session" >&2
    fi
    local pid found=""
    for pid in $(pgrep -f wineserver 2>/dev/null); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        found=1
        echo "wineserver: $(ps -o pid=,stat=,etime=,time= -p "$pid" 2>/dev/null)" | sed 's/^/wine-session: /' >&2
    done
    [ -n "$found" ] || echo "wine-session: no wineserver of $WINEPREFIX running" >&2
}

# Creates the prefix on first use: a virtual desktop (hiding windows and
# removing tray icons stall without a window manager otherwise) and no crash
# dialog (a crash ends the test instead of waiting).
trackpick_make_prefix() {
    trackpick_prefix_current && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Runs started side by side make it once.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if trackpick_prefix_current; then
        exec 9>&-
        return 0
    fi
    # Made by another Wine: remade whole, so that no run updates it (an
    # update would write into the folders the runs share).
    [ -f "$WINEPREFIX/.trackpick-ready" ] && rm -rf "$WINEPREFIX" "$WINEPREFIX.manifest"
    mkdir -p "$WINEPREFIX"
    # The lock's descriptor is not handed to Wine's long-lived processes.
    "$TRACKPICK_WINE" wineboot -i >/dev/null 2>&1 9>&-
    "$TRACKPICK_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 9>&-
    "$TRACKPICK_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1 9>&-
    "$TRACKPICK_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 9>&-
    wineserver -w 9>&-
    trackpick_manifest "$WINEPREFIX" >"$WINEPREFIX.manifest"
    touch "$WINEPREFIX/.trackpick-ready"
    exec 9>&-
}

# True when the prefix is made and Wine has not changed since: Wine stamps a
# prefix with its wine.inf's time and updates one whose stamp differs.
trackpick_prefix_current() {
    [ -f "$WINEPREFIX/.trackpick-ready" ] || return 1
    local inf=/usr/share/wine/wine.inf
    [ -f "$inf" ] || return 0
    [ "$(tr -cd 0-9 <"$WINEPREFIX/.update-timestamp" 2>/dev/null)" = "$(stat -c %Y "$inf")" ]
}

trackpick_isolated_dir=""

# What Wine only reads in a prepared prefix: the system folders and the
# programs it installs, over 99 % of the prefix's bytes. An isolated run links
# them instead of copying them; the prefix's manifest (trackpick_manifest)
# proves after the tests that no run wrote into them.
trackpick_shared_parts=(
    "drive_c/windows/system32"
    "drive_c/windows/syswow64"
    "drive_c/windows/winsxs"
    "drive_c/windows/resources"
    "drive_c/windows/globalization"
    "drive_c/windows/twain_32"
    "drive_c/windows/twain_64"
    "drive_c/windows/command"
    "drive_c/windows/explorer.exe"
    "drive_c/windows/regedit.exe"
    "drive_c/windows/winhlp32.exe"
    "drive_c/windows/notepad.exe"
    "drive_c/windows/hh.exe"
    "drive_c/windows/twain_32.dll"
    "drive_c/Program Files"
    "drive_c/Program Files (x86)")

# Gives this run a desktop of its own: its own copy of what Wine writes in
# the prepared prefix (the registry, the users' and Windows folders'
# small files), the shared parts linked, and its own Xvfb, so that tests
# pressing keys or looking for the player's window never meet another
# test's. The copy is removed by trackpick_wine_cleanup.
trackpick_wine_isolate() {
    unset DISPLAY
    trackpick_start_display || return 1
    trackpick_make_prefix || return 1
    mkdir -p "$TRACKPICK_ROOT/build/wine-runs"
    trackpick_isolated_dir=$(mktemp -d "$TRACKPICK_ROOT/build/wine-runs/run.XXXXXX") || return 1
    local copy=$trackpick_isolated_dir/prefix part
    local excluded=()
    for part in "${trackpick_shared_parts[@]}"; do excluded+=("--exclude=./$part"); done
    mkdir "$copy" && tar -C "$WINEPREFIX" "${excluded[@]}" -cf - . | tar -C "$copy" -xf - || return 1
    for part in "${trackpick_shared_parts[@]}"; do
        [ -e "$WINEPREFIX/$part" ] || continue
        ln -s "$WINEPREFIX/$part" "$copy/$part" || return 1
    done
    # Scripts run inside (sourcing this file again) keep to the copy.
    export WINEPREFIX=$copy TRACKPICK_WINEPREFIX=$copy
}

# Prints the shared parts of the prefix DIR as they are: every entry's path,
# type and link target, then every file's SHA-1, in a fixed order.
trackpick_manifest() {
    local dir=$1 part
    local parts=()
    for part in "${trackpick_shared_parts[@]}"; do [ -e "$dir/$part" ] && parts+=("$part"); done
    local IFS='|'
    echo "# shared: ${trackpick_shared_parts[*]}"
    unset IFS
    [ ${#parts[@]} -gt 0 ] || return 0
    (cd "$dir" && find "${parts[@]}" -printf '%p\t%y\t%l\n' | LC_ALL=C sort &&
        find "${parts[@]}" -type f -print0 | xargs -0 -r -n 64 -P "$(nproc)" sha1sum | LC_ALL=C sort -k 2)
}

trackpick_wine_prepare() {
    trackpick_start_display || return 1
    trackpick_make_prefix
}

trackpick_watcher=""

# Starts scripts/wine-watch.sh for this session: outside the session's
# process tree and group, it does the clean-up when the session's shell is
# gone without doing it (killed at a time limit, interrupted).
trackpick_start_watcher() {
    trackpick_watcher=$(setsid "$TRACKPICK_ROOT/scripts/wine-watch.sh" "$$" "$WINEPREFIX" \
        "${trackpick_started_xvfb:-0}" "$trackpick_isolated_dir" </dev/null >/dev/null 2>&1 8>&- 9>&- &
        echo $!)
}

# Stops the prefix's wineserver (and with it every Wine process of the
# prefix) and the Xvfb this script started, by its id, and removes an
# isolated run's copy of the prefix.
trackpick_wine_cleanup() {
    if [ -n "$trackpick_watcher" ]; then
        kill "$trackpick_watcher" 2>/dev/null || true
        trackpick_watcher=""
    fi
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$trackpick_isolated_dir" ]; then
        wineserver -w >/dev/null 2>&1 || true
        rm -rf "$trackpick_isolated_dir"
        trackpick_isolated_dir=""
    fi
    if [ -n "$trackpick_started_xvfb" ]; then
        kill "$trackpick_started_xvfb" 2>/dev/null || true
        wait "$trackpick_started_xvfb" 2>/dev/null || true
        trackpick_started_xvfb=""
    fi
}
