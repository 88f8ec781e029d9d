#!/usr/bin/env bash
# Runs a command (a test run, the demo) with one shared Wine prefix and
# display: prefix creation takes seconds, so it is done once, and a
# persistent wineserver spares each program its start. Everything started
# here is stopped when the command ends.
#   scripts/wine-session.sh COMMAND [ARGS...]
# With TRACKPICK_WINE_ISOLATE=1 the session gets a copy of the prefix and a
# display of its own (see trackpick_wine_isolate), as each Wine test does.
set -u
. "$(dirname "$0")/wine-env.sh"
trap trackpick_wine_cleanup EXIT
trap 'exit 130' INT TERM
if [ "${TRACKPICK_WINE_ISOLATE:-}" = 1 ]; then
    unset TRACKPICK_WINE_ISOLATE TRACKPICK_WINE_SESSION
    trackpick_wine_isolate || exit 1
fi
trackpick_wine_prepare || exit 1
wineserver -p
# Start Wine's helper processes now, with no inherited output to hold open.
"$TRACKPICK_WINE" cmd /c exit </dev/null >/dev/null 2>&1
export TRACKPICK_WINE_SESSION=1
"$@"
