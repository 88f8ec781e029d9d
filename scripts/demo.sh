#!/usr/bin/env bash
# The plug-in at work: the stand-in shell with bbtrackpick.dll, the stand-in
# player with a small sample library, driven the way a user would.
#
#   scripts/demo.sh           the scripted run: Alt+F12, pick a track, the
#                             tray icon's menu; screenshots; exit 0 when
#                             every step did what it should
#   DEMO=interactive scripts/demo.sh
#                             the same on $DISPLAY, then leaves the shell and
#                             the player running there to try by hand
#   scripts/demo.sh --stop    stops what an interactive run left running
#   TRACKPICK_ARCH=x64 scripts/demo.sh (ARCH=x64 make demo)
#                             the same with the 64-bit shell and DLL beside
#                             the 32-bit player, in the 64-bit Wine prefix
#
# Without a display the scripted run brings up its own Xvfb. It uses its own
# Wine prefix, build/demo/wineprefix (build/demo-x64/...), unless it runs inside
# scripts/wine-session.sh (as under `make test`), which gives the prefix and
# the display. Settings from the environment:
#   DEMO_DIR         the demo's folder (build/demo, build/demo-x64)
#   DEMO_DLL         the plug-in (dist/bbtrackpick.dll, dist/x64/bbtrackpick.dll)
#   DEMO_INI         its settings (dist/bbtpick.ini)
#   TRACKPICK_BUILD  the Windows build with the shell (build/win, build/win64)
#   TRACKPICK_PLAYER_BUILD  the 32-bit build with the player (build/win)
set -u
cd "$(dirname "$0")/.." || exit 1
ROOT=$(pwd)

DEMO=${DEMO:-scripted}
export TRACKPICK_ARCH=${TRACKPICK_ARCH:-x86}
case $TRACKPICK_ARCH in
    x86) default_dir=build/demo default_dll=dist/bbtrackpick.dll default_build=build/win ;;
    x64) default_dir=build/demo-x64 default_dll=dist/x64/bbtrackpick.dll default_build=build/win64 ;;
    *) echo "demo: unknown ARCH $TRACKPICK_ARCH (x86 or x64)" >&2; exit 2 ;;
esac
DEMO_DIR=$(realpath -m "${DEMO_DIR:-$default_dir}")
DEMO_DLL=$(realpath -m "${DEMO_DLL:-$default_dll}")
DEMO_INI=$(realpath -m "${DEMO_INI:-dist/bbtpick.ini}")
BUILD=$(realpath -m "${TRACKPICK_BUILD:-$default_build}")
SHELL_EXE=$BUILD/Blackbox.exe
# The player is a 32-bit program, also beside the 64-bit shell.
PLAYER_EXE=$(realpath -m "${TRACKPICK_PLAYER_BUILD:-build/win}")/standins/player/standin_player.exe
CONTROL_EXE=$BUILD/standins/demo/demo_control.exe
SHELL_TITLE="Trackpick demo shell"
PLAYER_TITLE="Stand-in player"
STATE=$DEMO_DIR/interactive.state

# Wine paths of the demo's files: Z: is the root of the build machine.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
WIN_DIR=$(windows_path "$DEMO_DIR")

# ---- where it runs --------------------------------------------------------

if [ "${1:-}" = "--stop" ]; then
    if [ ! -f "$STATE" ]; then
        echo "demo: nothing to stop (no $STATE)"
        exit 0
    fi
    # shellcheck disable=SC1090
    . "$STATE"
    export DISPLAY TRACKPICK_WINEPREFIX
    . scripts/wine-env.sh
    export TRACKPICK_WINE_SESSION=1
    scripts/wine-run.sh "$CONTROL_EXE" shell "$SHELL_TITLE" quit >/dev/null 2>&1
    scripts/wine-run.sh "$CONTROL_EXE" close "$PLAYER_TITLE" >/dev/null 2>&1
    for pid in $DEMO_PIDS; do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    scripts/wine-run.sh "$PLAYER_EXE" --uninstall >/dev/null 2>&1
    [ "$DEMO_OWN_PREFIX" = 1 ] && wineserver -k >/dev/null 2>&1
    rm -f "$STATE"
    echo "demo: stopped the shell and the player, removed the player's uninstall entry"
    exit 0
fi

if [ -z "${TRACKPICK_WINE_SESSION:-}" ]; then
    export TRACKPICK_WINEPREFIX=${TRACKPICK_WINEPREFIX:-$DEMO_DIR/wineprefix}
    if [ "$DEMO" = interactive ]; then
        if [ -z "${DISPLAY:-}" ]; then
            echo "demo: DEMO=interactive needs a display (DISPLAY is not set)" >&2
            exit 2
        fi
        if [ -f "$STATE" ]; then
            echo "demo: a demo is still running; stop it first: scripts/demo.sh --stop" >&2
            exit 2
        fi
        . scripts/wine-env.sh
        echo "demo: preparing the Wine prefix $WINEPREFIX"
        trackpick_wine_prepare || exit 1
        wineserver -p
        "$TRACKPICK_WINE" cmd /c exit </dev/null >/dev/null 2>&1
        export TRACKPICK_WINE_SESSION=1 DEMO_OWN_PREFIX=1
    else
        # Its own display: the key presses and the screenshots must not
        # meet the windows of a desktop in use.
        unset DISPLAY
        export DEMO_OWN_PREFIX=1
        exec scripts/wine-session.sh "$0" "$@"
    fi
fi
DEMO_OWN_PREFIX=${DEMO_OWN_PREFIX:-0}

# ---- helpers --------------------------------------------------------------

TAB=$'\t'
LOGS=$DEMO_DIR/logs
SHELL_LOG=$LOGS/shell.log
PLAYER_LOG=$LOGS/player.log
failed_step=""
shell_pid=""
player_pid=""
installed=0

say() { printf '%s\n' "$*"; }

fail() {
    failed_step=$1
    say "demo: FAILED: $1"
    say "      logs: $SHELL_LOG, $PLAYER_LOG"
    exit 1
}

control() { scripts/wine-run.sh "$CONTROL_EXE" "$@"; }

# The shell's log holds captions in code page 1252: never binary to grep.
grep() { command grep -a "$@"; }

lines_of() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }

# Lines of FILE after line START.
since() { tail -n +"$(($2 + 1))" "$1" 2>/dev/null; }

# Waits until a line after START of FILE is exactly TEXT; SECONDS at most.
wait_line() {
    local file=$1 start=$2 text=$3 seconds=$4
    for _ in $(seq $((seconds * 10))); do
        since "$file" "$start" | grep -qxF -- "$text" && return 0
        sleep 0.1
    done
    return 1
}

# The same for a line that begins with TEXT; prints the first such line.
wait_prefix() {
    local file=$1 start=$2 text=$3 seconds=$4 line
    for _ in $(seq $((seconds * 10))); do
        line=$(since "$file" "$start" | PREFIX=$text awk 'index($0, ENVIRON["PREFIX"]) == 1 {print; exit}')
        if [ -n "$line" ]; then
            printf '%s\n' "$line"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The Wine desktop's X window, to take screenshots in its coordinates.
desktop_window() {
    local id
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"[^"]* - Wine desktop"/ {print $1; exit}')
    printf '%s' "${id:-root}"
}

# Screenshot of the box X Y WIDTH HEIGHT of the desktop, cut to fit it.
screenshot() {
    local out=$1 x=$2 y=$3 w=$4 h=$5 full=$DEMO_DIR/shots/desktop.png
    [ "$x" -lt 0 ] && { w=$((w + x)); x=0; }
    [ "$y" -lt 0 ] && { h=$((h + y)); y=0; }
    import -window "$(desktop_window)" "png:$full" 2>/dev/null || return 1
    convert "$full" -crop "${w}x${h}+${x}+${y}" +repage "png:$out" || return 1
    rm -f "$full"
}

# The box around the rectangles "x y w h" on standard input, MARGIN wide.
bounding_box() {
    awk -v m="$1" '{ if (NR == 1 || $1 < l) l = $1; if (NR == 1 || $2 < t) t = $2;
                     if (NR == 1 || $1 + $3 > r) r = $1 + $3; if (NR == 1 || $2 + $4 > b) b = $2 + $4 }
                   END { print l - m, t - m, r - l + 2 * m, b - t + 2 * m }'
}

# Starts a Windows program in the background; its output goes to a file.
start_program() {
    local name=$1
    shift
    if [ "$DEMO" = interactive ]; then
        setsid "$TRACKPICK_WINE" "$@" >"$LOGS/$name.out" 2>&1 </dev/null &
    else
        "$TRACKPICK_WINE" "$@" >"$LOGS/$name.out" 2>&1 </dev/null &
    fi
    echo $!
}

cleanup() {
    local status=$?
    if [ "$DEMO" = interactive ] && [ -z "$failed_step" ] && [ "$status" -eq 0 ]; then
        return
    fi
    if [ -n "$shell_pid" ] && kill -0 "$shell_pid" 2>/dev/null; then
        control shell "$SHELL_TITLE" quit >/dev/null 2>&1
    fi
    if [ -n "$player_pid" ] && kill -0 "$player_pid" 2>/dev/null; then
        control close "$PLAYER_TITLE" >/dev/null 2>&1
    fi
    local pid
    for pid in $shell_pid $player_pid; do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill "$pid" 2>/dev/null
    done
    [ "$installed" = 1 ] && scripts/wine-run.sh "$PLAYER_EXE" --uninstall >/dev/null 2>&1
    if [ "$DEMO" = interactive ] && [ "$DEMO_OWN_PREFIX" = 1 ]; then wineserver -k >/dev/null 2>&1; fi
}
trap cleanup EXIT

# ---- the sample library and the plug-in folder ----------------------------

for file in "$SHELL_EXE" "$PLAYER_EXE" "$CONTROL_EXE" "$DEMO_DLL"; do
    [ -f "$file" ] || fail "missing $file (run make dist first)"
done
[ -f "$DEMO_INI" ] || DEMO_INI=$ROOT/packaging/bbtpick.ini

# Wine draws the title bars' buttons with Marlett and its dialogs in Tahoma;
# its own copies (fonts-wine) are where this Wine does not look, so our own
# prefix gets them in its Fonts folder.
if [ "$DEMO_OWN_PREFIX" = 1 ] && [ -d /usr/share/wine/fonts ]; then
    for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
        [ -f "/usr/share/wine/fonts/$font" ] && cp -n "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
fi

mkdir -p "$DEMO_DIR"
rm -rf "$DEMO_DIR/music" "$DEMO_DIR/player" "$DEMO_DIR/plugins" "$LOGS" "$DEMO_DIR/shots"
mkdir -p "$DEMO_DIR/player" "$DEMO_DIR/plugins" "$LOGS" "$DEMO_DIR/shots"
python3 scripts/demo-library.py "$DEMO_DIR" "$WIN_DIR" >"$DEMO_DIR/library.tsv" || fail "could not write the sample library"
cp "$DEMO_DLL" "$DEMO_DIR/plugins/bbtrackpick.dll"
cp "$DEMO_INI" "$DEMO_DIR/plugins/bbtpick.ini"
track_count=$(wc -l <"$DEMO_DIR/library.tsv")
caption_of() { awk -F'\t' -v n="$1" '$1 == n {print $2}' "$DEMO_DIR/library.tsv"; }

CURRENT=4  # the entry the player plays at the start
PICK=10    # the entry picked from the menu: the one with the long path

say "Trackpick demo"
say "  plug-in   $DEMO_DLL"
if [ "$TRACKPICK_ARCH" = x64 ]; then
    say "            64-bit shell and plug-in, beside the 32-bit player"
fi
say "            copied with bbtpick.ini to $DEMO_DIR/plugins/"
say "  library   $track_count entries: track files in $DEMO_DIR/music (ID3v1 tags, three with ID3v2 tags only, one untagged, one of each other tag format) and a stream"
say "  display   ${DISPLAY:-?}, Wine prefix ${WINEPREFIX:-?}"

# ---- the player and the shell ---------------------------------------------

if control window "$PLAYER_TITLE" 0 >/dev/null 2>&1; then
    fail "a player window is already open on this desktop"
fi
scripts/wine-run.sh "$PLAYER_EXE" --install --folder "$WIN_DIR\\player" >/dev/null 2>&1 \
    || fail "could not write the player's uninstall entry"
installed=1
# A player of today keeps its settings and its playlist per user, under the
# user's application data; the installation folder still holds the
# winamp.m3u an older version left there, with other entries.
printf '#EXTM3U\r\n#EXTINF:1,Old - Leftover %s\r\n%s\r\n' \
    1 'C:\old\leftover 1.mp3' 2 'C:\old\leftover 2.mp3' 3 'C:\old\leftover 3.mp3' >"$DEMO_DIR/player/winamp.m3u"
player_pid=$(start_program player "$PLAYER_EXE" --folder "$WIN_DIR\\player" --generation 5.11 --unicode \
    --settings-folder '%APPDATA%\Winamp' --playlist-folder '%APPDATA%\Winamp' --playlist "$WIN_DIR\\playlist.txt" \
    --position $((CURRENT - 1)) --status 1 --log "$WIN_DIR\\logs\\player.log")
player_rect=$(control window "$PLAYER_TITLE" 60) || fail "the player's window did not appear"
say "  player    version 5.11 and later, a Unicode build (winamp.m3u8 beside winamp.m3u), installed in $WIN_DIR\\player (uninstall entry), playing entry $CURRENT of $track_count;"
say "            its settings and playlist folder: %APPDATA%\\Winamp; an old winamp.m3u of 3 other entries left in its installation folder"

run_option=--no-run
[ "$DEMO" = interactive ] && run_option=""
# shellcheck disable=SC2086
shell_pid=$(start_program shell "$SHELL_EXE" --title "$SHELL_TITLE" --popup $run_option \
    --log "$WIN_DIR\\logs\\shell.log" --plugin "$WIN_DIR\\plugins\\bbtrackpick.dll")
wait_prefix "$SHELL_LOG" 0 "beginPlugin${TAB}bbtrackpick.dll${TAB}" 60 >/dev/null || fail "the shell did not start the plug-in"
begin_result=$(grep -m1 "^beginPlugin${TAB}" "$SHELL_LOG" | cut -f3)
[ "$begin_result" = 0 ] || fail "beginPlugin returned $begin_result"
control window "$SHELL_TITLE" 30 >/dev/null || fail "the shell's window did not appear"
# Below the player, out of the way of the menus.
read -r px py pw ph <<<"$player_rect"
control move "$SHELL_TITLE" "$px" $((py + ph + 20)) >/dev/null
say "  shell     Blackbox.exe --popup${run_option:+ $run_option}: plug-in loaded, beginPlugin returned 0"
say ""

# ---- 1: the hotkey opens the playlist menu --------------------------------

menu_x=$((px + pw + 16))
menu_y=$py
control point "$menu_x" "$menu_y" >/dev/null
mark=$(lines_of "$SHELL_LOG")
control keys alt+F12 >/dev/null || fail "could not press Alt+F12"
say "1. Alt+F12 pressed (SendInput into the Wine desktop)"
wait_prefix "$SHELL_LOG" "$mark" "popup${TAB}" 30 >/dev/null || fail "no popup menu after Alt+F12"
menu_rect=$(control menus 1 30 | head -1) || fail "the popup menu is not on the screen"

menu_log=$(since "$SHELL_LOG" "$mark")
title=$(printf '%s\n' "$menu_log" | grep -m1 "^MakeNamedMenu${TAB}" | cut -f2)
[ "$title" = "WinAmp's playlist" ] || fail "the menu's title is \"$title\""
items=$(printf '%s\n' "$menu_log" | grep "^MakeMenuItem${TAB}")
[ "$(printf '%s\n' "$items" | grep -c .)" -eq "$track_count" ] || fail "the menu has not $track_count items"
written=$(grep -m1 '^wrote ' "$PLAYER_LOG" | cut -c7- | tr -d '\r')
case $written in
    *'\Winamp\winamp.m3u') ;;
    *) fail "the player wrote its playlist to \"$written\", not to its folder under the user's application data" ;;
esac
grep -qxF "send WM_USER 0 337" "$PLAYER_LOG" || fail "the plug-in did not ask the player for its playlist folder"
say "   the player wrote its playlist to $written, and named that folder when the plug-in asked"
say "   the shell shows the menu \"$title\", $track_count items:"
n=0
while IFS=$TAB read -r _ _ caption command checked; do
    n=$((n + 1))
    [ "$caption" = "$(caption_of $n)" ] || fail "item $n reads \"$caption\", not \"$(caption_of $n)\""
    [ "$command" = "@@@$n" ] || fail "item $n carries \"$command\""
    expected_check=0
    [ $n -eq $CURRENT ] && expected_check=1
    [ "$checked" = $expected_check ] || fail "item $n has check $checked"
    mark_text="  "
    [ "$checked" = 1 ] && mark_text="* "
    # The captions are in the Wine desktop's code page, 1252; the terminal reads UTF-8.
    printf '     %s%2d  %s\n' "$mark_text" "$n" "$(printf '%s' "$caption" | iconv -f CP1252 -t UTF-8)"
done <<<"$items"
say "   (* checked: the entry the player is on; 13 to 15 have ID3v2 tags only, 16 to 23 other formats, 24 and 25 names the code page cannot hold, read from winamp.m3u8; the untagged file and the stream show the titles the player gives them)"

sleep 0.5  # the menu paints
box=$(printf '%s\n%s\n' "$player_rect" "$menu_rect" | bounding_box 12)
# shellcheck disable=SC2086
screenshot "$DEMO_DIR/playlist-menu.png" $box || fail "could not take the screenshot"
say "   screenshot: $DEMO_DIR/playlist-menu.png"

# ---- 2: a track picked with the keyboard ----------------------------------

shell_mark=$(lines_of "$SHELL_LOG")
player_mark=$(lines_of "$PLAYER_LOG")
# The menu's title line takes the highlight first: one Down more.
control keys "Down*$((PICK + 1))" Return >/dev/null
say "2. Down pressed $((PICK + 1)) times, then Return"
wait_line "$SHELL_LOG" "$shell_mark" "broadcast${TAB}@@@$PICK" 30 || fail "the shell did not carry out item $PICK"
chosen=$(since "$SHELL_LOG" "$shell_mark" | grep -m1 "^popup-closed${TAB}" | cut -f3)
[ "$chosen" = "$PICK" ] || fail "the menu closed with \"$chosen\", not item $PICK"
say "   the shell: item $PICK chosen, \"@@@$PICK\" sent to the plug-in"
wait_line "$PLAYER_LOG" "$player_mark" "state position=$((PICK - 1)) status=1" 30 \
    || fail "the player is not playing entry $PICK"
since "$PLAYER_LOG" "$player_mark" | grep -qxF "send WM_USER $((PICK - 1)) 121" || fail "the plug-in did not select entry $PICK"
say "   the player: stop, select entry $PICK, play: now \"state position=$((PICK - 1)) status=1\""
say "               ($(caption_of $PICK), the track with the long path)"
sleep 0.5  # the player repaints
# shellcheck disable=SC2046
screenshot "$DEMO_DIR/player-playing.png" $(printf '%s\n' "$player_rect" | bounding_box 12) \
    || fail "could not take the screenshot"
say "   screenshot: $DEMO_DIR/player-playing.png"

# ---- 3: the tray icon's menu ----------------------------------------------

read -r tx ty how <<<"$(control tray-point)"
[ -n "${tx:-}" ] || fail "the plug-in's tray icon was not found"
shell_mark=$(lines_of "$SHELL_LOG")
# The pointer leaves the icon at once, so that its tip does not cover the menu.
control click "$tx" "$ty" $((tx - 400)) $((ty - 400)) >/dev/null
opened_by="a left click on the tray icon at ($tx,$ty) (SendInput; the icon is the tray's $how slot)"
if ! wait_prefix "$SHELL_LOG" "$shell_mark" "popup${TAB}" 15 >/dev/null; then
    control tray-message >/dev/null
    opened_by="the tray's callback message 0x8001 (1, WM_LBUTTONDOWN) posted to the plug-in's window: a click at ($tx,$ty) opened nothing"
    wait_prefix "$SHELL_LOG" "$shell_mark" "popup${TAB}" 30 >/dev/null || fail "no menu from the tray icon"
fi
say "3. tray icon: $opened_by"

menu_log=$(since "$SHELL_LOG" "$shell_mark")
expected_menu=(
    "MakeNamedMenu${TAB}bbTrackpick"
    "MakeNamedMenu${TAB}Configuration"
    "MakeMenuItem${TAB}Edit config...${TAB}notepad $WIN_DIR\\plugins\\bbtpick.ini${TAB}0"
    "MakeSubmenu${TAB}Configuration"
    "MakeMenuItem${TAB}Activate playlist${TAB}@bbtrackpickactivate${TAB}0"
    "MakeMenuItem${TAB}About...${TAB}@aboutbbtrackpick${TAB}0"
    "ShowMenu"
)
# The log's calls without the menu names (M1, M2), which are the shell's own.
calls=$(printf '%s\n' "$menu_log" | grep -E "^(MakeNamedMenu|MakeMenuItem|MakeSubmenu|ShowMenu)${TAB}" |
    awk -F'\t' -v OFS='\t' '$1 == "MakeNamedMenu" {print $1, $2; next}
                            $1 == "MakeMenuItem" {print $1, $3, $4, $5; next}
                            $1 == "MakeSubmenu" {print $1, $4; next}
                            {print $1}')
[ "$calls" = "$(printf '%s\n' "${expected_menu[@]}")" ] || {
    printf '%s\n' "$calls" >"$LOGS/plugin-menu.calls"
    fail "the plug-in menu is not as it should be (see $LOGS/plugin-menu.calls)"
}
say "   the shell shows the menu \"bbTrackpick\":"
say "       Configuration  >  Edit config...   (runs: notepad $WIN_DIR\\plugins\\bbtpick.ini)"
say "       Activate playlist                 (@bbtrackpickactivate)"
say "       About...                          (@aboutbbtrackpick)"

control menus 1 30 >/dev/null || fail "the plug-in menu is not on the screen"
control keys Down Down Right >/dev/null
control menus 2 30 >/dev/null || fail "the Configuration submenu did not open"
control keys Down >/dev/null
# The tray icon's tip came up under the menu (the menu holds the mouse, so
# the tray never saw the pointer leave): it goes by itself after 5 seconds.
sleep 6
menus=$(control menus 2 5)
tray_box="$((tx - 12)) $((ty - 12)) 24 24"
# shellcheck disable=SC2046
screenshot "$DEMO_DIR/plugin-menu.png" $(printf '%s\n%s\n' "$menus" "$tray_box" | bounding_box 12) \
    || fail "could not take the screenshot"
say "   keys Down, Down, Right, Down: Configuration open, \"Edit config...\" highlighted"
say "   screenshot: $DEMO_DIR/plugin-menu.png"

# ---- 4: Edit config... ----------------------------------------------------

shell_mark=$(lines_of "$SHELL_LOG")
if [ "$DEMO" = interactive ]; then
    control keys Escape Escape >/dev/null
    wait_line "$SHELL_LOG" "$shell_mark" "popup-closed${TAB}M1${TAB}none" 30 || fail "the menu did not close"
    say "4. Escape, Escape: the menu closed, nothing chosen"
else
    control keys Return >/dev/null
    wait_line "$SHELL_LOG" "$shell_mark" "run${TAB}notepad $WIN_DIR\\plugins\\bbtpick.ini" 30 \
        || fail "\"Edit config...\" did not run notepad"
    say "4. Return on \"Edit config...\": the shell runs \"notepad $WIN_DIR\\plugins\\bbtpick.ini\""
    say "   (logged and not started: --no-run)"
fi
control no-menus 30 >/dev/null || fail "a menu stayed open"

# ---- 5: the end ------------------------------------------------------------

if [ "$DEMO" = interactive ]; then
    {
        printf 'DISPLAY=%q\n' "$DISPLAY"
        printf 'TRACKPICK_WINEPREFIX=%q\n' "$WINEPREFIX"
        printf 'TRACKPICK_ARCH=%q\n' "$TRACKPICK_ARCH"
        printf 'DEMO_PIDS=%q\n' "$shell_pid $player_pid"
        printf 'DEMO_OWN_PREFIX=%q\n' "$DEMO_OWN_PREFIX"
        printf 'PLAYER_EXE=%q\nCONTROL_EXE=%q\n' "$PLAYER_EXE" "$CONTROL_EXE"
    } >"$STATE"
    say ""
    say "demo: ok. The shell and the player are running on $DISPLAY (pids $shell_pid $player_pid):"
    say "  press Alt+F12 for the playlist menu, click the tray icon for the plug-in's menu."
    say "  Stop them with: scripts/demo.sh --stop"
    say "  (or, if that fails: kill $shell_pid $player_pid)"
else
    shell_mark=$(lines_of "$SHELL_LOG")
    control shell "$SHELL_TITLE" quit >/dev/null || fail "the shell did not take the quit command"
    wait_line "$SHELL_LOG" "$shell_mark" "endPlugin${TAB}bbtrackpick.dll" 30 || fail "the shell did not end the plug-in"
    control close "$PLAYER_TITLE" >/dev/null
    for pid in $shell_pid $player_pid; do
        for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && fail "a program did not exit"
    done
    shell_pid=""
    player_pid=""
    scripts/wine-run.sh "$PLAYER_EXE" --uninstall >/dev/null 2>&1 || fail "could not remove the uninstall entry"
    installed=0
    say "5. the shell quit (endPlugin), the player closed, its uninstall entry removed"
    say ""
    say "screenshots: $DEMO_DIR/playlist-menu.png"
    say "             $DEMO_DIR/player-playing.png"
    say "             $DEMO_DIR/plugin-menu.png"
    say "plug-in:     $DEMO_DLL"
    say "demo: ok"
fi
