#!/usr/bin/env bash
# The demo's scripted path, headless, judged by its transcript: the playlist
# menu's items and check mark, the track the player then plays, the plug-in
# menu from the tray icon and what "Edit config..." runs, and the clean stop.
#
#   tests/demo/run_demo_test.sh WINDOWS_BUILD PLUGIN_DLL WORK_DIR
#
# Inside scripts/wine-session.sh (as `make test` runs it) the demo uses the
# session's prefix and display; on its own it brings up its own.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")
dll=$(realpath "$2")
work=$(realpath -m "$3")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work"
mkdir -p "$work"
windows_dir="Z:${work//\//\\}\\demo"

# A run without its plug-in stops at once and says why.
DEMO_DIR=$work/missing TRACKPICK_BUILD=$build DEMO_DLL=$work/no-such.dll \
    "$root/scripts/demo.sh" >"$work/missing.txt" 2>&1
status=$?
[ $status -ne 0 ] || fail "the demo succeeded without its plug-in"
grep -q "^demo: FAILED: missing .*no-such.dll" "$work/missing.txt" || fail "no reason given for the missing plug-in"

DEMO_DIR=$work/demo TRACKPICK_BUILD=$build DEMO_DLL=$dll DEMO_INI=$root/packaging/bbtpick.ini \
    "$root/scripts/demo.sh" >"$work/transcript.txt" 2>&1
status=$?
transcript=$work/transcript.txt
cat "$transcript"
echo "----"
[ $status -eq 0 ] || fail "the demo exited with $status"

has_line() { grep -qxF -- "$1" "$transcript" || fail "no line: $1"; }

# The player keeps its playlist under the user's application data, and the
# old winamp.m3u in its installation folder is not what the menu shows.
grep -qE '^   the player wrote its playlist to C:\\users\\[^\\]+\\.*\\Winamp\\winamp\.m3u, and named that folder when the plug-in asked$' "$transcript" ||
    fail "no line telling that the player wrote its playlist under the user's application data"
grep -q 'Leftover' "$transcript" && fail "the menu shows the old playlist of the installation folder"

# The playlist menu with the shipped settings (Captions=1): "Artist - Title"
# from the ID3v1 tags, the three ID3v2-only tracks and the tracks of each
# other format, the untagged file and the stream by the titles the player
# gives them, only the player's current entry (4) checked.
has_line '1. Alt+F12 pressed (SendInput into the Wine desktop)'
has_line "   the shell shows the menu \"WinAmp's playlist\", 26 items:"
expected_items=(
    "        1  Nova Lantern - Glass Harbor"
    "        2  Nova Lantern - Paper Satellites"
    "        3  The Quiet Engines - Copper Rain"
    "     *  4  Mira Solvang - Lighthouse Keeper"
    "        5  Mira Solvang - Salt and Cedar"
    "        6  Dust Parade - Fourteen Bicycles"
    "        7  Ondrej Kalina Trio - Night Tram"
    "        8  untagged-field-recording"
    "        9  Velvet Orchard - Slow Comet"
    "       10  Ash and Willow - Harbour Lights (Live)"
    "       11  Kite Theory - Static Bloom"
    "       12  Ruth Ammerlaan - Winter Orchard Waltz"
    "       13  Sól Ensemble - Ljós í myrkri"
    "       14  Café Müller - Crème Brûlée “Live”"
    "       15  Lumen Drift - Northbound Light (Single Edit, 2024 Remaster)"
    "       16  Nova Lantern - Tidewater Suite (Live)"
    "       17  Isla Marr - Morning Ferry"
    "       18  Isla Marr - Evening Ferry"
    "       19  Kite Theory - Relay"
    "       20  Dust Parade - Paper Lanterns"
    "       21  Ruth Ammerlaan - Ceilidh (Take 3)"
    "       22  Mira Solvang - Harmonium Drone"
    "       23  The Quiet Engines - Copper Rain (Hi-Res)"
    "       24  Zvezdny Put - Nochnoy Parom"
    "       25  Night Owls - Harbour Lights: Live?"
    "       26  Harbour Radio - Live Folk Hour"
)
items=$(grep -E '^ {5}(\*| ) {1,2}[0-9]+  ' "$transcript")
[ "$items" = "$(printf '%s\n' "${expected_items[@]}")" ] || {
    fail "the playlist menu's items differ:"
    diff <(printf '%s\n' "${expected_items[@]}") <(printf '%s\n' "$items")
}

# The pick: entry 10 plays, after the plug-in stopped, selected and started.
has_line '   the shell: item 10 chosen, "@@@10" sent to the plug-in'
has_line '   the player: stop, select entry 10, play: now "state position=9 status=1"'

# The tray icon's menu and its Configuration submenu.
grep -q '^3\. tray icon: ' "$transcript" || fail "the tray icon's menu did not open"
has_line '   the shell shows the menu "bbTrackpick":'
has_line "       Configuration  >  Edit config...   (runs: notepad $windows_dir\\plugins\\bbtpick.ini)"
has_line '       Activate playlist                 (@bbtrackpickactivate)'
has_line '       About...                          (@aboutbbtrackpick)'
has_line "4. Return on \"Edit config...\": the shell runs \"notepad $windows_dir\\plugins\\bbtpick.ini\""

has_line '5. the shell quit (endPlugin), the player closed, its uninstall entry removed'
has_line 'demo: ok'

# The screenshots are there and are PNG files; what they show is for people.
for shot in playlist-menu player-playing plugin-menu; do
    file=$work/demo/$shot.png
    grep -qF "$file" "$transcript" || fail "$shot.png not named"
    [ "$(head -c 8 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file is no PNG"
done

[ $failed -eq 0 ] && echo "PASS"
exit $failed
